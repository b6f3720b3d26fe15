// Write and read of a full configuration as a CSV configuration file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "KRBCSV.h"
#include "csv_test_support.h"
#include "log_hook.h"

namespace {

void KeineAusgabe(const std::string&) {}

struct Ordner {
    std::string pfad;
    Ordner() {
        char muster[] = "/tmp/krbsw-bench-XXXXXX";
        pfad = mkdtemp(muster);
    }
    ~Ordner() {
        std::remove((pfad + "/voll.csv").c_str());
        rmdir(pfad.c_str());
    }
};

void CsvSchreibenUndLesen(benchmark::State& state) {
    SetLogLineHook(&KeineAusgabe);
    csv_test::InstallParameters();
    Ordner ordner;
    const std::string datei = ordner.pfad + "/voll.csv";
    auto voll = csv_test::FullRecord();
    auto gelesen = csv_test::ClearedRecord();
    for (auto _ : state) {
        if (!CsvKonfigurationSchreiben(datei, *voll)) state.SkipWithError("write failed");
        int fehler = 0;
        if (!CsvKonfigurationLesen(datei, *gelesen, &fehler) || fehler != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(gelesen.get());
    }
    SetLogLineHook(nullptr);
}
BENCHMARK(CsvSchreibenUndLesen)->Unit(benchmark::kMillisecond);

void CsvSchreiben(benchmark::State& state) {
    csv_test::InstallParameters();
    Ordner ordner;
    const std::string datei = ordner.pfad + "/voll.csv";
    auto voll = csv_test::FullRecord();
    for (auto _ : state)
        if (!CsvKonfigurationSchreiben(datei, *voll)) state.SkipWithError("write failed");
}
BENCHMARK(CsvSchreiben)->Unit(benchmark::kMillisecond);

void CsvLesen(benchmark::State& state) {
    SetLogLineHook(&KeineAusgabe);
    csv_test::InstallParameters();
    Ordner ordner;
    const std::string datei = ordner.pfad + "/voll.csv";
    auto voll = csv_test::FullRecord();
    auto gelesen = csv_test::ClearedRecord();
    if (!CsvKonfigurationSchreiben(datei, *voll)) state.SkipWithError("write failed");
    for (auto _ : state) {
        int fehler = 0;
        if (!CsvKonfigurationLesen(datei, *gelesen, &fehler) || fehler != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(gelesen.get());
    }
    SetLogLineHook(nullptr);
}
BENCHMARK(CsvLesen)->Unit(benchmark::kMillisecond);

}  // namespace
