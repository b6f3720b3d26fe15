// The event-log export against the simulator over loopback: a ring of 2,000 16-byte entries read,
// their texts formed and the file written. Reports the frames the simulator received beside the
// fewest 48-byte block reads the entries need.

#include <benchmark/benchmark.h>

#include <string>

#include "Ereignisprotokoll.h"
#include "Unit_obj_Ereignisliste.h"
#include "krbsim_steuerung.h"

namespace {

constexpr int kEintraege = 2000;
constexpr int kEintragsgroesse = 16;
constexpr int kBlock = 48;

struct Umgebung : bench_krbsim::Steuerung {
    Umgebung()
        : Steuerung("bench_ereignisprotokoll",
                    {"--station", "Halle 3", "--event-ring", "16,4000,4001,65535", "--events",
                     std::to_string(kEintraege), "--event-numbers", "1000,1001,1002"}) {
        TEreignisliste_BasisKlasse::LesepauseMs = 0;
    }
};

void BM_EreignisprotokollExport(benchmark::State& state) {
    static Umgebung u;
    if (!u.Bereit()) {
        state.SkipWithError("no simulator or no description");
        return;
    }
    std::size_t rahmen = 0;
    for (auto _ : state) {
        const std::size_t vorher = bench_krbsim::Anfragezeilen(u.log).size();
        std::string datei;
        if (EreignisprotokollExportieren(datei) != TEreignisexport::Geschrieben) {
            state.SkipWithError("the export failed");
            return;
        }
        state.PauseTiming();
        rahmen += bench_krbsim::Anfragezeilen(u.log).size() - vorher;
        state.ResumeTiming();
    }
    state.counters["frames"] = static_cast<double>(rahmen) / static_cast<double>(state.iterations());
    state.counters["fewest_block_reads"] = (kEintraege * kEintragsgroesse + kBlock - 1) / kBlock;
}

}  // namespace

BENCHMARK(BM_EreignisprotokollExport)->Unit(benchmark::kMillisecond)->Iterations(5);
