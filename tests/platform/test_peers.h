#pragma once
// The far ends that the communication tests talk to: a tiny TCP server on loopback and a
// pseudo-terminal pair standing in for a serial line. Plain POSIX, all calls bounded by time-outs.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace krbsw_test {

// Reads from fd until count bytes arrived or the time is up; returns what arrived.
inline std::vector<uint8_t> ReadBytes(int fd, size_t count, int timeoutMs = 3000) {
    std::vector<uint8_t> data;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (data.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        uint8_t buffer[4096];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - data.size()));
        if (n <= 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

inline bool WriteBytes(int fd, const std::vector<uint8_t>& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A listening socket on 127.0.0.1 with an ephemeral port, accepting one client at a time.
class LoopbackServer {
public:
    LoopbackServer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 4);
        socklen_t len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackServer() {
        CloseClient();
        if (listener_ >= 0) close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }

    bool Accept(int timeoutMs = 3000) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return client_ >= 0;
    }
    bool Send(const std::vector<uint8_t>& data) { return WriteBytes(client_, data); }
    std::vector<uint8_t> Receive(size_t count, int timeoutMs = 3000) { return ReadBytes(client_, count, timeoutMs); }
    // True when the client closed its end (read gives 0) within the time.
    bool ClientClosed(int timeoutMs = 3000) {
        pollfd p{client_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        uint8_t b;
        return read(client_, &b, 1) <= 0;
    }
    void CloseClient() {
        if (client_ >= 0) close(client_);
        client_ = -1;
    }
    // Stops listening, so that connecting to the port is refused.
    void CloseListener() {
        close(listener_);
        listener_ = -1;
    }

private:
    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

// A pseudo-terminal pair: the program opens the device name, the test talks through the master.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        grantpt(master_);
        unlockpt(master_);
        char name[128] = {};
        ptsname_r(master_, name, sizeof name);
        device_ = name;
        // Held open, so that the line stays up while the program opens and closes its end.
        keeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PseudoTerminal() {
        if (keeper_ >= 0) close(keeper_);
        CloseMaster();
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& device() const { return device_; }
    // A descriptor of the device side itself, for reading its settings.
    int deviceSide() const { return keeper_; }
    bool Send(const std::vector<uint8_t>& data) { return WriteBytes(master_, data); }
    std::vector<uint8_t> Receive(size_t count, int timeoutMs = 3000) { return ReadBytes(master_, count, timeoutMs); }
    // The line goes away: the device side reads an error from now on.
    void CloseMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }
    void CloseKeeper() {
        if (keeper_ >= 0) close(keeper_);
        keeper_ = -1;
    }

private:
    int master_ = -1;
    int keeper_ = -1;
    std::string device_;
};

}  // namespace krbsw_test
