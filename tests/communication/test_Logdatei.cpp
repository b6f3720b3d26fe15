#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "KRBVAR.h"
#include "Logdatei.h"
#include "objLogMessageSystem.h"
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
