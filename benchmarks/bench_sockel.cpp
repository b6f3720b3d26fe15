// The transfer batch against the simulator over loopback: 10,000 table entries read and written.
// Reports the frames the simulator received beside the number of groups the grouping rule gives
// (they must be equal: no span here exceeds one frame) and the time per frame.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KRSER32_Komp.h"
#include "Unit_OBJ_Sockel.h"
#include "../tests/communication/test_description.h"
#include "krbsim_child.h"
#include "krbsim_connection.h"

namespace {

// Times one batch of TSockel data points, written and read through a simulator, and sets the
// frames seen in its log beside the groups formed. Umgebung fills the batch once; Welt() hands the
// same one to both benchmarks, and Messen does the work for either direction. Vorbereiten has to
// succeed before the first log count, or its own traffic would be included.
constexpr int kPunkte = 10000;

using bench_krbsim::Simulator;

size_t Anfragen(const std::string& log) { return bench_krbsim::Anfragezeilen(log).size(); }

struct Umgebung {
    Umgebung() {
        ordner = bench_krbsim::Programmordner("bench_sockel");
        log = ordner + "/sim.log";
        sim = std::make_unique<Simulator>(log, std::vector<std::string>{"--poke", test_description::kVersionPoke});
        beschreibung = test_description::Load(ordner);
        verbindung = bench_krbsim::GatewayVerbindung(ordner, sim->port);
        // Half dense tables (exactly adjacent entries), half tables with gaps.
        for (int i = 0; i < kPunkte; ++i) {
            TDatenpunkt& p = sockel.DatenpunktHinzufuegen();
            p.Verbindung = verbindung.get();
            p.Beschreibung = beschreibung.get();
            p.Busadresse = 2;
            const bool dicht = i % 2 == 0;
            // Even and odd i share one k, so each kind gets its own unbroken run from 0 to 4999.
            const int k = i / 2;
            p.Parameternummer = dicht ? 20 : 21;
            // k is split into a block index and a softwire index, so no pair repeats within a
            // parameter. For k = 33 the dense table gets block 1, softwire 1 (33 = 32 + 1), the
            // other one block 8, softwire 1 (33 = 25 + 8).
            p.Blockindex = static_cast<uint16_t>(dicht ? k % 32 : k % 25);
            p.Softwireindex = static_cast<uint16_t>(dicht ? k / 32 : k / 25);
        }
    }
    // The connection is closed before the simulator ends, and the folder goes last because the
    // simulator's log lies in it.
    ~Umgebung() {
        verbindung->Schliessen();
        verbindung.reset();
        sim.reset();
        std::filesystem::remove_all(ordner);
    }

    std::string ordner, log;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TCSV_PNET_GeraeteKlasse> beschreibung;
    std::unique_ptr<TKRSER32> verbindung;
    TSockel sockel;
};

Umgebung& Welt() {
    static Umgebung u;
    return u;
}

// Forms the groups for the given direction and adds up their Uebertragen values; a group whose
// value is 0 adds nothing.
size_t Uebertragene(const TSockel& s, bool schreiben) {
    size_t n = 0;
    for (const auto& g : s.GruppenBilden(schreiben)) n += g.Uebertragen;
    return n;
}

void Messen(benchmark::State& state, bool schreiben) {
    Umgebung& u = Welt();
    if (!u.verbindung->IstVerbunden()) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    // The firmware version is read once beforehand, so that only the batch's frames are counted.
    if (u.sockel.Vorbereiten() != 0) {
        state.SkipWithError("preparing the batch failed");
        return;
    }
    size_t rahmen = 0, gruppen = 0;
    double sekunden = 0;
    for (auto _ : state) {
        const size_t vorher = Anfragen(u.log);
        // This clock covers the transfer call alone. Reading the log and forming the groups stay
        // outside it, so ms_per_frame is free of them, unlike the time the benchmark library
        // itself reports.
        const auto start = std::chrono::steady_clock::now();
        const int r = schreiben ? u.sockel.Schreiben() : u.sockel.Lesen();
        sekunden += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r != 0) {
            state.SkipWithError("the transfer failed");
            return;
        }
        rahmen += Anfragen(u.log) - vorher;
        gruppen += Uebertragene(u.sockel, schreiben);
    }
    state.counters["frames"] = static_cast<double>(rahmen) / state.iterations();
    state.counters["groups"] = static_cast<double>(gruppen) / state.iterations();
    // With no frame counted the value is 0 instead of a division by zero.
    state.counters["ms_per_frame"] = rahmen ? 1000.0 * sekunden / static_cast<double>(rahmen) : 0;
    state.counters["points"] = kPunkte;
}

void BM_SockelLesen(benchmark::State& state) { Messen(state, false); }
void BM_SockelSchreiben(benchmark::State& state) { Messen(state, true); }

}  // namespace

BENCHMARK(BM_SockelSchreiben)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SockelLesen)->Iterations(1)->Unit(benchmark::kMillisecond);
