// The hints of the windows: every control has its hint, the quoted ones word for word, a settings
// take-over assigns them again in the current language, and a missing one is recorded in the
// dictionary with its line breaks marked.

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../foundation/gui_app.h"
#include "KRBMAIN.h"
#include "KRBScan.h"
#include "KRBVAR.h"
#include "Kennzahl.h"
#include "hauptfenster_test_support.h"
#include "monitor.h"
#include "objTxtSprache.h"
#include "progress.h"
#include "qt_text.h"
#include "schltinf.h"
#include "test_support.h"
#include "texte.h"
#include "vrbeing.h"

namespace {

namespace fs = std::filesystem;

// The controls of the main window that carry a hint, page by page (tool bar first).
const char* const kHauptfenster[] = {
    "B_Gruppe", "B_Schaltvorgang", "B_Tagesprogramm", "B_Wochenprogramm", "B_Ausnahmen", "B_Online",
    // group page
    "B_KanaeleSuchen", "B_Edit_Kanaele", "B_Auswahlmodus", "B_GruppeCLR", "B_Gruppebilden", "B_KanalLoeschen",
    "B_KanaeleUebernehmen", "B_KanaeleEntfernen", "B_GruppeAblegen", "B_GruppeEntfernen", "GB_Gruppenname",
    "E_Gruppenname", "GB_Kanaele", "SG_Kanaele", "GB_GruppenKanaele", "SG_GruppenKanaele", "GB_Gruppe", "LB_Gruppen",
    "LB_ProgParam", "LB_GruppenParam", "B_ParameterErmitteln", "B_GruppenParamUebernehmen", "B_Parameterloeschen",
    // switching-operation page
    "B_SchaltvorgangCLR", "B_GruppeUebernehmen", "B_defGruppeEntfernen", "B_SchaltvorgangAblegen",
    "B_SchaltvorgangEntfernen", "B_Verbraucherliste", "GB_SchaltvorgangsName", "E_Schaltvorgang",
    "GB_definierteGruppen", "LB_defGruppen", "GB_Schaltzeit", "DT_Schaltvorgang", "GB_Aktion", "R_Gruppen", "R_Profil",
    "GB_GuppeInSchaltung", "LB_GruppenInSchaltvorgang", "GB_Profil", "SE_Profil", "GB_Schaltvorgaenge",
    "LB_Schaltvorgaenge",
    // day-program page
    "B_TagesprogrammCLR", "B_SchaltvorgangUebernehmen", "B_entferne_Schaltvorgang", "B_TagesProgAblegen",
    "B_Tagesprogramm_entfernen", "B_Kanaele_zeigen", "GB_Tagesprogrammname", "E_Tagesprogrammname",
    "GB_Schaltvorgaenge2", "LB_defSchaltvorgaenge", "GB_TagesSchaltvorgaenge", "LB_Schaltvorgaenge_am_Tag",
    "GB_Tagesprogr", "LB_Tagesprogramme",
    // week-program page
    "B_Montag", "B_Dienstag", "B_Mittwoch", "B_Donnerstag", "B_Freitag", "B_Samstag", "B_Sonntag", "GB_Tagesprog2",
    "LB_Tagesprog2", "E_Montag", "E_Dienstag", "E_Mittwoch", "E_Donnerstag", "E_Freitag", "E_Samstag", "E_Sonntag",
    // exception-day page
    "B_AusnahmeUebernehmen", "B_ueberschreiben", "B_EintragEntfernen", "GB_wochenprogrammGiltNicht", "DT_von",
    "DT_bis", "GB_gueltigesTagesprogramm", "CB_Tagesprogramme", "GB_Erlaeuterung", "GB_Ausnahmetage", "SG_Ausnahmen",
    // program settings page
    "B_Einstellungen_uebernehmen", "CB_Hinweise", "CB_StorePosition", "CB_autostore", "CB_BusScan", "RG_Sprache",
    "R_KRB", "R_CSV",
    // controller clock and settings page
    "B_KRBaufPC_Zeit", "B_UhrSetzen", "B_writeBusadr", "SE_MasterNr", "B_KRBName", "B_reset", "B_WriteWinSom",
    "DT_KRBdate", "DT_KRBZeit", "CB_WinterSommerEIN", "SE_MonatWinSom", "SE_MonatSomwin", "B_Refresh",
    "R_WinsomErster", "R_WinsomLetzter", "R_SomWinErster", "R_SomWinLetzter", "P_Funkuhr", "CB_FunkuhrAktiv",
    "L_FunkSeriell", "P_FunkSeriell", "L_FunkEmpfang", "P_FunkEmpfang", "L_FunkSync", "P_FunkSync", "L_Funksommerzeit",
    "P_Funksommerzeit",
    // bus-scan page
    "B_Scan", "B_ScanAbbrechen", "B_Kanaluebernehmen", "B_KanalEntfernen", "LB_AlleKanaele", "LB_gewaehlteKanaele",
    "B_Zurueck",
    // programming page
    "B_ProgrammierbareParameterAnzeigen", "B_ProgGeraeteSuchen", "B_BusScanAbbruch", "E_Bezeichnung", "E_BusAdr",
    "B_ProgParamUebernehmen", "B_ProgParamEntfernen", "B_AuswahlUebernehmen",
};

// Looks at the window itself first because Qt's findChild searches the descendants and not the
// object it is called on. The text comes back as a narrow string with one byte per umlaut, which
// is why the expectations spell ä as \xE4. An unknown name yields "<no control>", so a renamed
// control can't pass for one whose hint is empty.
std::string Hinweis(const QWidget& fenster, const char* name) {
    if (fenster.objectName() == QLatin1String(name)) return FromQString(fenster.toolTip());
    const auto* w = fenster.findChild<QWidget*>(QLatin1String(name));
    return w ? FromQString(w->toolTip()) : std::string("<no control>");
}

// Language number and dictionary are shared by the whole test process, and two of the tests switch
// them to English. The clean-up therefore belongs to the fixture: googletest runs TearDown even
// when a failed ASSERT has left the test body early, so the next test still starts in language 0.
class Hinweise : public hauptfenster_test::TFensterTest {
protected:
    void TearDown() override {
        TFensterTest::TearDown();
        // The number is written before the dictionary is loaded, the same order the tests use when
        // they switch to language 1.
        TTxtSprache().SpracheSchreiben(0);
        Sprache.WoerterbuchLaden(true);
    }
};

TEST_F(Hinweise, EveryControlOfTheMainWindowHasItsHint) {
    // Pins the length of the list, so an entry dropped by accident fails here instead of quietly
    // going unchecked. Whoever adds or removes a control with a hint has to change this number
    // too.
    EXPECT_EQ(std::size(kHauptfenster), 141u);
    for (const char* name : kHauptfenster) {
        const auto* w = f->findChild<QWidget*>(QLatin1String(name));
        // ASSERT and not EXPECT, since the next lines dereference the pointer; the streamed name
        // tells which entry of the list failed.
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->toolTip().isEmpty()) << name;
        // Line breaks have to reach the widget as a plain \n, without a carriage return in front.
        EXPECT_FALSE(w->toolTip().contains(QLatin1Char('\r'))) << name;
    }
    // A group box and the control inside it share their text.
    EXPECT_EQ(Hinweis(*f, "GB_Gruppenname"), Hinweis(*f, "E_Gruppenname"));
    // The first and last day stand for the whole week here; for the days between them the loop
    // above checks just that a hint exists.
    EXPECT_EQ(Hinweis(*f, "B_Montag"), Hinweis(*f, "B_Sonntag"));
    EXPECT_EQ(Hinweis(*f, "E_Montag"), Hinweis(*f, "E_Sonntag"));
    EXPECT_EQ(Hinweis(*f, "DT_von"), Hinweis(*f, "DT_bis"));
    EXPECT_EQ(Hinweis(*f, "L_FunkSync"), Hinweis(*f, "P_FunkSync"));
    // The counterpart to the equal pairs: neighbouring displays must keep texts of their own, so
    // one text assigned to the whole clock panel would fail.
    EXPECT_NE(Hinweis(*f, "L_FunkSync"), Hinweis(*f, "L_FunkEmpfang"));
    EXPECT_EQ(FromQString(f->GB_Schaltvorgaenge->title()), "definierte Schaltvorg\xE4nge");
    // The ampersand is part of the expected text: Qt takes the letter after it as the access key,
    // here the i of Hinweise.
    EXPECT_EQ(FromQString(f->CB_Hinweise->text()), "H&inweise anzeigen");
}

// Compares complete texts, so line breaks, double spaces and spaces before a line break count as
// well. Changing a hint in the program, even by one blank, means changing it here.
TEST_F(Hinweise, QuotedHintsWordForWord) {
    EXPECT_EQ(Hinweis(*f, "B_Gruppe"),
              "In der Schaltgruppe werden die\nSchaltkan\xE4le und Zust\xE4nde definiert\nund zu Gruppen zusammengefasst");
    EXPECT_EQ(Hinweis(*f, "SE_MasterNr"),
              "Geben Sie dem KRB eine eindeutige Busadresse.\n"
              "F\xFCr Master sollte die Adresse  zwischen 1 und 8 liegen.\n"
              "Kein anderes Ger\xE4t, egal ob Master (KRH, KRJ, KRB)\n"
              "oder Slave (KRP, KRQ, KRX, KRY, KRV,...) darf die\n"
              "gleiche Adresse haben.\n"
              "Im Offlinebetrieb k\xF6nnen Sie hier die Busadresse des KRBs angeben.");
    EXPECT_EQ(Hinweis(*f, "E_Bezeichnung"),
              "Hier k\xF6nnen Sie den vorgegeben Namen durch einen eigenen Namen ersetzen\n"
              "Der Name darf maximal 25 Zeichen lang sein");

    TForm2 fortschritt(f.get());
    // The literal is split after \xFC because a hex escape swallows every hex digit that follows:
    // the b of "bertragung" would become part of the number. In "ausgef\xFChrt" no split is
    // needed, as h is not a hex digit. The same split recurs below wherever such an umlaut stands
    // before a, b, c, d, e or f.
    EXPECT_EQ(Hinweis(fortschritt, "B_Abbrechen"),
              "Bricht die laufende Daten\xFC" "bertragung ab oder\nSchlie\xDFt das Fenster nach beendeter \xDC" "bertragung");
    const TF_SchaltKanalMonitor& monitor = f->Monitor();
    // The names are looked up inside the window passed in. GB_Profil, for example, exists both in
    // the main window and in the monitor, so the first argument decides which of the two is read.
    EXPECT_EQ(Hinweis(monitor, "B_Schliessen"), "Damit beenden Sie den Monitor");
    EXPECT_EQ(Hinweis(monitor, "B_Schalten"), "Damit erm\xF6glichen Sie das manuelle\nSchalten der Verbraucher");
    EXPECT_EQ(Hinweis(monitor, "P_lesen"), "Leuchtet gr\xFCn auf wenn ein\nZugriff auf das KRB erfolgt");
    EXPECT_EQ(Hinweis(monitor, "GB_Profil"), "Aktuell g\xFCltiges Profil");
    // This hint is checked by shape and not by wording: two line breaks make three lines, and the
    // radio button R_P1 must carry the same text as the box GB_SetProfil.
    const std::string profile = Hinweis(monitor, "GB_SetProfil");
    EXPECT_EQ(std::count(profile.begin(), profile.end(), '\n'), 2);
    EXPECT_EQ(Hinweis(monitor, "R_P1"), profile);
    TForm4 kennzahl(f.get());
    EXPECT_EQ(Hinweis(kennzahl, "B_Abbruch"), "Bricht die Kennzahleingaben ab\nDer Schreibzugriff wird nicht ausgef\xFChrt");
    EXPECT_EQ(Hinweis(kennzahl, "B_OK"),
              "vergleicht die eingegebene Kennzahl mit der im \nKRB gespeicherten Kennzahl. Bei \xDC"
              "bereinstimmung\nwird der Schreibzugriff ausgef\xFChrt");
    EXPECT_EQ(Hinweis(kennzahl, "E_Kennzahl"), "Geben Sie hier die 4-stellige Kennzahl ein");
    // Form5 and Form6 are global pointers which this test does not create, so they are checked
    // before being dereferenced.
    ASSERT_NE(Form5, nullptr);
    EXPECT_EQ(Hinweis(*Form5, "B_Abbruch"), "Schlie\xDFt das Fenster");
    EXPECT_EQ(Hinweis(*Form5, "LB_VerbraucherInSchaltvorgang"),
              "Zeigt alle Verbraucher an, welche beim \naktuellen Schaltvorgang geschaltet\nwerden");
    ASSERT_NE(Form6, nullptr);
    EXPECT_EQ(Hinweis(*Form6, "B_Abbruch"), "Schlie\xDFt das Fenster");
    // The controller choice has none.
    TKRBScanForm wahl(f.get());
    EXPECT_TRUE(wahl.B_OK->toolTip().isEmpty());
}

// Both dialogs are created while the language is still German. Their hints can turn English only
// if the take-over reaches windows that are already open, and not just those built afterwards.
TEST_F(Hinweise, SettingsTakeOverAssignsThemInTheCurrentLanguage) {
    TForm2 fortschritt(f.get());
    TForm4 kennzahl(f.get());
    // Another test copies the same dictionary to the same place; without overwrite_existing,
    // copy_file would throw when the file is already there.
    fs::copy_file(fs::path(KRBSW_SOURCE_DIR) / "data/krbsw.ENG", krbsw_test::programFolder() / "krbsw.ENG",
                  fs::copy_options::overwrite_existing);
    TTxtSprache().SpracheSchreiben(1);
    Sprache.WoerterbuchLaden(true);
    // Inverts the box instead of setting a fixed value, so the setting differs whatever it was
    // before. In Qt, setChecked does not emit clicked, hence the explicit call of the click
    // handler on the next line.
    f->CB_Hinweise->setChecked(!f->CB_Hinweise->isChecked());
    f->CB_AllgemeineEinstellungenClick();
    // The comparisons below make sense only after a successful take-over; without it they would
    // all be reading hints from before the switch.
    ASSERT_TRUE(f->B_Einstellungen_uebernehmenClick());
    EXPECT_EQ(Hinweis(*f, "B_Gruppe"),
              "In the switching group the\nswitching channels and states are defined\nand combined into groups");
    // A caption is checked besides the hints: the take-over has to translate the visible text too,
    // with its access key mark in the place that suits the English word.
    EXPECT_EQ(FromQString(f->CB_Hinweise->text()), "Show h&ints");
    EXPECT_EQ(Hinweis(fortschritt, "B_Abbrechen"),
              "Cancels the running data transfer or\ncloses the window after the transfer has ended");
    EXPECT_EQ(Hinweis(f->Monitor(), "B_Schliessen"), "Closes the monitor");
    EXPECT_EQ(Hinweis(kennzahl, "E_Kennzahl"), "Enter the 4-digit access code here");
    EXPECT_EQ(Hinweis(*Form5, "B_Abbruch"), "Closes the window");
    // The consumer-name dialog keeps the hint of its creation.
    EXPECT_EQ(Hinweis(*Form6, "B_Abbruch"), "Schlie\xDFt das Fenster");
}

// Hints say what their controls do, in both languages: the state menu of the group grid opens on
// the left button, "für jeden Kanal Gruppe bilden" makes a group per state for every channel, an
// operation is overwritten only by one of the same name and time, and the lists choose one entry.
TEST_F(Hinweise, HintsSayWhatTheControlsDo) {
    // One control with a fragment its hint must contain in each language. Fragments leave the rest
    // of the wording free, unlike the test of the quoted hints.
    struct Fall {
        const char* name;
        const char* deutsch;
        const char* englisch;
    };
    // B_SchaltvorgangAblegen_Profil is not in the list of the main window's controls, so its hint
    // is checked only through this table. If the control were missing, Hinweis would return "<no
    // control>", which contains none of the fragments, and the case would fail.
    const Fall faelle[] = {
        {"SG_GruppenKanaele", "mit einem Klick der linken Maustaste", "with a click of the left mouse button"},
        {"GB_GruppenKanaele", "mit den Tasten E, A und R", "with the keys O, A and R"},
        {"B_Gruppebilden", "f\xFCr jeden Schaltkanal der Kanaltabelle\nje eine Gruppe mit dem Zustand EIN, AUS und REG",
         "Forms a group for each of the states ON, OFF and REG\nof every switching channel"},
        {"B_SchaltvorgangAblegen", "mit gleichem Namen und gleicher Uhrzeit wird \xFC" "berschrieben",
         "of the same name and time is overwritten"},
        {"B_SchaltvorgangAblegen_Profil", "mit gleichem Namen und gleicher Uhrzeit", "of the same name and time"},
        {"B_KanaeleUebernehmen", "den markierten Kanal", "the marked channel"},
        {"B_KanaeleEntfernen", "den markierten Kanal", "the marked channel"},
        {"SG_Kanaele", "Der markierte Kanal kann", "The marked channel can"},
        {"LB_defGruppen", "Die markierte Gruppe kann", "The marked group can"},
        {"LB_defSchaltvorgaenge", "Der markierte Schaltvorgang kann", "The marked switching operation can"},
        {"B_Kanaluebernehmen", "den markierten Kanal", "the marked channel"},
        {"B_KanalEntfernen", "den markierten Kanal", "the marked channel"},
    };
    // Wordings that must not occur in any listed hint. The search is case-sensitive: "Der
    // markierte Kanal kann" passes although "Markierte " is forbidden, whereas a hint beginning
    // with "Markierte Kanäle" would fail. A new hint that rightly needs one of these phrases would
    // have to be reconciled with this list.
    const std::vector<const char*> falschDeutsch = {"rechten Maustaste", "markierten Kan\xE4le", "Markierte ",
                                                    "aus den markierten"};
    const std::vector<const char*> falschEnglisch = {"right mouse button", "marked channels", "Marked ",
                                                     "from the marked channels of"};
    // Runs the same two checks for either language: the required fragments for the controls in the
    // table, then the forbidden ones for the whole list. EXPECT lets it go on after a miss, so one
    // run reports every wrong hint, with the text found.
    auto pruefen = [&](bool englisch) {
        for (const Fall& fall : faelle) {
            const std::string hinweis = Hinweis(*f, fall.name);
            EXPECT_NE(hinweis.find(englisch ? fall.englisch : fall.deutsch), std::string::npos)
                << fall.name << ": " << hinweis;
        }
        for (const char* name : kHauptfenster)
            for (const char* falsch : englisch ? falschEnglisch : falschDeutsch)
                EXPECT_EQ(Hinweis(*f, name).find(falsch), std::string::npos) << name << ": " << Hinweis(*f, name);
    };
    // The German pass must come before the switch below, while the window still has the hints it
    // was created with.
    pruefen(false);
    fs::copy_file(fs::path(KRBSW_SOURCE_DIR) / "data/krbsw.ENG", krbsw_test::programFolder() / "krbsw.ENG",
                  fs::copy_options::overwrite_existing);
    TTxtSprache().SpracheSchreiben(1);
    Sprache.WoerterbuchLaden(true);
    // Assigns the hints directly, without the detour over the settings page, so this test depends
    // on the texts alone and not on the take-over.
    HauptfensterHinweiseZuweisen();
    pruefen(true);
}

// With the dictionary emptied, looking up a hint finds no entry. Two things must follow: the
// control still shows the German text, and a line for the translator is added.
TEST_F(Hinweise, MissingHintIsRecordedWithItsLineBreaksMarked) {
    GemeinsamesWoerterbuch().Zeilen.clear();
    HauptfensterHinweiseZuweisen();
    // The key is the German text with each line break written as :CRLF:, which keeps an entry on a
    // single line: "werden die\nSchaltkanäle" becomes "werden die:CRLF:Schaltkanäle".
    const std::string schluessel =
        "In der Schaltgruppe werden die:CRLF:Schaltkan\xE4le und Zust\xE4nde definiert:CRLF:und zu Gruppen zusammengefasst";
    const auto& zeilen = GemeinsamesWoerterbuch().Zeilen;
    // A recorded entry has the form key=text, and with no translation known the text is the key
    // itself. The search wants the whole line, so a marker missing on either side of the equals
    // sign fails.
    EXPECT_NE(std::find(zeilen.begin(), zeilen.end(), schluessel + "=" + schluessel), zeilen.end());
    // The marker belongs to the dictionary only; the hint on the control must have real line
    // breaks again.
    EXPECT_EQ(Hinweis(*f, "B_Gruppe"),
              "In der Schaltgruppe werden die\nSchaltkan\xE4le und Zust\xE4nde definiert\nund zu Gruppen zusammengefasst");
}

}  // namespace
