// The serial line's speed: a full-capacity configuration (the demonstration's, every table at
// capacity) written into the simulated controller and read back over each serial framing, the
// simulator pacing the line as 19200 baud would (krbsim --baud). Reports per framing and direction
// the ratio of the measured time to the wire-time bound (every byte of every request and answer at
// 10 bits, plus the controller's own answer delay, here none), the frames beside the blocks of the
// merging rule, and the CPU the program spent meanwhile in percent of one core. A last case reads
// from a silent address for a while and reports the CPU that costs.
//
// Not part of scripts/test: at 19200 baud each transfer takes minutes (KRBSW_SERIAL_BAUD changes the
// rate; KRBSW_SERIAL_PERCENT keeps that share of every table's entries, for a quicker look).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRBpnet.h"
#include "KRSER32_Komp.h"
#include "Kommandozeile.h"
#include "Unit_OBJ_Sockel.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "demo_konfiguration.h"
#include "krbsim_connection.h"
#include "krbsim_process.h"
#include "log_hook.h"

namespace {

unsigned Baud() { return std::getenv("KRBSW_SERIAL_BAUD") ? static_cast<unsigned>(std::atoi(std::getenv("KRBSW_SERIAL_BAUD"))) : 19200; }

double CpuSekunden() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// The bytes of the requests (">") and answers ("<") in the simulator's log from line `ab` on.
struct Verkehr {
    size_t anfragen = 0;
    uint64_t bytes = 0;
};
Verkehr Zaehlen(const std::string& log, size_t ab, size_t& zeilen) {
    std::ifstream f(log);
    Verkehr v;
    size_t n = 0;
    for (std::string z; std::getline(f, z); ++n) {
        if (n < ab || z.size() < 2 || (z[0] != '>' && z[0] != '<')) continue;
        if (z[0] == '>') ++v.anfragen;
        v.bytes += (z.size() - 1) / 3;
    }
    zeilen = n;
    return v;
}

struct Strecke {
    Strecke(const char* framing, const char* geraetetyp) {
        ordner = bench_krbsim::Programmordner(std::string("bench_serial_") + framing);
        log = ordner + "/sim.log";
        sim = std::make_unique<krbsw_test::KrbsimProcess>(std::vector<std::string>{
            "--framing", framing, "--pty", "--controller", "2", "--firmware", "2.18", "--descdir", KRBSW_DATA_DIR,
            "--baud", std::to_string(Baud()), "--log", log});
        if (!sim->ready()) return;
        std::ofstream(ordner + "/krbsw.INI") << "[COMPORTS]\r\nCOM1=" << sim->ptyPath() << "\r\n";
        std::ofstream(ordner + "/BENCH.CON") << "[KRKOM-CONFIGURATION]\r\nDevicetype=" << geraetetyp
                                             << "\r\nConnectiontype=RS232\r\nRS232_ComNo=1\r\nRS232_Baud=19200\r\n";
        verbindung = std::make_unique<TKRSER32>(ordner + "/BENCH.CON", [](TVerbindung&, int32_t) {}, nullptr, nullptr);
        verbindung->Oeffnen();
        for (int i = 0; i < 5000 && !verbindung->IstVerbunden(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        krb = std::make_unique<TCSV_PNET_GeraeteKlasse>(KRBSW_DATA_DIR, "KRB7701.CSV");
        krp = std::make_unique<TCSV_PNET_GeraeteKlasse>(KRBSW_DATA_DIR, "KRP7701.CSV");
        geladen = krb->TabelleLaden() && krp->TabelleLaden();
        Sockel = &sockel;
        GeraetebeschreibungKRB = krb.get();
        GeraetebeschreibungKRP = krp.get();
        Kommunikation = verbindung.get();
        Einstellungen.krbbusadr = 2;
        Geraeteinfo.Firmwareversion = "2.18";
        Kommandozeilenbetrieb = true;
        Uebertragungszeiten.TabellenpauseMs = 0;
        Uebertragungszeiten.SperrpauseMs = 0;
        Uebertragungszeiten.BereitpauseMs = 0;
        KRBCOMZeiten.BelegtWartenMs = 0;
        // What the transfer logs (a failure's reason) goes to the error output.
        SetLogLineHook([](const std::string& zeile) { std::fprintf(stderr, "%s\n", zeile.c_str()); });
    }
    ~Strecke() {
        Kommunikation = nullptr;
        Sockel = nullptr;
        GeraetebeschreibungKRB = GeraetebeschreibungKRP = nullptr;
        if (verbindung) verbindung->Schliessen();
        verbindung.reset();
        sim.reset();
        std::filesystem::remove_all(ordner);
    }
    bool Bereit() const { return geladen && verbindung && verbindung->IstVerbunden(); }

    std::string ordner, log;
    std::unique_ptr<krbsw_test::KrbsimProcess> sim;
    std::unique_ptr<TKRSER32> verbindung;
    std::unique_ptr<TCSV_PNET_GeraeteKlasse> krb, krp;
    TSockel sockel;
    bool geladen = false;
};

std::unique_ptr<TKonfiguration> Konfiguration() {
    auto k = std::make_unique<TKonfiguration>();
    DemoKonfigurationFuellen(*k);
    // No KRP slave on the bus: the time-master step is not part of the transfer measured here.
    if (const char* p = std::getenv("KRBSW_SERIAL_PERCENT")) {
        const int prozent = std::clamp(std::atoi(p), 1, 100);
        auto kuerzen = [&](auto& tabelle) {
            const int n = tabelle.Anzahl;
            tabelle.Anzahl = static_cast<uint16_t>(std::max(1, n * prozent / 100));
        };
        kuerzen(k->Kanaele);
        kuerzen(k->Gruppen);
        kuerzen(k->Schaltvorgaenge);
        kuerzen(k->Tagesprogramme);
        kuerzen(k->Ausnahmetage);
        // References stay within the shortened tables.
        auto innerhalb = [](uint16_t nr, uint16_t anzahl) { return static_cast<uint16_t>(1 + (nr - 1) % anzahl); };
        for (size_t i = 1; i <= k->Gruppen.Anzahl; ++i)
            for (size_t e = 1; e <= k->Gruppen.nr(i).Anzahl; ++e)
                k->Gruppen.nr(i).nr(e).Kanal = static_cast<uint8_t>(innerhalb(k->Gruppen.nr(i).nr(e).Kanal, k->Kanaele.Anzahl));
        for (size_t i = 1; i <= k->Schaltvorgaenge.Anzahl; ++i)
            for (auto& g : k->Schaltvorgaenge.nr(i).Gruppen) g = innerhalb(g, k->Gruppen.Anzahl);
        for (size_t i = 1; i <= k->Tagesprogramme.Anzahl; ++i)
            for (auto& s : k->Tagesprogramme.nr(i).Schaltvorgaenge) s = innerhalb(s, k->Schaltvorgaenge.Anzahl);
        for (auto& t : k->Wochenprogramme.nr(1).Tagesprogramme) t = innerhalb(t, k->Tagesprogramme.Anzahl);
    }
    return k;
}

void Transfer(benchmark::State& state, const char* framing, const char* geraetetyp) {
    Strecke s(framing, geraetetyp);
    if (!s.Bereit()) {
        state.SkipWithError("no simulator, connection or description");
        return;
    }
    auto k = Konfiguration();
    auto gelesen = std::make_unique<TKonfiguration>();
    size_t zeilen = 0;
    for (auto _ : state) {
        for (bool schreiben : {true, false}) {
            Zaehlen(s.log, 0, zeilen);
            const uint64_t regelVorher = Sockel->RegelBloecke;
            const double cpuVorher = CpuSekunden();
            const auto start = std::chrono::steady_clock::now();
            const bool ok =
                schreiben ? KonfigurationSchreiben(*k).Uebernommen() : KonfigurationLesen(*gelesen).Uebernommen();
            const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double cpu = CpuSekunden() - cpuVorher;
            if (!ok) {
                state.SkipWithError(schreiben ? "the write failed" : "the read failed");
                return;
            }
            size_t danach = 0;
            const Verkehr v = Zaehlen(s.log, zeilen, danach);
            const double grenze = static_cast<double>(v.bytes) * 10.0 / Baud();
            const std::string art = schreiben ? "write_" : "read_";
            state.counters[art + "s"] = sekunden;
            state.counters[art + "bound_s"] = grenze;
            state.counters[art + "ratio"] = grenze > 0 ? sekunden / grenze : 0;
            state.counters[art + "frames"] = static_cast<double>(v.anfragen);
            state.counters[art + "rule_frames"] = static_cast<double>(Sockel->RegelBloecke - regelVorher);
            state.counters[art + "cpu_pct"] = 100.0 * cpu / sekunden;
        }
    }
}

// Reads from an address nobody answers for the given time: the CPU the waits cost.
void StilleAdresse(benchmark::State& state, const char* framing, const char* geraetetyp) {
    Strecke s(framing, geraetetyp);
    if (!s.Bereit()) {
        state.SkipWithError("no simulator or connection");
        return;
    }
    for (auto _ : state) {
        const double cpuVorher = CpuSekunden();
        const auto start = std::chrono::steady_clock::now();
        int lesungen = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(state.range(0))) {
            uint8_t b[16];
            s.verbindung->PnetLesen(9, 1, 0, sizeof b, b, 0, 0);
            ++lesungen;
        }
        const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["reads"] = lesungen;
        state.counters["cpu_pct"] = 100.0 * (CpuSekunden() - cpuVorher) / sekunden;
    }
}

}  // namespace

BENCHMARK_CAPTURE(Transfer, rs232, "rs232", "KR232")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(Transfer, krh, "krh", "KRH")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(Transfer, krj, "krj", "KRJ")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(StilleAdresse, krh, "krh", "KRH")->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
