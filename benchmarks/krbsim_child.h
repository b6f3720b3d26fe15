#pragma once
// The simulator as a child process for the benchmarks over loopback: started with the gateway
// framing and a request log, its port read from its READY line, ended with SIGTERM.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace bench_krbsim {

class Simulator {
public:
    Simulator(const std::string& log, const std::vector<std::string>& weitere)
        : kind_(KRBSIM_PATH, Einstellungen(log, weitere)) {
        port = std::atoi(krbsw_test::ValueAfter(kind_.readLine(std::chrono::seconds(10)), "READY tcp").c_str());
    }
    ~Simulator() { kind_.stop(SIGTERM); }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    int port = 0;

private:
    static krbsw_test::ChildSettings Einstellungen(const std::string& log, const std::vector<std::string>& weitere) {
        krbsw_test::ChildSettings e;
        e.arguments = {"--framing", "gateway", "--tcp", "0", "--log", log};
        e.arguments.insert(e.arguments.end(), weitere.begin(), weitere.end());
        e.out = krbsw_test::ToPipe();
        return e;
    }
    krbsw_test::ChildProcess kind_;
};

// The request lines ("> ...") of the simulator's log.
inline std::vector<std::string> Anfragezeilen(const std::string& log) {
    std::ifstream f(log);
    std::vector<std::string> zeilen;
    for (std::string z; std::getline(f, z);)
        if (z.rfind("> ", 0) == 0) zeilen.push_back(z);
    return zeilen;
}

}  // namespace bench_krbsim
