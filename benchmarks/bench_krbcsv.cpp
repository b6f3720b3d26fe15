// Write and read of a full configuration as a CSV configuration file, and of a small one (what a
// read or a write costs besides its lines).

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "KRBCSV.h"
#include "csv_test_support.h"
#include "log_hook.h"
#include "safe_file.h"
#include "temp_folder.h"

namespace {

void KeineAusgabe(const std::string&) {}

// The parameters installed, a full configuration, a record to read into, and the place of the CSV
// file in a folder of its own.
struct Volle {
    Volle() {
        csv_test::InstallParameters();
        voll = csv_test::FullRecord();
        gelesen = csv_test::ClearedRecord();
    }
    krbsw_bench::TempFolder ordner;
    const std::string datei = ordner.path + "/voll.csv";
    std::unique_ptr<TKonfiguration> voll, gelesen;
};

void CsvSchreibenUndLesen(benchmark::State& state) {
    SetLogLineHook(&KeineAusgabe);
    Volle v;
    for (auto _ : state) {
        if (!CsvKonfigurationSchreiben(v.datei, *v.voll)) state.SkipWithError("write failed");
        int fehler = 0;
        if (!CsvKonfigurationLesen(v.datei, *v.gelesen, &fehler) || fehler != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(v.gelesen.get());
    }
    SetLogLineHook(nullptr);
}
BENCHMARK(CsvSchreibenUndLesen)->Unit(benchmark::kMillisecond);

void CsvSchreiben(benchmark::State& state) {
    Volle v;
    for (auto _ : state)
        if (!CsvKonfigurationSchreiben(v.datei, *v.voll)) state.SkipWithError("write failed");
}
BENCHMARK(CsvSchreiben)->Unit(benchmark::kMillisecond);

void CsvLesen(benchmark::State& state) {
    SetLogLineHook(&KeineAusgabe);
    Volle v;
    if (!CsvKonfigurationSchreiben(v.datei, *v.voll)) state.SkipWithError("write failed");
    for (auto _ : state) {
        int fehler = 0;
        if (!CsvKonfigurationLesen(v.datei, *v.gelesen, &fehler) || fehler != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(v.gelesen.get());
    }
    SetLogLineHook(nullptr);
}
BENCHMARK(CsvLesen)->Unit(benchmark::kMillisecond);

// A small hand-made file, a line or two in each section, with a note.
const char* const kKlein =
    "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n"
    "[KANALDEFINITION]\r\n 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n\r\n"
    "[GRUPPENPARAMETER]\r\n 1 ; Flur ;\r\n// Flur im Erdgeschoss\r\n ; 1 ; 1 ; 1 ;\r\n\r\n"
    "[SCHALTVORGANGSPARAMETER]\r\n 1 ; Morgens ; 06:30:00 ; 255 ;\r\n ; 1 ;\r\n\r\n"
    "[TAGESPROGRAMME]\r\n 1 ; Werktag ;\r\n ; 1 ;\r\n\r\n"
    "[WOCHENPROGRAMME]\r\n 1 ; 0 ;\r\n 2 ; 1 ;\r\n 3 ; 1 ;\r\n 4 ; 1 ;\r\n 5 ; 1 ;\r\n 6 ; 1 ;\r\n 7 ; 0 ;\r\n\r\n"
    "[AUSNAMETAGE]\r\n 1 ; Weihnachten ; 24.12.2024 ; 26.12.2024 ; 1 ;\r\n";

// The small file read: what a read costs besides its lines (the working record, the format test, the
// file, the messages).
void CsvLesenKlein(benchmark::State& state) {
    SetLogLineHook(&KeineAusgabe);
    Volle v;
    const std::string datei = v.ordner.path + "/klein.csv";
    std::ofstream(datei, std::ios::binary) << kKlein;
    for (auto _ : state) {
        int fehler = 0;
        if (!CsvKonfigurationLesen(datei, *v.gelesen, &fehler) || fehler != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(v.gelesen.get());
    }
    SetLogLineHook(nullptr);
}
BENCHMARK(CsvLesenKlein)->Unit(benchmark::kMicrosecond);

// The small file's configuration written: what a write costs besides its lines (the text, the safe
// save, the read-back check).
void CsvSchreibenKlein(benchmark::State& state) {
    SetLogLineHook(&KeineAusgabe);
    Volle v;
    const std::string datei = v.ordner.path + "/klein.csv";
    std::ofstream(datei, std::ios::binary) << kKlein;
    int fehler = 0;
    if (!CsvKonfigurationLesen(datei, *v.gelesen, &fehler) || fehler != 0) state.SkipWithError("read failed");
    for (auto _ : state) {
        int warnungen = 0;
        if (!CsvKonfigurationSchreiben(datei, *v.gelesen, &warnungen) || warnungen != 0)
            state.SkipWithError("write failed");
    }
    SetLogLineHook(nullptr);
}
BENCHMARK(CsvSchreibenKlein)->Unit(benchmark::kMicrosecond);

// The small file opened as a read opens it (the gate's walk and looks) and closed: the part of a
// small file's read that is the file system's.
void CsvOeffnenKlein(benchmark::State& state) {
    krbsw_bench::TempFolder ordner;
    const std::string datei = ordner.path + "/klein.csv";
    std::ofstream(datei, std::ios::binary) << kKlein;
    for (auto _ : state) {
        int fd = -1;
        if (platform::OpenToRead(datei, fd) != 0) state.SkipWithError("open failed");
        ::close(fd);
    }
}
BENCHMARK(CsvOeffnenKlein)->Unit(benchmark::kMicrosecond);

}  // namespace
