// The event-log export against the simulator's event ring: the file, a link lost part-way, a file
// that cannot be written, and the busy mark it holds throughout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../communication/controller_fixture.h"
#include "Ereignisprotokoll.h"
#include "KRBVAR.h"
#include "Unit_obj_Ereignisliste.h"
#include "message_hook.h"
#include "safe_file.h"
#include "test_support.h"

using namespace controller_test;

namespace {

std::vector<std::string> Zeilen(const std::string& text) {
    std::vector<std::string> z;
    std::size_t pos = 0;
    for (std::size_t e; (e = text.find("\r\n", pos)) != std::string::npos; pos = e + 2) z.push_back(text.substr(pos, e - pos));
    EXPECT_EQ(pos, text.size()) << "every line ends with CR LF";
    return z;
}

std::string Lesen(const std::string& datei) {
    const auto b = krbsw_test::readFile(datei);
    return std::string(b.begin(), b.end());
}

class Export : public Steuerung {
protected:
    void SetUp() override {
        Steuerung::SetUp();
        TEreignisliste_BasisKlasse::LesepauseMs = 1;
    }
    void TearDown() override {
        TEreignisliste_BasisKlasse::LesepauseMs = 500;
        Steuerung::TearDown();
    }
    const std::string datei = EreignisprotokollDatei("Halle 3");
};

TEST_F(Export, ThreeEntriesGiveEightLinesNewestFirst) {
    Starten("2.18", {"--station", "Halle 3", "--events", "3", "--event-numbers", "1000,1001,1002"});
    std::string geschrieben;
    ASSERT_EQ(EreignisprotokollExportieren(geschrieben), TEreignisexport::Geschrieben);
    EXPECT_EQ(geschrieben, datei);
    const std::vector<std::string> z = Zeilen(Lesen(datei));
    ASSERT_EQ(z.size(), 8u);
    EXPECT_EQ(z[0].rfind("Ereignisprotokoll vom ", 0), 0u);
    EXPECT_EQ(z[0].size(), 22u + 19u);
    EXPECT_EQ(z[1], "Ger\xE4t: Halle 3");
    EXPECT_EQ(z[2], "");
    EXPECT_EQ(z[3], std::string(80, '-'));
    EXPECT_EQ(z[7], std::string(80, '-'));
    // The same entries as the reader gives them, the last of its list first.
    TEreignisliste liste(Sockel, GeraetebeschreibungKRB, Kommunikation);
    int32_t anzahl = 0;
    ASSERT_EQ(EreignisprotokollLesen(liste, 2, anzahl), 0);
    ASSERT_EQ(liste.Eintraege.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        uint32_t zeit = 0;
        std::string text;
        ASSERT_TRUE(liste.EintragText(2 - i, zeit, text));
        EXPECT_EQ(z[4 + i], DatumZeitText(3, SekundenSeit1980ZuDatum(zeit)) + " : " + text) << i;
    }
    EXPECT_FALSE(SteuerungBeschaeftigt());
}

TEST_F(Export, EmptyStationNameTakesTheIdentification) {
    Starten("2.18", {"--station", "", "--events", "1"});
    std::string geschrieben;
    ASSERT_EQ(EreignisprotokollExportieren(geschrieben), TEreignisexport::Geschrieben);
    std::string kennung;
    ASSERT_EQ(GeraetekennungLesen(2, kennung), 0);
    EXPECT_EQ(geschrieben, EreignisprotokollDatei(kennung));
    EXPECT_EQ(Zeilen(Lesen(geschrieben))[1], "Ger\xE4t: " + kennung);
}

// The controller stops answering part-way: the earlier export stays as it was.
TEST_F(Export, ALinkLostPartWayLeavesTheEarlierExport) {
    krbsw_test::writeFile(datei, std::string("earlier export\r\n"));
    // A run that succeeds tells how many requests the export makes.
    Starten("2.18", {"--station", "Halle 3", "--events", "40"});
    std::string geschrieben;
    ASSERT_EQ(EreignisprotokollExportieren(geschrieben), TEreignisexport::Geschrieben);
    const std::size_t anfragen = verbindung->Requests().size();
    ASSERT_GT(anfragen, 6u);
    krbsw_test::writeFile(datei, std::string("earlier export\r\n"));
    for (const std::size_t nach : {std::size_t{1}, anfragen / 2, anfragen - 1}) {
        SCOPED_TRACE(nach);
        Starten("2.18", {"--station", "Halle 3", "--events", "40", "--drop-after", std::to_string(nach)});
        antworten = std::vector<MsgDlgKnopf>(50, MsgDlgKnopf::Cancel);
        const TEreignisexport ergebnis = EreignisprotokollExportieren(geschrieben);
        if (ergebnis == TEreignisexport::Geschrieben) {
            // How often the reader asks whether the ring is ready depends on timing; a run that needed
            // no more answers than the link carried has rightly written its file.
            EXPECT_LE(verbindung->Requests().size(), nach);
            krbsw_test::writeFile(datei, std::string("earlier export\r\n"));
            continue;
        }
        EXPECT_EQ(ergebnis, TEreignisexport::NichtErreichbar);
        EXPECT_EQ(Lesen(datei), "earlier export\r\n");
        EXPECT_FALSE(SteuerungBeschaeftigt());
    }
}

TEST_F(Export, AFileThatCannotBeWrittenKeepsTheOldOne) {
    krbsw_test::writeFile(datei, std::string("old\r\n"));
    Starten("2.18", {"--station", "Halle 3", "--events", "3"});
    std::string geschrieben;
    {
        krbsw_test::FileSizeLimit grenze(100);
        EXPECT_EQ(EreignisprotokollExportieren(geschrieben), TEreignisexport::Schreibfehler);
    }
    EXPECT_EQ(Lesen(datei), "old\r\n");
}

// Inside the export's waits (which process window messages, where a timer could fire) the transfer
// batch stays marked busy, so a timer skips the controller.
int g_belegt = 0, g_frei = 0;
void Nachrichten() { (SteuerungBeschaeftigt() ? g_belegt : g_frei)++; }

TEST_F(Export, TheBatchIsBusyThroughout) {
    Starten("2.18", {"--station", "Halle 3", "--events", "3"});
    std::string geschrieben;
    ASSERT_EQ(EreignisprotokollExportieren(geschrieben), TEreignisexport::Geschrieben);
    const std::size_t anfragen = verbindung->Requests().size();
    // The last block read goes unanswered with its retries: the reader waits before it tries again.
    Starten("2.18", {"--station", "Halle 3", "--events", "3", "--lose", "3," + std::to_string(anfragen - 1)});
    g_belegt = g_frei = 0;
    platform::SetProcessMessagesHook(&Nachrichten);
    const TEreignisexport e = EreignisprotokollExportieren(geschrieben);
    platform::SetProcessMessagesHook(nullptr);
    ASSERT_EQ(e, TEreignisexport::Geschrieben);
    EXPECT_GT(g_belegt, 0);
    EXPECT_EQ(g_frei, 0);
    EXPECT_FALSE(SteuerungBeschaeftigt());
}

}  // namespace
