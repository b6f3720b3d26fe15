#pragma once
// The crash reporter's small blocking socket client (TCP and UDP over IPv4), the SMTP layer on top
// of it that sends a command and waits for one of the expected reply codes, and the look-up of a
// domain's mail exchanger by a hand-made DNS query over UDP. The mail sending (EMail) uses all
// three.
//
// Every failure goes through SocketFailure: its message carries the conversation so far (the
// socket log), so that a failed send can be reported with what the server said; of each reply the
// log keeps a readable length (ReadableReply), whatever the server sends. Sockets are
// POSIX sockets; every wait has a deadline (the client's Timeout), sends never raise SIGPIPE, a
// short send goes on until its piece is out, and a call interrupted by a signal is repeated.
// Nothing needs starting or cleaning up before the first socket on Linux.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace crash_reporter {

// A failure of the socket client; the message holds the socket log. The internal error reporter
// stays silent for this class (by its name).
class EFaultSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Time-outs (tests shorten them)
// ---------------------------------------------------------------------------------------------

// How long an SMTP client waits for a reply.
extern int SmtpReplyTimeoutMilliseconds;            // 30,000
// ReceiveAvailable ends when no byte arrived for this long.
extern int ReceiveQuietMilliseconds;                // 1,000
// ReceiveAvailable reads at most this many bytes and for at most the client's Timeout.
inline constexpr std::size_t kMaxReceiveBytes = 1 << 20;
// The most of a reply's first line that the socket log (and so every failure message) keeps.
inline constexpr std::size_t kReplyLogCharacters = 300;

// What the socket log keeps of a received text: its first line, at most kReplyLogCharacters
// characters of it, control characters as blanks, and " ..." where more followed.
std::string ReadableReply(std::string_view reply);
// The whole time a mail exchanger look-up may take; per try (try = 0, 1, 2) a server is given
// (MxLookupTimeoutMilliseconds + 150) / 3 + 100 * try milliseconds (MxTryTimeout).
extern int MxLookupTimeoutMilliseconds;             // 30,000
int MxTryTimeout(int lookupTimeoutMilliseconds, int tryNumber);

// The system's message for an errno value, as the program's text.
std::string SystemErrorMessage(int error);

// ---------------------------------------------------------------------------------------------
// TFaultClientSocket
// ---------------------------------------------------------------------------------------------

class TFaultClientSocket {
public:
    using TSocketErrorEvent = std::function<void(TFaultClientSocket&, int code, const std::string& message)>;
    using TProgressEvent = std::function<void(TFaultClientSocket&, int position, int total)>;

    // tcp: a stream socket, else a datagram socket. The socket starts closed with an empty log.
    TFaultClientSocket(const std::string& host, int timeoutMilliseconds, bool tcp, uint16_t port);
    virtual ~TFaultClientSocket();
    TFaultClientSocket(const TFaultClientSocket&) = delete;
    TFaultClientSocket& operator=(const TFaultClientSocket&) = delete;

    // The first IPv4 address of host (network byte order), 0 (0.0.0.0) when it has none.
    static uint32_t ResolveHost(const std::string& host);

    // Only when not connected: makes the socket and connects it to Host and Port within Timeout;
    // the log then holds "Connected to a.b.c.d port n" and CR LF. Failures: "Invalid socket:
    // "<system message>"." and "Connection error: "<system message>"" (also for a host without
    // address: 0.0.0.0 is no peer).
    virtual void Connect();
    // Closes the socket ("Cannot close the socket: "..."" when that fails); the log is emptied.
    virtual void Disconnect();

    // Sends length bytes, waiting at most Timeout for room; 0 when not connected, otherwise the
    // count that went out (less than length only when the time ran out). An error closes the socket
    // and fails with "Error into "send": "<system message>"".
    int SendBuffer(const void* data, int length);
    // Sends text in pieces of at most 1,024 bytes; OnProgress gets, after each piece, the 1-based
    // position behind it and the text's length. Returns the number of bytes sent.
    int SendText(std::string_view text);
    // size -1: the number of bytes waiting; otherwise reads at most size bytes (-1 when none is
    // waiting, 0 at the end of the connection). An error
    // closes the socket and fails with "Error into "recv": "<system message>"".
    int ReceiveBuffer(void* buffer, int size);
    // Reads what is waiting and what follows until no byte arrived for ReceiveQuietMilliseconds
    // (at most Timeout long and kMaxReceiveBytes); appends its readable form (ReadableReply) and
    // CR LF to the log. Empty when nothing was waiting.
    std::string ReceiveAvailable();
    // ReceiveAvailable until something arrived, Timeout passed, the peer closed the connection or
    // (UDP) the peer's host reported an error: the last three give an empty text.
    std::string ReceiveWithin();
    // ReceiveWithin; nothing received fails with "Socket timeout.".
    std::string ReceiveReply();

    // Reports a failure: the message gets "\r\nSocket log:\r\n" and the log appended (unless it
    // holds the log already), OnSocketError sees it with the code -1, then EAbort is thrown with
    // QuietErrors, else EFaultSocketError.
    [[noreturn]] void SocketFailure(const std::string& message);

    const std::string& Host() const { return Host_; }
    uint16_t Port() const { return Port_; }
    bool Tcp() const { return Tcp_; }
    int Timeout() const { return Timeout_; }
    void SetTimeout(int milliseconds) { Timeout_ = milliseconds; }
    bool Connected() const { return Connected_; }
    const std::string& SocketLog() const { return SocketLog_; }
    void AppendToLog(std::string_view text) { SocketLog_.append(text); }

    TSocketErrorEvent OnSocketError;
    TProgressEvent OnProgress;
    bool QuietErrors = false;

private:
    void CloseHandle();
    // Waits until the socket is readable: 1 readable, 0 time over, -1 the peer closed (TCP) or
    // reported an error (UDP).
    int WaitReadable(int milliseconds);

    uint32_t Address_ = 0;   // network order, 0 while not connected
    std::string Host_;
    uint16_t Port_;
    bool Tcp_;
    int Timeout_;
    bool Connected_ = false;
    int Handle_ = -1;
    std::string SocketLog_;
};

// ---------------------------------------------------------------------------------------------
// TFaultClientSMTP
// ---------------------------------------------------------------------------------------------

class TFaultClientSMTP : public TFaultClientSocket {
public:
    TFaultClientSMTP(const std::string& host, int timeoutMilliseconds, uint16_t port)
        : TFaultClientSocket(host, timeoutMilliseconds, true, port) {}

    // Connects and expects the greeting 220; otherwise fails with the log.
    void Connect() override;
    // Receives a reply: true when its leading decimal digits are one of codes.
    bool ExpectReply(std::initializer_list<int> codes);
    // Sends command (CR LF appended unless it ends with one), logs it and expects one of codes;
    // fails with the log when not every byte went out or no code matched. logText, when given,
    // goes into the log in place of the command (credentials are logged as "***").
    void SendCommand(std::string_view command, std::initializer_list<int> codes, std::string_view logText = {});
};

// The reply code: the reply's leading decimal digits, -1 when it has none.
int ReplyCode(std::string_view reply);

// ---------------------------------------------------------------------------------------------
// Mail exchanger look-up
// ---------------------------------------------------------------------------------------------

struct TDnsServer {
    std::string Address;   // dotted IPv4
    uint16_t Port = 53;
};

// The public resolver asked after the machine's own servers.
inline constexpr const char* kFallbackDnsServer = "9.9.9.9";

// The IPv4 addresses of the "nameserver" lines of a resolv.conf text, in order, without
// "0.0.0.0".
std::vector<std::string> ResolvConfNameServers(std::string_view resolvConfText);
// The servers to ask: those of the resolv.conf text, then kFallbackDnsServer.
std::vector<std::string> DnsServers(std::string_view resolvConfText);
// The same for the machine's /etc/resolv.conf.
std::vector<std::string> DnsServers();

// The query for the MX records of domain: the identifier (big-endian), recursion desired, one
// question; the name as length-prefixed labels (empty labels left out), class IN. Empty when a
// label is longer than 63 bytes.
std::string MxQuery(std::string_view domain, uint16_t identifier);
// A new random query identifier (each query gets its own, so a stray or forged answer is not
// taken for ours).
uint16_t NewQueryIdentifier();
// The first exchange name of an answer to the query: empty when the answer is not to that query
// (its identifier, the response flag, and its one question: the query's name, without regard to
// case, type MX, class IN), is malformed, or holds no MX record of class IN with a name.
std::string MxAnswerExchange(std::string_view answer, std::string_view query);

// The mail exchanger of the address's domain (the text after the first "@"): each server in turn,
// up to three tries each with MxTryTimeout and a new identifier, the first exchange name wins. A failure to connect or
// to send ends the look-up with that failure; no name from any server fails with "Cannot resolve
// the "<domain>" MX record.".
std::string FindMailExchanger(const std::string& address, int timeoutMilliseconds,
                              const std::vector<TDnsServer>& servers);

}  // namespace crash_reporter
