// Round trips per second of each framing against the simulator over loopback (the serial ones on
// a pseudo-terminal), and of the gateway with four jobs out at once.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "krbsim_process.h"
#include "obj_Auftrag_Pnet.h"
#include "obj_Auftragsverwaltung.h"
#include "obj_KrKom.h"
#include "program_folder.h"
#include "test_support.h"

namespace {

// Connection parameters with fixed timeout and coupler id; RoundTrips fills in the text and the
// type. The protocol gets the address of this object, so it is declared before the protocol and
// outlives it.
struct Parameter : TKrKomParameter {
    std::string text;
    uint8_t typ = 0;
    uint32_t ReadWriteTimeout() const override { return 1000; }
    std::string OeffnungsText() const override { return text; }
    uint8_t KopplerId() const override { return 0; }
    uint8_t Geraetetyp() const override { return typ; }
};

// Starts the simulator, connects to it with the given device type, then queues gleichzeitig jobs
// per iteration and waits for all of them. Items count jobs, not iterations: with 4 jobs, 100
// iterations report 400 items.
void RoundTrips(benchmark::State& state, uint8_t typ, const char* framing, int gleichzeitig) {
    krbsw_test::TempDir home;
    krbsw_test::ScopedEnv env("KRBSW_HOME", home.path().string());
    const bool seriell = typ <= kGeraetKR232;
    krbsw_test::KrbsimProcess sim(seriell ? std::vector<std::string>{"--framing", framing, "--pty"}
                                          : std::vector<std::string>{"--framing", framing, "--tcp", "0"});
    if (!sim.ready()) {
        state.SkipWithError("krbsim did not start");
        return;
    }
    Parameter param;
    param.typ = typ;
    if (seriell) {
        // The device text below says just COM:1; this entry ties that name to the simulator's
        // pseudo-terminal.
        krbsw_test::writeFile(platform::ProgramPathWithExtension(".INI"), "[COMPORTS]\r\nCOM1=" + sim.ptyPath() + "\r\n");
        param.text = "ASYNC/COM:1, speed=115200, frame=8N1, flow=NONE";
    } else {
        // The simulator was started with port 0, so the actual port has to be asked from it.
        param.text = "STXETX/TCP:" + std::to_string(sim.port()) + "/SOCKET:127.0.0.1";
    }
    auto protokoll = ProtokollErzeugen(typ, nullptr, nullptr, nullptr);
    protokoll->ParameterSetzen(&param);
    TAuftragsVerwaltung queue;
    queue.SetProtocol(protokoll.get());
    auto worker = std::make_unique<TAuftragsThread>(queue);
    protokoll->Oeffnen();
    // Gives up after 5000 polls of 1 ms; the loop then runs all the same, and jobs that do not end
    // as finished show up in the failed counter.
    for (int i = 0; i < 5000 && !protokoll->IstVerbunden(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::unique_ptr<TAuftrag_Pnet>> jobs;
    for (int i = 0; i < gleichzeitig; ++i) jobs.push_back(std::make_unique<TAuftrag_Pnet>(16, 0, 2, 1, 0, 16, 10, 0));
    int64_t fehler = 0;
    for (auto _ : state) {
        for (auto& j : jobs) queue.AuftragEinreihen(j.get());
        // The same job objects are queued again in the next iteration, so each must have left both
        // the queue and the active state first.
        for (auto& j : jobs) {
            while (j->IstAktiv() || queue.IstEingereiht(j.get())) std::this_thread::yield();
            if (j->Status != kAuftragFertig) ++fehler;
        }
    }
    state.SetItemsProcessed(state.iterations() * gleichzeitig);
    state.counters["failed"] = static_cast<double>(fehler);
    protokoll->Schliessen();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The worker refers to the queue and the queue to the protocol by plain pointer, so they are
    // taken down in that order.
    worker.reset();
    queue.SetProtocol(nullptr);
    protokoll.reset();
}

void BM_RoundTrip_RS232(benchmark::State& s) { RoundTrips(s, kGeraetKR232, "rs232", 1); }
void BM_RoundTrip_KRH(benchmark::State& s) { RoundTrips(s, kGeraetKRH, "krh", 1); }
void BM_RoundTrip_KRJ(benchmark::State& s) { RoundTrips(s, kGeraetKRJ, "krj", 1); }
void BM_RoundTrip_Gateway(benchmark::State& s) { RoundTrips(s, kGeraetKRNPN, "gateway", 1); }
void BM_RoundTrip_Gateway4(benchmark::State& s) { RoundTrips(s, kGeraetKRNPN, "gateway", 4); }

}  // namespace

// The work happens in the worker thread and the simulator process, so the rate is based on
// wall-clock time, not on this thread's CPU time.
BENCHMARK(BM_RoundTrip_RS232)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RoundTrip_KRH)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RoundTrip_KRJ)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RoundTrip_Gateway)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RoundTrip_Gateway4)->UseRealTime()->MinTime(1.0);
