#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <mutex>

#include "inifile.h"
#include "obj_VAsyncPort.h"
#include "obj_VSyncPort.h"
#include "program_folder.h"
#include "test_peers.h"
#include "wait_until.h"

using namespace krbsw_test;
using namespace std::chrono_literals;

namespace {

// What a port reported through its events, filled on whatever thread the events arrive.
struct Reports {
    std::mutex m;
    std::vector<int32_t> errors;
    std::vector<TDaten> pieces;
    int connects = 0;
    int disconnects = 0;

    // The handlers capture this, so the Reports object must stay where it is and must outlive any
    // event the port can still raise.
    void Attach(PortEreignisse& port) {
        port.VerbundenEreignis = [this] { std::lock_guard l(m); ++connects; };
        port.GetrenntEreignis = [this] { std::lock_guard l(m); ++disconnects; };
        port.FehlerEreignis = [this](int32_t code) { std::lock_guard l(m); errors.push_back(code); };
        port.DatenEreignis = [this](const TDaten& d) { std::lock_guard l(m); pieces.push_back(d); };
    }
    // The getters return copies made under the lock, so a test can compare a stable snapshot while
    // another thread is still adding entries.
    std::vector<int32_t> Errors() { std::lock_guard l(m); return errors; }
    std::vector<TDaten> Pieces() { std::lock_guard l(m); return pieces; }
    int Connects() { std::lock_guard l(m); return connects; }
    int Disconnects() { std::lock_guard l(m); return disconnects; }
    bool HasError(int32_t code) {
        std::lock_guard l(m);
        return std::find(errors.begin(), errors.end(), code) != errors.end();
    }
};

// A port whose library is played by the test: it records what the port asks of the library and
// answers as the test says. The test raises the events by calling the handlers; the port's timers
// call in from the library's thread, hence the lock.
template <class Port>
class ScriptedPort : public Port {
public:
    // Recursive, so a thread that already holds the lock can enter another of these methods
    // without blocking itself.
    std::recursive_mutex m;
    std::vector<int> offered;      // chunk sizes handed to Vwrite
    TDaten written;                // bytes the library took
    int takeAtMost = INT_MAX;      // most bytes Vwrite takes per call
    std::deque<uint8_t> input;     // bytes waiting to be read
    std::vector<int> reads;        // sizes asked of Vread
    std::vector<int> controls;     // Vctl codes
    int errorCode = 0;
    int openResult = 7;
    int hangUpResult = 0;
    int closes = 0;

    // The timers are stopped with a wait before anything else, because their callbacks could
    // otherwise run into overrides and members that are being destroyed. Handle is reset last,
    // since the scripted number belongs to no real library handle.
    ~ScriptedPort() override {
        // As every port does first: nothing may call into a half-destroyed object.
        this->OeffnungsTimer.StopAndWait();
        this->AuflegeTimer.StopAndWait();
        this->Abkoppeln();
        this->Handle = -1;
    }

    // Any Handle of 0 or more counts as open and makes a further open fail with -1. The result is
    // stored even when negative, so after a scripted failure the next open is accepted again.
    int Vopen(const std::string&) override {
        std::lock_guard l(m);
        if (this->Handle >= 0) return -1;
        this->Handle = openResult;
        return openResult;
    }
    int Vclose() override {
        std::lock_guard l(m);
        ++closes;
        this->Handle = -1;
        return 0;
    }
    // Records the size offered before cutting it down, so a test can tell what the port tried from
    // what was accepted. With takeAtMost at 1000, an offer of 2048 adds 2048 to offered, 1000
    // bytes to written, and returns 1000.
    int Vwrite(const uint8_t* data, int count) override {
        std::lock_guard l(m);
        offered.push_back(count);
        const int taken = std::min(count, takeAtMost);
        written.insert(written.end(), data, data + taken);
        return taken;
    }
    // Hands out at most count bytes and leaves the rest queued for the next call; an empty queue
    // gives 0.
    int Vread(uint8_t* buffer, int count) override {
        std::lock_guard l(m);
        reads.push_back(count);
        int n = 0;
        while (n < count && !input.empty()) {
            buffer[n++] = input.front();
            input.pop_front();
        }
        return n;
    }
    // Only the hang-up code has a scripted result. The other codes are recorded and succeed with 0
    // but have no effect, so a discard request does not empty input.
    int Vctl(int code, int) override {
        std::lock_guard l(m);
        controls.push_back(code);
        return code == kVctlAuflegen ? hangUpResult : 0;
    }
    // The code is not cleared by reading it, so it has to be set before OnERROR and stays in force
    // for later calls.
    int Verror(std::string& text) override {
        std::lock_guard l(m);
        text = "scripted";
        return errorCode;
    }
    int Count(int code) {
        std::lock_guard l(m);
        return static_cast<int>(std::count(controls.begin(), controls.end(), code));
    }
};

// Values count up from start and wrap at 256: with start 3, index 252 holds 255 and index 253
// holds 0.
TDaten Bytes(size_t n, uint8_t start = 0) {
    TDaten d(n);
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(start + i);
    return d;
}

// The entry has to be written before the port is opened with the matching name. The return type
// must be void for ASSERT_EQ, and a failure there leaves only this helper, not the calling test.
void SetProgramIni(const std::string& section, const std::string& key, const std::string& value) {
    platform::IniFile ini(platform::ProgramPathWithExtension(".INI"));
    ASSERT_EQ(ini.WriteString(section, key, value), 0);
}

}  // namespace

TEST(SyncPort, SendBeforeConnectedIsRefused) {
    ScriptedPort<TVSyncPort> port;
    Reports reports;
    reports.Attach(port);
    ASSERT_EQ(port.Oeffnen("ASYNC/COM:1"), 7);
    EXPECT_TRUE(port.ImAufbau);
    // The refusal shows up twice, as return value and as error event, and the empty offered list
    // proves that no byte got as far as the library.
    EXPECT_EQ(port.Senden(Bytes(3)), -100);
    EXPECT_EQ(reports.Errors(), std::vector<int32_t>{-100});
    EXPECT_TRUE(port.offered.empty());
}

TEST(SyncPort, LongRequestGoesOutInChunks) {
    ScriptedPort<TVSyncPort> port;
    Reports reports;
    reports.Attach(port);
    port.Oeffnen("ASYNC/COM:1");
    port.OnCONNECT();
    // Both events belong to one connection, so together they must raise the connect event once.
    // The write events later in this test must not raise it again, which the last check confirms.
    port.OnCANWRITE();
    EXPECT_TRUE(port.Verbunden);
    EXPECT_FALSE(port.ImAufbau);
    EXPECT_EQ(reports.Connects(), 1);

    const TDaten request = Bytes(5000);
    EXPECT_EQ(port.Senden(request), 0);
    // Senden hands over the first chunk itself; each later chunk waits for a write event. 5000
    // bytes thus go out as 2048 + 2048 + 904.
    EXPECT_EQ(port.offered, std::vector<int>{2048});
    EXPECT_EQ(port.Count(kVctlAusgabeVerwerfen), 1);
    // A second request while the first is being handed over is refused and reported.
    EXPECT_EQ(port.Senden(Bytes(1)), -21000);
    EXPECT_EQ(reports.Errors(), std::vector<int32_t>{-21000});
    port.OnCANWRITE();
    port.OnCANWRITE();
    EXPECT_EQ(port.offered, (std::vector<int>{2048, 2048, 904}));
    EXPECT_EQ(port.written, request);
    // All bytes are taken by now, yet the port stays busy until one more write event shows that
    // the last chunk has gone.
    EXPECT_TRUE(port.Belegt);
    port.OnCANWRITE();  // after the last chunk: free again
    EXPECT_FALSE(port.Belegt);
    EXPECT_EQ(port.Senden(Bytes(2)), 0);
    EXPECT_EQ(reports.Connects(), 1);
}

TEST(SyncPort, PartialWriteContinuesAtNextCanWrite) {
    ScriptedPort<TVSyncPort> port;
    port.Oeffnen("ASYNC/COM:1");
    port.OnCANWRITE();
    port.takeAtMost = 1000;
    const TDaten request = Bytes(3000);
    port.Senden(request);
    // The position moves by what was taken, not by what was offered: 2048 offered, 1000 taken, so
    // 2000 of 3000 remain.
    EXPECT_EQ(port.Restlaenge(), 2000);
    EXPECT_EQ(port.Sendeposition(), 1000);
    port.takeAtMost = INT_MAX;
    port.OnCANWRITE();
    // The second event finds nothing left to send, so offered must still hold only two entries.
    port.OnCANWRITE();
    EXPECT_EQ(port.offered, (std::vector<int>{2048, 2000}));
    EXPECT_EQ(port.written, request);
}

TEST(SyncPort, AnswerInTwoPiecesIsDeliveredOnce) {
    ScriptedPort<TVSyncPort> port;
    Reports reports;
    reports.Attach(port);
    port.Oeffnen("ASYNC/COM:1");
    port.OnCANWRITE();
    port.Senden(Bytes(4));
    // The answer length is what lets the port collect pieces: it first asks for 10 bytes, gets 4,
    // and then asks only for the missing 6. That keeps the eleventh byte out of this answer.
    port.AntwortLaengeSetzen(10);
    port.input = {1, 2, 3, 4};
    port.OnCANREAD();
    EXPECT_TRUE(reports.Pieces().empty());
    EXPECT_EQ(port.Empfangen(), 4);
    port.input = {5, 6, 7, 8, 9, 10, 11};  // one byte more than the piece
    port.OnCANREAD();
    EXPECT_EQ(port.reads, (std::vector<int>{10, 6}));
    ASSERT_EQ(reports.Pieces().size(), 1u);
    EXPECT_EQ(reports.Pieces()[0], (TDaten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The complete answer frees the port, although no further write event came after the request.
    EXPECT_FALSE(port.Belegt);
    EXPECT_EQ(port.input.size(), 1u);  // left for the next piece
}

TEST(SyncPort, UnexpectedBytesAreDroppedOneByOne) {
    ScriptedPort<TVSyncPort> port;
    Reports reports;
    reports.Attach(port);
    port.Oeffnen("ASYNC/COM:1");
    port.OnCANWRITE();
    port.input = {1, 2};
    // Opening and connecting may already have discarded input, so only the difference from here on
    // is compared.
    const int discardsBefore = port.Count(kVctlEingabeVerwerfen);
    port.OnCANREAD();
    // The scripted discard leaves the queue alone, so the second byte is still there and needs a
    // read event of its own.
    port.OnCANREAD();
    EXPECT_EQ(port.reads, (std::vector<int>{1, 1}));
    EXPECT_TRUE(port.input.empty());
    EXPECT_EQ(port.Count(kVctlEingabeVerwerfen) - discardsBefore, 2);
    EXPECT_TRUE(reports.Pieces().empty());
    EXPECT_EQ(port.Restlaenge(), 0);
}

// The same OnERROR call has to end differently depending on the state the port is in, so each case
// gets a fresh port in its own block.
TEST(SyncPort, ErrorsDuringAndOutsideHangUp) {
    {
        // During a hang-up, -20001 counts as the disconnect.
        ScriptedPort<TVSyncPort> port;
        Reports reports;
        reports.Attach(port);
        port.Oeffnen("ASYNC/COM:1");
        port.OnCANWRITE();
        EXPECT_TRUE(port.Auflegen());
        EXPECT_TRUE(port.ImAbbau);
        port.errorCode = kVFehlerKeineVerbindung;
        port.OnERROR();
        EXPECT_EQ(reports.Disconnects(), 1);
        EXPECT_TRUE(reports.Errors().empty());
        EXPECT_FALSE(port.Verbunden);
        EXPECT_FALSE(port.ImAbbau);
        EXPECT_EQ(port.Handle, -1);
    }
    {
        // Without a hang-up the same error is reported and the port is no longer connected.
        ScriptedPort<TVSyncPort> port;
        Reports reports;
        reports.Attach(port);
        port.Oeffnen("ASYNC/COM:1");
        port.OnCANWRITE();
        port.errorCode = kVFehlerKeineVerbindung;
        port.OnERROR();
        EXPECT_EQ(reports.Errors(), std::vector<int32_t>{kVFehlerKeineVerbindung});
        EXPECT_EQ(reports.Disconnects(), 0);
        EXPECT_FALSE(port.Verbunden);
        // The port itself must have closed the handle once, without any call to Auflegen.
        EXPECT_EQ(port.closes, 1);
    }
    {
        // A failed connection attempt closes the handle.
        ScriptedPort<TVSyncPort> port;
        Reports reports;
        reports.Attach(port);
        port.Oeffnen("ASYNC/COM:1");
        port.errorCode = kVFehlerAufbau;
        port.OnERROR();
        EXPECT_EQ(reports.Errors(), std::vector<int32_t>{kVFehlerAufbau});
        EXPECT_EQ(port.Handle, -1);
        EXPECT_FALSE(port.ImAufbau);
    }
}

TEST(SyncPort, FailedOpenIsReported) {
    ScriptedPort<TVSyncPort> port;
    Reports reports;
    reports.Attach(port);
    port.openResult = kVFehlerAufbau;
    EXPECT_EQ(port.Oeffnen("TAPI:\"1\""), kVFehlerAufbau);
    EXPECT_EQ(reports.Errors(), std::vector<int32_t>{kVFehlerAufbau});
    EXPECT_FALSE(port.ImAufbau);
    // A timer left running after a failed open would later report a timeout for an attempt that no
    // longer exists.
    EXPECT_FALSE(port.OeffnungsTimer.Enabled());
}

TEST(SyncPort, OpenTimeoutKeepsTheHandle) {
    ScriptedPort<TVSyncPort> port;
    Reports reports;
    reports.Attach(port);
    // The interval is shortened before Oeffnen so that it applies to this attempt.
    port.OeffnungsTimer.SetInterval(10ms);
    port.Oeffnen("ASYNC/COM:1");
    ASSERT_TRUE(WaitUntil([&] { return reports.HasError(-2); }));
    // The timeout is only a report: handle and pending state survive, so a write event that comes
    // late can still complete the connection.
    EXPECT_EQ(port.Handle, 7);
    EXPECT_TRUE(port.ImAufbau);
    port.OnCANWRITE();
    EXPECT_TRUE(port.Verbunden);
}

TEST(SyncPort, HangUpTimeout) {
    ScriptedPort<TVSyncPort> port;
    Reports reports;
    reports.Attach(port);
    port.AuflegeTimer.SetInterval(10ms);
    port.Oeffnen("ASYNC/COM:1");
    port.OnCANWRITE();
    port.Auflegen();
    ASSERT_TRUE(WaitUntil([&] { return reports.HasError(-8); }));
    // The flag is polled separately because the timer's thread may raise the error event before it
    // clears the flag.
    EXPECT_TRUE(WaitUntil([&] { return !port.Verbunden; }));
    // The hang-up stays pending after the timeout, and by then the library has been asked twice to
    // hang up.
    EXPECT_TRUE(port.ImAbbau);
    EXPECT_EQ(port.Count(kVctlAuflegen), 2);
}

TEST(AsyncPort, BlocksAndReads) {
    ScriptedPort<TVAsyncPort> port;
    Reports reports;
    reports.Attach(port);
    // Refused even before any open. This -100 stays the only error to the end of the test, which
    // shows that the hang-up below adds none.
    EXPECT_EQ(port.Senden(Bytes(1)), -100);
    port.Oeffnen("STXETX/TCP:1/SOCKET:1.2.3.4");
    port.OnCONNECT();
    port.OnCANWRITE();
    EXPECT_EQ(port.Senden(Bytes(5000)), 0);
    port.OnCANWRITE();
    port.OnCANWRITE();
    EXPECT_EQ(port.offered, (std::vector<int>{2048, 2048, 904}));
    // Whatever a read brings is handed over at once.
    port.input = {9, 8, 7};
    port.OnCANREAD();
    EXPECT_EQ(reports.Pieces(), std::vector<TDaten>{TDaten({9, 8, 7})});
    // No answer length is set here; the port offers room for 65535 bytes and passes on the 3 it
    // gets.
    EXPECT_EQ(port.reads, std::vector<int>{65535});
    // A hang-up counts as done when the library reports the connection gone.
    port.hangUpResult = kVFehlerKeineVerbindung;
    EXPECT_TRUE(port.Auflegen());
    port.errorCode = kVFehlerKeineVerbindung;
    port.OnERROR();
    EXPECT_EQ(reports.Disconnects(), 1);
    EXPECT_EQ(reports.Errors(), std::vector<int32_t>{-100});
}

TEST(AsyncPort, OpenClosesAnEarlierHandle) {
    ScriptedPort<TVAsyncPort> port;
    port.Oeffnen("STXETX/TCP:1/SOCKET:1.2.3.4");
    // The scripted open refuses while a handle is held, so getting 7 instead of -1 proves that the
    // old handle was closed first.
    EXPECT_EQ(port.Oeffnen("STXETX/TCP:1/SOCKET:1.2.3.4"), 7);
    EXPECT_EQ(port.closes, 1);
}

// --- over the real library ---

TEST(PortsOverLibrary, RequestPortOverPseudoTerminal) {
    PseudoTerminal pty;
    // Maps COM5 to the pseudo terminal's device, so the port string below can name it as COM:5.
    SetProgramIni("COMPORTS", "COM5", pty.device());
    // Declared before the port and therefore destroyed after it, so events raised while the port
    // shuts down still find their target.
    Reports reports;
    TVSyncPort port;
    reports.Attach(port);
    port.OeffnungsTimer.SetInterval(5s);
    ASSERT_GT(port.Oeffnen("ASYNC/COM:5, speed=19200, frame=8N1, DTR=ON, RTS=OFF"), 0);
    ASSERT_TRUE(WaitUntil([&] { return port.Verbunden.load(); }));
    EXPECT_EQ(reports.Connects(), 1);

    port.AntwortLaengeSetzen(10);
    ASSERT_EQ(port.Senden(TDaten{0x01, 0x02, 0x03}), 0);
    EXPECT_EQ(pty.Receive(3), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    pty.Send({10, 11, 12, 13});
    // The pause makes it likely that the 4 and the 6 bytes arrive as separate reads, which the
    // port must join into one answer of 10.
    std::this_thread::sleep_for(20ms);
    pty.Send({14, 15, 16, 17, 18, 19});
    ASSERT_TRUE(WaitUntil([&] { return !reports.Pieces().empty(); }));
    // Leaves time for a wrong second delivery to appear before the pieces are counted.
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(reports.Pieces().size(), 1u);
    EXPECT_EQ(reports.Pieces()[0], (TDaten{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    EXPECT_TRUE(reports.Errors().empty());

    EXPECT_TRUE(port.Auflegen());
    ASSERT_TRUE(WaitUntil([&] { return reports.Disconnects() == 1; }));
    EXPECT_EQ(port.Handle, -1);
    EXPECT_FALSE(port.Verbunden);
}

TEST(PortsOverLibrary, BlockPortOverTcp) {
    LoopbackServer server;
    Reports reports;
    TVAsyncPort port;
    reports.Attach(port);
    port.AuflegeTimer.SetInterval(5s);
    ASSERT_GT(port.Oeffnen("STXETX,blocksize=8192/TCP:" + std::to_string(server.port()) + "/SOCKET:127.0.0.1"), 0);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitUntil([&] { return port.Verbunden.load(); }));

    // Longer than one 2048-byte chunk, so the real library has to drive the follow-up writes
    // through its own events.
    const TDaten block = Bytes(5000, 3);
    ASSERT_EQ(port.Senden(block), 0);
    EXPECT_EQ(server.Receive(5000), block);
    server.Send({1, 2, 3});
    ASSERT_TRUE(WaitUntil([&] { return !reports.Pieces().empty(); }));
    EXPECT_EQ(reports.Pieces()[0], (TDaten{1, 2, 3}));

    EXPECT_TRUE(port.Auflegen());
    ASSERT_TRUE(WaitUntil([&] { return reports.Disconnects() == 1; }));
    EXPECT_TRUE(server.ClientClosed());
    EXPECT_EQ(port.Handle, -1);
    EXPECT_TRUE(reports.Errors().empty());
}

TEST(PortsOverLibrary, DroppedConnectionIsReportedAsBroken) {
    LoopbackServer server;
    Reports reports;
    TVSyncPort port;
    reports.Attach(port);
    // Gives COM4 the loopback server's TCP port, which is what WTCOMSRV:4 in the port string
    // refers to.
    SetProgramIni("COMSERVERPORTS", "COM4", std::to_string(server.port()));
    ASSERT_GT(port.Oeffnen("ASYNC/WTCOMSRV:4:127.0.0.1, speed=19200, frame=8N1, flow=RTSCTS"), 0);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(WaitUntil([&] { return port.Verbunden.load(); }));
    server.CloseClient();
    ASSERT_TRUE(WaitUntil([&] { return reports.HasError(kVFehlerAbgebrochen); }));
    // The error event may arrive before the port has finished its own clean-up, so the flag is
    // awaited before the handle is checked.
    EXPECT_TRUE(WaitUntil([&] { return !port.Verbunden.load(); }));
    EXPECT_EQ(port.Handle, -1);
}

TEST(PortsOverLibrary, RefusedConnectionIsReported) {
    LoopbackServer server;
    // The number is read before the listener closes, which leaves a port number that nobody
    // listens on.
    const int tcpPort = server.port();
    server.CloseListener();
    Reports reports;
    TVAsyncPort port;
    reports.Attach(port);
    // Opening still succeeds with a positive handle; the refusal arrives later as an error event.
    ASSERT_GT(port.Oeffnen("STXETX/TCP:" + std::to_string(tcpPort) + "/SOCKET:127.0.0.1"), 0);
    ASSERT_TRUE(WaitUntil([&] { return reports.HasError(kVFehlerAufbau); }));
    EXPECT_TRUE(WaitUntil([&] { return port.Handle == -1; }));
    EXPECT_FALSE(port.ImAufbau);
    EXPECT_FALSE(port.Verbunden);
}

TEST(PortsOverLibrary, FreeingAConnectedPortClosesItsHandle) {
    LoopbackServer server;
    // Repeated because the overlap between arriving bytes and destruction depends on timing and
    // differs from round to round.
    for (int i = 0; i < 20; ++i) {
        Reports reports;
        auto port = std::make_unique<TVAsyncPort>();
        reports.Attach(*port);
        ASSERT_GT(port->Oeffnen("STXETX/TCP:" + std::to_string(server.port()) + "/SOCKET:127.0.0.1"), 0);
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(WaitUntil([&] { return port->Verbunden.load(); }));
        // Bytes keep arriving while the port goes away; no callback may reach the freed object.
        server.Send(Bytes(100));
        // No Auflegen comes first, so the destructor alone has to close the connection, which the
        // server then sees as closed.
        port.reset();
        EXPECT_TRUE(server.ClientClosed());
        server.CloseClient();
    }
}
