// The program's log: 10,000 lines of one run written to the log file, each in the file as soon as it
// is added (target: under 50 ms for the 10,000).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Logdatei.h"
#include "swtools10.h"

namespace {

constexpr int kZeilen = 10000;

void BM_ZehntausendLogzeilen(benchmark::State& state) {
    const std::filesystem::path ordner =
        std::filesystem::temp_directory_path() / ("bench_logdatei_" + std::to_string(::getpid()));
    std::filesystem::create_directories(ordner);
    const std::string pfad = (ordner / "krbsw.LOG").string();
    for (auto _ : state) {
        TLogdatei log(pfad);
        for (int i = 1; i <= kZeilen; ++i)
            log.ZeileHinzufuegen(Format("%.4d: Fehler im Abschnitt [GRUPPENPARAMETER] Nr. %d:\n\"Keine "
                                        "Parameterinformation!\"\nZeile wird ignoriert!",
                                        i, i % 300 + 1));
        benchmark::DoNotOptimize(log.Zeilen().data());
    }
    state.counters["lines"] = kZeilen;
    std::filesystem::remove_all(ordner);
}
BENCHMARK(BM_ZehntausendLogzeilen)->Unit(benchmark::kMillisecond);

}  // namespace
