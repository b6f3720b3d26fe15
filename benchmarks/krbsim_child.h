#pragma once
// The simulator as a child process for the benchmarks over loopback: started with the gateway
// framing and a request log, its port read from its READY line, ended with SIGTERM.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench_krbsim {

class Simulator {
public:
    Simulator(const std::string& log, const std::vector<std::string>& weitere) {
        int rohr[2];
        if (::pipe(rohr) != 0) return;
        std::vector<std::string> args{KRBSIM_PATH, "--framing", "gateway", "--tcp", "0", "--log", log};
        args.insert(args.end(), weitere.begin(), weitere.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
        if (posix_spawn(&pid_, KRBSIM_PATH, &aktionen, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&aktionen);
        ::close(rohr[1]);
        FILE* aus = ::fdopen(rohr[0], "r");
        char zeile[128] = {0};
        if (aus && std::fgets(zeile, sizeof zeile, aus)) std::sscanf(zeile, "READY tcp %d", &port);
        if (aus) std::fclose(aus);
    }
    ~Simulator() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;
    int port = 0;

private:
    pid_t pid_ = -1;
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
