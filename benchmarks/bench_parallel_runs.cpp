// Eight batch runs of the program (a read with a clock setting, bus address given), each against its
// own simulated controller, started at once: with a program folder of their own each, against one
// run alone (goal: under 1.5 times on a machine with 8 cores), and in one shared program folder,
// where they take turns, against eight times one run. Each iteration times one run alone first.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "krbsim_child.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLaeufe = 8;

struct Umgebung {
    Umgebung() {
        ::setenv("KRBSW_REGISTRY", (ordner + "/registry").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (int i = 0; i < kLaeufe; ++i) {
            const std::string n = std::to_string(i);
            fs::create_directories(ordner + "/runs/" + n);
            fs::copy(KRBSW_DATA_DIR, ordner + "/runs/" + n, fs::copy_options::recursive);
            // The simulators take the description files from the program folder.
            ::setenv("KRBSW_HOME", (ordner + "/runs/" + n).c_str(), 1);
            const std::string serial = std::to_string(400001 + i);
            sims.push_back(std::make_unique<bench_krbsim::Simulator>(
                ordner + "/sim" + n + ".log", std::vector<std::string>{"--serial", serial, "--station", "Anlage " + n}));
            std::ofstream(ordner + "/C" + n + ".CON")
                << "[KRKOM-CONFIGURATION]\r\nDevicetype=KRNPN\r\nConnectiontype=ETHER\r\nETHER_IP_Adresse=127.0.0.1\r\n"
                   "ETHER_PortNr="
                << sims.back()->port << "\r\n";
        }
        fs::create_directories(ordner + "/configs");
    }

    // Starts run i in the program folder of run `folder`.
    std::unique_ptr<krbsw_test::ChildProcess> Starten(int i, int folder) const {
        const std::string n = std::to_string(i);
        krbsw_test::ChildSettings e;
        e.arguments = {"/CONNECTION:NAME=" + ordner + "/C" + n + ".CON,BUSADR=2,READ", "/SETTIME:NOW",
                       "/DEFAULT:DIRECTORY=" + ordner + "/configs/"};
        e.variables = {{"KRBSW_HOME", ordner + "/runs/" + std::to_string(folder)}};
        e.out = e.err = krbsw_test::ToFile("/dev/null");
        return std::make_unique<krbsw_test::ChildProcess>(KRBSW_PATH, e);
    }

    // Wall time of the runs 0..count-1 started at once; each in its own folder or all in folder 0.
    // Negative when a run failed.
    double Laufen(int count, bool ownFolders) const {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<krbsw_test::ChildProcess>> laeufe;
        for (int i = 0; i < count; ++i) laeufe.push_back(Starten(i, ownFolders ? i : 0));
        bool ok = true;
        for (auto& lauf : laeufe)
            if (lauf->wait(std::chrono::minutes(5)) != 0) ok = false;
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok ? s : -1;
    }

    krbsw_bench::TempFolder folder;   // goes after the simulators
    std::string ordner = folder.path;
    std::vector<std::unique_ptr<bench_krbsim::Simulator>> sims;
};

Umgebung& Env() {
    static Umgebung u;
    return u;
}

void Messen(benchmark::State& state, bool ownFolders) {
    Umgebung& u = Env();
    double einzeln = 0, acht = 0;
    for (auto _ : state) {
        const double e = u.Laufen(1, ownFolders);
        const double a = u.Laufen(kLaeufe, ownFolders);
        if (e < 0 || a < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        einzeln += e;
        acht += a;
        state.SetIterationTime(a);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["one_run_s"] = einzeln / n;
    state.counters["eight_runs_s"] = acht / n;
    // Own folders: against one run alone; one folder: against eight runs one after another.
    state.counters["ratio"] = ownFolders ? acht / einzeln : acht / (kLaeufe * einzeln);
}

void BM_EightRunsOwnFolders(benchmark::State& state) { Messen(state, true); }
void BM_EightRunsOneFolder(benchmark::State& state) { Messen(state, false); }

BENCHMARK(BM_EightRunsOwnFolders)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_EightRunsOneFolder)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
