// "Alles drucken" of a configuration at capacity on the recording canvas: the layout alone.

#include <benchmark/benchmark.h>

#include "drucker.h"
#include "drucker_konfiguration.h"
#include "print_canvas.h"

static void BM_AllesDruckenAufzeichnen(benchmark::State& state) {
    KapazitaetsKonfigurationFuellen(Konfiguration);
    int seiten = 0;
    for (auto _ : state) {
        platform::RecordingCanvas flaeche(2100, 2970);
        DruckBeginnen(flaeche);
        KonfigurationDrucken(Konfiguration);
        DruckBeenden();
        seiten = flaeche.pages;
        benchmark::DoNotOptimize(flaeche.texts.data());
    }
    state.counters["pages"] = seiten;
}
BENCHMARK(BM_AllesDruckenAufzeichnen)->Unit(benchmark::kMillisecond);
