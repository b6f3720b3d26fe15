#pragma once
// Starts the simulator program for a test and stops it again: the program from the build's bin
// folder, its READY line read from its standard output.

#include <string>
#include <vector>

#include "child_process.h"

namespace krbsw_test {

class KrbsimProcess {
public:
    // Starts krbsim with these arguments and waits (at most 10 s) for its READY line.
    explicit KrbsimProcess(const std::vector<std::string>& args);
    ~KrbsimProcess();
    KrbsimProcess(const KrbsimProcess&) = delete;
    KrbsimProcess& operator=(const KrbsimProcess&) = delete;

    bool ready() const { return port_ > 0 || !ptyPath_.empty(); }
    // The TCP port (0 when it serves a pseudo-terminal) and the terminal's path.
    int port() const { return port_; }
    const std::string& ptyPath() const { return ptyPath_; }
    // The READY line as printed, or what went wrong.
    const std::string& readyLine() const { return line_; }

    // Ends the program with SIGTERM and returns its exit status (-1 when it could not be had).
    int stop();

private:
    ChildProcess child_;
    int port_ = 0;
    std::string ptyPath_;
    std::string line_;
};

// Connects to 127.0.0.1:port; -1 on failure.
int connectLoopback(int port);

}  // namespace krbsw_test
