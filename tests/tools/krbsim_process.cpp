#include "krbsim_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "test_support.h"

namespace krbsw_test {

namespace {

ChildSettings withOutputToPipe(const std::vector<std::string>& args) {
    ChildSettings settings;
    settings.arguments = args;
    settings.out = ToPipe();
    return settings;
}

}  // namespace

KrbsimProcess::KrbsimProcess(const std::vector<std::string>& args)
    : child_((buildBinFolder() / "krbsim").string(), withOutputToPipe(args)) {
    if (!child_.started()) {
        line_ = child_.startError();
        return;
    }
    // A loaded machine may take long to start a sanitized build; one that never starts fails the same.
    const std::string zeile = child_.readLine(std::chrono::seconds(60));
    // As printed: the line with its end, or what came in place of it.
    line_ = zeile.empty() ? child_.output() : zeile + "\n";
    if (zeile.rfind("READY tcp ", 0) == 0) port_ = std::atoi(zeile.c_str() + 10);
    else if (zeile.rfind("READY pty ", 0) == 0) ptyPath_ = zeile.substr(10);
}

int KrbsimProcess::stop() {
    // A simulator that does not end on the signal must not hang the test: after a while it is killed,
    // which counts as an unclean end.
    const int status = child_.stop(SIGTERM, std::chrono::seconds(20));
    return status < 0 ? -1 : status;
}

KrbsimProcess::~KrbsimProcess() { stop(); }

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
