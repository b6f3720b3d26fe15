#include "krbsim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "test_support.h"

extern char** environ;

namespace krbsw_test {

KrbsimProcess::KrbsimProcess(const std::vector<std::string>& args) {
    const std::string program = (buildBinFolder() / "krbsim").string();
    std::vector<std::string> alle{program};
    alle.insert(alle.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : alle) argv.push_back(a.data());
    argv.push_back(nullptr);

    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC) != 0) {
        line_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 1);
    const int rc = posix_spawn(&pid_, program.c_str(), &aktionen, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    ::close(rohr[1]);
    out_ = rohr[0];
    if (rc != 0) {
        pid_ = -1;
        line_ = std::string("cannot start ") + program + ": " + std::strerror(rc);
        return;
    }
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < frist) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char c[256];
        const ssize_t n = ::read(out_, c, sizeof c);
        if (n <= 0) break;
        line_.append(c, static_cast<size_t>(n));
    }
    const std::string zeile = line_.substr(0, line_.find('\n'));
    if (zeile.rfind("READY tcp ", 0) == 0) port_ = std::atoi(zeile.c_str() + 10);
    else if (zeile.rfind("READY pty ", 0) == 0) ptyPath_ = zeile.substr(10);
}

int KrbsimProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    // A simulator that does not end on the signal must not hang the test: after a while it is killed,
    // which counts as an unclean end.
    int status = 0;
    pid_t r = 0;
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < frist)
        ::poll(nullptr, 0, 5);
    if (r == 0) {
        ::kill(pid_, SIGKILL);
        r = ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    if (r < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

KrbsimProcess::~KrbsimProcess() {
    stop();
    if (out_ >= 0) ::close(out_);
}

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adr{};
    adr.sin_family = AF_INET;
    adr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    adr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&adr), sizeof adr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace krbsw_test
