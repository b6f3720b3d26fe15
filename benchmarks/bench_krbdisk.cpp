// Load and save of a full configuration through KRBDISK4.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "KRBDISK.h"

namespace {

struct Ordner {
    std::string pfad;
    Ordner() {
        char muster[] = "/tmp/krbsw-bench-XXXXXX";
        pfad = mkdtemp(muster);
    }
    ~Ordner() {
        std::remove((pfad + "/voll.KRB").c_str());
        rmdir(pfad.c_str());
    }
};

std::unique_ptr<TKonfiguration> voll() {
    auto k = std::make_unique<TKonfiguration>();
    KonfigurationLeeren(*k, true);
    k->Kanaele.Anzahl = MaxKanaele;
    k->Gruppen.Anzahl = MaxGruppen;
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
    Ordner ordner;
    const std::string datei = ordner.pfad + "/voll.KRB";
    auto k = voll();
    for (auto _ : state) {
        if (!Save_KRB(datei.c_str(), k.get())) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof(TKonfiguration)));
}
BENCHMARK(BM_SaveFullConfiguration)->Unit(benchmark::kMillisecond);

void BM_LoadFullConfiguration(benchmark::State& state) {
    KRBDISK_SetMessageSink(&stumm);
    Ordner ordner;
    const std::string datei = ordner.pfad + "/voll.KRB";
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
