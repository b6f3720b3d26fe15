#pragma once
// Loopback peers of the mail tests: a scriptable SMTP server and a DNS responder, each on a free
// port of 127.0.0.1, served by a thread of the test and stopped with it. Every wait is bounded.

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace mail_test {

inline int BoundSocket(int type, uint16_t& port) {
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("bind");
    port = ntohs(a.sin_port);
    return fd;
}

// A loopback UDP port that nothing has bound: datagrams sent there get no answer. (A TCP port that
// must refuse is a krbsw_test::RefusingPort, held for the test: a port let go may be taken by another
// test, or a connection to it may meet itself.)
inline uint16_t ClosedUdpPort() {
    uint16_t port = 0;
    ::close(BoundSocket(SOCK_DGRAM, port));
    return port;
}

// Waits for fd to become readable, at most milliseconds; false when stop was set meanwhile.
inline bool WaitReadable(int fd, int milliseconds, const std::atomic<bool>& stop) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) return true;
        if (std::chrono::steady_clock::now() > end) return false;
    }
    return false;
}

// An SMTP server that answers like a plain mail server: greeting 220, EHLO with a two-line 250
// reply (sent in one piece), AUTH LOGIN with 334/334/235, MAIL, RCPT (550 for the refused
// recipients), DATA 354 and the message (dot-stuffing undone) with 250. Replies[command prefix]
// replaces the reply of a command; an empty reply is silence.
class SmtpPeer {
public:
    struct Session {
        std::vector<std::string> commands;   // lines as received, without CR LF
        std::string message;                 // the DATA, dot-stuffing undone, without the end mark
        bool messageComplete = false;
    };

    std::string greeting = "220 peer.test ready\r\n";
    std::map<std::string, std::string> replies;
    std::vector<std::string> refusedRecipients;

    SmtpPeer() {
        listener_ = BoundSocket(SOCK_STREAM, port_);
        ::listen(listener_, 8);
    }
    ~SmtpPeer() { Stop(); }

    void Start() { thread_ = std::thread([this] { Serve(); }); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
        listener_ = -1;
    }
    uint16_t port() const { return port_; }
    std::vector<Session> sessions() {
        std::lock_guard<std::mutex> guard(lock_);
        return sessions_;
    }

private:
    void Serve() {
        while (WaitReadable(listener_, 1 << 30, stop_)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            {
                std::lock_guard<std::mutex> guard(lock_);
                sessions_.emplace_back();
            }
            Converse(fd);
            ::close(fd);
        }
    }

    void Send(int fd, const std::string& text) {
        if (!text.empty()) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

    std::string Reply(const std::string& line, const std::string& standard) {
        for (const auto& [prefix, reply] : replies)
            if (line.compare(0, prefix.size(), prefix) == 0) return reply;
        return standard;
    }

    void Converse(int fd) {
        Send(fd, greeting);
        std::string buffer;
        bool inData = false;
        int authStep = 0;
        while (WaitReadable(fd, 10000, stop_)) {
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = buffer.find("\r\n")) != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                std::lock_guard<std::mutex> guard(lock_);
                Session& session = sessions_.back();
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        session.messageComplete = true;
                        Send(fd, Reply("<end of data>", "250 queued\r\n"));
                        continue;
                    }
                    if (!line.empty() && line[0] == '.') line.erase(0, 1);
                    session.message += line + "\r\n";
                    continue;
                }
                session.commands.push_back(line);
                std::string standard = "250 ok\r\n";
                if (authStep == 1) {
                    standard = "334 UGFzc3dvcmQ6\r\n";
                    authStep = 2;
                } else if (authStep == 2) {
                    standard = "235 accepted\r\n";
                    authStep = 0;
                } else if (line.rfind("EHLO", 0) == 0) {
                    standard = "250-peer.test greets you\r\n250 AUTH LOGIN\r\n";
                } else if (line == "AUTH LOGIN") {
                    standard = "334 VXNlcm5hbWU6\r\n";
                    authStep = 1;
                } else if (line.rfind("RCPT TO:", 0) == 0) {
                    for (const std::string& refused : refusedRecipients)
                        if (line == "RCPT TO:<" + refused + ">") standard = "550 no such user\r\n";
                } else if (line == "DATA") {
                    standard = "354 go ahead\r\n";
                    inData = true;
                }
                const std::string reply = Reply(line, standard);
                if (reply.rfind("354", 0) != 0) inData = false;
                Send(fd, reply);
            }
        }
    }

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<Session> sessions_;
};

// A DNS responder on UDP: answer(query) gives the datagram to send back (empty: silence).
class DnsResponder {
public:
    explicit DnsResponder(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {
        fd_ = BoundSocket(SOCK_DGRAM, port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~DnsResponder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    std::vector<std::string> queries() {
        std::lock_guard<std::mutex> guard(lock_);
        return queries_;
    }

private:
    void Serve() {
        while (WaitReadable(fd_, 1 << 30, stop_)) {
            char buffer[1500];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) continue;
            const std::string query(buffer, static_cast<std::size_t>(n));
            {
                std::lock_guard<std::mutex> guard(lock_);
                queries_.push_back(query);
            }
            const std::string reply = answer_(query);
            if (!reply.empty())
                ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    std::function<std::string(const std::string&)> answer_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> queries_;
};

// DNS answer building: the header of a reply to query (response flag, the query's identifier
// unless another is given), its question, then the records.
inline std::string U16(int v) { return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }

inline std::string Name(const std::string& dotted) {
    std::string out;
    std::size_t start = 0;
    while (start < dotted.size()) {
        std::size_t end = dotted.find('.', start);
        if (end == std::string::npos) end = dotted.size();
        out += static_cast<char>(end - start);
        out += dotted.substr(start, end - start);
        start = end + 1;
    }
    return out + std::string(1, '\0');
}

// A record: owner (already encoded), type, class, TTL 300, and data.
inline std::string Record(const std::string& owner, int type, int cls, const std::string& data) {
    return owner + U16(type) + U16(cls) + std::string("\0\0\x01\x2C", 4) + U16(static_cast<int>(data.size())) + data;
}

inline std::string Reply(const std::string& query, const std::vector<std::string>& records,
                         const std::string& identifier = std::string(), int flags = 0x8180) {
    const std::size_t questionEnd = query.size();
    return (identifier.empty() ? query.substr(0, 2) : identifier) + U16(flags) + U16(1) +
           U16(static_cast<int>(records.size())) + U16(0) + U16(0) +
           query.substr(12, questionEnd - 12) + [&] {
               std::string all;
               for (const std::string& r : records) all += r;
               return all;
           }();
}

inline std::string MxData(int preference, const std::string& encodedName) { return U16(preference) + encodedName; }

// A pointer to the question's name (offset 12).
inline std::string QuestionPointer() { return std::string("\xC0\x0C", 2); }

}  // namespace mail_test
