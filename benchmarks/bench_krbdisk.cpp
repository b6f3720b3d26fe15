// Load and save of a full configuration through KRBDISK4.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "KRBDISK.h"
#include "temp_folder.h"

namespace {

// Measures Save_KRB and load_KRB on one whole TKonfiguration, with the file in a temporary folder.
// voll() clears a record and then raises its table counts to the maximum, so the entries
// themselves stay as the clearing left them. Both cases install the stumm sink before the first
// call, and the load case writes its file once, ahead of the timed loop.
std::unique_ptr<TKonfiguration> voll() {
    auto k = std::make_unique<TKonfiguration>();
    KonfigurationLeeren(*k, true);
    k->Kanaele.Anzahl = MaxKanaele;
    k->Gruppen.Anzahl = MaxGruppen;
    // nr() is counted from 1 here, so the loop runs up to and including MaxGruppen.
    for (std::size_t i = 1; i <= MaxGruppen; ++i) k->Gruppen.nr(i).Anzahl = TGruppe::MaxEintraege;
    k->Schaltvorgaenge.Anzahl = MaxSchaltvorgaenge;
    k->Tagesprogramme.Anzahl = MaxTagesprogramme;
    k->Wochenprogramme.Anzahl = MaxWochenprogramme;
    k->Ausnahmetage.Anzahl = MaxAusnahmetage;
    return k;
}

void stumm(int, const char*) {}

void BM_SaveFullConfiguration(benchmark::State& state) {
    KRBDISK_SetMessageSink(&stumm);
    krbsw_bench::TempFolder ordner;
    const std::string datei = ordner.path + "/voll.KRB";
    auto k = voll();
    for (auto _ : state) {
        if (!Save_KRB(datei.c_str(), k.get())) state.SkipWithError("save failed");
    }
    // Throughput is reckoned from the size of the record in memory, not from the length of the
    // file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(TKonfiguration)));
}
BENCHMARK(BM_SaveFullConfiguration)->Unit(benchmark::kMillisecond);

void BM_LoadFullConfiguration(benchmark::State& state) {
    KRBDISK_SetMessageSink(&stumm);
    krbsw_bench::TempFolder ordner;
    const std::string datei = ordner.path + "/voll.KRB";
    auto k = voll();
    Save_KRB(datei.c_str(), k.get());
    auto ziel = std::make_unique<TKonfiguration>();
    for (auto _ : state) {
        if (!load_KRB(datei.c_str(), ziel.get())) state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(TKonfiguration)));
}
BENCHMARK(BM_LoadFullConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
