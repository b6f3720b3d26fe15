// The whole configuration written and read against the simulator over loopback, every table at
// capacity and the fixed pauses shortened. Reports the frames the simulator received, the time per
// frame, and a bound from the wire: runs of frames that continue one another (same direction, node
// and softwire number, each starting where the previous ended) counted as ceil(bytes / 56). The
// bound joins entries the codecs send as separate batches, so it lies below the frames sent.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "Unit_OBJ_Sockel.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "controller_values.h"
#include "krbsim_steuerung.h"
#include "swtools10.h"

namespace {

// Data bytes that one frame carries at most in the bound below.
constexpr size_t kBlock = 56;

// The parts of a request that decide whether it continues the one before; all zero when a line is
// too short to be split.
struct Rahmen {
    bool lesen = false;
    unsigned knoten = 0, sw = 0, offset = 0, laenge = 0;
};

// Splits one request line of the simulator's log: two leading characters, then a hex pair at every
// third position. Pairs that are not hex make stoul throw.
Rahmen Zerlegen(const std::string& zeile) {
    std::vector<unsigned> f;
    for (size_t i = 2; i + 1 < zeile.size(); i += 3) f.push_back(static_cast<unsigned>(std::stoul(zeile.substr(i, 2), nullptr, 16)));
    Rahmen r;
    if (f.size() < 13) return r;
    r.lesen = f[8] == 0x12;
    r.knoten = f[7];
    // High byte first: 0x01 and 0x40 give 0x0140, which is 320.
    r.sw = f[9] << 8 | f[10];
    r.offset = f[11] << 8 | f[12];
    // A read states its length in bytes 13 and 14. A write carries its data from byte 13 on, so
    // the rest of the frame is the length: 20 bytes in all mean 7 of data.
    r.laenge = r.lesen ? (f.size() >= 15 ? (f[13] << 8 | f[14]) : 0) : static_cast<unsigned>(f.size() - 13);
    return r;
}

// The fewest frames that carry the same runs of bytes.
size_t Wenigste(const std::vector<std::string>& zeilen) {
    size_t wenigste = 0, lauf = 0;
    Rahmen vorher;
    bool erster = true;
    for (const auto& z : zeilen) {
        const Rahmen r = Zerlegen(z);
        const bool fortsetzung = !erster && r.lesen == vorher.lesen && r.knoten == vorher.knoten && r.sw == vorher.sw &&
                                 r.offset == vorher.offset + vorher.laenge;
        if (!fortsetzung) {
            // Closes the finished run, rounded up to whole blocks: 132 bytes give (132 + 55) / 56
            // = 3. Before the first frame the run is 0 and adds nothing.
            wenigste += (lauf + kBlock - 1) / kBlock;
            lauf = 0;
        }
        // A frame without data counts as one byte, so a run made up of such frames still costs a
        // block.
        lauf += std::max(r.laenge, 1u);
        vorher = r;
        erster = false;
    }
    return wenigste + (lauf + kBlock - 1) / kBlock;
}

// Fills the tables with entries that refer to one another. The numbers start at 1, so each
// reference is formed as x % Max + 1, which wraps around and stays within 1 to Max.
void Fuellen(TKonfiguration& k) {
    k.Kanaele.Anzahl = MaxKanaele;
    for (size_t i = 1; i <= MaxKanaele; ++i) {
        TKanal& c = k.Kanaele.nr(i);
        c = TKanal{};
        c.BusAdr = 5;
        c.Kanal = static_cast<uint16_t>(i);
        c.Name.set("Kanal " + std::to_string(i));
        c.CSV_ID = 5;
    }
    k.Gruppen.Anzahl = MaxGruppen;
    for (size_t g = 1; g <= MaxGruppen; ++g) {
        TGruppe& gr = k.Gruppen.nr(g);
        gr.Name.set("Gruppe " + std::to_string(g));
        gr.Anzahl = TGruppe::MaxEintraege;
        for (size_t e = 1; e <= TGruppe::MaxEintraege; ++e) {
            gr.nr(e).Kanal = static_cast<uint8_t>((g + e) % MaxKanaele + 1);
            gr.nr(e).Laenge = 1;
            gr.nr(e).Wert[0] = 1;
        }
    }
    k.Schaltvorgaenge.Anzahl = MaxSchaltvorgaenge;
    for (size_t s = 1; s <= MaxSchaltvorgaenge; ++s) {
        TSchaltvorgang& v = k.Schaltvorgaenge.nr(s);
        v.Name.set("Vorgang " + std::to_string(s));
        // Spreads the times over the day: operation 61 gets hour 61 % 24 = 13 and minute 61 % 60 =
        // 1.
        v.Zeit = ZeitAusTeilen(static_cast<unsigned>(s % 24), static_cast<unsigned>(s % 60), 0);
        v.Profil = ProfilGruppenSchalten;
        v.Anzahl = TSchaltvorgang::MaxGruppen;
        // This array is indexed from 0, but the group numbers stored in it start at 1.
        for (size_t g = 0; g < TSchaltvorgang::MaxGruppen; ++g) v.Gruppen[g] = static_cast<uint16_t>((s + g) % MaxGruppen + 1);
    }
    k.Tagesprogramme.Anzahl = MaxTagesprogramme;
    for (size_t t = 1; t <= MaxTagesprogramme; ++t) {
        TTagesprogramm& p = k.Tagesprogramme.nr(t);
        p.Name.set("Tag " + std::to_string(t));
        p.Anzahl = TTagesprogramm::MaxSchaltvorgaenge;
        for (size_t s = 0; s < TTagesprogramm::MaxSchaltvorgaenge; ++s)
            p.Schaltvorgaenge[s] = static_cast<uint16_t>((t + s) % MaxSchaltvorgaenge + 1);
    }
    k.Wochenprogramme.Anzahl = 1;
    // One weekly programme whose seven days use the day programmes 1 to 7.
    for (int d = 0; d < 7; ++d) k.Wochenprogramme.nr(1).Tagesprogramme[d] = static_cast<uint16_t>(d + 1);
    k.Ausnahmetage.Anzahl = MaxAusnahmetage;
    for (size_t a = 1; a <= MaxAusnahmetage; ++a) {
        TAusnahmetag& t = k.Ausnahmetage.nr(a);
        t.Text.set("Tag " + std::to_string(a));
        // Each entry covers a single day, and the entries follow one another without a gap: the
        // first is 45659, the second 45660.
        t.ErsterTag = t.LetzterTag = 45658.0 + static_cast<double>(a);
        t.Tagesprogramm = static_cast<uint16_t>(a % MaxTagesprogramme + 1);
    }
}

// The simulator with the filled configuration. The pauses are global settings and are set to 0
// here, before any transfer, so that they do not hide the cost of the frames.
struct Umgebung : bench_krbsim::Steuerung {
    Umgebung() : Steuerung("bench_konfiguration", {}) {
        Uebertragungszeiten.TabellenpauseMs = 0;
        Uebertragungszeiten.SperrpauseMs = 0;
        Uebertragungszeiten.BereitpauseMs = 0;
        KRBCOMZeiten.BelegtWartenMs = 0;
        konfiguration = std::make_unique<TKonfiguration>();
        Fuellen(*konfiguration);
    }

    std::unique_ptr<TKonfiguration> konfiguration;
};

// Created at the first call and shared by both benchmarks, so the simulator starts once.
Umgebung& Welt() {
    static Umgebung u;
    return u;
}

// Measures one direction, writing or reading, and checks the simulator's log against the program's
// own block count.
void Messen(benchmark::State& state, bool schreiben) {
    Umgebung& u = Welt();
    if (!u.Bereit()) {
        state.SkipWithError("no simulator or no description");
        return;
    }
    // Reading needs a written configuration; the first write also fills the version cache.
    if (!KonfigurationSchreiben(*u.konfiguration).Uebernommen()) {
        state.SkipWithError("the first write failed");
        return;
    }
    size_t rahmen = 0, wenigste = 0;
    uint64_t nachRegel = 0;
    double sekunden = 0;
    auto gelesen = std::make_unique<TKonfiguration>();
    for (auto _ : state) {
        // The log keeps growing, so the number of lines before the transfer marks where this
        // iteration's requests begin.
        const size_t vorher = bench_krbsim::Anfragezeilen(u.log).size();
        const uint64_t regelVorher = Sockel->RegelBloecke;
        // Times the transfer alone for the time per frame; evaluating the log afterwards is left
        // out of it.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = schreiben ? KonfigurationSchreiben(*u.konfiguration).Uebernommen()
                                  : KonfigurationLesen(*gelesen).Uebernommen();
        sekunden += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("the transfer failed");
            return;
        }
        const auto zeilen = bench_krbsim::Anfragezeilen(u.log);
        const std::vector<std::string> neu(zeilen.begin() + static_cast<std::ptrdiff_t>(vorher), zeilen.end());
        rahmen += neu.size();
        wenigste += Wenigste(neu);
        nachRegel += Sockel->RegelBloecke - regelVorher;
    }
    // Applies to reading alone, as writing leaves gelesen empty.
    if (!schreiben && gelesen->Ausnahmetage.anzahl() != MaxAusnahmetage) state.SkipWithError("read back incomplete");
    state.counters["frames"] = static_cast<double>(rahmen) / static_cast<double>(state.iterations());
    // The merging rule applies per batch: the fewest frames are the rule's blocks of every batch sent.
    state.counters["rule_frames"] = static_cast<double>(nachRegel) / static_cast<double>(state.iterations());
    // The frames seen by the simulator and the blocks counted by the program must agree exactly;
    // otherwise the run is reported as an error.
    if (rahmen != nachRegel) state.SkipWithError("frames sent differ from the merging rule's count");
    state.counters["run_bound"] = static_cast<double>(wenigste) / static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = rahmen ? 1000.0 * sekunden / static_cast<double>(rahmen) : 0;
}

void BM_KonfigurationSchreiben(benchmark::State& state) { Messen(state, true); }
void BM_KonfigurationLesen(benchmark::State& state) { Messen(state, false); }

}  // namespace

// One timed transfer per run; the write at the start of Messen comes on top, outside the timed
// loop.
BENCHMARK(BM_KonfigurationSchreiben)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KonfigurationLesen)->Iterations(1)->Unit(benchmark::kMillisecond);
