// The printouts on a recording canvas: page model, header, lists, page breaks and references.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "KRBVAR.h"
#include "clock.h"
#include "drucker.h"
#include "gruppen_test_support.h"
#include "obj_ParamInfo.h"
#include "program_folder.h"
#include "regional.h"
#include "swtools10.h"

using namespace gruppen_test;
using platform::RecordingCanvas;

namespace {

// Prints the lists of a configuration on a canvas that records each text with its position, font
// and page, and compares the record with the expected layout. A test fills the global
// Konfiguration, Drucken opens a job, runs one list routine and closes the job, and Texte, Suchen
// and Anzahl then query the recorded texts. Sizes are in tenths of a millimetre, so A4 is 2100 x
// 2970. The printing code also reads the globals Einstellungen, Wochentagsnamen and
// ParamInfoListen, which the fixtures set up before printing.
constexpr int A4Breite = 2100, A4Hoehe = 2970;

class Drucker : public TSeitenTest {
protected:
    void SetUp() override {
        TSeitenTest::SetUp();
        static const char* const tage[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                                            "Samstag"};
        // Index 0 is Sunday, the same order as the Tagesprogramme array of a week program.
        for (int i = 0; i < 7; ++i) Wochentagsnamen[i] = tage[i];
        // Short enough for the page header to print it whole, so tests can compare the file line
        // exactly.
        Einstellungen.filename = "/home/krb/anlage.KRB";
    }
    void TearDown() override {
        // A routine that throws leaves Drucken before its DruckBeenden. The job must end here,
        // while the canvas it draws on still exists.
        if (DruckLaeuft()) DruckBeenden();
        // The list is global: descriptions left in it would reach the next test.
        ParamInfoListen.clear();
        TSeitenTest::TearDown();
    }
    // Prints with the routine on a fresh job.
    template <typename F>
    void Drucken(F routine) {
        // A failed ASSERT returns from this helper only. The test body then goes on with a canvas
        // on which nothing was drawn.
        ASSERT_TRUE(DruckBeginnen(c));
        ZeileAnfang();
        routine();
        DruckBeenden();
    }
    // The texts at x (any x when x < 0), in the order drawn.
    std::vector<std::string> Texte(int x = -1, int seite = 0) const {
        // Pages count from 1, so seite 0 can stand for all pages.
        std::vector<std::string> t;
        for (const auto& i : c.texts)
            if ((x < 0 || i.x == x) && (seite == 0 || i.page == seite)) t.push_back(i.text);
        return t;
    }
    // Returns the first match in drawing order, so a text repeated on later pages yields its
    // earliest place, and nullptr if there is none. The pointer refers into c.texts and holds only
    // until something more is drawn.
    const RecordingCanvas::TextItem* Suchen(const std::string& text) const {
        for (const auto& i : c.texts)
            if (i.text == text) return &i;
        return nullptr;
    }
    // Compares whole texts: the padded "       5" is not counted when asked for "5".
    int Anzahl(const std::string& text) const {
        return static_cast<int>(std::count_if(c.texts.begin(), c.texts.end(), [&](const auto& i) { return i.text == text; }));
    }
    RecordingCanvas c{A4Breite, A4Hoehe};
};

TEST_F(Drucker, PageHeaderAndColumnsOnA4) {
    KanalAnhaengen(Konfiguration, Kanal(5, 0, 3, "Licht Halle"));
    Drucken([] { KanallisteDrucken(Konfiguration); });
    const int rechts = A4Breite - 100;
    // A column lies p percent across the width between 250 and the right margin, plus 30 of
    // padding. For p = 40: 250 + 1750 * 0.40 + 30 = 980. The two literal checks below pin the
    // formula before the other expectations rely on it.
    const auto spalte = [&](int p) { return 250 + static_cast<int>(std::lround((rechts - 250) * p / 100.0)) + 30; };
    EXPECT_EQ(spalte(40), 980);
    EXPECT_EQ(spalte(80), 1680);
    const auto* titel = Suchen("Verwendete Schaltkan\xE4le:");
    ASSERT_NE(titel, nullptr);
    EXPECT_EQ(titel->x, 280);
    // Lines are 52 apart: the title at 130, the file line at 182, the column titles at 286.
    EXPECT_EQ(titel->y, 130);
    EXPECT_TRUE(titel->font.bold);
    // Built from the current date with the program's own formatter, because the printed date
    // changes with the day of the run.
    const std::string datum = "Datum: " + DatumZeitMuster("dd.mm.yyyy", platform::LocalNowDateTime());
    const auto* d = Suchen(datum);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, spalte(70) + 30);
    EXPECT_FALSE(d->font.bold);
    const auto* datei = Suchen("Datei: /home/krb/anlage.KRB");
    ASSERT_NE(datei, nullptr);
    EXPECT_EQ(datei->y, 182);
    const auto* seite = Suchen("Seite: 1");
    ASSERT_NE(seite, nullptr);
    EXPECT_EQ(seite->x, spalte(70) + 30);
    EXPECT_EQ(seite->y, 182);
    // Column titles on the third line, the entry half a line below the rule under them.
    EXPECT_EQ(Suchen("Bus-Adresse")->x, spalte(40));
    EXPECT_EQ(Suchen("Kanal in Station")->x, spalte(80));
    EXPECT_EQ(Suchen("Bus-Adresse")->y, 286);
    const auto* name = Suchen("Licht Halle");
    ASSERT_NE(name, nullptr);
    // 338 is one line below the column titles, and half a line of 26 more gives 364. The page
    // break tests expect the first entry of a page at the same height.
    EXPECT_EQ(name->y, 338 + 26);
    // Bus address and channel number are padded on the left to eight characters.
    EXPECT_EQ(Texte(spalte(40)), (std::vector<std::string>{"Bus-Adresse", "       5"}));
    // Station number 0 prints as KRP instead of a number.
    EXPECT_EQ(Texte(spalte(60)), (std::vector<std::string>{"Stations-Nr.", "   KRP"}));
    EXPECT_EQ(Texte(spalte(80)), (std::vector<std::string>{"Kanal in Station", "       3"}));
    EXPECT_EQ(c.pages, 1);
}

// Names too long for the header lose leading folders, replaced by ".." and the name's own
// separator, and keep as many trailing folders as fit. The backslash case comes to 29 characters;
// keeping one more folder would make it 43, just over the limit. The file name itself is not cut,
// even when it alone is too long.
TEST_F(Drucker, FileNameOfTheHeader) {
    const std::string lang = "/home/benutzer/projekte/anlagen/kunde-mueller/2026/halle-nord.KRB";
    struct Fall {
        std::string name, erwartet;
    } faelle[] = {
        {"/home/krb/kurz.KRB", "/home/krb/kurz.KRB"},
        {lang, "../kunde-mueller/2026/halle-nord.KRB"},
        {"C:\\Programme\\Anlagen\\Kunde Mueller\\2026\\Halle Nord\\anlage.KRB", "..\\2026\\Halle Nord\\anlage.KRB"},
        {"/daten/eine-sehr-lange-konfigurationsdatei-ohne-ordner-dazwischen.KRB",
         "../eine-sehr-lange-konfigurationsdatei-ohne-ordner-dazwischen.KRB"},
        {"ohne-trenner-aber-mit-mehr-als-fuenfundvierzig-zeichen.KRB",
         "ohne-trenner-aber-mit-mehr-als-fuenfundvierzig-zeichen.KRB"},
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(KopfDateiname(f.name), f.erwartet) << f.name;
        // The limit is 42 characters, except where the bare file name already needs more. There
        // the result may be as long as the expected text but no longer.
        EXPECT_LT(KopfDateiname(f.name).size(), std::max<std::size_t>(43, f.erwartet.size() + 1));
    }
}

TEST_F(Drucker, GroupOfThirtyEntriesMovesToTheNextPageWhole) {
    for (int i = 1; i <= 30; ++i) KanalAnhaengen(Konfiguration, Kanal(1, 0, static_cast<uint16_t>(i), ("K" + std::to_string(i)).c_str()));
    std::vector<uint8_t> alle;
    for (uint8_t i = 1; i <= 30; ++i) alle.push_back(i);
    GruppeAnhaengen(Konfiguration, "Erste", alle);
    // Thirty lines of 52 starting at 364 reach 1924, and thirty more would reach 3484, beyond the
    // page height of 2970. The second group therefore cannot share page 1 but fits on a page of
    // its own.
    GruppeAnhaengen(Konfiguration, "Zweite", alle);
    Drucken([] { GruppenlisteDrucken(Konfiguration); });
    ASSERT_EQ(c.pages, 2);
    // Every entry of the second group stands on page 2.
    int aufSeite2 = 0;
    for (const auto& t : c.texts) {
        if (t.text == "Zweite") {
            EXPECT_EQ(t.page, 2);
        }
        // The column title "Kanal in Gruppe" stands at the same x and also begins with K, so it
        // has to be excluded by name. An empty text does no harm, as text[0] of an empty
        // std::string is '\0'.
        if (t.page == 2 && t.x == SpalteX(40) && t.text[0] == 'K' && t.text != "Kanal in Gruppe") ++aufSeite2;
    }
    EXPECT_EQ(aufSeite2, 30);
    // The list title is repeated on each page.
    EXPECT_EQ(Anzahl("Definierte Gruppen:"), 2);
    EXPECT_EQ(Anzahl("Seite: 2"), 1);
}

TEST_F(Drucker, DayProgramLongerThanAPageContinues) {
    std::vector<uint16_t> vorgaenge;
    for (int i = 1; i <= 60; ++i) {
        // The modulo keeps the minute valid: operation 60 gets minute 0. The operations have no
        // groups and switch a profile, which is the last argument.
        SchaltvorgangAnhaengen(Konfiguration, ("V" + std::to_string(i)).c_str(), Uhr(0, i % 60), {}, 1);
        // Day programs refer to operations by their number in the table, counted from 1.
        vorgaenge.push_back(static_cast<uint16_t>(i));
    }
    TagesprogrammAnhaengen(Konfiguration, "Werktag", vorgaenge);
    Drucken([] { TagesprogrammlisteDrucken(Konfiguration); });
    EXPECT_EQ(c.pages, 2);
    // Exactly once each: the page break must neither drop an operation nor print it twice.
    for (int i = 1; i <= 60; ++i) EXPECT_EQ(Anzahl("V" + std::to_string(i)), 1) << i;
    EXPECT_EQ(Anzahl("Werktag"), 2);
    const auto* fortsetzung = Suchen("(Fortsetzung)");
    ASSERT_NE(fortsetzung, nullptr);
    EXPECT_EQ(fortsetzung->page, 2);
    // The repeated name takes the first entry line at 364, and the continuation mark stands one
    // line below it.
    EXPECT_EQ(fortsetzung->y, 364 + 52);
    // The first operation of page 2 stands beside the repeated name.
    int erste = 0;
    // Zero means none found yet, so only the first operation drawn on page 2 sets the height.
    for (const auto& t : c.texts)
        if (t.page == 2 && t.x == SpalteX(50) && t.text[0] == 'V' && !erste) erste = t.y;
    EXPECT_EQ(erste, 364);
    // A bottom margin of 100 stays free, which puts the lowest allowed text above 2870.
    for (const auto& t : c.texts) EXPECT_LT(t.y, A4Hoehe - 100) << t.text;
}

TEST_F(Drucker, DayProgramsWithChannels) {
    KanalAnhaengen(Konfiguration, Kanal(7, 255, 2, "Pumpe"));
    KanalAnhaengen(Konfiguration, Kanal(9, 3, 4, "Tor"));
    KanalAnhaengen(Konfiguration, Kanal(11, 0, 1, "Licht"));
    GruppeAnhaengen(Konfiguration, "Alle", {1, 2, 3});
    // This value makes the second channel print AUS below; the other two entries keep what
    // GruppeAnhaengen stored and print EIN.
    Konfiguration.Gruppen.nr(1).nr(2).Wert[0] = 2;
    SchaltvorgangAnhaengen(Konfiguration, "Morgens", Uhr(6, 30), {1});
    SchaltvorgangAnhaengen(Konfiguration, "Nacht", Uhr(22, 0), {}, 2);
    TagesprogrammAnhaengen(Konfiguration, "Werktag", {1, 2});
    TagesprogrammAnhaengen(Konfiguration, "Feiertag", {2});
    // The predicate picks the day programs by name. Operation "Nacht" belongs to both programs, so
    // its profile line would appear twice if "Feiertag" were printed as well.
    Drucken([] { TagesprogrammlisteMitKanaelenDrucken(Konfiguration, [](const std::string& n) { return n == "Werktag"; }); });
    EXPECT_EQ(Anzahl("Feiertag"), 0);
    EXPECT_EQ(Anzahl("06:30:00"), 1);
    // The station number decides the wording: 255 gives "KRQ am Bus", 3 gives "KRQ 3" and 0 gives
    // "KRP". An operation without groups shows its profile in place of channels.
    EXPECT_EQ(Texte(SpalteX(40)), (std::vector<std::string>{"Busadr. 7, KRQ am Bus , Kanal 2 :",
                                                            "Busadr. 9, KRQ 3, Kanal 4 :", "Busadr. 11, KRP , Kanal 1 :",
                                                            "Profil 2 aktiviert"}));
    EXPECT_EQ(Texte(SpalteX(68)), (std::vector<std::string>{"Pumpe", "Tor", "Licht"}));
    EXPECT_EQ(Texte(SpalteX(89)), (std::vector<std::string>{"EIN", "AUS", "EIN"}));
    const auto* profil = Suchen("Profil 2 aktiviert");
    EXPECT_TRUE(profil->font.italic);
    EXPECT_EQ(profil->font.height, 32);
}

TEST_F(Drucker, UntickedDayProgramPrintsOnlyTheHeaders) {
    SchaltvorgangAnhaengen(Konfiguration, "Morgens", Uhr(6, 30), {}, 1);
    TagesprogrammAnhaengen(Konfiguration, "Werktag", {1});
    Drucken([] { TagesprogrammlisteMitKanaelenDrucken(Konfiguration, [](const std::string&) { return false; }); });
    // With no program selected the page still gets its header and column titles, and nothing after
    // them.
    EXPECT_EQ(Texte(), (std::vector<std::string>{"Definierte Tagesprogramme:",
                                                 "Datum: " + DatumZeitMuster("dd.mm.yyyy", platform::LocalNowDateTime()),
                                                 "Datei: /home/krb/anlage.KRB", "Seite: 1", "Tagesprogramm", "Uhrzeit",
                                                 "Schaltvorg\xE4nge am Tag"}));
}

// A page of 100 mm x 50 mm leaves no room for the week program or for two consumer lines below
// the header: the lists still end.
TEST_F(Drucker, ShortPagesEnd) {
    RecordingCanvas klein(1000, 500, 200);
    Konfiguration.Wochenprogramme.Anzahl = 1;
    ASSERT_TRUE(DruckBeginnen(klein));
    EXPECT_NO_THROW(WochenprogrammDrucken(Konfiguration.Wochenprogramme.nr(1), Konfiguration));
    DruckBeenden();
    EXPECT_LE(klein.pages, 2);

    std::vector<uint8_t> kanaele;
    for (int i = 1; i <= 30; ++i) {
        KanalAnhaengen(Konfiguration, Kanal(1, 0, static_cast<uint16_t>(i), "K"));
        kanaele.push_back(static_cast<uint8_t>(i));
    }
    GruppeAnhaengen(Konfiguration, "G", kanaele);
    SchaltvorgangAnhaengen(Konfiguration, "S", Uhr(1, 0), {1});
    TagesprogrammAnhaengen(Konfiguration, "T", {1});
    ASSERT_TRUE(DruckBeginnen(klein));
    EXPECT_NO_THROW(TagesprogrammlisteMitKanaelenDrucken(Konfiguration, [](const std::string&) { return true; }));
    DruckBeenden();
    // Allows a page for each of the thirty channel lines and two more; a higher count would mean
    // pages without progress.
    EXPECT_LE(klein.pages, 32);
    // Each channel has the same name, so thirty matches show that no line was lost or repeated
    // over the page breaks.
    EXPECT_EQ(std::count_if(klein.texts.begin(), klein.texts.end(), [](const auto& t) { return t.text == "K"; }), 30);
}

TEST_F(Drucker, WeekProgramMondayFirst) {
    TagesprogrammAnhaengen(Konfiguration, "Werktag", {});
    TagesprogrammAnhaengen(Konfiguration, "Wochenende", {});
    TWochenprogramm& w = Konfiguration.Wochenprogramme.nr(1);
    // The printout starts on Monday, so index 0 moves to the end: Sunday prints program 2,
    // "Wochenende". Saturday has 0, which means no program and prints "_Keine Schalthandlungen_".
    const uint16_t tage[7] = {2, 1, 1, 1, 1, 1, 0};  // Sunday first
    for (int i = 0; i < 7; ++i) w.Tagesprogramme[i] = tage[i];
    Drucken([] { WochenprogrammDrucken(Konfiguration.Wochenprogramme.nr(1), Konfiguration); });
    EXPECT_EQ(Texte(280), (std::vector<std::string>{"Wochenprogramm:", "Datei: /home/krb/anlage.KRB", "Wochentag",
                                                    "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag",
                                                    "Sonntag"}));
    EXPECT_EQ(Texte(SpalteX(50)), (std::vector<std::string>{"An diesem Tag aktives Tagesprogramm", "Werktag", "Werktag",
                                                            "Werktag", "Werktag", "Werktag", "_Keine Schalthandlungen_",
                                                            "Wochenende"}));
}

TEST_F(Drucker, ExceptionDatesInTheirPattern) {
    TagesprogrammAnhaengen(Konfiguration, "Feiertag", {});
    // Dates are day numbers: 46380 is 24 December 2026 and 46393, thirteen days later, is 6
    // January 2027. A one-day exception has the same number twice. The next argument is the day
    // program, where 0 means none.
    AusnahmeAnhaengen(Konfiguration, 46380, 46393, 1, "Weihnachten");
    AusnahmeAnhaengen(Konfiguration, 46380, 46380, 0, "Ruhe");
    Drucken([] { AusnahmelisteDrucken(Konfiguration); });
    EXPECT_EQ(Texte(SpalteX(32)), (std::vector<std::string>{"von", "Do, 24. Dez. 2026", "Do, 24. Dez. 2026"}));
    EXPECT_EQ(Texte(SpalteX(50)), (std::vector<std::string>{"bis", "Mi, 06. Jan. 2027", "Do, 24. Dez. 2026"}));
    EXPECT_EQ(Texte(SpalteX(70)), (std::vector<std::string>{"Tagesprogramm", "Feiertag", "_Keine Schalthandlungen_"}));
    EXPECT_EQ(Suchen("Mi, 06. Jan. 2027")->font.height, 35);
}

TEST_F(Drucker, NumbersOutsideTheirTablesPrintEmptyTexts) {
    KanalAnhaengen(Konfiguration, Kanal(1, 0, 1, "Licht"));
    // Each table here has one entry, so 200, 77, 299, 55 and 60000 point past the end and the 0 in
    // the day program points before the start. Printing must get through all of them.
    GruppeAnhaengen(Konfiguration, "G", {1, 200});
    SchaltvorgangAnhaengen(Konfiguration, "S", Uhr(1, 0), {1, 77});
    TagesprogrammAnhaengen(Konfiguration, "T", {1, 0, 299});
    AusnahmeAnhaengen(Konfiguration, 46380, 46380, 55, "A");
    TWochenprogramm& w = Konfiguration.Wochenprogramme.nr(1);
    // Only index 1, Monday, gets a valid program, which accounts for the second "T" counted below.
    for (int i = 0; i < 7; ++i) w.Tagesprogramme[i] = static_cast<uint16_t>(i == 1 ? 1 : 60000);
    Drucken([] { KonfigurationDrucken(Konfiguration); });
    EXPECT_EQ(Anzahl("Licht"), 2);  // channel list and group
    EXPECT_EQ(Anzahl("G"), 2);      // group list and switching operation
    EXPECT_EQ(Anzahl("S"), 2);      // operation list and day program
    EXPECT_EQ(Anzahl("T"), 2);      // day program and Monday
    // An invalid number must print as an empty text, not as the wording reserved for program 0.
    EXPECT_EQ(Anzahl("_Keine Schalthandlungen_"), 0);
}

TEST_F(Drucker, EverythingWithOnlyParameterChannels) {
    // Station 254 makes this a parameter channel, so there is no switching channel at all. That
    // list then drops out with its title and takes up no page.
    KanalAnhaengen(Konfiguration, Kanal(3, 254, 21, "Sollwert", 2));
    GruppeAnhaengen(Konfiguration, "G", {1});
    Drucken([] { KonfigurationDrucken(Konfiguration); });
    EXPECT_EQ(Anzahl("Verwendete Schaltkan\xE4le:"), 0);
    // 280, 130 is the fixed place of a list title, so the pairs show on which page each list
    // starts. Lists without entries still get a page.
    std::vector<std::pair<int, std::string>> titel;
    for (const auto& t : c.texts)
        if (t.x == 280 && t.y == 130) titel.emplace_back(t.page, t.text);
    EXPECT_EQ(titel, (std::vector<std::pair<int, std::string>>{{1, "Verwendete Parameterkan\xE4le:"},
                                                              {2, "Definierte Gruppen:"},
                                                              {3, "Definierte Schaltvorg\xE4nge:"},
                                                              {4, "Definierte Tagesprogramme:"},
                                                              {5, "Wochenprogramm:"},
                                                              {6, "Definierte Ausnahmetage:"}}));
    EXPECT_EQ(c.pages, 6);
}

// Parameter descriptions for the range column.
class ParameterDrucker : public Drucker {
protected:
    void SetUp() override {
        Drucker::SetUp();
        auto liste = std::make_unique<Tobj_ParaminfoList>(platform::ProgramFolder(), "KRP7701.CSV");
        liste->Name = "KRP7701";
        // Leaves only the descriptions a test adds itself, whatever the constructor has put in.
        liste->Beschreibungen.clear();
        // Taken before the move, which hands over ownership but leaves the object where it is. The
        // pointer is valid until TearDown clears ParamInfoListen.
        liste_ = liste.get();
        ParamInfoListen.push_back(std::move(liste));
    }
    // Adds a description together with a channel that uses it. The two are linked by device code
    // and ID: Geraetecode matches CSV_ID, and ID matches ID.
    void Beschreibung(int32_t id, TDatentyp typ, double unten, double oben, const char* einheit) {
        auto p = std::make_unique<TObj_ParamInfo>();
        p->Geraetecode = GeraetecodeKRP;
        p->ID = id;
        // The widest version range, so the version does not keep the description from being found.
        p->MIN_VERSION = 0;
        p->MAX_VERSION = 65535;
        p->TYP = typ;
        p->UNTER_GRENZE = unten;
        p->OBER_GRENZE = oben;
        p->Einheitentext = einheit;
        p->Langtext = "Langtext " + std::to_string(id);
        liste_->Beschreibungen.push_back(std::move(p));
        TKanal k = Kanal(4, 254, 1, ("P" + std::to_string(id)).c_str());
        k.CSV_ID = GeraetecodeKRP;
        k.ID = static_cast<uint16_t>(id);
        KanalAnhaengen(Konfiguration, k);
    }
    Tobj_ParaminfoList* liste_ = nullptr;
};

TEST_F(ParameterDrucker, RangeColumn) {
    // Equal limits mean that none are set, and the range of the data type is printed instead. The
    // comparison has a tolerance: 0 and 0.0000005 count as equal. Limits that differ are printed
    // themselves, with a decimal comma, as in -20 .. 60,5. A string type has no range and shows
    // just its unit.
    struct Fall {
        TDatentyp typ;
        double unten, oben;
        const char* einheit;
        std::string bereich;
    } faelle[] = {
        {dtBYTE, 0, 0, "%", " 0 .. 255 %"},
        {dtWORD, 5, 5, "s", " 0 .. 65535 s"},
        {dtLWORD, 0, 0.0000005, "", " 0 .. 4294967295 "},
        {dtINT8, 1, 1, "K", "-128 .. 127 K"},
        {dtINT16, 0, 0, "", "-32768 .. 32767 "},
        {dtINT32, 0, 0, "", "-2147483648 .. 2147483647 "},
        {dtSINGLE, 0, 0, "\xB0" "C", "-1,5E45 .. 3,4E38 \xB0" "C"},
        {dtSTRING, 0, 0, "x", "x"},
        {dtSINGLE, -20, 60.5, "\xB0" "C", " -20 .. 60,5 \xB0" "C"},
    };
    int id = 1;
    for (const Fall& f : faelle) Beschreibung(id++, f.typ, f.unten, f.oben, f.einheit);
    TKanal ohne = Kanal(8, 253, 1, "Ohne");
    ohne.CSV_ID = GeraetecodeKRP;
    // No description has this ID, so the channel adds no text to the range column and no "
    // KRP7701" to the nine counted below.
    ohne.ID = 999;
    KanalAnhaengen(Konfiguration, ohne);
    Drucken([] { ParameterkanallisteDrucken(Konfiguration); });
    std::vector<std::string> erwartet{"Wertebereich"};
    for (const Fall& f : faelle) erwartet.push_back(f.bereich);
    EXPECT_EQ(Texte(SpalteX(70)), erwartet);
    EXPECT_EQ(Anzahl(" KRP7701"), 9);
    const auto* lang = Suchen("Langtext 1");
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->x, SpalteX(10));
    EXPECT_TRUE(lang->font.italic);
    EXPECT_EQ(lang->font.height, 32);
    // The channel without its description: name and address, nothing else.
    const auto* name = Suchen("Ohne");
    ASSERT_NE(name, nullptr);
    int zeile = 0;
    // Texts of one row share their y, so counting them gives the number of filled columns.
    for (const auto& t : c.texts)
        if (t.y == name->y) ++zeile;
    EXPECT_EQ(zeile, 2);
    EXPECT_EQ(Anzahl("       8"), 1);
}

TEST_F(ParameterDrucker, GroupValueThroughTheDescription) {
    Beschreibung(1, dtWORD, 0, 1000, "s");
    // The factor between stored and shown value: 120 * 1 prints as "120 s".
    liste_->Beschreibungen.back()->MULTIPLIKATOR = 1;
    TKanal fremd = Kanal(6, 254, 1, "Unbekannt");
    fremd.CSV_ID = GeraetecodeKRP;
    // The device code is known but the ID is not, so the second group entry has no description to
    // format its value with.
    fremd.ID = 500;
    KanalAnhaengen(Konfiguration, fremd);
    GruppeAnhaengen(Konfiguration, "G", {1, 2});
    Konfiguration.Gruppen.nr(1).nr(1).setWertAlsInt32(120);
    Drucken([] { GruppenlisteDrucken(Konfiguration); });
    const auto werte = Texte(SpalteX(78));
    // The column title and one text for each of the two entries; index 1 is therefore the first
    // entry.
    ASSERT_EQ(werte.size(), 3u);
    EXPECT_EQ(werte[1], "120 s");
}

}  // namespace
