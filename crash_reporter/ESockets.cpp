/*
 * Provides IPv4 sockets with time limits, the SMTP command dialogue built on them, and a DNS
 * look-up of a domain's mail exchanger. The sockets are non-blocking; waiting goes through poll
 * with a deadline, and a read gathers pieces until the peer goes quiet. An SMTP command sends its
 * line and compares the reply's code with the allowed ones. The look-up sends its query as a
 * datagram to the listed servers in turn and takes the first exchanger that a matching answer
 * names. SocketLog_ records the connection and the replies and is added to error texts.
 */
#include "ESockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ECore.h"
#include "ELang.h"
#include "text_file.h"

namespace crash_reporter {

int SmtpReplyTimeoutMilliseconds = 30000;
int ReceiveQuietMilliseconds = 1000;
int MxLookupTimeoutMilliseconds = 30000;

// The tries share the look-up time, each a little longer than the one before: 30000 gives 10050,
// 10150 and 10250 milliseconds for tries 0, 1 and 2.
int MxTryTimeout(int lookupTimeoutMilliseconds, int tryNumber) {
    return (lookupTimeoutMilliseconds + 150) / 3 + 100 * tryNumber;
}

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as an endless wait. The upper bound keeps the
// value inside an int.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

Clock::time_point After(int milliseconds) { return Clock::now() + std::chrono::milliseconds(milliseconds); }

// poll, repeated after a signal with the time that is left.
int PollUntil(int fd, short events, Clock::time_point deadline, short& revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (rc < 0 && errno == EINTR) continue;
        revents = p.revents;
        return rc;
    }
}

// In network byte order the first number of the address lies at the lowest memory address, so
// reading the bytes in sequence is right on any machine.
std::string Dotted(uint32_t networkAddress) {
    const auto* b = reinterpret_cast<const unsigned char*>(&networkAddress);
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFaultClientSocket
// ---------------------------------------------------------------------------------------------

TFaultClientSocket::TFaultClientSocket(const std::string& host, int timeoutMilliseconds, bool tcp, uint16_t port)
    : Host_(host), Port_(port), Tcp_(tcp), Timeout_(timeoutMilliseconds) {}

// Uses CloseHandle and not Disconnect, which can throw; an exception leaving a destructor would
// end the process.
TFaultClientSocket::~TFaultClientSocket() {
    if (Connected_ || Handle_ >= 0) CloseHandle();
}

std::string SystemErrorMessage(int error) {
    char buffer[256];
    // The GNU strerror_r: the message may or may not be placed in the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return SystemToAnsi(text ? text : "");
}

// Returns the first IPv4 address in network byte order, or 0 for an empty or unknown host. Connect
// treats 0 as a failure.
uint32_t TFaultClientSocket::ResolveHost(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(AnsiToSystem(host).c_str(), nullptr, &hints, &list) != 0 || !list) return 0;
    uint32_t address = 0;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(list);
    return address;
}

// Never returns normally: after OnSocketError has been told, it throws EAbort with QuietErrors and
// EFaultSocketError without. Callers count on that and do not handle a return. The log is added
// only if the message lacks it, so the SMTP methods can pass the log itself as the message.
void TFaultClientSocket::SocketFailure(const std::string& message) {
    std::string text = message;
    if (text.find(SocketLog_) == std::string::npos) text +=  "\r\nSocket log:\r\n" + SocketLog_;
    if (OnSocketError) OnSocketError(*this, -1, text);
    if (QuietErrors) throw EAbort();
    throw EFaultSocketError(text);
}

// Ignores the result of close and leaves SocketLog_ alone, so a caller about to report a failure
// can close first and still show the log.
void TFaultClientSocket::CloseHandle() {
    if (Handle_ >= 0) ::close(Handle_);
    Handle_ = -1;
    Address_ = 0;
    Connected_ = false;
}

// Does nothing when already connected. Handle_ is set before the look-up, so the destructor closes
// the socket if something throws on the way. For a datagram socket, connecting only fixes the
// peer; success does not show that a server is there.
void TFaultClientSocket::Connect() {
    if (Connected_) return;
    const int fd = ::socket(AF_INET, (Tcp_ ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) SocketFailure("Invalid socket: \"" + SystemErrorMessage(errno) + "\".");
    Handle_ = fd;
    Address_ = ResolveHost(Host_);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(Port_);
    peer.sin_addr.s_addr = Address_;
    int error = 0;
    // 0.0.0.0 would reach this machine on Linux: a host without address is no peer.
    if (Address_ == 0) {
        error = EADDRNOTAVAIL;
    } else if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        error = errno;
        // After these two codes the attempt goes on in the background. The socket polls writable
        // once the attempt has ended, well or badly, and SO_ERROR then tells the outcome, with 0
        // for a connection made.
        if (error == EINPROGRESS || error == EINTR) {
            short revents = 0;
            const int ready = PollUntil(fd, POLLOUT, After(Timeout_), revents);
            socklen_t length = sizeof error;
            if (ready == 0)
                error = ETIMEDOUT;
            else if (ready < 0)
                error = errno;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
    }
    // The code is kept in error because closing the socket may change errno before the message is
    // made.
    if (error != 0) {
        CloseHandle();
        SocketFailure("Connection error: \"" + SystemErrorMessage(error) + "\"");
    }
    Connected_ = true;
    SocketLog_ = "Connected to " + Dotted(Address_) + " port " + std::to_string(Port_) + "\r\n";
}

// The state is reset before the close, so the object counts as disconnected even when this throws.
// EINTR is no failure here: Linux has already released the descriptor, and closing it again could
// hit one opened by another thread.
void TFaultClientSocket::Disconnect() {
    const int fd = Handle_;
    Handle_ = -1;
    Address_ = 0;
    Connected_ = false;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        SocketFailure("Cannot close the socket: \"" + SystemErrorMessage(errno) + "\"");
    SocketLog_.clear();
}

// One deadline covers the whole buffer. When it passes, the count sent so far is returned and the
// connection stays open, so callers must compare the result with length. Other errors close the
// socket and throw.
int TFaultClientSocket::SendBuffer(const void* data, int length) {
    if (!Connected_) return 0;
    const auto* bytes = static_cast<const char*>(data);
    const auto deadline = After(Timeout_);
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error code; without it the
        // SIGPIPE signal would by default end the process.
        const ssize_t n = ::send(Handle_, bytes + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<int>(n);
            continue;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            short revents = 0;
            if (PollUntil(Handle_, POLLOUT, deadline, revents) <= 0) return sent;
            continue;
        }
        const std::string message = "Error into \"send\": \"" + SystemErrorMessage(error) + "\"";
        CloseHandle();
        SocketFailure(message);
    }
    return sent;
}

// Sends pieces of at most 1024 bytes, each with the full Timeout_: 2500 bytes go as 1024, 1024 and
// 452. The first short piece ends the loop, so a result below the text's size means that the rest
// was not sent.
int TFaultClientSocket::SendText(std::string_view text) {
    const int total = static_cast<int>(text.size());
    int sum = 0;
    for (int position = 0; position < total; position += 1024) {
        const int piece = std::min(1024, total - position);
        const int sent = SendBuffer(text.data() + position, piece);
        if (sent > 0) sum += sent;
        if (OnProgress) OnProgress(*this, position + piece + 1, total);
        if (sent != piece) break;
    }
    return sum;
}

// A size of -1 asks how many bytes are waiting and reads nothing, so buffer may then be null.
// Otherwise the result is the count read, 0 when a TCP peer has closed or there is no connection,
// and -1 when nothing has arrived yet. Other errors close the socket and throw.
int TFaultClientSocket::ReceiveBuffer(void* buffer, int size) {
    if (!Connected_) return 0;
    if (size == -1) {
        int waiting = 0;
        if (::ioctl(Handle_, FIONREAD, &waiting) != 0) waiting = 0;
        return waiting;
    }
    for (;;) {
        const ssize_t n = ::recv(Handle_, buffer, static_cast<std::size_t>(size), 0);
        if (n >= 0) return static_cast<int>(n);
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return -1;
        const std::string message = "Error into \"recv\": \"" + SystemErrorMessage(error) + "\"";
        CloseHandle();
        SocketFailure(message);
    }
}

// Returns 1 when bytes are waiting, 0 when none came in time, and -1 when the connection is gone
// or was never made. A closed TCP connection also polls as readable, which is why the waiting
// bytes are counted as well.
int TFaultClientSocket::WaitReadable(int milliseconds) {
    if (!Connected_) return -1;
    short revents = 0;
    const int ready = PollUntil(Handle_, POLLIN, After(milliseconds), revents);
    if (ready <= 0) return 0;
    if (ReceiveBuffer(nullptr, -1) > 0) return 1;
    if (!Tcp_) {
        // A datagram socket: an error the peer's host reported (a closed port) or an empty datagram.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(Handle_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) return -1;
        // Left in the queue, the empty datagram would make every later wait return at once.
        char none = 0;
        ReceiveBuffer(&none, 0);   // drops the empty datagram
        return 0;
    }
    return -1;   // readable with nothing to read: the peer closed the connection
}

// Makes one printable line for the log: "220 ready\r\n" becomes "220 ready", and "250-a\r\n250
// b\r\n" becomes "250-a ...", where the dots stand for what was left out.
std::string ReadableReply(std::string_view reply) {
    // Only the start is looked at: a reply may be a megabyte without a line break.
    const std::string_view start = reply.substr(0, kReplyLogCharacters + 1);
    std::size_t end = start.find_first_of("\r\n");
    if (end == std::string_view::npos) end = start.size();
    const std::size_t kept = std::min(end, kReplyLogCharacters);
    std::string line(reply.substr(0, kept));
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    // The first line's own end is no omission.
    std::size_t behind = kept;
    if (kept == end && behind < reply.size() && reply[behind] == '\r') ++behind;
    if (kept == end && behind < reply.size() && reply[behind] == '\n') ++behind;
    if (behind < reply.size()) line += " ...";
    return line;
}

// Returns an empty string at once when nothing is waiting. Otherwise it reads until
// ReceiveQuietMilliseconds pass without a byte, so a reply sent in pieces is gathered whole. The
// price is that pause after the last piece, unless the peer closes.
std::string TFaultClientSocket::ReceiveAvailable() {
    // A peer that never goes quiet must not hold the sending: the reading ends after Timeout or
    // kMaxReceiveBytes, whichever comes first.
    const auto deadline = After(Timeout_);
    std::string result;
    // The log keeps a readable form of the reply, kept up to date piece by piece, so that a
    // failure while reading still shows what arrived.
    const std::size_t logged = SocketLog_.size();
    int waiting = ReceiveBuffer(nullptr, -1);
    while (waiting > 0) {
        if (result.size() >= kMaxReceiveBytes || Clock::now() >= deadline) break;
        // Cut to the room that is left, so result never grows beyond kMaxReceiveBytes.
        waiting = std::min<int>(waiting, static_cast<int>(kMaxReceiveBytes - result.size()));
        std::string piece(static_cast<std::size_t>(waiting), '\0');
        const int n = ReceiveBuffer(piece.data(), waiting);
        if (n > 0) {
            piece.resize(static_cast<std::size_t>(n));
            result += piece;
            // Removes the line written for the shorter result, so a reply stands in the log once,
            // however many pieces it came in.
            SocketLog_.resize(logged);
            SocketLog_ += ReadableReply(result) + "\r\n";
        }
        if (WaitReadable(ReceiveQuietMilliseconds) <= 0) break;
        waiting = ReceiveBuffer(nullptr, -1);
    }
    return result;
}

// Looks before it waits, as bytes may already be there. A wait can end early with 0, for example
// after a dropped empty datagram, and the loop then goes on with the time left. An empty result
// means that the time ran out, the peer closed or its host reported an error.
std::string TFaultClientSocket::ReceiveWithin() {
    const auto deadline = After(Timeout_);
    for (;;) {
        std::string text = ReceiveAvailable();
        if (!text.empty()) return text;
        const int left = MillisecondsLeft(deadline);
        if (left <= 0 || WaitReadable(left) < 0) return std::string();
    }
}

// Never returns an empty string: silence and a closed connection both end in SocketFailure.
std::string TFaultClientSocket::ReceiveReply() {
    std::string reply = ReceiveWithin();
    if (reply.empty()) SocketFailure("Socket timeout.");
    return reply;
}

// ---------------------------------------------------------------------------------------------
// TFaultClientSMTP
// ---------------------------------------------------------------------------------------------

int ReplyCode(std::string_view reply) {
    // At most nine digits are read, so the number fits an int: 999999999 is below 2147483647.
    // "250-ok" gives 250, and a reply that does not start with a digit gives -1.
    std::size_t digits = 0;
    while (digits < reply.size() && digits < 9 && reply[digits] >= '0' && reply[digits] <= '9') ++digits;
    if (digits == 0) return -1;
    return std::stoi(std::string(reply.substr(0, digits)));
}

// An SMTP server speaks first, so its greeting is read before a command is sent. With a code other
// than 220 this throws, and the socket stays open until Disconnect or the destructor.
void TFaultClientSMTP::Connect() {
    TFaultClientSocket::Connect();
    if (!ExpectReply({220})) SocketFailure(SocketLog());
}

// A missing reply does not give false but throws from ReceiveReply. In a reply of several lines,
// the code of the first line decides.
bool TFaultClientSMTP::ExpectReply(std::initializer_list<int> codes) {
    const int code = ReplyCode(ReceiveReply());
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A logText takes the place of the command in the log. As the log goes into error messages, a
// caller can so keep a line with a password out of both. A short send and an unexpected code share
// the failure at the end. codes must not be empty, since no reply would then be accepted.
void TFaultClientSMTP::SendCommand(std::string_view command, std::initializer_list<int> codes, std::string_view logText) {
    std::string line(command);
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
    if (SendText(line) == static_cast<int>(line.size())) {
        // Logged before the reply is awaited, so the log shows the command ahead of its answer,
        // even when none comes.
        if (logText.empty()) {
            AppendToLog(line);
        } else {
            AppendToLog(logText);
            AppendToLog("\r\n");
        }
        if (ExpectReply(codes)) return;
    }
    SocketFailure(SocketLog());
}

// ---------------------------------------------------------------------------------------------
// Mail exchanger look-up
// ---------------------------------------------------------------------------------------------

std::vector<std::string> ResolvConfNameServers(std::string_view resolvConfText) {
    std::vector<std::string> servers;
    std::size_t start = 0;
    while (start < resolvConfText.size()) {
        std::size_t end = resolvConfText.find('\n', start);
        if (end == std::string_view::npos) end = resolvConfText.size();
        std::string line(resolvConfText.substr(start, end - start));
        start = end + 1;
        char keyword[32] = {}, address[64] = {};
        // The widths leave room for the closing zero in both buffers. Lines with fewer than two
        // words are passed over.
        if (std::sscanf(line.c_str(), " %31s %63s", keyword, address) != 2) continue;
        if (std::strcmp(keyword, "nameserver") != 0) continue;
        in_addr parsed{};
        if (::inet_pton(AF_INET, address, &parsed) != 1 || parsed.s_addr == 0) continue;
        servers.push_back(Dotted(parsed.s_addr));
    }
    return servers;
}

// The fallback stands last, so the servers from the text are tried first and the list is never
// empty.
std::vector<std::string> DnsServers(std::string_view resolvConfText) {
    std::vector<std::string> servers = ResolvConfNameServers(resolvConfText);
    servers.push_back(kFallbackDnsServer);
    return servers;
}

std::vector<std::string> DnsServers() {
    std::string text;
    platform::ReadFileBytes("/etc/resolv.conf", text);
    return DnsServers(text);
}

// "example.org" is written as 7, "example", 3, "org", 0, followed by type 15 (MX) and class 1
// (IN). Empty labels are skipped, so a trailing dot changes nothing. A label above 63 bytes gives
// an empty string, since the two upper bits of a length byte mark a pointer.
std::string MxQuery(std::string_view domain, uint16_t identifier) {
    // The length is passed along because a plain literal would end at its first zero byte.
    std::string query("\x00\x00\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    query[0] = static_cast<char>(identifier >> 8);
    query[1] = static_cast<char>(identifier & 0xFF);
    std::size_t start = 0;
    while (start <= domain.size()) {
        std::size_t end = domain.find('.', start);
        if (end == std::string_view::npos) end = domain.size();
        const std::string_view label = domain.substr(start, end - start);
        if (label.size() > 63) return std::string();
        if (!label.empty()) {
            query += static_cast<char>(label.size());
            query += label;
        }
        start = end + 1;
    }
    query += std::string("\x00\x00\x0F\x00\x01", 5);
    return query;
}

namespace {

// Reads a 16-bit big-endian value at pos; false past the end.
bool Read16(std::string_view data, std::size_t pos, uint16_t& value) {
    if (pos + 2 > data.size()) return false;
    value = static_cast<uint16_t>((static_cast<uint8_t>(data[pos]) << 8) | static_cast<uint8_t>(data[pos + 1]));
    return true;
}

// Reads the name at pos, following compression pointers inside the message (a bounded number of
// them); pos ends behind the name where it started. False for a malformed name.
bool ReadName(std::string_view message, std::size_t& pos, std::string& name) {
    constexpr int kMaxJumps = 32;
    name.clear();
    std::size_t at = pos;
    bool jumped = false;
    int jumps = 0;
    for (;;) {
        if (at >= message.size()) return false;
        const auto length = static_cast<uint8_t>(message[at]);
        if (length == 0) {
            if (!jumped) pos = at + 1;
            return true;
        }
        if ((length & 0xC0) == 0xC0) {
            uint16_t pointer = 0;
            if (!Read16(message, at, pointer)) return false;
            pointer &= 0x3FFF;
            // Pointers can lead in a circle; the count ends such a name as malformed instead of
            // looping for ever.
            if (pointer >= message.size() || ++jumps > kMaxJumps) return false;
            if (!jumped) pos = at + 2;
            jumped = true;
            at = pointer;
            continue;
        }
        if ((length & 0xC0) != 0) return false;   // label types nobody uses
        if (at + 1 + length > message.size()) return false;
        if (!name.empty()) name += '.';
        name.append(message.substr(at + 1, length));
        if (name.size() > 255) return false;
        at += 1 + length;
    }
}

// DNS names compare without regard to the case of ASCII letters.
bool SameDnsName(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace

// FindMailExchanger draws one for each try, and MxAnswerExchange drops an answer that carries
// another identifier.
uint16_t NewQueryIdentifier() {
    std::random_device source;
    return static_cast<uint16_t>(source() & 0xFFFF);
}

// Returns an empty string for anything but a well-formed answer to this very query, and also when
// the answer names no exchanger. Otherwise the first MX record with a name wins, in the order of
// the answer; the preference values are not compared.
std::string MxAnswerExchange(std::string_view answer, std::string_view query) {
    uint16_t flags = 0, questions = 0, answers = 0;
    if (answer.size() < 12 || query.size() < 12 || answer.substr(0, 2) != query.substr(0, 2)) return std::string();
    if (!Read16(answer, 2, flags) || !(flags & 0x8000)) return std::string();
    Read16(answer, 4, questions);
    Read16(answer, 6, answers);
    // The one question must be the query's: its name (servers may change the case of letters), MX
    // and IN.
    std::size_t pos = 12, queryPos = 12;
    std::string name, asked;
    if (questions != 1 || !ReadName(answer, pos, name) || !ReadName(query, queryPos, asked)) return std::string();
    if (pos + 4 > answer.size() || queryPos + 4 > query.size() ||
        answer.substr(pos, 4) != query.substr(queryPos, 4) || !SameDnsName(name, asked))
        return std::string();
    pos += 4;   // type and class
    for (int i = 0; i < answers; ++i) {
        uint16_t type = 0, cls = 0, dataLength = 0;
        if (!ReadName(answer, pos, name)) return std::string();
        if (!Read16(answer, pos, type) || !Read16(answer, pos + 2, cls) || !Read16(answer, pos + 8, dataLength))
            return std::string();
        // Behind the name come type, class, a four-byte lifetime and the data length, ten bytes
        // together. With the name ending at 40, the length stands at 48 and the data at 50.
        const std::size_t data = pos + 10;
        if (data + dataLength > answer.size()) return std::string();
        // Records of other types are stepped over. The data of an MX record starts with a two-byte
        // preference, so it must be longer than 2 to hold a name.
        if (type == 15 && cls == 1 && dataLength > 2) {
            // The name begins inside the record; its pointers may lead anywhere in the message.
            std::size_t exchangePos = data + 2;
            std::string exchange;
            if (!ReadName(answer, exchangePos, exchange) || exchangePos > data + dataLength) return std::string();
            if (!exchange.empty()) return exchange;
        }
        pos = data + dataLength;
    }
    return std::string();
}

// Asks each server up to three times and goes on after silence, a short send or an answer without
// an exchanger; when all tries are used up, it throws. With 30000 milliseconds, a silent server
// takes 10050 + 10150 + 10250 = 30450.
std::string FindMailExchanger(const std::string& address, int timeoutMilliseconds,
                              const std::vector<TDnsServer>& servers) {
    const std::size_t at = address.find('@');
    const std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
    // This trial query is never sent. It shows whether the domain can be encoded, so a label that
    // is too long leads to the error without a socket being opened.
    if (!domain.empty() && !MxQuery(domain, 0).empty()) {
        for (const TDnsServer& server : servers) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                const std::string query = MxQuery(domain, NewQueryIdentifier());
                // Each try has a socket of its own, so a late answer to an earlier try does not
                // arrive on this one.
                TFaultClientSocket client(server.Address, MxTryTimeout(timeoutMilliseconds, attempt), false, server.Port);
                client.Connect();
                if (client.SendText(query) != static_cast<int>(query.size())) continue;
                const std::string exchange = MxAnswerExchange(client.ReceiveWithin(), query);
                if (!exchange.empty()) return exchange;
            }
        }
    }
    throw EFaultSocketError("Cannot resolve the \"" + domain + "\" MX record.");
}

}  // namespace crash_reporter
