// The editor pages' logic without a window: the save-changes question, the channel grid and the
// group editor, on the program's record and group buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Editorseiten.h"
#include "Gruppenseite.h"
#include "KRBVAR.h"
#include "Kanalseite.h"
#include "Kanaltabelle.h"
#include "gruppen_test_support.h"
#include "clipboard.h"
#include "obj_msgdlg.h"

namespace {

using gruppen_test::GruppeSetzen;
using gruppen_test::Kanal;
using gruppen_test::TFragen;

void KanaeleSetzen(const std::vector<TKanal>& kanaele) { gruppen_test::KanaeleSetzen(Konfiguration, kanaele); }

// The channels are given as numbers, counted from 1, into the record's channel list. They aren't
// checked here, which lets a test build groups with references that lead nowhere.
std::size_t GruppeAnhaengen(const char* name, const std::vector<uint8_t>& kanaele) {
    return gruppen_test::GruppeAnhaengen(Konfiguration, name, kanaele);
}

// The time is a fraction of a day, so 0.75 is 18:00:00. The groups are numbers counted from 1 in
// the order in which they were appended.
void SchaltvorgangAnhaengen(const char* name, double zeit, const std::vector<uint16_t>& gruppen) {
    gruppen_test::SchaltvorgangAnhaengen(Konfiguration, name, zeit, gruppen);
}

// The channel of every entry of a group, by identity.
std::vector<std::string> Kanalnamen(const TGruppe& g) {
    std::vector<std::string> v;
    for (std::size_t e = 1; e <= EintragAnzahl(g); ++e) {
        // A reference without a channel gives null here and becomes "?", so the list keeps its
        // length. Comparing names and not numbers lets a test see that a group still means the
        // same channels after these were renumbered.
        const TKanal* k = KanalDesEintrags(g.nr(e), Konfiguration);
        v.push_back(k != nullptr ? k->Name.str() : "?");
    }
    return v;
}

// The pages work on global data, so each test starts by resetting it and by taking over the
// message boxes. TearDown gives the boxes back and ends the edit mode, because both would
// otherwise last into the next test of the process.
class Editorseiten : public ::testing::Test {
protected:
    void SetUp() override {
        KrbvarInitialisieren();
        boxen.Anmelden();
    }
    void TearDown() override {
        TFragen::Abmelden();
        KanalEditiermodus = false;
    }
    bool Gemeldet(const std::string& teil) const { return boxen.Gefragt(teil); }

    TFragen boxen;
    // References into boxen, so clearing the texts or assigning answers through these names acts
    // on the boxes themselves. They have to stand after boxen, since members are initialised in
    // the order of their declaration.
    std::vector<std::string>& meldungen = boxen.texte;
    std::vector<MsgDlgKnopf>& antworten = boxen.antworten;
};

// ---------------------------------------------------------------------------------------------------
// Shared helpers

TEST(Listen, LabelsAndTheSortedOrder) {
    // The number is padded to three digits. Removing a label recognises this form: "[kurz]" has no
    // number and colon, so it counts as part of the name, and just the outer blanks go.
    EXPECT_EQ(ListenbezeichnungBilden("Sollwert", 7, "KRP7701"), "[007:KRP7701] Sollwert");
    EXPECT_EQ(ListenbezeichnungEntfernen(ListenbezeichnungBilden("Sollwert", 7, "KRP7701")), "Sollwert");
    EXPECT_EQ(ListenbezeichnungEntfernen("  [kurz] Name "), "[kurz] Name");
    EXPECT_EQ(ListenbezeichnungEntfernen(" Name "), "Name");

    // The umlaut sorts with its base letter but behind it when the rest is equal, so the A umlaut
    // lands after both spellings of Apfel although it came before them. The literal with \xDF is
    // split because the e behind it would be read as another hex digit.
    std::vector<std::string> liste = {"zebra", "\xC4pfel", "Apfel", "apfel", "Stra\xDF" "e", "Strasse", "Birne"};
    std::stable_sort(liste.begin(), liste.end(), ListentextVor);
    EXPECT_EQ(liste, (std::vector<std::string>{"Apfel", "apfel", "\xC4pfel", "Birne", "Strasse", "Stra\xDF" "e", "zebra"}));
    EXPECT_EQ(ListenPosition(liste, "\xD6l"), 4u);  // read as "ol": between "Birne" and "Strasse"
    EXPECT_EQ(BelegtText(12, 250), "12 von 250 belegt");
}

// ---------------------------------------------------------------------------------------------------
// The save-changes question

TEST_F(Editorseiten, QuestionOfTheGroupPage) {
    // The last five fields are the expected results: whether the question appears, whether the
    // page may be left, whether the button is released, whether the edits are still pending, and
    // whether a group was stored.
    struct Fall {
        TEditorseite seite;
        bool geaendert;
        std::size_t eintraege;
        const char* name;
        MsgDlgKnopf antwort;
        bool gefragt, weiter, knopfLoesen, geaendertDanach, abgelegt;
    };
    // No question comes without a change, with an empty group or from another page, and in the
    // last two a pending change stays pending. No drops the change and Yes stores it. With a blank
    // name, Yes ends in a refusal: the user stays on the page and the edits are kept.
    const Fall faelle[] = {
        {TEditorseite::Gruppe, false, 2, "G", MsgDlgKnopf::Yes, false, true, false, false, false},
        {TEditorseite::Gruppe, true, 0, "G", MsgDlgKnopf::Yes, false, true, false, true, false},
        {TEditorseite::Schaltvorgang, true, 2, "G", MsgDlgKnopf::Yes, false, true, false, true, false},
        {TEditorseite::Gruppe, true, 2, "G", MsgDlgKnopf::No, true, true, false, false, false},
        {TEditorseite::Gruppe, true, 2, "G", MsgDlgKnopf::Yes, true, true, false, false, true},
        {TEditorseite::Gruppe, true, 2, "  ", MsgDlgKnopf::Yes, true, false, true, true, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(f.seite) << f.geaendert << f.eintraege << f.name);
        // Resets the record, the group buffer and the flags, because a group stored by an earlier
        // case would spoil the count at the end.
        KrbvarInitialisieren();
        KanaeleSetzen({Kanal(10, 0, 1, "A"), Kanal(10, 0, 2, "B")});
        TKanalseite kanalseite(Konfiguration, GruppenPuffer);
        TGruppenseite seite(Konfiguration, GruppenPuffer, kanalseite);
        seite.Laden();
        std::vector<uint8_t> kanaele = {1, 2};
        // Cuts the two channels down to the number of the case, so 0 gives a group without
        // entries.
        kanaele.resize(f.eintraege);
        GruppeSetzen(GruppenPuffer, f.name, kanaele);
        seite.Anzeigen();
        // Set after loading and showing, so that the value of the case is the one in force when
        // the question is due.
        GruppeGeaendert = f.geaendert;
        meldungen.clear();
        antworten = {f.antwort};
        bool uebernommen = false;
        TAblageAktionen aktionen;
        // The states in the grid are first written to the buffer, then the buffer is stored. In
        // the other order the group would be stored with the states from before the last edits.
        aktionen.GruppeAblegen = [&] {
            uebernommen = true;
            seite.ZustaendeUebernehmen();
            seite.Ablegen();
        };
        const TAblageErgebnis e = AenderungenAblegenFragen(f.seite, aktionen);
        EXPECT_EQ(Gemeldet("Wollen Sie die bestehende Gruppe ablegen?"), f.gefragt);
        EXPECT_EQ(e.Weiter, f.weiter);
        EXPECT_EQ(e.KnopfLoesen, f.knopfLoesen);
        EXPECT_EQ(GruppeGeaendert, f.geaendertDanach);
        EXPECT_EQ(Konfiguration.Gruppen.anzahl(), f.abgelegt ? 1u : 0u);
        // The action runs on Yes even when the name is blank, so it is Ablegen that refuses and
        // not the question.
        EXPECT_EQ(uebernommen, f.gefragt && f.antwort == MsgDlgKnopf::Yes);
    }
}

TEST_F(Editorseiten, RefusedForAMissingNameAsksAgainAndLetsGoOnceNamed) {
    KanaeleSetzen({Kanal(10, 0, 1, "A")});
    TKanalseite kanalseite(Konfiguration, GruppenPuffer);
    TGruppenseite seite(Konfiguration, GruppenPuffer, kanalseite);
    seite.Laden();
    GruppeSetzen(GruppenPuffer, "", {1});
    seite.Anzeigen();
    GruppeGeaendert = true;
    TAblageAktionen aktionen;
    // No answer is queued in this test, and a question then counts as confirmed: the message about
    // the missing name shows that the store was tried.
    aktionen.GruppeAblegen = [&] { seite.Ablegen(); };
    EXPECT_FALSE(AenderungenAblegenFragen(TEditorseite::Gruppe, aktionen).Weiter);
    EXPECT_TRUE(Gemeldet("Bitte geben Sie der Gruppe einen eindeutigen Namen!"));
    EXPECT_TRUE(seite.NamenfeldFokus);
    EXPECT_TRUE(GruppeGeaendert);  // the edits are still pending
    meldungen.clear();
    // The refusal left the change pending, so the next attempt to leave has to ask again and not
    // slip through.
    EXPECT_FALSE(AenderungenAblegenFragen(TEditorseite::Gruppe, aktionen).Weiter);
    EXPECT_TRUE(Gemeldet("Wollen Sie die bestehende Gruppe ablegen?"));
    seite.NameGeaendert("Flur");
    // With a name the same question leads to a successful store, and the page may be left.
    EXPECT_TRUE(AenderungenAblegenFragen(TEditorseite::Gruppe, aktionen).Weiter);
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Gruppen.nr(1).Name.str(), "Flur");
}

// ---------------------------------------------------------------------------------------------------
// The channel grid

TEST_F(Editorseiten, StationTexts) {
    // 0 is KRP, 1 to 10 are a KRQ with the number padded to two places, and 255 is BUS. Other
    // bytes appear as a bare number.
    EXPECT_EQ(StationText(0), "KRP");
    EXPECT_EQ(StationText(3), "KRQ 3");
    EXPECT_EQ(StationText(10), "KRQ10");
    EXPECT_EQ(StationText(255), "BUS");
    EXPECT_EQ(StationText(77), "77");
    EXPECT_EQ(StationAusText("KRP"), 0);
    EXPECT_EQ(StationAusText("KRQ 7"), 7);
    EXPECT_EQ(StationAusText("KRQ10"), 10);
    EXPECT_EQ(StationAusText("BUS"), 255);
    // A KRQ without its number must not become 0, since that is the valid station KRP.
    EXPECT_EQ(StationAusText("KRQ"), KeineStation);
    EXPECT_EQ(StationAusText("xyz"), KeineStation);
}

TEST_F(Editorseiten, KeysOfTheGridColumns) {
    // The columns are 0 for the name, 1 for the bus address, 2 for the station and 3 for the
    // channel. The field durch tells whether the key goes on to the cell as typed text.
    struct Fall {
        int spalte;
        char taste;
        const char* station;
        const char* kanal;
        bool durch;
        const char* stationDanach;
        const char* kanalDanach;
    };
    // A KRP takes channels up to 4, a KRQ up to 8, and a digit beyond that is ignored. Changing
    // the station to KRP therefore lowers channel 6 to 4. In the station column 0 means KRQ10, and
    // in the address column digits pass while letters don't. Channel texts are six characters
    // wide, aligned to the right.
    const Fall faelle[] = {
        {2, 'E', "KRQ 1", "     6", false, "KRP", "     4"},
        {2, 'e', "BUS", "     3", false, "KRP", "     3"},
        {2, '0', "KRP", "     2", false, "KRQ10", "     2"},
        {2, '7', "KRP", "     2", false, "KRQ 7", "     2"},
        {2, 'b', "KRP", "     2", false, "BUS", "     2"},
        {2, 'x', "KRP", "     2", false, "KRP", "     2"},
        {3, '5', "KRP", "     2", false, "KRP", "     2"},
        {3, '4', "KRP", "     2", false, "KRP", "     4"},
        {3, '8', "KRQ 1", "     2", false, "KRQ 1", "     8"},
        {3, '9', "KRQ 1", "     2", false, "KRQ 1", "     2"},
        {1, '5', "KRP", "     2", true, "KRP", "     2"},
        {1, 'a', "KRP", "     2", false, "KRP", "     2"},
        {0, 'a', "KRP", "     2", true, "KRP", "     2"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.spalte << f.taste << f.station);
        KrbvarInitialisieren();
        TKanalseite s(Konfiguration, GruppenPuffer);
        // The grid is filled before editing starts. Channel 1 of the record stands in row 2, so in
        // a record without channels, as here, row 2 is the first free one.
        s.Fuellen();
        s.EditiermodusStarten();
        s.ZelleSetzen(1, 2, "20");
        s.ZelleSetzen(2, 2, f.station);
        s.ZelleSetzen(3, 2, f.kanal);
        s.Spalte = f.spalte;
        EXPECT_EQ(s.TasteGedrueckt(f.taste), f.durch);
        EXPECT_EQ(s.Zelle(2, 2), f.stationDanach);
        EXPECT_EQ(s.Zelle(3, 2), f.kanalDanach);
    }
}

TEST_F(Editorseiten, RowChecks) {
    KanaeleSetzen({Kanal(20, 0, 1, "A"), Kanal(30, 0, 1, "B")});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    s.EditiermodusStarten();
    // A duplicate loses station and channel.
    s.ZelleSetzen(1, 4, "20");
    s.ZelleSetzen(2, 4, "KRP");
    s.Zeile = 4;
    s.Spalte = 3;
    // The digit completes the row to address 20, KRP, channel 1, which row 2 already has. The
    // check runs at the moment the last missing part arrives.
    s.TasteGedrueckt('1');
    EXPECT_TRUE(Gemeldet("Der Kanal 1 im KRP (20) existiert schon!"));
    EXPECT_EQ(s.Zelle(2, 4), "");
    EXPECT_EQ(s.Zelle(3, 4), "");
    EXPECT_EQ(s.Zelle(1, 4), "20");
    // A bus KRQ at a KRP's address loses the whole row.
    s.ZelleSetzen(3, 4, "     2");
    s.Spalte = 2;
    // Address 20 belongs to a KRP, and a bus station needs an address of its own. Here the address
    // itself is the conflict, which is why it goes too, unlike with the duplicate above.
    s.TasteGedrueckt('b');
    EXPECT_TRUE(Gemeldet("Ein anderes Ger\xE4t verwendet bereits die Busadresse 20!"));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(s.Zelle(c, 4), "");
    // Bus addresses typed out of range.
    meldungen.clear();
    s.Spalte = 1;
    s.ZelleSetzen(1, 4, "126");
    // The address is checked when the key is released, because the cell has its new text only
    // then. 126 is the first value above the range.
    s.TasteLosgelassen();
    EXPECT_TRUE(Gemeldet("Die Bus-Adresse mu\xDF zwischen 1 und 125 liegen!"));
    EXPECT_EQ(s.Zelle(1, 4), "");
}

TEST_F(Editorseiten, LockedRowsAndSelectionModeChangeNothing) {
    KanaeleSetzen({Kanal(20, 1, 1, "A"), Kanal(30, 1, 1, "B")});
    // Channel 1 is used by a stored group and channel 2 by the group being edited. Either use
    // locks the row, so rows 2 and 3 cover both reasons.
    GruppeAnhaengen("G", {1});
    GruppeSetzen(GruppenPuffer, "P", {2});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    // The first pass runs in selection mode, where no row can be edited. The second runs in edit
    // mode, where the cell can still be chosen but the lock of a used channel holds.
    for (bool editieren : {false, true}) {
        if (editieren) s.EditiermodusStarten();
        for (int zeile : {2, 3}) {
            if (editieren) {
                EXPECT_TRUE(s.ZelleWaehlen(2, zeile));
            }
            s.Zeile = zeile;
            EXPECT_TRUE(s.Zeilenauswahl);
            for (int spalte : {0, 1, 2, 3}) {
                s.Spalte = spalte;
                // The keys are ones that would have an effect in an editable row: a 5 would pass
                // into the address, and an E would set the station to KRP.
                EXPECT_FALSE(s.TasteGedrueckt(spalte == 1 ? '5' : 'E'));
            }
            s.Spalte = 2;
            EXPECT_FALSE(s.StationsmenueErlaubt());
            // The menu handlers are called although the menus aren't allowed, so they must check
            // the lock themselves.
            s.StationGewaehlt(0);
            s.Spalte = 3;
            EXPECT_FALSE(s.KanalmenueErlaubt());
            s.KanalGewaehlt(3);
            EXPECT_EQ(s.Zelle(2, zeile), "KRQ 1");
            EXPECT_EQ(s.Zelle(3, zeile), "     1");
        }
    }
    // An unused row is editable.
    s.ZelleWaehlen(2, 4);
    EXPECT_FALSE(s.Zeilenauswahl);
    EXPECT_TRUE(s.StationsmenueErlaubt());
}

TEST_F(Editorseiten, BusAddressesBelow9) {
    // Address 5 came from a file: it passes; typed addresses below 9 do not, 9 does.
    KanaeleSetzen({Kanal(5, 0, 1, "Alt")});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    s.EditiermodusStarten();
    EXPECT_TRUE(s.ZelleWaehlen(1, 2));
    EXPECT_TRUE(s.ZelleWaehlen(1, 3));  // leaving the row of address 5
    s.ZelleSetzen(1, 3, "8");
    s.ZelleSetzen(2, 3, "KRP");
    s.ZelleSetzen(3, 3, "     1");
    // Leaving the row is refused and the cursor goes back to its address cell. The row of address
    // 5 could be left, because that address came with the record and wasn't typed.
    EXPECT_FALSE(s.ZelleWaehlen(1, 4));
    EXPECT_EQ(s.Zeile, 3);
    EXPECT_EQ(s.Spalte, 1);
    // The take-over checks the address again and doesn't rely on the cursor having left the row.
    EXPECT_FALSE(s.Uebernehmen());
    EXPECT_TRUE(Gemeldet("Die Busadresse mu\xDF gr\xF6\xDF" "er als 9 sein!"));
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 1u);
    s.ZelleSetzen(1, 3, "9");
    EXPECT_TRUE(s.ZelleWaehlen(1, 4));
    EXPECT_TRUE(s.Uebernehmen());
    // The old address 5 is taken over unchanged next to the new 9, which is the lowest typed
    // address that passes.
    ASSERT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).BusAdr, 5);
    EXPECT_EQ(Konfiguration.Kanaele.nr(2).BusAdr, 9);
    // A successful take-over ends the edit mode; a refused one keeps it.
    EXPECT_FALSE(KanalEditiermodus);
}

TEST_F(Editorseiten, TakeOverNamesRows) {
    KanaeleSetzen({Kanal(20, 0, 1, "Licht"), Kanal(20, 0, 2, "licht"), Kanal(1, 254, 1001, "Param", 1)});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    EXPECT_EQ(s.Zeilenzahl(), 251);
    // Channels with station 254 are parameter channels. They aren't shown in the grid but kept in
    // a list of their own, from which the take-over brings them back.
    ASSERT_EQ(s.ProgParam.size(), 1u);
    // An empty name is filled in from the row itself, here as "Kanal 4 im KRQ 3 (12)" from
    // channel, station and bus address.
    s.ZelleSetzen(0, 4, "");
    s.ZelleSetzen(1, 4, "12");
    s.ZelleSetzen(2, 4, "KRQ 3");
    s.ZelleSetzen(3, 4, "     4");
    // 25 characters leave no room for a suffix. Of two equal names the earlier gets "-1", cut to
    // 23 characters before it, so the result has 25 again.
    const std::string lang(25, 'x');
    s.ZelleSetzen(0, 5, lang);
    s.ZelleSetzen(1, 5, "13");
    s.ZelleSetzen(2, 5, "KRP");
    s.ZelleSetzen(3, 5, "     1");
    s.ZelleSetzen(0, 6, lang);
    s.ZelleSetzen(1, 6, "14");
    s.ZelleSetzen(2, 6, "KRP");
    s.ZelleSetzen(3, 6, "     1");
    ASSERT_TRUE(s.Uebernehmen());
    std::vector<std::string> namen;
    // Licht and licht count as equal because case is ignored, so the first of them becomes
    // Licht-1. The parameter channel has bus address 1 and would come first by address, yet it
    // stays behind the switching channels.
    for (std::size_t i = 1; i <= Konfiguration.Kanaele.anzahl(); ++i) namen.push_back(Konfiguration.Kanaele.nr(i).Name.str());
    // Sorted by bus address; the parameter channel stays, behind.
    EXPECT_EQ(namen, (std::vector<std::string>{"Kanal 4 im KRQ 3 (12)", lang.substr(0, 23) + "-1", lang, "Licht-1",
                                               "licht", "Param"}));
}

TEST_F(Editorseiten, TakeOverCarriesGroupReferences) {
    KanaeleSetzen({Kanal(20, 0, 1, "A"), Kanal(20, 0, 2, "B"), Kanal(20, 0, 3, "C"), Kanal(1, 254, 1001, "P", 1)});
    // Groups refer to channels by number, and the take-over changes these: with B gone and D added
    // the order is A, C, D, P. C moves from 3 to 2, while P remains 4. Stored groups and the
    // buffer must both follow, which the names below show.
    GruppeAnhaengen("G", {3, 4});
    GruppeSetzen(GruppenPuffer, "Puffer", {1, 4});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    // The unused middle row is emptied, a new switching channel is added at the end.
    for (int c = 0; c < 4; ++c) s.ZelleSetzen(c, 3, "");
    s.ZelleSetzen(0, 5, "D");
    s.ZelleSetzen(1, 5, "30");
    s.ZelleSetzen(2, 5, "KRP");
    s.ZelleSetzen(3, 5, "     1");
    ASSERT_TRUE(s.Uebernehmen());
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 4u);
    EXPECT_EQ(Kanalnamen(Konfiguration.Gruppen.nr(1)), (std::vector<std::string>{"C", "P"}));
    EXPECT_EQ(Kanalnamen(GruppenPuffer), (std::vector<std::string>{"A", "P"}));

    // Emptying a row whose channel a group uses is refused and changes nothing.
    for (int c = 0; c < 4; ++c) s.ZelleSetzen(c, 2, "");
    // Channel A is used by the buffer, whose group may not be stored yet. The refusal must come
    // before anything is written.
    EXPECT_FALSE(s.Uebernehmen());
    EXPECT_TRUE(Gemeldet("in der aktuellen Gruppen benutzt wird!"));
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).Name.str(), "A");
    // Brings the grid back to the record, since row 2 is still empty from the refused attempt and
    // would be refused again.
    s.Fuellen();
    for (int c = 0; c < 4; ++c) s.ZelleSetzen(c, 3, "");  // C, used by G
    // A channel used by stored groups has a message of its own that lists them by name.
    EXPECT_FALSE(s.Uebernehmen());
    EXPECT_TRUE(Gemeldet("Der Kanal kann nicht entfernt werden da er in folgenden Gruppen benutzt wird:\n\rG"));
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 4u);
}

TEST_F(Editorseiten, TakeOverRefusesBusAddressesOutOfRangeAndIncompleteRows) {
    KanaeleSetzen({Kanal(20, 0, 1, "A"), Kanal(30, 0, 1, "B")});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    // However a cell got its text: 300 is no bus address.
    s.ZelleSetzen(1, 3, "300");
    // ZelleSetzen puts a text into a cell without the checks made while typing, so the take-over
    // has to find the wrong address and move the cursor to its row.
    EXPECT_FALSE(s.Uebernehmen());
    EXPECT_TRUE(Gemeldet("Die Bus-Adresse mu\xDF zwischen 1 und 125 liegen!"));
    EXPECT_EQ(s.Zeile, 3);
    EXPECT_TRUE(KanalEditiermodus);  // the user can mend it
    EXPECT_EQ(Konfiguration.Kanaele.nr(2).BusAdr, 30);
    s.ZelleSetzen(1, 3, "125");
    // A row with a name and a bus address only: kept, marked, the cursor on its station.
    s.ZelleSetzen(0, 5, "Halb");
    s.ZelleSetzen(1, 5, "40");
    meldungen.clear();
    EXPECT_FALSE(s.Uebernehmen());
    EXPECT_TRUE(Gemeldet("unvollst\xE4ndig!"));
    EXPECT_TRUE(s.ZeileMarkiert(5));
    EXPECT_EQ(s.Zeile, 5);
    EXPECT_EQ(s.Spalte, 2);
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 2u);
    // Emptied, the row is no longer marked and the take-over goes through.
    EXPECT_TRUE(s.UnvollstaendigeZeileLeeren());
    EXPECT_FALSE(s.ZeileMarkiert(5));
    ASSERT_TRUE(s.Uebernehmen());
    EXPECT_EQ(Konfiguration.Kanaele.nr(2).BusAdr, 125);
    // A complete row is no incomplete one: Delete leaves it.
    s.EditiermodusStarten();
    s.Zeile = 2;
    EXPECT_FALSE(s.UnvollstaendigeZeileLeeren());
    EXPECT_EQ(s.Zelle(0, 2), "A");
}

// Byte 77 is neither KRP, KRQ nor BUS and is shown as its number. The take-over must write the
// same byte back, so that a record from elsewhere isn't changed by opening and confirming the
// grid.
TEST_F(Editorseiten, TakeOverKeepsAStationByteWithoutText) {
    KanaeleSetzen({Kanal(20, 77, 1, "Fremd")});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    EXPECT_EQ(s.Zelle(2, 2), "77");
    ASSERT_TRUE(s.Uebernehmen());
    EXPECT_EQ(Konfiguration.Kanaele.nr(1).KRQNr, 77);
}

TEST_F(Editorseiten, DeleteAChannel) {
    KanaeleSetzen({Kanal(20, 0, 1, "A"), Kanal(20, 0, 2, "B"), Kanal(20, 0, 3, "C"), Kanal(20, 0, 4, "D")});
    // Channels B and D belong to the stored group, C to the buffer and A to none. A is therefore
    // the one channel that can be deleted.
    GruppeAnhaengen("G", {2, 4});
    GruppeSetzen(GruppenPuffer, "P", {3});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    s.Zeile = 4;  // C: the group being edited
    // A channel in use is refused at once, without the question whether to delete it.
    EXPECT_FALSE(s.ZeileLoeschen());
    EXPECT_TRUE(Gemeldet("Der Kanal kann nicht entfernt werden da er in der aktuellen Gruppen benutzt wird!"));
    s.Zeile = 3;  // B: a stored group
    EXPECT_FALSE(s.ZeileLoeschen());
    EXPECT_TRUE(Gemeldet("in folgenden Gruppen benutzt wird:\n\rG"));
    // The question names the channel; No deletes nothing.
    s.Zeile = 2;
    antworten = {MsgDlgKnopf::No};
    EXPECT_FALSE(s.ZeileLoeschen());
    EXPECT_TRUE(Gemeldet("Soll der Kanal \"A\" gel\xF6scht werden?"));
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 4u);
    // The queued No is used up, so this time the deletion is confirmed. The numbers behind A go
    // down by one, in the group from 2 and 4 to 1 and 3, in the buffer from 3 to 2.
    EXPECT_TRUE(s.ZeileLoeschen());
    EXPECT_EQ(Konfiguration.Kanaele.anzahl(), 3u);
    EXPECT_EQ(Kanalnamen(Konfiguration.Gruppen.nr(1)), (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(Kanalnamen(GruppenPuffer), (std::vector<std::string>{"C"}));
    EXPECT_EQ(s.Zelle(0, 2), "B");
}

TEST_F(Editorseiten, AddTheRowsChannelToTheGroup) {
    KanaeleSetzen({Kanal(20, 0, 1, "A")});
    TKanalseite s(Konfiguration, GruppenPuffer);
    s.Fuellen();
    s.Zeile = 2;
    EXPECT_TRUE(s.KanalZurGruppe());
    EXPECT_TRUE(GruppeGeaendert);
    // A channel can be in a group just once. The second attempt reports false and the count stays
    // at 1.
    EXPECT_FALSE(s.KanalZurGruppe());  // already there
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 1);
    s.Zeile = 3;  // empty row
    EXPECT_FALSE(s.KanalZurGruppe());
}

// ---------------------------------------------------------------------------------------------------
// The group editor

class Gruppeneditor : public Editorseiten {
protected:
    // The pages are members and exist before this runs. They work on the global record and buffer,
    // so they see these channels once a test loads or shows them. Channel 3 is a bus station, and
    // channel 4 is a parameter channel that deliberately has the name of channel 1.
    void SetUp() override {
        Editorseiten::SetUp();
        KanaeleSetzen({Kanal(20, 0, 1, "Flur"), Kanal(20, 0, 2, "Keller"), Kanal(30, 255, 1, "Bus"),
                       Kanal(1, 254, 1001, "Flur", 1)});
    }
    // The group page gets the channel page and so must be declared after it.
    TKanalseite kanalseite{Konfiguration, GruppenPuffer};
    TGruppenseite seite{Konfiguration, GruppenPuffer, kanalseite};
};

TEST_F(Gruppeneditor, StoreCases) {
    // gruppenVorher fills the record before the store, and 300 is its limit. A null meldung means
    // that no text is expected; it doesn't demand that no box appeared.
    struct Fall {
        const char* name;
        std::vector<uint8_t> kanaele;
        std::size_t gruppenVorher;
        bool abgelegt;
        const char* meldung;
    };
    const Fall faelle[] = {
        {"Neu", {1}, 0, true, nullptr},
        {"", {1}, 0, false, "Bitte geben Sie der Gruppe einen eindeutigen Namen!"},
        {"Neu", {}, 0, false, "Es sind keine Schaltkan\xE4le in der Gruppe definiert!"},
        {"Neu", {1}, 300, false, "Es k\xF6nnen maximal 300 Schaltgruppen definiert werden!"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Setting the count to 0 is enough to empty the list, as the next groups are written from
        // number 1 again.
        Konfiguration.Gruppen.Anzahl = 0;
        for (std::size_t g = 0; g < f.gruppenVorher; ++g) GruppeAnhaengen(("G" + std::to_string(g)).c_str(), {2});
        seite.Laden();
        GruppeSetzen(GruppenPuffer, "", f.kanaele);
        seite.Anzeigen();
        seite.NameGeaendert(f.name);
        meldungen.clear();
        EXPECT_EQ(seite.Ablegen(), f.abgelegt);
        // Entering the name marked the group as changed. A store clears the flag, and a refusal
        // leaves it set, so the edits aren't lost on leaving the page.
        EXPECT_EQ(GruppeGeaendert, !f.abgelegt);
        EXPECT_EQ(Konfiguration.Gruppen.anzahl(), f.gruppenVorher + (f.abgelegt ? 1 : 0));
        if (f.meldung != nullptr) {
            EXPECT_TRUE(Gemeldet(f.meldung));
        }
        if (f.abgelegt) {
            // After a store the buffer is empty and ready for the next group.
            EXPECT_EQ(GruppenPuffer.Anzahl.get(), 0);
        }
    }
}

TEST_F(Gruppeneditor, StoreOverwritesByNameAndStoresARenamedGroupAsNew) {
    GruppeAnhaengen("Alle", {1});
    seite.Laden();
    EXPECT_EQ(seite.Gruppenname, "Alle");
    GruppeSetzen(GruppenPuffer, "Alle", {2, 1});
    seite.Anzeigen();
    // The name is compared without regard to case, so ALLE finds the group Alle and selects its
    // line. The store then overwrites that group and takes the new spelling.
    seite.NameGeaendert("ALLE");
    EXPECT_EQ(seite.GruppenAuswahl, 0);
    ASSERT_TRUE(seite.Ablegen());
    ASSERT_EQ(Konfiguration.Gruppen.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Gruppen.nr(1).Name.str(), "ALLE");
    // The buffer held the channels as 2, 1 and the group has them as Flur, Keller, so the entries
    // are put in order when stored.
    EXPECT_EQ(Kanalnamen(Konfiguration.Gruppen.nr(1)), (std::vector<std::string>{"Flur", "Keller"}));
    seite.GruppeGewaehlt(0);
    // The name decides, not the group the edit began with: no group is called Andere, so a second
    // one is added and ALLE stays.
    seite.NameGeaendert("Andere");
    ASSERT_TRUE(seite.Ablegen());
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 2u);
    ASSERT_EQ(seite.Gruppen.size(), 2u);
    EXPECT_EQ(seite.Gruppen[0].Text, "ALLE");
    EXPECT_EQ(seite.Gruppen[1].Text, "Andere");
}

TEST_F(Gruppeneditor, ConflictNamesOperationAndChannels) {
    GruppeAnhaengen("A", {1});
    GruppeAnhaengen("B", {2, 3});
    // The operation switches both groups at once. If A also took Keller and Bus, the operation
    // would switch these channels twice, through A and through B, which is why the store is
    // refused and the operation and channels are named.
    SchaltvorgangAnhaengen("Morgens", 0.25, {1, 2});
    seite.Laden();
    seite.GruppeGewaehlt(seite.ListenIndex("A"));
    GruppeSetzen(GruppenPuffer, "A", {1, 2, 3});
    EXPECT_FALSE(seite.Ablegen());
    EXPECT_TRUE(Gemeldet("- Schaltvorgang: Morgens\n\r    - Kanal: Keller, Bus\n\rDie Gruppe kann nicht abgelegt werden!"));
    // The stored group A keeps its single channel; the three wanted ones exist just in the buffer.
    EXPECT_EQ(Konfiguration.Gruppen.nr(1).Anzahl.get(), 1);
    EXPECT_TRUE(GruppeGeaendert || GruppenPuffer.Anzahl.get() == 3);
}

TEST_F(Gruppeneditor, ClickAfterYesLoadsTheClickedGroup) {
    GruppeAnhaengen("Mitte", {1});
    GruppeAnhaengen("Zuletzt", {2});
    seite.Laden();
    // A new group "Anfang" is edited; the user clicks "Zuletzt" and stores the new one first.
    GruppeSetzen(GruppenPuffer, "", {3});
    seite.Anzeigen();
    seite.NameGeaendert("Anfang");
    antworten = {MsgDlgKnopf::Yes};
    // The click has index 1 in the list Mitte, Zuletzt. Storing Anfang first makes the list
    // Anfang, Mitte, Zuletzt, where index 1 is Mitte. The page must therefore remember the clicked
    // group and not its position.
    seite.GruppeGewaehlt(seite.ListenIndex("Zuletzt"));
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 3u);
    EXPECT_EQ(GruppenPuffer.Name.str(), "Zuletzt");
    EXPECT_EQ(seite.Gruppen[seite.GruppenAuswahl].Text, "Zuletzt");
    EXPECT_FALSE(GruppeGeaendert);

    // A store refused for a missing name keeps the edits.
    GruppeSetzen(GruppenPuffer, "", {1, 3});
    seite.Anzeigen();
    seite.NameGeaendert("");
    antworten = {MsgDlgKnopf::Yes};
    seite.GruppeGewaehlt(0);
    // The refused store cancels the change of group. The buffer stays, and since its empty name is
    // in no line of the list, the selection is -1.
    EXPECT_EQ(seite.GruppenAuswahl, -1);
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 2);
    EXPECT_TRUE(GruppeGeaendert);
}

TEST_F(Gruppeneditor, StatesGoToTheRowsEntry) {
    // The parameter channel "Flur" shares the name of a switching channel of the group.
    GruppeSetzen(GruppenPuffer, "G", {4, 1, 3});
    // Gives the parameter entry a four-byte value, so that a state written into the wrong entry
    // would show as a changed number.
    GruppenPuffer.nr(1).Laenge = 4;
    GruppenPuffer.nr(1).setWertAlsInt32(1234);
    seite.Anzeigen();
    // The grid leaves out the parameter entry: its first line is entry 2 of the buffer and its
    // second is entry 3. The parameter entry is in GruppenParam.
    EXPECT_EQ(seite.Gitter[0].Name, "Flur");
    EXPECT_EQ(seite.Gitter[1].Name, "Bus");
    EXPECT_EQ(seite.GruppenParam.size(), 1u);
    // Grid row 2 is Gitter[0]. Finding its entry by the name Flur would hit the parameter entry,
    // which comes first in the buffer.
    seite.GitterZeile = 2;
    seite.ZustandTaste('a');
    // The key has changed the state in the grid so far; this writes it into the buffer.
    seite.ZustaendeUebernehmen();
    EXPECT_EQ(GruppenPuffer.nr(1).wertAlsInt32(), 1234);
    EXPECT_EQ(GruppenPuffer.nr(2).Wert[0], ZustandAus);
    // No REG for the bus KRQ, by key or menu.
    seite.GitterZeile = 3;
    EXPECT_FALSE(seite.RegErlaubt());
    seite.ZustandTaste('r');
    // The menu choice 3 is REG as well, so both ways to this state are tried, and the bus channel
    // must stay at EIN.
    seite.ZustandGewaehlt(3);
    EXPECT_EQ(seite.Gitter[1].Zustand, "EIN");
    seite.GitterZeile = 2;
    EXPECT_TRUE(seite.RegErlaubt());
    seite.ZustandTaste('r');
    EXPECT_EQ(seite.Gitter[0].Zustand, "REG");
    // Removing row 2's channel removes that entry, not the parameter entry.
    ASSERT_TRUE(seite.KanalEntfernen());
    EXPECT_EQ(Kanalnamen(GruppenPuffer), (std::vector<std::string>{"Flur", "Bus"}));
    EXPECT_EQ(GruppenPuffer.nr(1).wertAlsInt32(), 1234);
}

TEST_F(Gruppeneditor, DeleteGroups) {
    GruppeAnhaengen("Eins", {1});
    GruppeAnhaengen("Zwei", {2});
    GruppeAnhaengen("Drei", {1});
    // The operation uses the groups 3 and 1, that is Drei and Eins, so Zwei is free to be deleted.
    SchaltvorgangAnhaengen("Abends", 0.75, {3, 1});
    seite.Laden();
    seite.GruppenAuswahl = seite.ListenIndex("Zwei");
    ASSERT_TRUE(seite.GruppeEntfernen());
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 2u);
    // Drei has moved from number 3 to 2 and the operation follows it, while the reference to group
    // 1 stays.
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(1).Gruppen[0].get(), 2);
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(1).Gruppen[1].get(), 1);
    // A used group is refused with its operations, also when another group has its name.
    GruppeAnhaengen("Drei", {2});
    seite.ListeFuellen();
    int benutzt = -1;
    // Two groups are called Drei now, so the line is found by the group's number. Number 2 is the
    // one that Abends uses.
    for (std::size_t i = 0; i < seite.Gruppen.size(); ++i)
        if (seite.Gruppen[i].Objekt->Index == 2) benutzt = static_cast<int>(i);
    seite.GruppenAuswahl = benutzt;
    EXPECT_FALSE(seite.GruppeEntfernen());
    EXPECT_TRUE(Gemeldet("benutzt wird:\n\r18:00:00 : Abends"));
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 3u);
    // The other Drei, number 3, has no operation. The check must go by number, or the shared name
    // would block this deletion as well.
    seite.GruppenAuswahl = seite.ListenIndexDerNummer(3);
    EXPECT_TRUE(seite.GruppeEntfernen());
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 2u);
}

TEST_F(Gruppeneditor, OneGroupPerChannel) {
    seite.Laden();
    seite.FuerJedenKanalBilden();
    // Flur, Keller: EIN, AUS, REG; Bus: EIN, AUS.
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 8u);
    // A second run finds the eight names in place and adds nothing. The parameter channel has no
    // part in the count.
    seite.FuerJedenKanalBilden();
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 8u);
    EXPECT_EQ(seite.Gruppen.front().Text, "Bus AUS");
    Konfiguration.Gruppen.Anzahl = 0;
    // With 297 groups there is room for three of the eight. Those three are still created before
    // the message about the maximum appears.
    for (int i = 0; i < 297; ++i) GruppeAnhaengen(("G" + std::to_string(i)).c_str(), {1});
    seite.ListeFuellen();
    seite.FuerJedenKanalBilden();
    EXPECT_EQ(Konfiguration.Gruppen.anzahl(), 300u);
    EXPECT_TRUE(Gemeldet("Es k\xF6nnen keine weiteren Gruppen erzeugt werden da das Maximum von 300 erreicht ist!"));
}

TEST_F(Gruppeneditor, DamagedReferencesAreShownEmpty) {
    // Reference 0 stands for no channel, and 251 lies past the four that exist. Their lines stay
    // in the grid with an empty name, so the third line still belongs to the third entry.
    GruppeAnhaengen("Kaputt", {0, 251, 2});
    seite.Laden();
    EXPECT_EQ(seite.Gitter[0].Name, "");
    EXPECT_EQ(seite.Gitter[1].Name, "");
    EXPECT_EQ(seite.Gitter[2].Name, "Keller");
    GruppenEintraegeSortieren(GruppenPuffer, Konfiguration);
    std::string text;
    // The operation names a group twice and one, 400, that doesn't exist. The search has to step
    // over such a number and not read past the list.
    SchaltvorgangAnhaengen("S", 0.5, {1, 1, 400});
    EXPECT_FALSE(GruppenKonflikteSuchen(GruppenPuffer, Konfiguration, text));
    EXPECT_FALSE(KanalInGruppe(Konfiguration.Kanaele.nr(1), GruppenPuffer, Konfiguration));
    seite.GitterZeile = 2;
    seite.ZustandTaste('a');
    // Row 2 may belong to an entry without a channel. No result is compared: the test just has to
    // get through these three calls.
    seite.ZustaendeUebernehmen();
}

TEST_F(Gruppeneditor, ParameterEntries) {
    TObj_ParamInfo p;
    p.Busadresse = 1;
    p.SWNO = 1001;
    p.OFFSET = 1;
    p.Art = 254;
    p.LAENGE = 2;
    p.Rohwert[0] = 7;
    // The parameter is found by its bus address, number, offset and the 254 of parameter channels,
    // which together fit channel 4 of the fixture. Its name plays no part.
    EXPECT_EQ(ParameterKanalnummer(p, Konfiguration), 4);
    GruppeSetzen(GruppenPuffer, "G", {1});
    EXPECT_TRUE(ParameterInGruppeSetzen(p, GruppenPuffer, Konfiguration));
    EXPECT_TRUE(ParameterInGruppe(p, GruppenPuffer, Konfiguration));
    p.Rohwert[0] = 9;
    // Setting the same parameter again replaces the value of its entry from 7 to 9. The group
    // still has two entries.
    EXPECT_TRUE(ParameterInGruppeSetzen(p, GruppenPuffer, Konfiguration));
    EXPECT_EQ(GruppenPuffer.Anzahl.get(), 2);
    EXPECT_EQ(GruppenPuffer.nr(2).Wert[0], 9);
    EXPECT_EQ(GruppenPuffer.nr(2).Laenge, 2);
    Konfiguration.Gruppen.Anzahl = 1;
    // The search for groups with a parameter goes through the stored groups, so the buffer is
    // copied into the record first.
    Konfiguration.Gruppen.nr(1) = GruppenPuffer;
    EXPECT_EQ(GruppenMitParameter(p, Konfiguration), "G");
    EXPECT_TRUE(ParameterAusGruppeEntfernen(p, GruppenPuffer, Konfiguration));
    EXPECT_FALSE(ParameterInGruppe(p, GruppenPuffer, Konfiguration));
    p.SWNO = 5;
    // No channel of the record has number 5, and an entry can't refer to a channel that isn't
    // there. The function refuses and doesn't create one.
    EXPECT_FALSE(ParameterInGruppeSetzen(p, GruppenPuffer, Konfiguration));
}

// At namespace scope, so that the hook below can write to it without capturing anything.
std::string g_zwischenablage;

TEST_F(Gruppeneditor, FillingTheGridPutsTheLastChannelNameOnTheClipboard) {
    // Takes the place of the system clipboard, so the test neither needs one nor changes the
    // user's. Returning true reports the text as set.
    platform::SetClipboardTextHook([](const std::string& text) {
        g_zwischenablage = text;
        return true;
    });
    g_zwischenablage.clear();
    GruppeSetzen(GruppenPuffer, "G", {1, 4, 2});
    seite.Anzeigen();
    EXPECT_EQ(g_zwischenablage, "");  // showing a group leaves the clipboard alone
    // Filling the grid by its own call differs from showing a group: it leaves the last channel's
    // name on the clipboard. The lines are Flur and Keller, as the parameter channel 4 isn't
    // shown.
    seite.GitterFuellen();
    EXPECT_EQ(g_zwischenablage, "Keller");
    // The hook holds for the whole process and has to be taken out again. The checks above are
    // EXPECTs, which don't leave the function, so this is reached even when one of them fails.
    platform::SetClipboardTextHook(nullptr);
}

}  // namespace
