/*
 * Tests the connection chooser, the name dialog it opens and the hang-up countdown by working
 * their widgets and handlers and then checking the files on disk. The chooser tests write .CON
 * files into a temporary folder first and open the dialog afterwards, since the dialog takes its
 * list from that folder. Answers to nested modal dialogs are prepared before the handler that
 * opens them is called, because that call returns only once those dialogs are closed. The
 * countdown tests work on a connection object that is marked as connected and counts how often it
 * was closed.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "dialog_fakes.h"
#include "form_Abwahl.h"
#include "form_Verbindungsname.h"
#include "form_Verbindungswahl.h"
#include "gui_app.h"
#include "qt_text.h"
#include "swtools10.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using krbsw_test::readFile;
using krbsw_test::TempDir;
using krbsw_test::writeFile;

// Reads the selection, not the current item: a list can keep a current item while nothing is
// selected, and the tests need to see that difference.
std::string Ausgewaehlt(QListWidget* lb) {
    const auto sel = lb->selectedItems();
    return sel.isEmpty() ? std::string("<none>") : FromQString(sel.first()->text());
}

// Member order matters: pfad is built from ordner, so ordner must come first, and dialog, declared
// last, is destroyed before the folder it works in.
class Verbindungswahl : public ::testing::Test {
protected:
    TempDir ordner;
    // Ends in a slash because file names are appended to it directly.
    std::string pfad = ordner.path().string() + "/";
    std::unique_ptr<TF_Verbindungswahl> dialog;

    // Writes a connection file with the section header that the list looks for. Lines in mehr land
    // in the same section and must bring their own line ends.
    void Verbindung(const std::string& name, const std::string& art = "RS232", const std::string& mehr = "") {
        writeFile(pfad + name + ".CON",
                  "[KRKOM-CONFIGURATION]\r\nDevicetype=KRH\r\nConnectiontype=" + art + "\r\n" + mehr);
    }

    // Opens a fresh chooser on the test folder, replacing an earlier one. Files must be written
    // before this call, and the folder and the preselected name must be set before show().
    TF_Verbindungswahl& Zeigen(const std::string& verbindungsname = "") {
        dialog = std::make_unique<TF_Verbindungswahl>();
        dialog->Programmordner = pfad;
        dialog->Verbindungsname = verbindungsname;
        // Puts the test connection class in place of a real one, so that listing and describing
        // entries needs no device.
        dialog->VerbindungErzeugen = [](const std::string& datei) { return std::make_unique<TestVerbindung>(datei); };
        dialog->show();
        return *dialog;
    }

    // Setting the current item also selects it, as a user's click would. A failed ASSERT leaves
    // just this helper; the calling test runs on with the old selection.
    void Waehlen(const std::string& eintrag) {
        auto gefunden = dialog->LB_Verbindung->findItems(ToQString(eintrag), Qt::MatchExactly);
        ASSERT_EQ(gefunden.size(), 1);
        dialog->LB_Verbindung->setCurrentItem(gefunden.first());
    }
};

TEST_F(Verbindungswahl, EmptyFolderOffersOnlyANewConnection) {
    // Has the right extension but lacks the section, so it must not be listed. The counterpart is
    // fremd.txt in the next test, with the section but the wrong extension.
    writeFile(pfad + "NOTIZ.CON", "kein Abschnitt\r\n");
    Zeigen();
    EXPECT_EQ(dialog->LB_Verbindung->count(), 0);
    EXPECT_TRUE(dialog->B_new->isEnabled());
    EXPECT_FALSE(dialog->B_Edit->isEnabled());
    EXPECT_FALSE(dialog->B_choose->isEnabled());
    EXPECT_FALSE(dialog->B_delete->isEnabled());
    EXPECT_TRUE(dialog->L_Help->text().isEmpty());
}

TEST_F(Verbindungswahl, ListsConnectionFilesSortedAndSelectsTheCurrentOne) {
    Verbindung("ANLAGE");
    Verbindung("Pumpe", "ETHER", "ETHER_IP_Adresse=10.0.0.9\r\n");
    Verbindung("anbau");
    writeFile(pfad + "fremd.txt", "[KRKOM-CONFIGURATION]\r\n");
    // The name comes with a foreign folder and the extension; the base name "Pumpe" alone decides
    // which entry is selected.
    Zeigen("/anderswo/Pumpe.CON");
    // Sorting ignores case: "anbau" precedes "ANLAGE" because b comes before l. By byte values the
    // capitals would come first and "anbau" last.
    EXPECT_EQ(Liste(dialog->LB_Verbindung), (std::vector<std::string>{"anbau", "ANLAGE", "Pumpe"}));
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "Pumpe");
    EXPECT_EQ(FromQString(dialog->E_Verbindung->text()), "Pumpe");
    EXPECT_NE(FromQString(dialog->L_Help->text()).find("10.0.0.9"), std::string::npos);
    EXPECT_TRUE(dialog->B_choose->isEnabled());

    // Typing a listed name in another case selects it; an unknown one selects nothing.
    dialog->E_Verbindung->setText("anlage");
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "ANLAGE");
    dialog->E_Verbindung->setText("Neu");
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "<none>");
    EXPECT_FALSE(dialog->B_Edit->isEnabled());

    // The window's buttons stand bottom-up from the foot of the window.
    EXPECT_EQ(dialog->B_cancel->y(), dialog->height() - 72);
    // Four steps of 40 above B_cancel: in a window 400 high, B_cancel stands at 328 and B_new at
    // 168.
    EXPECT_EQ(dialog->B_new->y(), dialog->height() - 72 - 4 * 40);

    Waehlen("anbau");
    EXPECT_EQ(FromQString(dialog->E_Verbindung->text()), "anbau");
    QTest::mouseClick(dialog->B_choose, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The result is the bare entry name, without folder or extension, although the dialog was
    // opened with a full path.
    EXPECT_EQ(dialog->Verbindungsname, "anbau");
}

// Connection files whose names the program cannot hold (a Latin-1 byte, as an older version of the
// program wrote umlauts, and Polish letters) are not listed under another name: a warning names them.
// A UTF-8 name with umlauts is listed as such; other files stay unmentioned, as ever.
TEST_F(Verbindungswahl, ConnectionFilesWhoseNamesCannotBeUsedAreNamed) {
    // Collects the message texts from here on, so it must exist before the dialog opens.
    Meldungen meldungen;
    Verbindung("Nord");
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // escape. The two UTF-8 bytes of the umlaut appear in the list as the single byte FC.
    Verbindung("S\xC3\xBC" "d");
    Verbindung("West\xFC");
    Verbindung("\xC5\x81\xC3\xB3" "d\xC5\xBA");
    // This name cannot be held either, but the extension rules the file out, so the warning must
    // not mention it.
    writeFile(pfad + "\xCE\xA9.txt", "[KRKOM-CONFIGURATION]\r\n");
    Zeigen();
    EXPECT_EQ(Liste(dialog->LB_Verbindung), (std::vector<std::string>{"Nord", "S\xFC" "d"}));
    // Two unusable files, yet one message: they are gathered and reported together.
    ASSERT_EQ(meldungen.texte.size(), 1u);
    const std::string& text = meldungen.texte[0];
    EXPECT_EQ(text.rfind("Diese Verbindungsdateien k\xF6" "nnen nicht verwendet werden, weil ihr Name Zeichen "
                         "enth\xE4" "lt, die das Programm nicht verwenden kann:\r\n", 0),
              0u)
        << text;
    // Shows how the warning spells such names: the stray byte FC stays as it is, while characters
    // outside Latin-1 become "?". The letter with the code F3 exists in Latin-1 and survives.
    for (const std::string name : {"West\xFC.CON", "?\xF3" "d?.CON"})
        EXPECT_NE(text.find(pfad + name + "\n"), std::string::npos) << name << " in " << text;
    EXPECT_EQ(text.find("\xCE\xA9"), std::string::npos);
    EXPECT_EQ(text.find("txt"), std::string::npos);
    EXPECT_NE(text.find("Bitte benennen Sie sie um!"), std::string::npos);
    // A folder without such files opens without a word.
    fs::remove(pfad + "West\xFC.CON");
    fs::remove(pfad + "\xC5\x81\xC3\xB3" "d\xC5\xBA.CON");
    Zeigen();
    // Messages add up over both openings, so a count that is still 1 means the second one was
    // silent.
    EXPECT_EQ(meldungen.texte.size(), 1u);
}

TEST_F(Verbindungswahl, FreierName) {
    Verbindung("Anlage");
    Verbindung("Anlage(1)");
    Zeigen();
    // Blanks at the ends and one trailing "(number)" are dropped, then the first free name is
    // taken, ignoring case. "anlage " becomes "anlage", which is taken, as is "(1)", so the result
    // is "anlage(2)". "Pumpe(7)" becomes plain "Pumpe", which is free. "X(1)(22)" loses just its
    // last bracket, and an unfinished bracket as in "Anlage(" stays part of the name.
    const std::pair<const char*, const char*> faelle[] = {
        {"anlage ", "anlage(2)"}, {"Anlage(1)", "Anlage(2)"}, {"Pumpe(7)", "Pumpe"},   {"Pumpe(12)", "Pumpe"},
        {"Neu", "Neu"},           {"X(1)(22)", "X(1)"},       {"  Anlage(", "Anlage("},
    };
    for (const auto& [name, frei] : faelle) EXPECT_EQ(dialog->FreierName(name), frei) << name;
}

TEST_F(Verbindungswahl, NewConnectionOffersAFreeNameAndIsEditedBeforeItIsListed) {
    Verbindung("Anlage");
    Zeigen();
    dialog->E_Verbindung->setText("anlage ");
    // Prepares the answer to the name dialog and hands back the name that the dialog offered,
    // which can be read after the click.
    auto angeboten = NameEingeben("Halle 2");
    TcpVerbindungEingeben("10.0.0.3");
    dialog->B_newClick();
    EXPECT_EQ(*angeboten, "anlage(1)");
    EXPECT_EQ(Liste(dialog->LB_Verbindung), (std::vector<std::string>{"Anlage", "Halle 2"}));
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "Halle 2");
    EXPECT_EQ(FromQString(dialog->E_Verbindung->text()), "Halle 2");
    // Read back from disk, to prove that the entered parameters reached the file and not just the
    // object behind the list.
    platform::IniFile ini(pfad + "Halle 2.CON");
    EXPECT_EQ(ini.ReadString(kVerbindungsSektion, "Connectiontype", ""), "ETHER");
    EXPECT_EQ(ini.ReadString(kVerbindungsSektion, "ETHER_IP_Adresse", ""), "10.0.0.3");
    EXPECT_NE(FromQString(dialog->L_Help->text()).find("10.0.0.3"), std::string::npos);
}

TEST_F(Verbindungswahl, NewConnectionCancelledInTheParameterDialogLeavesNothing) {
    Zeigen();
    auto angeboten = NameEingeben("Probe");
    // While the dialog is open, the new file holds the defaults of a serial connection.
    auto art = std::make_shared<std::string>();
    // Runs while the parameter dialog is open, so the file is read before the cancel click takes
    // it away. The shared pointer keeps the result alive for both the handler and the test.
    ModalBedienen<TF_Verbindungsparameter>([this, art](TF_Verbindungsparameter* p) {
        *art = platform::IniFile(pfad + "Probe.CON").ReadString(kVerbindungsSektion, "Connectiontype", "");
        QTest::mouseClick(p->B_Abbruch, Qt::LeftButton);
    });
    dialog->B_newClick();
    // With no text in the field to build on, a numbered default name is offered.
    EXPECT_EQ(*angeboten, "Verbindung 1");
    EXPECT_EQ(*art, "RS232");
    EXPECT_TRUE(Liste(dialog->LB_Verbindung).empty());
    // Cancelled: the file made for it is gone, and the name is free again.
    EXPECT_TRUE(fs::is_empty(ordner.path()));
}

TEST_F(Verbindungswahl, NewConnectionUnderAListedNameIsRefused) {
    Meldungen meldungen;
    Verbindung("Anlage");
    Zeigen();
    const std::vector<uint8_t> vorher = readFile(pfad + "Anlage.CON");
    // Differs from the listed name in case alone. No answer is prepared for the parameter dialog,
    // as the refusal comes before it.
    auto angeboten = NameEingeben("ANLAGE");
    dialog->B_newClick();
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_EQ(meldungen.texte[0], "Eine Verbindung mit dem Namen \"ANLAGE\" ist bereits vorhanden!");
    EXPECT_EQ(Liste(dialog->LB_Verbindung), std::vector<std::string>{"Anlage"});
    EXPECT_EQ(readFile(pfad + "Anlage.CON"), vorher);
}

TEST_F(Verbindungswahl, CopyTakesTheTypedNameAndNeverOverwrites) {
    Meldungen meldungen;
    Verbindung("Anlage", "ETHER", "ETHER_IP_Adresse=10.0.0.1\r\n");
    Verbindung("Zweite");
    Zeigen();
    const std::vector<uint8_t> original = readFile(pfad + "Anlage.CON");
    const std::vector<uint8_t> zweite = readFile(pfad + "Zweite.CON");
    Waehlen("Anlage");

    auto titel = std::make_shared<std::string>();
    auto angeboten = NameEingeben("Kopie", titel);
    dialog->KopierenClick();
    EXPECT_EQ(*angeboten, "Anlage(1)");
    EXPECT_EQ(*titel, "Verbindung kopieren");
    EXPECT_EQ(readFile(pfad + "Kopie.CON"), original);
    // The offered name is a mere suggestion; once another is typed, no file may appear under it.
    EXPECT_FALSE(fs::exists(pfad + "Anlage(1).CON"));
    EXPECT_EQ(Liste(dialog->LB_Verbindung), (std::vector<std::string>{"Anlage", "Kopie", "Zweite"}));
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "Kopie");

    // The copy is selected now, so the source has to be chosen again.
    Waehlen("Anlage");
    NameEingeben("zweite");
    dialog->KopierenClick();
    ASSERT_EQ(meldungen.texte.size(), 1u);
    EXPECT_EQ(meldungen.texte[0], "Eine Verbindung mit dem Namen \"zweite\" ist bereits vorhanden!");
    EXPECT_EQ(readFile(pfad + "Zweite.CON"), zweite);
    // Where the file system tells case apart, a check for the exact file name would miss
    // "Zweite.CON" and let a second file appear beside it.
    EXPECT_FALSE(fs::exists(pfad + "zweite.CON"));
    EXPECT_EQ(Liste(dialog->LB_Verbindung).size(), 3u);
}

TEST_F(Verbindungswahl, RenameMovesTheFileButNeverOntoAnother) {
    Meldungen meldungen;
    Verbindung("Anlage");
    Verbindung("Pumpe", "ETHER");
    Zeigen();
    const std::vector<uint8_t> anlage = readFile(pfad + "Anlage.CON");
    const std::vector<uint8_t> pumpe = readFile(pfad + "Pumpe.CON");
    Waehlen("Anlage");
    auto titel = std::make_shared<std::string>();
    auto angeboten = NameEingeben("Pumpe", titel);
    dialog->UmbenennenClick();
    // Renaming offers the present name unchanged, whereas copying offers a free one.
    EXPECT_EQ(*angeboten, "Anlage");
    EXPECT_EQ(*titel, "Verbindung umbenennen");
    EXPECT_EQ(meldungen.texte.size(), 1u);
    EXPECT_EQ(readFile(pfad + "Anlage.CON"), anlage);
    EXPECT_EQ(readFile(pfad + "Pumpe.CON"), pumpe);
    EXPECT_EQ(Liste(dialog->LB_Verbindung), (std::vector<std::string>{"Anlage", "Pumpe"}));

    Waehlen("Anlage");
    NameEingeben("Werk");
    dialog->UmbenennenClick();
    EXPECT_FALSE(fs::exists(pfad + "Anlage.CON"));
    EXPECT_EQ(readFile(pfad + "Werk.CON"), anlage);
    EXPECT_EQ(Liste(dialog->LB_Verbindung), (std::vector<std::string>{"Pumpe", "Werk"}));
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "Werk");
    // The object behind the entry must follow the file, or later edits would go to the old path.
    EXPECT_EQ(dialog->Objekt("Werk")->Dateiname(), pfad + "Werk.CON");

    // A cancelled name dialog changes nothing.
    NameEingeben("");
    dialog->UmbenennenClick();
    EXPECT_EQ(Liste(dialog->LB_Verbindung), (std::vector<std::string>{"Pumpe", "Werk"}));
}

// Deletes by button, by menu action and by direct call. Removing the last entry C leaves its place
// empty, so the new last one, B, is selected; removing A at the top moves B up into its place.
TEST_F(Verbindungswahl, DeleteSelectsTheEntryAtTheSamePlace) {
    Verbindung("A");
    Verbindung("B");
    Verbindung("C");
    Zeigen();
    Waehlen("C");
    QTest::mouseClick(dialog->B_delete, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(pfad + "C.CON"));
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "B");
    Waehlen("A");
    dialog->M_Loeschen->trigger();
    EXPECT_EQ(Ausgewaehlt(dialog->LB_Verbindung), "B");
    EXPECT_FALSE(dialog->L_Help->text().isEmpty());
    dialog->B_deleteClick();
    EXPECT_TRUE(Liste(dialog->LB_Verbindung).empty());
    EXPECT_TRUE(dialog->L_Help->text().isEmpty());
    EXPECT_TRUE(fs::is_empty(ordner.path()));
}

TEST(Verbindungsname, KeyFilterAndPastedText) {
    TForm_Verbindung d;
    d.show();
    EXPECT_FALSE(d.B_OK->isEnabled());
    // Eleven forbidden characters stand between the twelve letters, and each is swallowed as it is
    // typed.
    QTest::keyClicks(d.E_Name, "a:b\\c/d*e?f<g>h|i\"j^k`l");
    EXPECT_EQ(d.Name(), "abcdefghijkl");
    EXPECT_TRUE(d.B_OK->isEnabled());
    d.E_Name->clear();
    QTest::keyClicks(d.E_Name, QString::fromUtf8("\xC3\x84rger \xC3\x9F!#$%&'()+,-.;=[]_{}~@"));
    // Name() returns one Latin-1 byte per character: the UTF-8 pair C3 84 that was typed comes
    // back as C4.
    EXPECT_EQ(d.Name(), "\xC4rger \xDF!#$%&'()+,-.;=[]_{}~@");
    // Editing keys must pass the filter; here Backspace removes the "@".
    QTest::keyClick(d.E_Name, Qt::Key_Backspace);
    EXPECT_EQ(d.Name(), "\xC4rger \xDF!#$%&'()+,-.;=[]_{}~");
    // setText sends no key events, so the text itself must be filtered too. Both slashes and the
    // colon go, the dots stay.
    d.E_Name->setText("../x/y:z");  // pasted
    EXPECT_EQ(d.Name(), "..xyz");
    d.E_Name->clear();
    EXPECT_FALSE(d.B_OK->isEnabled());
}

TEST_F(Verbindungswahl, ConnectionFieldFiltersKeysLikeTheNameDialog) {
    Zeigen();
    QTest::keyClicks(dialog->E_Verbindung, "Werk:/1");
    EXPECT_EQ(FromQString(dialog->E_Verbindung->text()), "Werk1");
}

// Provides a dial-up connection read from a file and marked as connected directly, without opening
// anything.
class Abwahl : public ::testing::Test {
protected:
    TempDir ordner;
    std::unique_ptr<TestVerbindung> verbindung;
    void SetUp() override {
        writeFile(ordner.file("W.CON"), "[KRKOM-CONFIGURATION]\r\nDevicetype=KRUV\r\nConnectiontype=RAS\r\n"
                                       "RAS_Connectionname=Werk\r\n");
        verbindung = std::make_unique<TestVerbindung>(ordner.file("W.CON"));
        verbindung->verbunden = true;
    }
    // Builds the expected warning from the connection's own description, so the tests do not
    // depend on its wording. One test also checks that "Werk" occurs in it, as an empty
    // description would otherwise go unnoticed.
    std::string Warnung(int sekunden) {
        std::string b;
        verbindung->Beschreibung(b);
        return FromQString(AnzeigeText(Format("Die Verbindung \r\r%s\r\rwird in %d Sekunden getrennt!", b, sekunden)));
    }
};

// The first tick shows 30 again, since the count is displayed before it is lowered: tick 1 shows
// 30, tick 30 shows 1, and tick 31 closes the connection and the dialog.
TEST_F(Abwahl, CountdownShowsThirtyFirstAndHangsUpAtTheThirtyFirstTick) {
    TF_Abwahl d;
    d.Verbindung = verbindung.get();
    d.Minuten = 7;
    d.show();
    // A tick from the running timer would shift the count against the loop below.
    d.Timer1->stop();  // ticks are driven by hand
    EXPECT_EQ(FromQString(d.L_Abwahl->text()), Warnung(30));
    EXPECT_EQ(FromQString(d.B_NochmalFragen->text()), "In 7 Min. nochmal fragen");
    EXPECT_NE(Warnung(30).find("Werk"), std::string::npos);
    for (int tick = 1; tick <= 30; ++tick) {
        d.Timer1Timer();
        EXPECT_EQ(FromQString(d.L_Abwahl->text()), Warnung(31 - tick)) << tick;
        EXPECT_EQ(verbindung->geschlossen, 0);
        EXPECT_TRUE(d.isVisible());
    }
    d.Timer1Timer();
    EXPECT_EQ(verbindung->geschlossen, 1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), idOK);
    EXPECT_NE(FromQString(d.L_Abwahl->text()).find("wird jetzt getrennt!"), std::string::npos);
}

TEST_F(Abwahl, TimerRunsTheCountdownInAModalDialog) {
    const auto alt = TF_Abwahl::Takt;
    // Takt is static and shared by all such dialogs, so it is shortened before the dialog exists
    // and put back before the last check. At 1 ms the 31 ticks pass quickly.
    TF_Abwahl::Takt = std::chrono::milliseconds(1);
    TF_Abwahl d;
    d.Verbindung = verbindung.get();
    EXPECT_EQ(d.exec(), idOK);
    TF_Abwahl::Takt = alt;
    EXPECT_EQ(verbindung->geschlossen, 1);
}

TEST_F(Abwahl, ButtonsHangUpAtOnceOrAskAgain) {
    // One way to end the dialog, with the result code and the number of closings it must lead to.
    // Closing the window counts as asking again, not as hanging up.
    struct Fall {
        const char* name;
        std::function<void(TF_Abwahl&)> tun;
        int ergebnis;
        int geschlossen;
    };
    const Fall faelle[] = {
        {"hang up", [](TF_Abwahl& d) { QTest::mouseClick(d.B_Auflegen, Qt::LeftButton); }, idOK, 1},
        {"ask again", [](TF_Abwahl& d) { QTest::mouseClick(d.B_NochmalFragen, Qt::LeftButton); }, idIgnore, 0},
        {"window closed", [](TF_Abwahl& d) { QTest::keyClick(&d, Qt::Key_Escape); }, idIgnore, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // The connection is shared by the cases while the dialog is new in each, so the count must
        // start at zero again.
        verbindung->geschlossen = 0;
        TF_Abwahl d;
        d.Verbindung = verbindung.get();
        d.Minuten = 5;
        d.show();
        f.tun(d);
        EXPECT_EQ(d.result(), f.ergebnis);
        EXPECT_EQ(verbindung->geschlossen, f.geschlossen);
        // A timer left running would go on counting and close the connection after the user had
        // already decided.
        EXPECT_FALSE(d.Timer1->isActive());
    }
}

}  // namespace
