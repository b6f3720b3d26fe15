// The simulator program as tests and users start it: its command line, its READY line, and
// answers over loopback TCP and over a pseudo-terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "krbsim_process.h"
#include "test_support.h"

using krbsw_test::KrbsimProcess;
using Bytes = std::vector<uint8_t>;

namespace {

// Runs krbsim to its end with the arguments; returns the exit status and its output (standard
// output and error together).
int Ausfuehren(const std::vector<std::string>& args, std::string& ausgabe) {
    krbsw_test::ChildSettings einstellungen;
    einstellungen.arguments = args;
    einstellungen.out = krbsw_test::ToPipe();
    einstellungen.err = krbsw_test::ToOutput();
    const krbsw_test::ChildRun lauf =
        krbsw_test::RunToEndWith((krbsw_test::buildBinFolder() / "krbsim").string(), einstellungen);
    ausgabe += lauf.out;
    return lauf.status < 0 ? -1 : lauf.status;
}

// Reads exactly n bytes within 5 s; fewer when they do not come.
Bytes Lesen(int fd, size_t n) {
    Bytes b;
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (b.size() < n && std::chrono::steady_clock::now() < frist) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        uint8_t c[256];
        const ssize_t r = ::read(fd, c, std::min(sizeof c, n - b.size()));
        if (r <= 0) break;
        b.insert(b.end(), c, c + r);
    }
    return b;
}

// A gateway read of one byte from node 2, softwire 1, offset 0: its answer is 8 bytes long.
const Bytes kEinByteLesen = {0x00, 0x01, 0x00, 0x10, 0x00, 0x09, 0x00, 0x02, 0x12, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01};

// Connects to the simulator and reads one byte through it; the connection, or -1 when it failed.
int VerbindenUndLesen(int port) {
    const int fd = krbsw_test::connectLoopback(port);
    if (fd < 0) return -1;
    if (::write(fd, kEinByteLesen.data(), kEinByteLesen.size()) != static_cast<ssize_t>(kEinByteLesen.size()) ||
        Lesen(fd, 8).size() != 8u) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(KrbsimProgram, HelpDocumentsTheCommandLine) {
    std::string aus;
    EXPECT_EQ(Ausfuehren({"--help"}, aus), 0);
    for (const char* option : {"--framing", "--tcp", "--pty", "--descdir", "--controller", "--krp", "--krq",
                               "--busy", "--lose", "--corrupt", "--delay", "--drop-after", "--drop-at", "--log", "--fault-rate", "--seed",
                               "--fault-delay", "--dump", "READY tcp"})
        EXPECT_NE(aus.find(option), std::string::npos) << option;
}

TEST(KrbsimProgram, BadCommandLinesAreRefusedClearly) {
    const std::vector<std::vector<std::string>> faelle = {
        {"--tcp", "0"},
        {"--framing", "x25", "--tcp", "0"},
        {"--framing", "krh"},
        {"--framing", "krh", "--tcp", "0", "--pty"},
        {"--framing", "gateway", "--pty"},
        {"--framing", "krh", "--tcp", "70000"},
        {"--framing", "krh", "--tcp", "0", "--busy", "-1"},
        {"--framing", "krh", "--tcp", "0", "--krp", "3", "--krq", "3"},
        {"--framing", "krh", "--tcp", "0", "--poke", "9:1:0:00"},
        {"--framing", "krh", "--tcp", "0", "--descdir", "/nonexistent/krbsim"},
        {"--framing", "krh", "--tcp", "0", "--bogus", "1"},
        {"--framing", "krh", "--tcp", "0", "--fault-rate", "101"},
        {"--framing", "krh", "--tcp", "0", "--fault-rate", "-1"},
        {"--framing", "krh", "--tcp", "0", "--fault-rate", "5%"},
        {"--framing", "krh", "--tcp", "0", "--seed", "x"},
    };
    for (const auto& f : faelle) {
        std::string aus;
        EXPECT_EQ(Ausfuehren(f, aus), 2) << f.back();
        EXPECT_NE(aus.find("krbsim: "), std::string::npos) << f.back();
        EXPECT_EQ(aus.find("READY"), std::string::npos) << f.back();
    }
}

TEST(KrbsimProgram, GatewayOverTcpWithLog) {
    krbsw_test::TempDir dir;
    const std::string log = dir.file("krbsim.log");
    KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--controller", "2", "--poke", "2:1:2:1234", "--log", log});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    EXPECT_EQ(sim.readyLine(), "READY tcp " + std::to_string(sim.port()) + "\n");
    const int fd = krbsw_test::connectLoopback(sim.port());
    ASSERT_GE(fd, 0);
    const Bytes anfrage = {0x01, 0x02, 0x00, 0x10, 0x00, 0x09, 0x00, 0x02, 0x12, 0x00, 0x01, 0x00, 0x02, 0x00, 0x02};
    ASSERT_EQ(::write(fd, anfrage.data(), anfrage.size()), static_cast<ssize_t>(anfrage.size()));
    EXPECT_EQ(Lesen(fd, 9), (Bytes{0x01, 0x02, 0x00, 0x10, 0x00, 0x03, 0x00, 0x12, 0x34}));
    ::close(fd);
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(krbsw_test::readFile(log).size() > 0, true);
    const auto inhalt = krbsw_test::readFile(log);
    const std::string text(inhalt.begin(), inhalt.end());
    EXPECT_EQ(text, "+ client connected\n> 01 02 00 10 00 09 00 02 12 00 01 00 02 00 02\n< 01 02 00 10 00 03 00 12 34\n");
}

TEST(KrbsimProgram, KrhOverAPseudoTerminal) {
    KrbsimProcess sim({"--framing", "krh", "--pty", "--poke", "2:5:0:AABBCCDD"});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    const int fd = ::open(sim.ptyPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    const Bytes anfrage = {0x05, 0x02, 0x02, 0x00, 0x05, 0x04, 0xEE};
    ASSERT_EQ(::write(fd, anfrage.data(), anfrage.size()), 7);
    const Bytes antwort = Lesen(fd, 7);
    ASSERT_EQ(antwort.size(), 7u);
    EXPECT_EQ(antwort[0], 5);
    EXPECT_EQ(antwort[1], 0);
    EXPECT_EQ((Bytes{antwort.begin() + 2, antwort.begin() + 6}), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
    ::close(fd);
}

TEST(KrbsimProgram, DropAfterClosesTheTcpConnectionAndAcceptsTheNext) {
    KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--drop-after", "1"});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    const int fd = VerbindenUndLesen(sim.port());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(Lesen(fd, 1).empty());  // end of stream
    ::close(fd);
    const int fd2 = krbsw_test::connectLoopback(sim.port());
    EXPECT_GE(fd2, 0);
    if (fd2 >= 0) ::close(fd2);
}

// One client at a time: a second connection takes the place of the first, whose connection is
// closed; the help and the log say so. The log names every client that connects.
TEST(KrbsimProgram, ANewClientReplacesTheOldOneAndTheLogSaysSo) {
    std::string hilfe;
    EXPECT_EQ(Ausfuehren({"--help"}, hilfe), 0);
    EXPECT_NE(hilfe.find("One client is served at a time"), std::string::npos);
    krbsw_test::TempDir dir;
    const std::string log = dir.file("krbsim.log");
    KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--log", log});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    const int erster = VerbindenUndLesen(sim.port());
    ASSERT_GE(erster, 0);
    const int zweiter = VerbindenUndLesen(sim.port());
    ASSERT_GE(zweiter, 0);
    EXPECT_TRUE(Lesen(erster, 1).empty());  // the first one's stream has ended
    ::close(erster);
    ::close(zweiter);
    EXPECT_EQ(sim.stop(), 0);
    const auto inhalt = krbsw_test::readFile(log);
    const std::string text(inhalt.begin(), inhalt.end());
    EXPECT_NE(text.find("! client replaced by a new connection\n"), std::string::npos) << text;
    // Every client that connects is logged, so that a test can tell that nobody came.
    std::size_t verbunden = 0;
    for (std::size_t at = text.find("+ client connected\n"); at != std::string::npos; at = text.find("+ client connected\n", at + 1))
        ++verbunden;
    EXPECT_EQ(verbunden, 2u) << text;
}

// The dump written on ending: the counts, every device's memory by softwire number and the
// controller's lock state; a write that reached the controller is in it.
TEST(KrbsimProgram, DumpHoldsTheMemoryAndTheLockStateOnEnding) {
    krbsw_test::TempDir dir;
    const std::string dump = dir.file("dump.txt");
    KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--descdir", krbsw_test::programFolder().string(),
                       "--controller", "2", "--krp", "5", "--poke", "5:7:0:CAFE", "--fault-rate", "0.5", "--seed", "9", "--dump", dump});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    const int fd = krbsw_test::connectLoopback(sim.port());
    ASSERT_GE(fd, 0);
    // Write 0x4711 to softwire 9, offset 0 of the controller (gateway framing, P-NET write): where
    // the simulated firmware keeps the lock.
    const Bytes anfrage = {0x00, 0x01, 0x00, 0x10, 0x00, 0x09, 0x02, 0x02, 0x11, 0x00, 0x09, 0x00, 0x00, 0x47, 0x11};
    ASSERT_EQ(::write(fd, anfrage.data(), anfrage.size()), static_cast<ssize_t>(anfrage.size()));
    EXPECT_EQ(Lesen(fd, 7), (Bytes{0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00}));
    ::close(fd);
    EXPECT_EQ(sim.stop(), 0);
    const auto b = krbsw_test::readFile(dump);
    const std::string text(b.begin(), b.end());
    EXPECT_EQ(text.rfind("requests 1\nanswers 1\nrandom-faults lost 0 corrupted 0 busy 0 late 0 dropped 0\nlink-lost 0\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("device 2 controller\nlock 18193\nread-lock 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nsw 9 4711"), std::string::npos);
    EXPECT_NE(text.find("device 5 krp\n"), std::string::npos);
    EXPECT_NE(text.find("\nsw 7 CAFE"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "end\n");

    // A simulator preset from the dump holds the same memory; its devices not in the dump stay as
    // they start.
    KrbsimProcess geladen({"--framing", "gateway", "--tcp", "0", "--descdir", krbsw_test::programFolder().string(),
                           "--controller", "2", "--krq", "6", "--load", dump});
    ASSERT_TRUE(geladen.ready()) << geladen.readyLine();
    const int fd2 = krbsw_test::connectLoopback(geladen.port());
    ASSERT_GE(fd2, 0);
    const Bytes lesen = {0x00, 0x02, 0x00, 0x10, 0x00, 0x09, 0x02, 0x02, 0x12, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02};
    ASSERT_EQ(::write(fd2, lesen.data(), lesen.size()), static_cast<ssize_t>(lesen.size()));
    EXPECT_EQ(Lesen(fd2, 9), (Bytes{0x00, 0x02, 0x00, 0x10, 0x00, 0x03, 0x00, 0x47, 0x11}));
    ::close(fd2);
}

TEST(KrbsimProgram, BaudPacesRequestAndAnswer) {
    // 15 request bytes and 7 answer bytes at 1200 baud: 10 bits a byte, 22 bytes, 183 ms at least.
    KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--baud", "1200"});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    const int fd = krbsw_test::connectLoopback(sim.port());
    ASSERT_GE(fd, 0);
    const Bytes anfrage = {0x00, 0x01, 0x00, 0x10, 0x00, 0x09, 0x02, 0x02, 0x11, 0x00, 0x09, 0x00, 0x00, 0x47, 0x11};
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(fd, anfrage.data(), anfrage.size()), static_cast<ssize_t>(anfrage.size()));
    EXPECT_EQ(Lesen(fd, 7), (Bytes{0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(22 * 10 * 1000000 / 1200));
    ::close(fd);
}

TEST(KrbsimProgram, DumpTellsALinkLostAfterADrop) {
    krbsw_test::TempDir dir;
    const std::string dump = dir.file("dump.txt");
    KrbsimProcess sim({"--framing", "gateway", "--tcp", "0", "--drop-after", "1", "--dump", dump});
    ASSERT_TRUE(sim.ready()) << sim.readyLine();
    const int fd = krbsw_test::connectLoopback(sim.port());
    ASSERT_GE(fd, 0);
    const Bytes anfrage = {0x00, 0x01, 0x00, 0x10, 0x00, 0x09, 0x02, 0x02, 0x11, 0x00, 0x09, 0x00, 0x00, 0x47, 0x11};
    ASSERT_EQ(::write(fd, anfrage.data(), anfrage.size()), static_cast<ssize_t>(anfrage.size()));
    EXPECT_EQ(Lesen(fd, 7).size(), 7u);
    // The drop follows the answer; nothing comes after it.
    uint8_t b;
    EXPECT_LE(::read(fd, &b, 1), 0);
    ::close(fd);
    EXPECT_EQ(sim.stop(), 0);
    const auto t = krbsw_test::readFile(dump);
    EXPECT_NE(std::string(t.begin(), t.end()).find("\nlink-lost 1\n"), std::string::npos);
}
