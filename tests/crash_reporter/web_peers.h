#pragma once
// Loopback peers of the upload tests: an HTTP server that records each request and answers as
// told (or stays silent), and an FTP server that takes files in passive mode. Each listens on a
// free port of 127.0.0.1, is served by a thread of the test and stops with it; every wait is
// bounded.

#include <map>

#include "mail_peers.h"

namespace web_test {

using mail_test::BoundSocket;
using mail_test::WaitReadable;

inline void SendText(int fd, const std::string& text) {
    if (!text.empty()) ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// Reads until the marker arrives; false at the end of the connection or after the time.
inline bool ReadUntil(int fd, std::string& buffer, const std::string& marker, const std::atomic<bool>& stop,
                      int milliseconds = 10000) {
    while (buffer.find(marker) == std::string::npos) {
        if (!WaitReadable(fd, milliseconds, stop)) return false;
        char chunk[8192];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// A listener on a free port of 127.0.0.1 whose connections one thread serves in turn, each by
// Converse; stopped (and its thread joined) with the object. Derived classes call Start last in
// their constructor and Stop first in their destructor.
class LoopbackPeer {
public:
    LoopbackPeer() {
        listener_ = BoundSocket(SOCK_STREAM, port_);
        ::listen(listener_, 8);
    }
    virtual ~LoopbackPeer() {
        Stop();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

protected:
    void Start() { thread_ = std::thread([this] { Serve(); }); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    virtual void Converse(int fd) = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;

private:
    void Serve() {
        while (WaitReadable(listener_, 1 << 30, stop_)) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Converse(fd);
            ::close(fd);
        }
    }
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

class HttpPeer : public LoopbackPeer {
public:
    struct Request {
        std::string RequestLine;
        std::map<std::string, std::string> Headers;   // names in lower case
        std::string Body;
    };
    // The whole answer ("HTTP/1.1 200 OK\r\n..."); empty: the peer reads the request and stays
    // silent until it is stopped.
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK";

    HttpPeer() { Start(); }
    ~HttpPeer() override { Stop(); }
    std::vector<Request> requests() {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    // Sets the answer before the next request arrives.
    void SetAnswer(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock_);
        answer = text;
    }

private:
    void Converse(int fd) override {
        std::string buffer;
        if (!ReadUntil(fd, buffer, "\r\n\r\n", stop_)) return;
        Request r;
        const std::size_t headerEnd = buffer.find("\r\n\r\n");
        std::string head = buffer.substr(0, headerEnd);
        buffer.erase(0, headerEnd + 4);
        std::size_t lineEnd = head.find("\r\n");
        r.RequestLine = head.substr(0, lineEnd);
        while (lineEnd != std::string::npos) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                r.Headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            lineEnd = next;
        }
        const std::size_t length = r.Headers.count("content-length") ? std::stoul(r.Headers["content-length"]) : 0;
        while (buffer.size() < length) {
            if (!WaitReadable(fd, 10000, stop_)) break;
            char chunk[8192];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        r.Body = buffer;
        std::string reply;
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(r);
            reply = answer;
        }
        if (reply.empty()) {
            while (!stop_) WaitReadable(fd, 50, stop_);
            return;
        }
        SendText(fd, reply);
        ::shutdown(fd, SHUT_WR);
        std::string rest;
        ReadUntil(fd, rest, "\x01never", stop_, 2000);
    }

    std::vector<Request> requests_;
};

// An FTP server for uploads: USER, PASS, PWD, CWD, EPSV, PASV, TYPE, STOR, QUIT; the files it
// took are kept by their full path ("/folder/name"). With passiveRefused EPSV and PASV fail.
class FtpPeer : public LoopbackPeer {
public:
    bool passiveRefused = false;
    std::string user = "anonymous", password;   // an empty password takes any

    FtpPeer() { Start(); }
    ~FtpPeer() override { Stop(); }
    std::map<std::string, std::string> files() {
        std::lock_guard<std::mutex> guard(lock_);
        return files_;
    }
    std::vector<std::string> commands() {
        std::lock_guard<std::mutex> guard(lock_);
        return commands_;
    }

private:
    void Converse(int fd) override {
        SendText(fd, "220 peer ready\r\n");
        std::string buffer, folder = "/", givenUser;
        int data = -1;
        while (ReadUntil(fd, buffer, "\r\n", stop_)) {
            const std::size_t end = buffer.find("\r\n");
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            {
                std::lock_guard<std::mutex> guard(lock_);
                commands_.push_back(line);
            }
            const std::size_t space = line.find(' ');
            std::string verb = line.substr(0, space), argument = space == std::string::npos ? "" : line.substr(space + 1);
            for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (verb == "USER") {
                givenUser = argument;
                SendText(fd, "331 password please\r\n");
            } else if (verb == "PASS") {
                if (givenUser == user && (password.empty() || argument == password)) SendText(fd, "230 logged in\r\n");
                else SendText(fd, "530 login incorrect\r\n");
            } else if (verb == "PWD") {
                SendText(fd, "257 \"" + folder + "\"\r\n");
            } else if (verb == "CWD") {
                folder = argument.front() == '/' ? argument : (folder == "/" ? "/" : folder + "/") + argument;
                SendText(fd, "250 ok\r\n");
            } else if (verb == "TYPE") {
                SendText(fd, argument == "I" ? "200 binary\r\n" : "504 binary only\r\n");
            } else if (verb == "EPSV" || verb == "PASV") {
                if (passiveRefused) {
                    SendText(fd, "502 no passive mode\r\n");
                    continue;
                }
                if (data >= 0) ::close(data);
                uint16_t dataPort = 0;
                data = BoundSocket(SOCK_STREAM, dataPort);
                ::listen(data, 1);
                if (verb == "EPSV") SendText(fd, "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) + "|)\r\n");
                else
                    SendText(fd, "227 Entering Passive Mode (127,0,0,1," + std::to_string(dataPort >> 8) + "," +
                                     std::to_string(dataPort & 255) + ")\r\n");
            } else if (verb == "STOR") {
                if (data < 0 || !WaitReadable(data, 10000, stop_)) {
                    SendText(fd, "425 no data connection\r\n");
                    continue;
                }
                const int connection = ::accept4(data, nullptr, nullptr, SOCK_CLOEXEC);
                ::close(data);
                data = -1;
                SendText(fd, "150 go ahead\r\n");
                std::string content;
                while (connection >= 0 && WaitReadable(connection, 10000, stop_)) {
                    char chunk[8192];
                    const ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
                    if (n <= 0) break;
                    content.append(chunk, static_cast<std::size_t>(n));
                }
                if (connection >= 0) ::close(connection);
                {
                    std::lock_guard<std::mutex> guard(lock_);
                    files_[(folder == "/" ? "" : folder) + "/" + argument] = content;
                }
                SendText(fd, "226 stored\r\n");
            } else if (verb == "QUIT") {
                SendText(fd, "221 bye\r\n");
                break;
            } else {
                SendText(fd, "502 not implemented\r\n");
            }
        }
        if (data >= 0) ::close(data);
    }

    std::map<std::string, std::string> files_;
    std::vector<std::string> commands_;
};

}  // namespace web_test
