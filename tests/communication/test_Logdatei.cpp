#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>

#include "KRBVAR.h"
#include "Logdatei.h"
#include "objLogMessageSystem.h"
#include "safe_file.h"
#include "test_support.h"

namespace {

std::string Inhalt(const std::string& pfad) {
    const auto bytes = krbsw_test::readFile(pfad);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Logdatei, EveryLineIsFollowedByAnEmptyOneAndTheFileIsRewritten) {
    krbsw_test::TempDir dir;
    TLogdatei log(dir.file("krbsw.LOG"));
    log.ZeileHinzufuegen("erste");
    EXPECT_EQ(Inhalt(dir.file("krbsw.LOG")), "erste\r\n\r\n");
    log.ZeileHinzufuegen("zweite\r\nmit Umbruch\n\rund\nnoch");
    EXPECT_EQ(Inhalt(dir.file("krbsw.LOG")), "erste\r\n\r\nzweite\r\nmit Umbruch\r\nund\r\nnoch\r\n\r\n");
    EXPECT_EQ(log.Zeilen().size(), 7u);
    log.Leerzeilen = false;
    log.ZeileHinzufuegen("\xC4nderung");
    EXPECT_EQ(Inhalt(dir.file("krbsw.LOG")),
              "erste\r\n\r\nzweite\r\nmit Umbruch\r\nund\r\nnoch\r\n\r\n\xC4nderung\r\n");
}

TEST(Logdatei, FailedWriteKeepsTheLinesAndTheNextLineWritesThemAll) {
    krbsw_test::TempDir dir;
    const std::string pfad = dir.file("sub/krbsw.LOG");
    TLogdatei log(pfad);
    log.ZeileHinzufuegen("a");
    EXPECT_NE(log.LetzterFehler(), 0);
    std::filesystem::create_directory(dir.path() / "sub");
    log.ZeileHinzufuegen("b");
    EXPECT_EQ(log.LetzterFehler(), 0);
    EXPECT_EQ(Inhalt(pfad), "a\r\n\r\nb\r\n\r\n");
}

TEST(Logdatei, LaterLinesAreAppendedAndAClearedLogStartsTheFileAfresh) {
    krbsw_test::TempDir dir;
    const std::string pfad = dir.file("krbsw.LOG");
    {
        std::ofstream alt(pfad, std::ios::binary);
        alt << "vom letzten Lauf\r\n";
    }
    TLogdatei log(pfad);
    log.ZeileHinzufuegen("a");
    // The run's first line replaces the file of the last run.
    EXPECT_EQ(Inhalt(pfad), "a\r\n\r\n");
    // Later lines are appended: a line put into the file meanwhile stays.
    {
        std::ofstream dazu(pfad, std::ios::binary | std::ios::app);
        dazu << "x\r\n";
    }
    log.ZeileHinzufuegen("b");
    EXPECT_EQ(Inhalt(pfad), "a\r\n\r\nx\r\nb\r\n\r\n");
    log.Leeren();
    log.ZeileHinzufuegen("c");
    EXPECT_EQ(Inhalt(pfad), "c\r\n\r\n");
    log.ZeileHinzufuegen("d");
    EXPECT_EQ(Inhalt(pfad), "c\r\n\r\nd\r\n\r\n");
    EXPECT_EQ(log.LetzterFehler(), 0);
}

TEST(Logdatei, AnotherFileNameStartsThatFileWithAllLines) {
    krbsw_test::TempDir dir;
    const std::string vorher = Logdateiname;
    Logdateiname = dir.file("eins.LOG");
    TLogdatei log;
    log.ZeileHinzufuegen("a");
    Logdateiname = dir.file("zwei.LOG");
    log.ZeileHinzufuegen("b");
    Logdateiname = vorher;
    EXPECT_EQ(Inhalt(dir.file("eins.LOG")), "a\r\n\r\n");
    EXPECT_EQ(Inhalt(dir.file("zwei.LOG")), "a\r\n\r\nb\r\n\r\n");
}

TEST(Logdatei, DefaultFileIsTheProgramLog) {
    TLogdatei log;
    EXPECT_EQ(log.Dateiname(), Logdateiname);
}

class Empfaenger : public TLogEmpfaenger {
public:
    Empfaenger(uint32_t stufen, std::vector<std::string>& ziel) : TLogEmpfaenger(stufen), ziel_(ziel) {}
    void Zeile(const std::string& zeile) override { ziel_.push_back(zeile); }

private:
    std::vector<std::string>& ziel_;
};

TEST(Meldungsprotokoll, LevelNames) {
    const std::pair<int, const char*> faelle[] = {{0, "ERROR"},   {2, "ERROR"},  {3, ""},       {4, "WARNING"},
                                                  {6, "WARNING"}, {7, "INFO"},   {10, "INFO"},  {11, "INFO1"},
                                                  {19, "INFO9"},  {20, "DEBUG"}, {21, ""},      {-1, ""}};
    for (const auto& [stufe, name] : faelle) EXPECT_EQ(TLogMessageSystem::StufenName(stufe), name) << stufe;
}

TEST(Meldungsprotokoll, LinesReachTheReceiversOfTheirLevel) {
    TLogMessageSystem* log = TLogMessageSystem::Instanz();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(TLogMessageSystem::AccessInstance(0), log);
    std::vector<std::string> fehler, alles;
    TLogMessageSystem eigenes;
    eigenes.Meldung("niemand", "Test", 1);  // no receivers: nothing happens
    eigenes.EmpfaengerHinzufuegen(std::make_unique<Empfaenger>(0x7u, fehler));
    eigenes.EmpfaengerHinzufuegen(std::make_unique<Empfaenger>(0xFFFFFFFFu, alles));
    eigenes.Meldung("Port offen", "COM1", 2);
    eigenes.MeldungMitKennung("gelesen", "KRB", 3, 42);
    eigenes.Meldung("zu hoch", "X", 32);
    ASSERT_EQ(fehler.size(), 1u);
    ASSERT_EQ(alles.size(), 2u);
    // "dd.mm.yyyy hh:nn:ss" directly followed by the tail.
    ASSERT_GE(fehler[0].size(), 19u);
    EXPECT_EQ(fehler[0][2], '.');
    EXPECT_EQ(fehler[0][13], ':');
    EXPECT_EQ(fehler[0].substr(19), " ERROR: COM1: Port offen");
    EXPECT_EQ(alles[1].substr(19), " : KRB: DS_ID=42; gelesen");
    EXPECT_EQ(TLogMessageSystem::ZeileBilden(45000.5, " x"), "15.03.2023 12:00:00 x");
    EXPECT_EQ(TLogMessageSystem::AccessInstance(0), log);
}

TEST(Meldungsprotokoll, IllegalRequest) {
    try {
        TLogMessageSystem::AccessInstance(3);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Illegal request 3 in AccessInstance");
    }
}

}  // namespace

namespace {
// Everything a FIFO holds now, read without waiting.
std::string Abholen(int leser) {
    std::string gelesen;
    char puffer[65536];
    for (ssize_t n; (n = ::read(leser, puffer, sizeof puffer)) > 0;) gelesen.append(puffer, static_cast<std::size_t>(n));
    return gelesen;
}

// Fills the FIFO's pipe, so that its reader takes nothing more until it reads: what it holds then.
std::string Fuellen(const std::string& fifo) {
    const int schreiber = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    std::string gefuellt;
    const std::string block(4096, '#');
    for (ssize_t n; (n = ::write(schreiber, block.data(), block.size())) > 0;) gefuellt.append(block, 0, static_cast<std::size_t>(n));
    // The last bytes one by one: a pipe takes a block only whole.
    while (::write(schreiber, "#", 1) == 1) gefuellt += '#';
    ::close(schreiber);
    return gefuellt;
}

// The log into a FIFO whose reader (a log collector) pauses longer than a write waits: the line it did
// not take is dropped and said once on standard error, no line is ever sent twice, and the log counts
// as stalled for the rest of the run: what is added later stays in the program and goes nowhere,
// also once the reader reads again.
TEST(Logdatei, AFifoWhoseReaderPausesGetsNoLineTwiceAndStallsAfterOneTimeOut) {
    krbsw_test::TempDir dir;
    const std::string fifo = dir.file("krbsw.LOG");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(leser, 0);
    const auto grenze = platform::WriteIntoLimit();
    platform::SetWriteIntoLimit(std::chrono::milliseconds(200));
    testing::internal::CaptureStderr();
    TLogdatei log(fifo);
    log.ZeileHinzufuegen("eins");
    EXPECT_EQ(Abholen(leser), "eins\r\n\r\n");
    const std::string gefuellt = Fuellen(fifo);
    log.ZeileHinzufuegen("zwei");
    EXPECT_EQ(Abholen(leser), gefuellt);
    log.ZeileHinzufuegen("drei");
    log.ZeileHinzufuegen("vier");
    const std::string fehler = testing::internal::GetCapturedStderr();
    platform::SetWriteIntoLimit(grenze);
    EXPECT_EQ(Abholen(leser), "");
    ::close(leser);
    EXPECT_EQ(log.Zeilen().size(), 8u);
    const std::string meldung = "Die Logdatei \"" + fifo + "\" nimmt nichts mehr an";
    ASSERT_NE(fehler.find(meldung), std::string::npos) << fehler;
    EXPECT_EQ(fehler.find(meldung, fehler.find(meldung) + 1), std::string::npos) << fehler;
    EXPECT_EQ(fehler.find("kann nicht geschrieben werden"), std::string::npos) << fehler;
}

// A FIFO whose reader went away and a new reader that came: the lines added meanwhile are dropped (said
// once), and the new reader gets only the lines added after, never the earlier ones again.
TEST(Logdatei, ANewReaderOfAFifoGetsOnlyTheLinesAddedAfterIt) {
    krbsw_test::TempDir dir;
    const std::string fifo = dir.file("krbsw.LOG");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    testing::internal::CaptureStderr();
    TLogdatei log(fifo);
    log.ZeileHinzufuegen("eins");
    EXPECT_EQ(Abholen(leser), "eins\r\n\r\n");
    ::close(leser);
    log.ZeileHinzufuegen("zwei");
    leser = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    log.ZeileHinzufuegen("drei");
    log.ZeileHinzufuegen("vier");
    const std::string fehler = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Abholen(leser), "drei\r\n\r\nvier\r\n\r\n");
    ::close(leser);
    EXPECT_NE(fehler.find("hat nicht alle Zeilen angenommen"), std::string::npos) << fehler;
}

}  // namespace
