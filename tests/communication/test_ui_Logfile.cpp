/*
 * Checks the log window at both of its ends: lines sent through AddLogLine must reach the
 * registered window's memo as well as the file named by Logdateiname, and a line given to the
 * window directly shows it if BeiEintragZeigen is set.
 */
#include <gtest/gtest.h>

#include "Form_Logfile.h"
#include "KRBVAR.h"
#include "gui_app.h"
#include "log_hook.h"
#include "qt_text.h"
#include "test_support.h"

namespace {

TEST(LogWindow, TwoLinesGiveFourMemoLinesAndTheSameFile) {
    krbsw_test::TempDir dir;
    Logdateiname = dir.file("krbsw.LOG");
    TF_LogFile fenster;
    EXPECT_EQ(fenster.objectName(), "F_LogFile");
    EXPECT_TRUE(fenster.M_Logfile->isReadOnly());
    EXPECT_FALSE(fenster.BeiEintragZeigen);
    EXPECT_TRUE(fenster.Leerzeilen);
    LogfensterAnmelden(&fenster);
    AddLogLine("OK: eins");
    AddLogLine("FEHLER: zwei");
    // The window is a local object, so it is unregistered before its lifetime ends.
    LogfensterAnmelden(nullptr);
    EXPECT_EQ(fenster.M_Logfile->toPlainText(), "OK: eins\n\nFEHLER: zwei\n");
    // Two texts, the blank line between them and the empty block after the last break make 4.
    EXPECT_EQ(fenster.M_Logfile->document()->blockCount(), 4);
    const auto bytes = krbsw_test::readFile(Logdateiname);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "OK: eins\r\n\r\nFEHLER: zwei\r\n\r\n");
    EXPECT_FALSE(fenster.isVisible());
}

TEST(LogWindow, ShowsItselfWhenAskedTo) {
    krbsw_test::TempDir dir;
    Logdateiname = dir.file("krbsw.LOG");
    TF_LogFile fenster;
    fenster.BeiEintragZeigen = true;
    fenster.ZeileHinzufuegen("\xC4nderung gespeichert");
    EXPECT_TRUE(fenster.isVisible());
    EXPECT_EQ(FromQString(fenster.M_Logfile->toPlainText()), "\xC4nderung gespeichert\n");
    fenster.B_Schliessen->click();
    EXPECT_FALSE(fenster.isVisible());
}

}  // namespace
