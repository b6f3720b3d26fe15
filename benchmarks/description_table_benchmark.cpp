// Loading a description file of 5,000 rows and selecting rows from it.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The row count checked in BM_TabelleLaden and the ID range drawn by anfragen() both depend on
// this number, so it can be changed here alone.
constexpr int kParameter = 1000;  // each: two version rows and three element rows = 5,000 rows

// A temporary folder holding the generated description file and its text table.
class Beispieldateien {
public:
    // Without a folder there is nothing to load, so the program ends instead of measuring
    // failures.
    Beispieldateien() {
        if (ordner_.path.empty()) std::abort();
        // Both streams are closed when the constructor ends, so the files are complete before
        // dateien() hands the object out.
        std::ofstream d(fs::path(ordner_.path) / "BENCH.CSV", std::ios::binary);
        d << "[INFO]\r\nTABELLENTYP = PNET\r\nINI_VERSION = 1\r\nDATUM = 1.1.2024\r\n[REFERENZ]\r\n"
             "TEXTE = TBENCH.CSV\r\n[TABELLE BEGIN]\r\n"
             "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;TYP;LAENGE;RW;SWNO;OFFSET;BLOCK_OFFS;BLOCK_ANZAHL;ANZAHL_SWNo;"
             "OFFS_SWNo;MULTIPLIKATOR;SUMMAND;UNTER_GRENZE;OBER_GRENZE;VERARBEITUNGSTYP;TEXT_ID_SHORT;TEXT_ID_LONG;"
             "TEXT_ID_HINT;TEXT_ID_EINHEIT\r\n"
             "LWORD;LWORD;WORD;WORD;STRING[40];STRING[10];WORD;STRING[2];WORD;WORD;WORD;WORD;WORD;WORD;SINGLE;"
             "SINGLE;SINGLE;SINGLE;WORD;LWORD;LWORD;LWORD;LWORD\r\n";
        // Rows in descending ID order, so that loading has to sort.
        for (int id = kParameter; id >= 1; --id) {
            // Two version rows share one ID and sub-ID 0: this one covers versions 100 to 199, the
            // next starts at 200 with 0 as its upper bound. Since anfragen() asks for versions 100
            // to 299, both get selected.
            d << id << ";0;100;199;Parameter " << id << " alt;BARRAY;8;RW;" << id << ";0;8;10;;;1;0;0;0;1;;" << id
              << ";;\r\n";
            d << id << ";0;200;0;Parameter " << id << ";BARRAY;8;RW;" << id << ";0;8;10;;;0,5;0;0;100;1;;" << id
              << ";;\r\n";
            // Element rows leave SWNO empty and carry only an offset of 2 * e, so sub-ID 2, which
            // BM_StrukturLesen selects, has offset 4.
            for (int e = 1; e <= 3; ++e)
                d << id << ";" << e << ";0;0;Element " << e << ";WORD;2;RW;;" << 2 * e << ";;;;;1;0;0;0;0\r\n";
        }
        d << "[TABELLE END]\r\n";
        std::ofstream t(fs::path(ordner_.path) / "TBENCH.CSV", std::ios::binary);
        t << "[INFO]\r\nTABELLENTYP = TEXTE\r\nINI_VERSION = 1\r\nDATUM = 1.1.2024\r\n[REFERENZ]\r\n"
             "TEXTE = TBENCH.CSV\r\n[TABELLE BEGIN]\r\nID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;DEUTSCH;ENGLISCH;"
             "FRANZOESISCH\r\nLWORD;LWORD;WORD;WORD;STRING[40];STRING[100];STRING[100];STRING[100]\r\n";
        // One text per parameter, because the version rows put their own ID into TEXT_ID_LONG.
        for (int id = 1; id <= kParameter; ++id)
            t << id << ";0;0;0;T" << id << ";Text " << id << ";Text " << id << ";Texte " << id << "\r\n";
        t << "[TABELLE END]\r\n";
    }
    std::string ordner() const { return ordner_.path; }

private:
    krbsw_bench::TempFolder ordner_;
};

// The files are generated on the first call and shared by all benchmarks here; the folder goes
// when the static is destroyed at program exit.
const Beispieldateien& dateien() {
    static Beispieldateien d;
    return d;
}

// A fixed pseudo-random sequence of (ID, version) pairs.
std::vector<std::pair<int32_t, uint16_t>> anfragen() {
    std::vector<std::pair<int32_t, uint16_t>> a;
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run.
        x = x * 1103515245u + 12345u;
        // IDs fall in 1 to 1000 and versions in 100 to 299, so each pair has a matching row. The
        // first x is 3554416254, which gives ID 255 and version 138.
        a.push_back({static_cast<int32_t>(x % kParameter) + 1, static_cast<uint16_t>(100 + (x >> 8) % 200)});
    }
    return a;
}

void BM_TabelleLaden(benchmark::State& state) {
    for (auto _ : state) {
        // Construction and destruction of the table lie inside the timed loop and count towards
        // the result.
        TCSV_BasisKlasse t(dateien().ordner(), "BENCH.CSV");
        if (!t.TabelleLaden() || t.Tabelle().RecordCount() != 5 * kParameter) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(t.Tabelle().RecordCount());
    }
    state.counters["rows"] = 5 * kParameter;
}
BENCHMARK(BM_TabelleLaden)->Unit(benchmark::kMillisecond);

// Selections by ID and version, with this sub-ID, in a table of the given kind: `lesen` reads
// what is selected and says whether it could.
template <class Tabelle, class Lesen>
void Auswahlen(benchmark::State& state, int subId, Lesen lesen) {
    // The table is loaded once, before the loop, so that only the selections are timed.
    Tabelle t(dateien().ordner(), "BENCH.CSV");
    t.TabelleLaden();
    const auto a = anfragen();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division; it works because anfragen() returns 4096
        // pairs, a power of two.
        const auto& [id, version] = a[i++ & 4095];
        t.ID = id;
        t.SUB_ID = subId;
        t.Version = version;
        if (!lesen(t)) state.SkipWithError("selection failed");
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr auto kEintrag = [](auto& t) { return t.EintragLesen(); };

void BM_EintragLesen(benchmark::State& state) { Auswahlen<TCSV_BasisKlasse>(state, 0, kEintrag); }
BENCHMARK(BM_EintragLesen);

void BM_PNET_EintragLesen(benchmark::State& state) { Auswahlen<TCSV_PNET_GeraeteKlasse>(state, 0, kEintrag); }
BENCHMARK(BM_PNET_EintragLesen);

void BM_StrukturLesen(benchmark::State& state) {
    // The address is calculated only after the structure was read, as && stops at the first
    // failure. The results in sw and off are dropped.
    Auswahlen<TCSV_PNET_GeraeteKlasse>(state, 2, [](TCSV_PNET_GeraeteKlasse& t) {
        uint16_t sw = 0, off = 0;
        return t.StrukturLesen() && t.AdresseBerechnen(3, 0, 2, sw, off);
    });
}
BENCHMARK(BM_StrukturLesen);

}  // namespace
