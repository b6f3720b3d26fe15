/*
 * Checks how open texts are parsed and drives live handles over loopback TCP, a COM-server
 * connection and pseudo-terminals. A test opens a handle through Events, which registers
 * callbacks; these run on the library's thread, read the input and record it under a mutex, while
 * the test thread waits on a condition variable for the recorded event or byte count. The test
 * plays the other end itself, through a LoopbackServer or a PseudoTerminal. COM numbers are mapped
 * to devices or ports by the program's INI file, so a test writes its entry there before it opens
 * the handle.
 */
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "LUCA6.h"
#include "inifile.h"
#include "luca6_open_text.h"
#include "program_folder.h"
#include "test_peers.h"
#include "test_support.h"

using namespace krbsw_test;
using platform::OpenRequest;

namespace {

// Collects the events of one handle; a CANREAD callback reads at most readChunk bytes.
struct Events {
    // Guards bits, received, holdOnRead and holding, which the test thread and the library's
    // thread share. The callback reads readChunk without this lock, so a test must set it before
    // Open.
    std::mutex m;
    std::condition_variable cv;
    // Events in the order they were recorded, from the start of the handle's life. Nothing is
    // removed, so waits and counts look at the whole history.
    std::vector<int> bits;
    std::vector<uint8_t> received;
    int readChunk = 65536;
    // Not positive means there is nothing for the destructor to close. A test that wants to close
    // the handle itself sets this back to -1.
    int handle = -1;
    // While set, a CANREAD callback keeps the library's thread until it is cleared.
    bool holdOnRead = false;
    // Set by the callback while it waits, so HoldLibraryThread can tell that the thread has really
    // stopped there and not merely that a hold was requested.
    bool holding = false;

    // The handlers carry no event number, so five small static functions add it and end up here.
    // The hold comes before Vread: whatever arrives or is discarded during the hold still affects
    // what this callback reads.
    static int Callback(int handle, void* user, int bit) {
        auto* self = static_cast<Events*>(user);
        if (bit == kVEventCANREAD) {
            std::unique_lock lock(self->m);
            // With no hold requested this stores false and the wait below passes at once, so an
            // ordinary CANREAD goes straight on to the read.
            self->holding = self->holdOnRead;
            self->cv.notify_all();
            self->cv.wait(lock, [&] { return !self->holdOnRead; });
            self->holding = false;
        }
        // The read runs without the mutex, so the test thread can still inspect the recorded state
        // while the library is being called.
        std::vector<uint8_t> buffer(static_cast<size_t>(self->readChunk));
        const int n = bit == kVEventCANREAD ? Vread(handle, buffer.data(), self->readChunk) : 0;
        std::lock_guard lock(self->m);
        // The event and its bytes are added under one lock, so a waiter that sees the CANREAD also
        // sees what it delivered. A read that returns zero or less still records the event but
        // adds no bytes.
        self->bits.push_back(bit);
        if (n > 0) self->received.insert(self->received.end(), buffer.begin(), buffer.begin() + n);
        self->cv.notify_all();
        return 0;
    }
    static int OnConnect(int h, void* u) { return Callback(h, u, kVEventCONNECT); }
    static int OnCanRead(int h, void* u) { return Callback(h, u, kVEventCANREAD); }
    static int OnCanWrite(int h, void* u) { return Callback(h, u, kVEventCANWRITE); }
    static int OnDisconnect(int h, void* u) { return Callback(h, u, kVEventDISCONNECT); }
    static int OnError(int h, void* u) { return Callback(h, u, kVEventERROR); }

    // Handlers can only be set once the handle exists, so they follow Vopen. Tests still expect
    // CONNECT as the first recorded event of a TCP handle.
    int Open(const std::string& text) {
        handle = Vopen(text.c_str());
        // A failed open registers nothing. The code is still stored and returned, so the caller
        // can compare it or ask for the error text.
        if (handle > 0) {
            Vsetevent(handle, kVEventCONNECT, OnConnect, this);
            Vsetevent(handle, kVEventCANREAD, OnCanRead, this);
            Vsetevent(handle, kVEventCANWRITE, OnCanWrite, this);
            Vsetevent(handle, kVEventDISCONNECT, OnDisconnect, this);
            Vsetevent(handle, kVEventERROR, OnError, this);
        }
        return handle;
    }
    // The library holds this object's address as its user pointer. Close and detach therefore run
    // in the destructor body, before the mutex, condition variable and vectors are destroyed;
    // detaching goes by the pointer and is done even without a handle.
    ~Events() {
        if (handle > 0) Vclose(handle);
        Vdetach(this);
    }

    // Returns at once if the event was recorded at any earlier time. To wait for a further event
    // of the same kind, take Count first and use WaitForCount.
    bool WaitFor(int bit, int timeoutMs = 3000) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return std::find(bits.begin(), bits.end(), bit) != bits.end(); });
    }
    // The count is the total since the start, not the number of new bytes, and more may have
    // arrived by the time this returns.
    bool WaitForBytes(size_t count, int timeoutMs = 3000) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received.size() >= count; });
    }
    // Returns a copy made under the lock, so a test can walk through it while the library's thread
    // goes on recording.
    std::vector<int> Bits() {
        std::lock_guard lock(m);
        return bits;
    }
    std::vector<uint8_t> Received() {
        std::lock_guard lock(m);
        return received;
    }
    int Count(int bit) {
        std::lock_guard lock(m);
        return static_cast<int>(std::count(bits.begin(), bits.end(), bit));
    }
    bool WaitForCount(int bit, int count, int timeoutMs = 3000) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return std::count(bits.begin(), bits.end(), bit) >= count; });
    }
    // Keeps the library's thread in the next CANREAD callback; true once it is held there.
    bool HoldLibraryThread(const std::function<bool()>& raiseCanRead) {
        {
            // The request has to stand before the input is raised; otherwise the callback could
            // run through before the flag is set and the wait below would time out.
            std::lock_guard lock(m);
            holdOnRead = true;
        }
        if (!raiseCanRead()) return false;
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(3), [&] { return holding; });
    }
    // The held callback goes on to its Vread only after this, so a test must release the thread
    // before it waits for bytes.
    void ReleaseLibraryThread() {
        std::lock_guard lock(m);
        holdOnRead = false;
        cv.notify_all();
    }
};

// Returns the text and passes the code out through the parameter. Tests pass -1 after a failed
// Vopen, when there is no handle to ask about.
std::string ErrorText(int handle, int& code) {
    char text[257] = {};
    code = Verror(handle, text);
    return text;
}

// The ASSERT leaves only this helper, not the calling test, and needs a void function. Entries
// stay in the INI file after a test, so a test that uses a COM number writes its own value first.
void SetProgramIni(const std::string& section, const std::string& key, const std::string& value) {
    platform::IniFile ini(platform::ProgramPathWithExtension(".INI"));
    ASSERT_EQ(ini.WriteString(section, key, value), 0);
}

// A literal passed here ends at its first zero byte, because it becomes a std::string on the way.
// Data containing 0x00 is therefore written as a vector instead.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(LUCA6OpenText, DocumentedTexts) {
    struct Fall {
        const char* text;
        OpenRequest::Kind kind;
        int com;
        const char* address;
        int port;
        unsigned baud, dataBits;
        OpenRequest::Parity parity;
        unsigned stopBits;
        OpenRequest::Flow flow;
    };
    using K = OpenRequest::Kind;
    using P = OpenRequest::Parity;
    using F = OpenRequest::Flow;
    // Rows that leave out speed, frame or flow expect the defaults: 9600 baud, 8 data bits, no
    // parity, 1 stop bit, no flow control. A frame is read character by character, so 7E2 gives 7
    // data bits, even parity and 2 stop bits.
    const Fall faelle[] = {
        {"ASYNC/COM:2, speed=19200, frame=8N1, flow=RTSCTS", K::Serial, 2, "", 0, 19200, 8, P::None, 1, F::Hardware},
        {"ASYNC/COM:1, speed=9600, frame=7E2, flow=XONXOFF", K::Serial, 1, "", 0, 9600, 7, P::Even, 2, F::Software},
        {"ASYNC/COM:3, speed=38400, frame=8O1, DTR=ON, RTS=OFF", K::Serial, 3, "", 0, 38400, 8, P::Odd, 1, F::None},
        {"STXETX,blocksize=8192/TCP:8000/SOCKET:192.168.1.10", K::Tcp, 0, "192.168.1.10", 8000, 9600, 8, P::None, 1,
         F::None},
        {"ASYNC/WTCOMSRV:3:10.0.0.7, speed=19200, frame=8N1, flow=NONE", K::ComServer, 3, "10.0.0.7", 0, 19200, 8,
         P::None, 1, F::None},
        {"STXETX/TCP:8000/RAS:\"Werk / Halle 2\"", K::DialUp, 0, "", 0, 9600, 8, P::None, 1, F::None},
        {"STXETX/TCP:8000/RAS, PHONENO=\"0123\", IPADDRESS=\"1.2.3.4\", USER=\"TARVO\", PASSWD=\"a,b/c\"", K::DialUp,
         0, "", 0, 9600, 8, P::None, 1, F::None},
        {"TAPI:\"0123\", DIRECTADDRESS=ON, DEVICENAME=\"Modem\"", K::Modem, 0, "", 0, 9600, 8, P::None, 1, F::None},
    };
    for (const Fall& f : faelle) {
        // A fresh request for each row, so that a default expected in one row cannot be a value
        // left over from the row before.
        OpenRequest r;
        std::string error;
        ASSERT_TRUE(platform::ParseOpenText(f.text, r, error)) << f.text << ": " << error;
        EXPECT_EQ(r.kind, f.kind) << f.text;
        // For these two kinds only the kind is compared; the remaining columns of their rows are
        // fillers.
        if (f.kind == K::DialUp || f.kind == K::Modem) continue;
        EXPECT_EQ(r.comNumber, f.com) << f.text;
        EXPECT_EQ(r.address, f.address) << f.text;
        EXPECT_EQ(r.tcpPort, f.port) << f.text;
        EXPECT_EQ(r.baudRate, f.baud) << f.text;
        EXPECT_EQ(r.dataBits, f.dataBits) << f.text;
        EXPECT_EQ(r.parity, f.parity) << f.text;
        EXPECT_EQ(r.stopBits, f.stopBits) << f.text;
        EXPECT_EQ(r.flow, f.flow) << f.text;
    }
    // The table has no columns for the modem lines, so they are checked on a separate parse.
    OpenRequest r;
    std::string error;
    ASSERT_TRUE(platform::ParseOpenText("ASYNC/COM:3, speed=38400, frame=8O1, DTR=ON, RTS=OFF", r, error));
    EXPECT_EQ(r.dtr, true);
    EXPECT_EQ(r.rts, false);
}

TEST(LUCA6OpenText, BadTextsAreRefusedWithAReason) {
    // The texts fail for different reasons: COM number zero, a speed that is no number, 9 data
    // bits, an unknown parity letter, unknown flow and DTR words, a missing address, a port above
    // 65535, an unknown protocol and an empty text.
    const char* faelle[] = {
        "ASYNC/COM:0, speed=9600",          "ASYNC/COM:1, speed=fast",  "ASYNC/COM:1, frame=9N1",
        "ASYNC/COM:1, frame=8M1",           "ASYNC/COM:1, flow=MAYBE",  "ASYNC/COM:1, DTR=YES",
        "STXETX,blocksize=8192/TCP:8000/SOCKET:", "STXETX/TCP:70000/SOCKET:1.2.3.4", "FOO:1",
        "",
    };
    for (const char* text : faelle) {
        OpenRequest r;
        std::string error;
        EXPECT_FALSE(platform::ParseOpenText(text, r, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// DocumentedTexts shows that the parser accepts texts of these kinds, so the refusal tested here
// comes from Vopen and not from a syntax error.
TEST(LUCA6, DialUpAndModemAreRefused) {
    for (const char* text : {"STXETX/TCP:8000/RAS:\"Werk\"", "TAPI:\"0123\", DIRECTADDRESS=ON, DEVICENAME=\"M\""}) {
        EXPECT_EQ(Vopen(text), kVFehlerAufbau) << text;
        int code;
        const std::string message = ErrorText(-1, code);
        EXPECT_EQ(code, kVFehlerAufbau);
        EXPECT_NE(message.find("Linux nicht unterst\xFC" "tzt"), std::string::npos) << message;
        // A search with rfind from position 0 can match only at the start, so a result of 0 means
        // that the message begins with this text.
        EXPECT_EQ(message.rfind("Verbindungsaufbau nicht m\xF6" "glich!", 0), 0u) << message;
    }
    EXPECT_EQ(Vopen("STXETX,blocksize=8192/TCP:8000/SOCKET:"), kVFehlerAufbau);
    EXPECT_EQ(Vopen(nullptr), kVFehlerAufbau);
}

TEST(LUCA6, ErrorTexts) {
    EXPECT_EQ(platform::LibraryErrorText(-21006), "Verbindung abgebrochen!");
    EXPECT_EQ(platform::LibraryErrorText(-21000), "Gegenstelle besetzt!");
    EXPECT_EQ(platform::LibraryErrorText(-21001), "Keine Antwort!");
    EXPECT_EQ(platform::LibraryErrorText(-21002), "Adresse existiert nicht!");
    EXPECT_EQ(platform::LibraryErrorText(-21003), "Wahlsperre aktiv!");
    EXPECT_EQ(platform::LibraryErrorText(-21004), "Kein W\xE4" "hlton!");
    EXPECT_EQ(platform::LibraryErrorText(-10016), "Verbindungsaufbau nicht m\xF6" "glich!");
    // A code without a wording of its own falls back to a general text containing the number.
    EXPECT_EQ(platform::LibraryErrorText(-5), "Fehler -5!");
    // Unknown handles.
    EXPECT_EQ(Vwrite(99999, "x", 1), kVFehlerKeineVerbindung);
    EXPECT_EQ(Vctl(99999, kVctlAuflegen, 0), kVFehlerKeineVerbindung);
    EXPECT_EQ(Vclose(99999), kVFehlerKeineVerbindung);
}

// Opens a TCP handle to the server with the given framing part of the open text and waits until it
// can write: the handle, or -1.
int OpenConnected(Events& events, LoopbackServer& server, const std::string& framing = "STXETX") {
    const int h = events.Open(framing + "/TCP:" + std::to_string(server.port()) + "/SOCKET:127.0.0.1");
    // The checks stop at the first failure, so a failed open does not wait for a client that will
    // not come. On -1 the Events object still owns any handle that was opened and closes it later.
    if (h <= 0 || !server.Accept() || !events.WaitFor(kVEventCANWRITE)) return -1;
    return h;
}

TEST(LUCA6, TcpBytesBothWays) {
    LoopbackServer server;
    Events events;
    const int h = OpenConnected(events, server, "STXETX,blocksize=8192");
    ASSERT_GT(h, 0);
    // OpenConnected has already waited for CANWRITE, so both entries are present and their order
    // can be checked without another wait.
    const auto bits = events.Bits();
    ASSERT_GE(bits.size(), 2u);
    EXPECT_EQ(bits[0], kVEventCONNECT);
    EXPECT_EQ(bits[1], kVEventCANWRITE);

    EXPECT_EQ(Vwrite(h, "\x02hello\x03", 7), 7);
    // The 0x02 and 0x03 bytes come from the caller: 1 + 5 + 1 = 7 bytes go in and the same 7 come
    // out, so the library puts no framing of its own before them, although the open text says
    // STXETX.
    EXPECT_EQ(server.Receive(7), Bytes("\x02hello\x03"));
    ASSERT_TRUE(server.Send(Bytes("answer")));
    ASSERT_TRUE(events.WaitForBytes(6));
    EXPECT_EQ(events.Received(), Bytes("answer"));
    // The send buffer takes at most its size; the rest is offered again at the next CANWRITE.
    std::vector<uint8_t> big(platform::kSendBufferSize + 100, 'x');
    EXPECT_LE(Vwrite(h, big.data(), static_cast<int>(big.size())), platform::kSendBufferSize);
}

TEST(LUCA6, CanReadIsRaisedAgainWhileInputRemains) {
    LoopbackServer server;
    Events events;
    // Set before the open because the callback reads it without the lock.
    events.readChunk = 3;
    ASSERT_GT(OpenConnected(events, server), 0);
    ASSERT_TRUE(server.Send(Bytes("0123456789")));
    ASSERT_TRUE(events.WaitForBytes(10));
    EXPECT_EQ(events.Received(), Bytes("0123456789"));
    const auto bits = events.Bits();
    // Ten bytes at three per read need 3 + 3 + 3 + 1, so at least four callbacks. There may be
    // more if TCP delivers the digits in pieces.
    EXPECT_GE(std::count(bits.begin(), bits.end(), kVEventCANREAD), 4);
}

// A discard drops what has arrived, also what a TCP socket still holds because the library's
// thread is busy; what arrives after the discard is kept.
TEST(LUCA6, DiscardDropsWhatTheSocketStillHolds) {
    LoopbackServer server;
    Events events;
    const int h = OpenConnected(events, server);
    ASSERT_GT(h, 0);
    // The byte 0x55 is there to trigger the callback. It is held before its Vread, so 0x55 is
    // still unread at the discard and has to disappear along with the next two bytes.
    ASSERT_TRUE(events.HoldLibraryThread([&] { return server.Send({0x55}); }));
    ASSERT_TRUE(server.Send({0xA1, 0xA2}));
    // Gives the two bytes time to reach the client's socket. If they came in after the discard
    // they would rightly be kept and the test would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Vctl(h, kVctlEingabeVerwerfen, 0), 0);
    ASSERT_TRUE(server.Send({0xB1}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    events.ReleaseLibraryThread();
    ASSERT_TRUE(events.WaitForBytes(1));
    // WaitForBytes is satisfied by the first byte; the pause gives any surplus byte time to show
    // up before the exact comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(events.Received(), std::vector<uint8_t>{0xB1});
}

TEST(LUCA6, RefusedConnectionRaisesError) {
    LoopbackServer server;
    // The port has to be read while the listener exists; once it is closed, connecting to that
    // port is refused.
    const int port = server.port();
    server.CloseListener();
    Events events;
    const int h = events.Open("STXETX/TCP:" + std::to_string(port) + "/SOCKET:127.0.0.1");
    // A TCP open returns a handle before the connection is decided, so the refusal arrives as an
    // ERROR event. A missing serial device, by contrast, already fails in Vopen.
    ASSERT_GT(h, 0);
    ASSERT_TRUE(events.WaitFor(kVEventERROR));
    int code;
    const std::string text = ErrorText(h, code);
    EXPECT_EQ(code, kVFehlerAufbau);
    EXPECT_NE(text.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << text;
    // After the failure the handle still serves to fetch its error text, but writing to it reports
    // that there is no connection.
    EXPECT_EQ(Vwrite(h, "x", 1), kVFehlerKeineVerbindung);
}

TEST(LUCA6, PeerClosingBreaksTheConnection) {
    LoopbackServer server;
    Events events;
    const int h = events.Open("STXETX/TCP:" + std::to_string(server.port()) + "/SOCKET:127.0.0.1");
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(events.WaitFor(kVEventCANWRITE));
    server.CloseClient();
    ASSERT_TRUE(events.WaitFor(kVEventERROR));
    int code;
    // This call also fills in the code that the next line compares, so the two must stay in this
    // order.
    EXPECT_EQ(ErrorText(h, code).rfind("Verbindung abgebrochen!", 0), 0u);
    EXPECT_EQ(code, kVFehlerAbgebrochen);
}

TEST(LUCA6, HangUpIsFollowedByDisconnect) {
    LoopbackServer server;
    // TCP handles report the ended connection.
    {
        Events events;
        const int h = events.Open("STXETX/TCP:" + std::to_string(server.port()) + "/SOCKET:127.0.0.1");
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(events.WaitFor(kVEventCANWRITE));
        // The hang-up itself works, as the DISCONNECT event and the closed socket below show; on a
        // TCP handle its return value reports that the connection is now gone.
        EXPECT_EQ(Vctl(h, kVctlAuflegen, 0), kVFehlerKeineVerbindung);
        ASSERT_TRUE(events.WaitFor(kVEventDISCONNECT));
        EXPECT_TRUE(server.ClientClosed());
        // The same server and port serve the second block, so its first client is dropped here
        // before the next Accept.
        server.CloseClient();
    }
    // COM-server handles report success; the port comes from the program's INI file.
    SetProgramIni("COMSERVERPORTS", "COM2", std::to_string(server.port()));
    {
        Events events;
        // The number after WTCOMSRV selects the INI key: 2 leads to COM2 in COMSERVERPORTS, which
        // was set to the server's port just before.
        const int h = events.Open("ASYNC/WTCOMSRV:2:127.0.0.1, speed=19200, frame=8N1, flow=RTSCTS");
        ASSERT_GT(h, 0);
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(events.WaitFor(kVEventCANWRITE));
        EXPECT_EQ(Vctl(h, kVctlAuflegen, 0), 0);
        ASSERT_TRUE(events.WaitFor(kVEventDISCONNECT));
        const auto bits = events.Bits();
        // A hang-up asked for by the caller must not also look like a broken connection.
        EXPECT_EQ(std::count(bits.begin(), bits.end(), kVEventERROR), 0);
    }
}

TEST(LUCA6, SerialBytesBothWaysAtTheConfiguredSettings) {
    PseudoTerminal pty;
    SetProgramIni("COMPORTS", "COM7", pty.device());
    Events events;
    // A pseudo-terminal keeps speed, stop bits and flow control; it always carries 8 data bits
    // without parity, so the frame's other parts cannot be seen on it.
    const int h = events.Open("ASYNC/COM:7, speed=38400, frame=8N2, flow=RTSCTS");
    int code;
    // The streamed part is evaluated only when the assertion fails, so the error text is fetched
    // just in that case.
    ASSERT_GT(h, 0) << ErrorText(-1, code);
    ASSERT_TRUE(events.WaitFor(kVEventCANWRITE));

    // Terminal settings belong to the terminal and not to one descriptor, so the library's
    // settings can be read back through the test's own descriptor.
    termios t{};
    ASSERT_EQ(tcgetattr(pty.deviceSide(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B38400));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    // Hardware flow control was chosen, so XON/XOFF has to be off; otherwise those two byte values
    // would be swallowed from the data.
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(t.c_lflag & ICANON);  // raw bytes

    // These values include ones that a terminal in line mode would translate or act on, such as
    // 0x0D, 0x0A and 0x7F, and in the answer 0x03. They arrive unchanged only if the line is raw.
    std::vector<uint8_t> request = {0x10, 0x00, 0xFF, 0x7F, 0x0D, 0x0A};
    EXPECT_EQ(Vwrite(h, request.data(), 6), 6);
    EXPECT_EQ(pty.Receive(6), request);
    ASSERT_TRUE(pty.Send({0x01, 0x02, 0x03, 0x00, 0xFE}));
    ASSERT_TRUE(events.WaitForBytes(5));
    EXPECT_EQ(events.Received(), (std::vector<uint8_t>{0x01, 0x02, 0x03, 0x00, 0xFE}));

    // Serial hang-up: success, then DISCONNECT.
    EXPECT_EQ(Vctl(h, kVctlAuflegen, 0), 0);
    EXPECT_TRUE(events.WaitFor(kVEventDISCONNECT));
}

TEST(LUCA6, SerialModemLinesAndMissingDevice) {
    PseudoTerminal pty;
    SetProgramIni("COMPORTS", "COM8", pty.device());
    {
        Events events;
        // A pseudo-terminal has no modem lines; setting them is not an error there.
        EXPECT_GT(events.Open("ASYNC/COM:8, speed=19200, frame=8N1, DTR=ON, RTS=OFF"), 0);
        EXPECT_TRUE(events.WaitFor(kVEventCANWRITE));
    }
    SetProgramIni("COMPORTS", "COM9", "/dev/does-not-exist");
    // The device is opened within Vopen, so its absence is the return value. No handle exists, and
    // the text naming the path is fetched with -1.
    EXPECT_EQ(Vopen("ASYNC/COM:9, speed=19200, frame=8N1, flow=RTSCTS"), kVFehlerAufbau);
    int code;
    EXPECT_NE(ErrorText(-1, code).find("/dev/does-not-exist"), std::string::npos);
}

// The device of a COM port named with umlauts in the program's INI file (a text of the program's, in
// Windows-1252) is opened under its name on disk, in UTF-8.
TEST(LUCA6, SerialDeviceNamedWithUmlauts) {
    PseudoTerminal pty;
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the c of "che" would become part of the escape.
    const std::filesystem::path link = krbsw_test::programFolder() / "Modem K\xC3\xBC" "che";
    std::filesystem::create_symlink(pty.device(), link);
    // Removes the link even when an ASSERT leaves the test early; a link left behind would make
    // create_symlink throw on the next run. It is declared before Events, so the handle is closed
    // before the link goes.
    struct Weg {
        std::filesystem::path p;
        ~Weg() { std::filesystem::remove(p); }
    } weg{link};
    SetProgramIni("COMPORTS", "COM4", krbsw_test::programFolder().string() + "/Modem K\xFC" "che");
    Events events;
    const int h = events.Open("ASYNC/COM:4, speed=9600, frame=8N1, flow=NONE");
    int code;
    ASSERT_GT(h, 0) << ErrorText(-1, code);
    ASSERT_TRUE(events.WaitFor(kVEventCANWRITE));
    // Contains 0xFC, the same byte as the umlaut in the INI text, and must come out unchanged: the
    // conversion applies to the device name and not to the data.
    const std::vector<uint8_t> bytes = {0x10, 0xFC, 0x0D};
    EXPECT_EQ(Vwrite(h, bytes.data(), 3), 3);
    EXPECT_EQ(pty.Receive(3), bytes);
}

TEST(LUCA6, SerialDeviceGoneBreaksTheConnection) {
    PseudoTerminal pty;
    SetProgramIni("COMPORTS", "COM6", pty.device());
    Events events;
    const int h = events.Open("ASYNC/COM:6, speed=9600, frame=8N1, flow=NONE");
    ASSERT_TRUE(events.WaitFor(kVEventCANWRITE));
    pty.CloseKeeper();
    // Closing the master side of a pseudo-terminal hangs up its device side, which the library has
    // to report as a broken connection.
    pty.CloseMaster();
    ASSERT_TRUE(events.WaitFor(kVEventERROR));
    int code;
    ErrorText(h, code);
    EXPECT_EQ(code, kVFehlerAbgebrochen);
}

TEST(LUCA6, NoCallbackAfterDetach) {
    LoopbackServer server;
    // Held by pointer so that it can be freed in the middle of the test while the connection stays
    // open.
    auto events = std::make_unique<Events>();
    const int h = events->Open("STXETX/TCP:" + std::to_string(server.port()) + "/SOCKET:127.0.0.1");
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(events->WaitFor(kVEventCANWRITE));
    Vdetach(events.get());
    // Keeps the destructor from closing the handle, which has to stay open so that the late bytes
    // reach a handle without a listener.
    events->handle = -1;
    events.reset();  // freed: a callback now would touch freed memory
    server.Send(Bytes("late bytes"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Detaching removes the callbacks but leaves the handle valid, so it can still be closed with
    // success.
    EXPECT_EQ(Vclose(h), 0);
}

TEST(LUCA6, TimerRunsOnTheLibraryThread) {
    std::mutex m;
    std::condition_variable cv;
    int fired = 0;
    bool onThread = false;
    // Runs on the library's thread and uses the locals above, hence the lock. The timer is
    // declared after them and so is destroyed before them.
    platform::LibraryTimer timer([&] {
        std::lock_guard lock(m);
        ++fired;
        onThread = platform::OnLibraryThread();
        cv.notify_all();
    });
    timer.SetInterval(std::chrono::milliseconds(5));
    timer.Start();
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(3), [&] { return fired == 1; }));
        EXPECT_TRUE(onThread);
    }
    // The timer fires once per Start and is then off; there is no repetition to stop.
    EXPECT_FALSE(timer.Enabled());
    timer.Start();
    // Stopping right after the restart has to cancel the pending run. The 30 ms that follow are
    // six intervals, enough for an uncancelled run to raise the count to 2.
    timer.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard lock(m);
    EXPECT_EQ(fired, 1);
}

// While no write is under way, Vwrite hands the bytes to a serial device on the caller's thread:
// they leave even while the library's thread is busy, and CANWRITE still reports them. A discard of
// input happens when it is asked for: what arrived before it is gone, what arrives after it (the
// answer to the request that follows) is kept. Over TCP the library's thread writes. Many small
// writes in a row arrive whole and in order, whichever way each one goes out.
TEST(LUCA6, WritesLeaveAtOnceInOrderAndAreReported) {
    // Lets the same check run against a socket and a pseudo-terminal. A negative deviceSide
    // selects the TCP expectations.
    struct Peer {
        std::function<bool(const std::vector<uint8_t>&)> send;
        std::function<std::vector<uint8_t>(size_t, int)> receive;
        int deviceSide = -1;  // serial: the device's end, whose input is discarded
    };
    // Waits until the device's end holds `count` unread bytes.
    auto settled = [](int fd, int count) {
        // Polls once per millisecond, for about three seconds at least. FIONREAD gives the number
        // of bytes waiting without consuming them, so the library still finds them.
        for (int i = 0; i < 3000; ++i) {
            int n = 0;
            if (ioctl(fd, FIONREAD, &n) == 0 && n >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // An ASSERT in here leaves only the lambda. The two blocks below call it as their last step,
    // so nothing runs on after such a failure.
    auto check = [&](Events& events, int h, const Peer& peer) {
        ASSERT_TRUE(events.WaitFor(kVEventCANWRITE));
        ASSERT_TRUE(events.HoldLibraryThread([&] { return peer.send({0x55}); }));
        // Counted while the library's thread is held, so no CANWRITE can be recorded between this
        // line and the write that is expected to raise the next one.
        const int reported = events.Count(kVEventCANWRITE);
        const std::vector<uint8_t> request = {0x10, 0x00, 0xFF, 0x7F, 0x0D, 0x0A};
        if (peer.deviceSide < 0) {
            EXPECT_EQ(Vwrite(h, request.data(), 6), 6);
            // Nothing may arrive within 50 ms, which shows that a TCP write waits for the held
            // thread.
            EXPECT_TRUE(peer.receive(6, 50).empty());
            events.ReleaseLibraryThread();
            EXPECT_EQ(peer.receive(6, 3000), request);
            ASSERT_TRUE(events.WaitForBytes(1));
            // No discard was asked for on this path, so the byte that triggered the hold is still
            // delivered.
            EXPECT_EQ(events.Received(), std::vector<uint8_t>{0x55});
        } else {
            ASSERT_TRUE(peer.send({0xA1, 0xA2}));
            ASSERT_TRUE(settled(peer.deviceSide, 2));
            // Both discards come before the write: the old input is gone before the answer can
            // arrive, and the output discard cannot catch the request.
            EXPECT_EQ(Vctl(h, kVctlEingabeVerwerfen, 0), 0);
            EXPECT_EQ(Vctl(h, kVctlAusgabeVerwerfen, 0), 0);
            EXPECT_EQ(Vwrite(h, request.data(), 6), 6);
            // The thread is still held at this point, so the bytes can only have left on the
            // calling thread.
            EXPECT_EQ(peer.receive(6, 3000), request);
            ASSERT_TRUE(peer.send({0xB1}));
            // The discard emptied the device's input, so a single waiting byte is the 0xB1 just
            // sent.
            ASSERT_TRUE(settled(peer.deviceSide, 1));
            events.ReleaseLibraryThread();
            ASSERT_TRUE(events.WaitForBytes(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(events.Received(), std::vector<uint8_t>{0xB1});
        }
        EXPECT_TRUE(events.WaitForCount(kVEventCANWRITE, reported + 1));

        std::vector<uint8_t> all;
        for (int i = 0; i < 3000; ++i) {
            // The counter's low byte, its high byte and a fixed mark: i = 300 gives 0x2C, 0x01,
            // 0x5A. Pieces therefore differ from one another, and a lost, doubled or swapped one
            // shows up in the comparison.
            const std::vector<uint8_t> piece = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0x5A};
            int taken = 0;
            // Vwrite may take fewer bytes than offered, or none when its buffer is full. The loop
            // goes on from the first byte not yet taken and pauses so that the buffer can drain.
            for (int tries = 0; taken < 3 && tries < 1000; ++tries) {
                const int n = Vwrite(h, piece.data() + taken, 3 - taken);
                ASSERT_GE(n, 0);
                taken += n;
                if (taken < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(taken, 3);
            all.insert(all.end(), piece.begin(), piece.end());
        }
        // 3000 pieces of 3 bytes make 9000 bytes, compared as one run, so the order across
        // separate writes is checked too.
        EXPECT_EQ(peer.receive(all.size(), 10000), all);
    };
    {
        SCOPED_TRACE("TCP");
        LoopbackServer server;
        Events events;
        const int h = OpenConnected(events, server);
        ASSERT_GT(h, 0);
        // The third member is left out and keeps its default of -1, which leads to the TCP branch.
        check(events, h, {[&](const std::vector<uint8_t>& d) { return server.Send(d); },
                          [&](size_t n, int ms) { return server.Receive(n, ms); }});
    }
    {
        SCOPED_TRACE("serial");
        PseudoTerminal pty;
        SetProgramIni("COMPORTS", "COM7", pty.device());
        Events events;
        const int h = events.Open("ASYNC/COM:7, speed=19200, frame=8N1");
        ASSERT_GT(h, 0);
        check(events, h, {[&](const std::vector<uint8_t>& d) { return pty.Send(d); },
                          [&](size_t n, int ms) { return pty.Receive(n, ms); }, pty.deviceSide()});
    }
}
