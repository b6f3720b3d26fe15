// The full channel scan against the simulator over loopback: 126 addresses, 10 KRPs with 10
// modules each and 10 KRQs, every other address answering with a device error, the pauses set to
// 0. Reports the frames the simulator received against the requests the scan needs (one
// identification per address; per KRP the module count and 84 channel names; per KRQ 8 names).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "Scanbus.h"
#include "Unit_OBJ_Sockel.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "krbsim_child.h"
#include "krbsim_connection.h"
#include "swtools10.h"

namespace {

// Runs TScanbus::KanaeleSuchen against a simulator process and compares the traffic with the
// calculated need. Umgebung starts the simulator, loads the three description tables, opens the
// connection and points the program's globals at its own members, which must therefore outlive
// each scan. BM_Kanalsuche counts the request lines in the simulator's log before and after a
// scan; the difference is that scan's frames.
constexpr int kKRP = 10, kKRQ = 10, kModule = 10;
// With the values above: 126 + 10 * (1 + 4 + 80) + 10 * 8 = 126 + 850 + 80 = 1056 requests.
constexpr size_t kAnfragen = 126 + kKRP * (1 + 4 + 8 * kModule) + kKRQ * 8;

struct Umgebung {
    Umgebung() {
        ordner = bench_krbsim::Programmordner("bench_scanbus");
        log = ordner + "/sim.log";
        std::vector<std::string> args{"--controller", "2", "--firmware", "2.18", "--descdir", KRBSW_DATA_DIR,
                                      "--krp-modules", std::to_string(kModule), "--empty-error", "1"};
        // The KRPs take addresses 10 to 19 and the KRQs 30 to 39, clear of each other and of the
        // controller at 2; counts above 20 KRPs would run into the KRQs.
        for (int i = 0; i < kKRP; ++i) args.insert(args.end(), {"--krp", std::to_string(10 + i)});
        for (int i = 0; i < kKRQ; ++i) args.insert(args.end(), {"--krq", std::to_string(30 + i)});
        sim = std::make_unique<bench_krbsim::Simulator>(log, args);
        for (auto [d, datei] : {std::pair{&krb, "KRB7701.CSV"}, std::pair{&krp, "KRP7701.CSV"}, std::pair{&krq, "KRQ7701.CSV"}}) {
            *d = std::make_unique<TCSV_PNET_GeraeteKlasse>(KRBSW_DATA_DIR, datei);
            // After one table fails, the && skips loading the later ones and geladen stays false,
            // which the benchmark checks before it scans.
            geladen = geladen && (*d)->TabelleLaden();
        }
        verbindung = bench_krbsim::GatewayVerbindung(ordner, sim->port);
        Sockel = &sockel;
        GeraetebeschreibungKRB = krb.get();
        GeraetebeschreibungKRP = krp.get();
        GeraetebeschreibungKRQ = krq.get();
        Kommunikation = verbindung.get();
        Einstellungen.krbbusadr = 2;
        Geraeteinfo.Firmwareversion = "2.18";
        Kommandozeilenbetrieb = true;
        ScanbusZeiten.KanalpauseMs = 0;
        ScanbusZeiten.EndpauseMs = 0;
    }
    // The globals hold plain pointers to members, so they are cleared before the objects go. The
    // connection is closed while the simulator still runs, and the folder with its log is removed
    // last.
    ~Umgebung() {
        Kommunikation = nullptr;
        Sockel = nullptr;
        GeraetebeschreibungKRB = GeraetebeschreibungKRP = GeraetebeschreibungKRQ = nullptr;
        verbindung->Schliessen();
        verbindung.reset();
        sim.reset();
        std::filesystem::remove_all(ordner);
    }

    std::string ordner, log;
    bool geladen = true;
    std::unique_ptr<bench_krbsim::Simulator> sim;
    std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb, krp, krq;
    std::unique_ptr<TKRSER32> verbindung;
    TSockel sockel;
};

void BM_Kanalsuche(benchmark::State& state) {
    static Umgebung u;
    if (!u.geladen || !u.verbindung->IstVerbunden()) {
        state.SkipWithError("no simulator or no description");
        return;
    }
    static TKonfiguration konfiguration;
    TScanbus scan(konfiguration);
    size_t rahmen = 0;
    for (auto _ : state) {
        const size_t vorher = bench_krbsim::Anfragezeilen(u.log).size();
        // A scan counts only if it finds exactly 10 * 84 + 10 * 8 = 920 channels; a quick but
        // incomplete one ends the benchmark with an error.
        if (!scan.KanaeleSuchen() || scan.GefundeneKanaele.size() != size_t{kKRP * (4 + 8 * kModule) + kKRQ * 8}) {
            state.SkipWithError("the scan failed");
            return;
        }
        rahmen += bench_krbsim::Anfragezeilen(u.log).size() - vorher;
    }
    state.counters["frames"] = static_cast<double>(rahmen) / static_cast<double>(state.iterations());
    state.counters["requests_needed"] = static_cast<double>(kAnfragen);
}
BENCHMARK(BM_Kanalsuche)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
