// The program's INI file at the size just under the bound of its reads (16 MiB, a file that a tool
// filled with sections of its own): a setting asked for again while the file is unchanged costs the
// walk of its name and a look at the file, not a read and a parse. BM_IniErsteLesung is the first
// read (the file read and parsed); BM_IniWiederholteLesung every later one.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "inifile.h"
#include "temp_folder.h"
#include "text_file.h"

namespace {

// An INI file of many sections just under the bound, the setting asked for in its last section.
std::string GrosseIniDatei(const std::string& ordner) {
    const std::string pfad = ordner + "/krbsw.INI";
    std::string inhalt;
    for (int i = 0; inhalt.size() < platform::kTextFileLimit - 4096; ++i) {
        inhalt += "[ABSCHNITT" + std::to_string(i) + "]\r\n";
        for (int k = 0; k < 20; ++k) inhalt += "Schluessel" + std::to_string(k) + "=Wert " + std::to_string(i * 20 + k) + "\r\n";
    }
    inhalt += "[COMPORTS]\r\nCOM1=/dev/ttyUSB0\r\n";
    std::ofstream(pfad, std::ios::binary) << inhalt;
    // Its times tell a change once the file system's clock moved on past its writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return pfad;
}

void BM_IniErsteLesung(benchmark::State& state) {
    krbsw_bench::TempFolder ordner;
    for (auto _ : state) {
        state.PauseTiming();
        // A new file each time: nothing of it is kept yet.
        const std::string pfad = GrosseIniDatei(ordner.path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(platform::IniFile(pfad).ReadString("COMPORTS", "COM1", ""));
    }
}
BENCHMARK(BM_IniErsteLesung)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IniWiederholteLesung(benchmark::State& state) {
    krbsw_bench::TempFolder ordner;
    const std::string pfad = GrosseIniDatei(ordner.path);
    const platform::IniFile ini(pfad);
    benchmark::DoNotOptimize(ini.ReadString("COMPORTS", "COM1", ""));
    for (auto _ : state) benchmark::DoNotOptimize(ini.ReadString("COMPORTS", "COM1", ""));
}
BENCHMARK(BM_IniWiederholteLesung)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
