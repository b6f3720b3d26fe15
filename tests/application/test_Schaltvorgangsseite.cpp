// The switching-operation and day-program editors without a window, and the lines of the channel
// window, on the program's record.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Editorseiten.h"
#include "Gruppenseite.h"
#include "gruppen_test_support.h"
#include "KRBVAR.h"
#include "Schaltvorgangsseite.h"
#include "Tagesprogrammseite.h"
#include "Verbraucherliste.h"
#include "obj_msgdlg.h"

namespace {

using namespace gruppen_test;

// Fills the shared Konfiguration with channels, groups, switching operations and day programs,
// drives the editor pages through their public fields and methods, and then checks the record, the
// page state and the texts collected in boxen. Records refer to each other by 1-based number in
// order of appending, while the page lists use 0-based positions, so the tests convert or search
// by text before selecting. A page is loaded after the record is filled, and answers to expected
// questions are queued before the call that asks them. Times are fractions of a day, so 0.5 is
// noon.
constexpr double Sekunde = 1.0 / 86400.0;

// Binds the helper of the same name to the shared Konfiguration. The call inside has to be
// qualified, because this wrapper hides the helper from ordinary name lookup; the same holds for
// the three wrappers below.
std::size_t KanalAnhaengen(uint8_t busAdr, uint8_t station, uint16_t kanal, const char* name, uint16_t csvId = 0) {
    TKanal k = Kanal(busAdr, station, kanal, name);
    k.CSV_ID = csvId;
    return gruppen_test::KanalAnhaengen(Konfiguration, k);
}
std::size_t GruppeAnhaengen(const char* name, const std::vector<uint8_t>& kanaele) {
    return gruppen_test::GruppeAnhaengen(Konfiguration, name, kanaele);
}
std::size_t SchaltvorgangAnhaengen(const char* name, double zeit, const std::vector<uint16_t>& gruppen,
                                   uint8_t profil = ProfilGruppenSchalten) {
    return gruppen_test::SchaltvorgangAnhaengen(Konfiguration, name, zeit, gruppen, profil);
}
std::size_t TagesprogrammAnhaengen(const char* name, const std::vector<uint16_t>& vorgaenge) {
    return gruppen_test::TagesprogrammAnhaengen(Konfiguration, name, vorgaenge);
}

// Returns the operation numbers of a day program in stored order, reading only the first Anzahl
// entries. The program number is 1-based, the array inside it 0-based. Invalid numbers are
// returned as they are, so tests can check what became of them.
std::vector<uint16_t> Vorgaenge(std::size_t tagesprogramm) {
    const TTagesprogramm& t = Konfiguration.Tagesprogramme.nr(tagesprogramm);
    std::vector<uint16_t> v;
    for (std::size_t i = 0; i < t.Anzahl.get(); ++i) v.push_back(t.Schaltvorgaenge[i].get());
    return v;
}

class Schaltplan : public gruppen_test::TSeitenTest {
protected:
    // Three channels, groups "Licht" (1, 2) and "Pumpe" (3), "Alles" (1).
    void Grundausstattung() {
        // The order of these calls fixes the numbers the tests rely on: channels 1 to 3, then
        // groups 1 "Licht", 2 "Pumpe" and 3 "Alles". "Alles" deliberately shares channel 1 with
        // "Licht", which gives the tests a pair of overlapping groups.
        KanalAnhaengen(1, 0, 1, "Licht Halle");
        KanalAnhaengen(1, 0, 2, "Licht Hof");
        KanalAnhaengen(2, 255, 1, "Pumpe");
        GruppeAnhaengen("Licht", {1, 2});
        GruppeAnhaengen("Pumpe", {3});
        GruppeAnhaengen("Alles", {1});
    }
    // Searches the list of available groups by text, so tests need not know its order. Returns the
    // 0-based list position, which is not the group number, or -1 if the name is not listed.
    int DefGruppe(TSchaltvorgangsseite& s, const std::string& name) {
        for (std::size_t i = 0; i < s.DefGruppen.size(); ++i)
            if (s.DefGruppen[i].Text == name) return static_cast<int>(i);
        return -1;
    }
    // Selects the group first, because GruppeUebernehmen takes no argument and works on the
    // current selection. A failed ASSERT leaves only this helper; the calling test runs on with
    // the group missing.
    void GruppeWaehlen(TSchaltvorgangsseite& s, const std::string& name) {
        s.DefGruppenAuswahl = DefGruppe(s, name);
        ASSERT_TRUE(s.GruppeUebernehmen()) << name;
    }
};

// ---------------------------------------------------------------------------------------------------
// Storing a switching operation

TEST_F(Schaltplan, FehlenderNameSetztDasFlagUndEinSpaeteresAblegenLaesstDieSeiteWechseln) {
    Grundausstattung();
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    GruppeWaehlen(s, "Licht");
    // Set after the group is taken over, because taking a group into an operation without a name
    // fills in the group's name. In the other order the name would not be blank any more.
    s.Name = "  ";
    TAblageAktionen aktionen;
    // The lambda drops the result of Ablegen, so a refusal can reach AenderungenAblegenFragen only
    // through state. That is why SchaltvorgangNichtAbgelegt is checked together with the returned
    // e.
    aktionen.SchaltvorgangAblegen = [&] { s.Ablegen(); };
    TAblageErgebnis e = AenderungenAblegenFragen(TEditorseite::Schaltvorgang, aktionen);
    EXPECT_FALSE(e.Weiter);
    EXPECT_TRUE(e.KnopfLoesen);
    EXPECT_TRUE(SchaltvorgangNichtAbgelegt);
    EXPECT_TRUE(s.NamenfeldFokus);
    EXPECT_TRUE(boxen.Gefragt("Bitte geben Sie dem Schaltvorgang einen Namen!"));
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 0u);
    // The same page and actions are used again. With a name present the store succeeds, the flag
    // is cleared and the page change may go on, so one refusal does not block later attempts.
    s.Name = "Abend";
    e = AenderungenAblegenFragen(TEditorseite::Schaltvorgang, aktionen);
    EXPECT_TRUE(e.Weiter);
    EXPECT_FALSE(SchaltvorgangNichtAbgelegt);
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(1).Name.str(), "Abend");
}

TEST_F(Schaltplan, AblegenAlsTabelle) {
    // One row of the table: an edit on an emptied page, the answers to queue, and what must hold
    // after Ablegen. The expected count includes the two operations that are stored before each
    // row runs.
    struct Fall {
        const char* name;
        std::function<void(TSchaltvorgangsseite&)> editieren;
        std::vector<MsgDlgKnopf> antworten;
        std::size_t anzahl;             // operations afterwards
        const char* meldung;            // a message shown, or "" for none
        std::function<void()> pruefen;  // more checks of the record
    };
    // "Morgen" becomes operation 1 and "Abend" operation 2, so a count of 2 means overwritten or
    // refused, and 3 means appended.
    const auto vorher = [] {
        SchaltvorgangAnhaengen("Morgen", Uhr(6, 0), {1});
        SchaltvorgangAnhaengen("Abend", Uhr(18, 0), {2});
    };
    const std::vector<Fall> faelle = {
        {"Gruppenaktion ohne Gruppen", [](TSchaltvorgangsseite& s) { s.Name = "Neu"; s.GruppenInSchaltvorgang.clear(); },
         {}, 2, "Es sind keine Gruppen f\xFCr den Schaltvorgang definiert!", [] {}},
        {"gleicher Name und Zeit binnen einer Sekunde ueberschreibt ohne Frage, auch mit anderer Auswahl",
         [this](TSchaltvorgangsseite& s) {
             // Operation 1 is selected, yet operation 2 has to be overwritten: " abend " equals
             // "Abend" once blanks and case are ignored, and 0.6 seconds lie within the one-second
             // tolerance. A match by name and time therefore goes before the selection and needs
             // no question. The stored name is the trimmed new spelling.
             s.Auswahl = s.SchaltvorgangListenplatz(1);
             s.Name = " abend ";
             s.Zeit = Uhr(18, 0) + 0.6 * Sekunde;
             GruppeWaehlen(s, "Pumpe");
         },
         {}, 2, "",
         [] {
             EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(2).Name.str(), "abend");
             EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(2).Gruppen[0].get(), 2);
             EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(1).Name.str(), "Morgen");
         }},
        {"Auswahl und neuer Name: Nein legt an",
         [this](TSchaltvorgangsseite& s) {
             // "Mittag" at 12:00 matches neither stored operation, so the page asks whether to
             // overwrite the selected one. No leaves "Morgen" alone and appends the edit as number
             // 3.
             s.Auswahl = s.SchaltvorgangListenplatz(1);
             s.Name = "Mittag";
             s.Zeit = Uhr(12, 0);
             GruppeWaehlen(s, "Pumpe");
         },
         {MsgDlgKnopf::No}, 3, "Schaltvorgang \"06:00:00 : Morgen\" zu \xFC" "berschreiben",
         [] { EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(3).Name.str(), "Mittag"); }},
        {"Auswahl und neuer Name: Ja ueberschreibt",
         [this](TSchaltvorgangsseite& s) {
             // The same edit answered with Yes replaces operation 1 in place. Its number stays the
             // same, so references to it from day programs would still point at it.
             s.Auswahl = s.SchaltvorgangListenplatz(1);
             s.Name = "Mittag";
             s.Zeit = Uhr(12, 0);
             GruppeWaehlen(s, "Pumpe");
         },
         {MsgDlgKnopf::Yes}, 2, "",
         [] {
             EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(1).Name.str(), "Mittag");
             EXPECT_NEAR(Konfiguration.Schaltvorgaenge.nr(1).Zeit.get(), 0.5, 1e-12);
         }},
        {"Profil 0 ohne Gruppen",
         [](TSchaltvorgangsseite& s) {
             s.Name = "Profil";
             // Switches from group action to profile action. A profile operation is stored without
             // groups, where a group action would be refused, and 0 is a valid profile rather than
             // a missing one.
             s.AktionSetzen(false);
             s.ProfilGeaendert(0);
         },
         {}, 3, "",
         [] {
             const TSchaltvorgang& sv = Konfiguration.Schaltvorgaenge.nr(3);
             EXPECT_EQ(sv.Profil, 0);
             EXPECT_EQ(sv.Anzahl.get(), 0);
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // All rows run in one test body, so the record and the collected messages are reset by
        // hand. Without this, numbers and counts would carry on from the row before, and an old
        // message could satisfy or spoil a check.
        KonfigurationLeeren(Konfiguration, true);
        boxen.texte.clear();
        Grundausstattung();
        vorher();
        TSchaltvorgangsseite s(Konfiguration);
        s.Laden();
        // Laden already shows a stored operation. Leeren drops that selection, so a row that
        // selects nothing really edits a new operation.
        s.Leeren();
        f.editieren(s);
        boxen.antworten = f.antworten;
        s.Ablegen();
        EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), f.anzahl);
        if (*f.meldung != '\0') {
            // A failing check may find no message at all, hence the test for empty before back().
            EXPECT_TRUE(boxen.Gefragt(f.meldung)) << (boxen.texte.empty() ? "" : boxen.texte.back());
        } else if (f.antworten.empty()) {
            // front() is evaluated only when the check fails, and then the list has an entry. Rows
            // with queued answers but no expected text skip this check, because they do show a
            // question.
            EXPECT_TRUE(boxen.texte.empty()) << boxen.texte.front();
        }
        f.pruefen();
    }
}

TEST_F(Schaltplan, DerDreihundertersteSchaltvorgangWirdAbgewiesen) {
    Grundausstattung();
    // Fills the list exactly to its limit of 300, with distinct names so that none replaces
    // another. The one stored below would be number 301.
    for (int i = 0; i < 300; ++i) SchaltvorgangAnhaengen(("S" + std::to_string(i)).c_str(), Uhr(0, 0, i), {1});
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    s.Leeren();
    s.Name = "Zuviel";
    GruppeWaehlen(s, "Licht");
    EXPECT_FALSE(s.Ablegen());
    EXPECT_TRUE(boxen.Gefragt("Es k\xF6nnen maximal 300 Schaltvorg\xE4nge definiert werden!"));
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 300u);
}

TEST_F(Schaltplan, EineGeaenderteZeitSortiertJedesTagesprogrammNeu) {
    Grundausstattung();
    SchaltvorgangAnhaengen("A", Uhr(6, 0), {1});
    SchaltvorgangAnhaengen("B", Uhr(8, 0), {2});
    SchaltvorgangAnhaengen("C", Uhr(10, 0), {3});
    TagesprogrammAnhaengen("Werktag", {1, 2, 3});
    TagesprogrammAnhaengen("Wochenende", {2, 3});
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    s.SchaltvorgangGewaehlt(s.SchaltvorgangListenplatz(2));
    s.ZeitGeaendert(Uhr(23, 0));
    // The name is unchanged but the time moves from 08:00 to 23:00, far beyond the one-second
    // tolerance. The edit no longer matches its own stored operation, so the page asks, and Yes
    // overwrites number 2.
    boxen.antworten = {MsgDlgKnopf::Yes};
    ASSERT_TRUE(s.Ablegen());
    // Operation 2 keeps its number and only its place in the day programs changes: by time the
    // order is now 1 (06:00), 3 (10:00), 2 (23:00). Each program that contains it has to be sorted
    // again, not just the first.
    EXPECT_EQ(Vorgaenge(1), (std::vector<uint16_t>{1, 3, 2}));
    EXPECT_EQ(Vorgaenge(2), (std::vector<uint16_t>{3, 2}));
}

TEST_F(Schaltplan, EinAblegenGehtDurchWennEinTagesprogrammUngueltigeNummernHaelt) {
    Grundausstattung();
    SchaltvorgangAnhaengen("A", Uhr(6, 0), {1});
    SchaltvorgangAnhaengen("B", Uhr(8, 0), {2});
    // Only operations 1 and 2 exist at this point, so 400 is too high and 0 lies below the first
    // number. Sorting needs the time of each entry and must not look one up for these two.
    TagesprogrammAnhaengen("Kaputt", {400, 2, 0, 1});
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    s.Leeren();
    s.Name = "C";
    s.Zeit = Uhr(7, 0);
    GruppeWaehlen(s, "Pumpe");
    // Storing "C" sorts the day program although "C" is not part of it. Numbers 2 and 1 change
    // places because 06:00 comes before 08:00.
    ASSERT_TRUE(s.Ablegen());
    // The unknown numbers stay behind the valid ones.
    EXPECT_EQ(Vorgaenge(1), (std::vector<uint16_t>{1, 2, 0, 400}));
}

// ---------------------------------------------------------------------------------------------------
// Groups of an operation, deleting operations

TEST_F(Schaltplan, EineGruppeMitSchonGeschaltetemKanalWirdAbgewiesen) {
    Grundausstattung();
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    GruppeWaehlen(s, "Licht");
    // "Alles" contains channel 1, which "Licht" already switches. The page refuses it and names
    // both the channel and the group that holds it. The rule belongs to the editor: a stored
    // record can still hold such overlapping groups.
    s.DefGruppenAuswahl = DefGruppe(s, "Alles");
    EXPECT_FALSE(s.GruppeUebernehmen());
    EXPECT_TRUE(boxen.Gefragt("- Kanal: Licht Halle, (Gruppe: Licht)"));
    EXPECT_TRUE(boxen.Gefragt("Die gew\xE4hlte Gruppe kann diesem Schaltvorgang nicht zugeordnet werden!"));
    EXPECT_EQ(s.GruppenInSchaltvorgang, (std::vector<std::string>{"Licht"}));
    // The operation had no name, so it took the name of the first group accepted. The refused
    // group must not change it.
    EXPECT_EQ(s.Name, "Licht");
}

TEST_F(Schaltplan, DieEinundzwanzigsteGruppeWirdAbgewiesen) {
    for (int i = 1; i <= 21; ++i) {
        // Every group gets a channel of its own, so the refusal below can come only from the limit
        // of 20 and not from a channel that is switched twice.
        KanalAnhaengen(static_cast<uint8_t>(i), 0, 1, ("K" + std::to_string(i)).c_str());
        GruppeAnhaengen(("G" + std::to_string(100 + i)).c_str(), {static_cast<uint8_t>(i)});
    }
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    for (int i = 1; i <= 20; ++i) GruppeWaehlen(s, "G" + std::to_string(100 + i));
    s.DefGruppenAuswahl = DefGruppe(s, "G121");
    EXPECT_FALSE(s.GruppeUebernehmen());
    EXPECT_TRUE(boxen.Gefragt("Einem Schaltvorgang k\xF6nnen maximal 20 Gruppen zugeordnet werden!"));
    EXPECT_EQ(s.GruppenInSchaltvorgang.size(), 20u);
}

TEST_F(Schaltplan, LoeschenSenktDieVerweiseUndEinBenutzterWirdNichtGeloescht) {
    Grundausstattung();
    SchaltvorgangAnhaengen("A", Uhr(6, 0), {1});
    SchaltvorgangAnhaengen("B", Uhr(8, 0), {2});
    SchaltvorgangAnhaengen("C", Uhr(10, 0), {3});
    TagesprogrammAnhaengen("Werktag", {1, 3});
    TagesprogrammAnhaengen("Sonntag", {3});
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    // Operation 3 is used by both day programs, so deleting is refused and the message lists both
    // names. Nothing in the record may change.
    s.Auswahl = s.SchaltvorgangListenplatz(3);
    EXPECT_FALSE(s.SchaltvorgangEntfernen());
    EXPECT_TRUE(boxen.Gefragt("in folgenden Tagesprogrammen benutzt wird:\n\rWerktag\nSonntag"));
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 3u);
    s.Auswahl = s.SchaltvorgangListenplatz(2);
    EXPECT_TRUE(s.SchaltvorgangEntfernen());
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 2u);
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(2).Name.str(), "C");
    // With operation 2 gone, "C" moves from number 3 to 2. References above the deleted number
    // drop by one, so {1, 3} becomes {1, 2} and {3} becomes {2}; number 1 lies below it and stays.
    EXPECT_EQ(Vorgaenge(1), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(Vorgaenge(2), (std::vector<uint16_t>{2}));
    EXPECT_EQ(s.Schaltvorgaenge.size(), 2u);
}

// ---------------------------------------------------------------------------------------------------
// List clicks while edits are pending

TEST_F(Schaltplan, NachJaWirdDerAngeklickteSchaltvorgangGezeigt) {
    Grundausstattung();
    SchaltvorgangAnhaengen("B", Uhr(8, 0), {1});
    SchaltvorgangAnhaengen("C", Uhr(10, 0), {2});
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    s.Leeren();
    s.Name = "A";
    s.Zeit = Uhr(6, 0);
    GruppeWaehlen(s, "Pumpe");
    // Yes: store; No: not over the clicked one but as a new operation.
    boxen.antworten = {MsgDlgKnopf::Yes, MsgDlgKnopf::No};
    // "C" is the second item; the new "A" is sorted in before it.
    EXPECT_TRUE(s.SchaltvorgangGewaehlt(1));
    EXPECT_EQ(s.Name, "C");
    // Storing "A" changes the list from B, C to A, B, C, so the clicked position 1 now belongs to
    // "B". The page has to follow the clicked operation, not its old position, and ends at
    // position 2.
    EXPECT_EQ(s.Schaltvorgaenge[s.Auswahl].Text, "10:00:00 : C");
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 3u);
}

TEST_F(Schaltplan, EinAbgewiesenesAblegenBehaeltDieAenderungen) {
    Grundausstattung();
    SchaltvorgangAnhaengen("B", Uhr(8, 0), {1});
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    s.Leeren();
    GruppeWaehlen(s, "Pumpe");
    s.Name = "";
    boxen.antworten = {MsgDlgKnopf::Yes};
    // The user agrees to store, but the store is refused. The click then has to fail as a whole:
    // groups, empty selection and the changed flag stay as they were, so no edit is lost.
    EXPECT_FALSE(s.SchaltvorgangGewaehlt(0));
    EXPECT_EQ(s.GruppenInSchaltvorgang, (std::vector<std::string>{"Pumpe"}));
    EXPECT_EQ(s.Auswahl, -1);
    EXPECT_TRUE(SchaltvorgangGeaendert);
}

TEST_F(Schaltplan, DieAenderungenEinesProfilschaltvorgangsWerdenErfragt) {
    Grundausstattung();
    SchaltvorgangAnhaengen("B", Uhr(8, 0), {1});
    SchaltvorgangAnhaengen("P", Uhr(9, 0), {}, 2);
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    ASSERT_TRUE(s.SchaltvorgangGewaehlt(1));
    EXPECT_FALSE(s.GruppenAktion);
    EXPECT_EQ(s.Profil, 2);
    s.ProfilGeaendert(3);
    // One answer is enough. Name and time of "P" are unchanged, so the store overwrites operation
    // 2 without the second question about overwriting.
    boxen.antworten = {MsgDlgKnopf::Yes};
    s.SchaltvorgangGewaehlt(0);
    EXPECT_TRUE(boxen.Gefragt("Wollen Sie den bestehenden Schaltvorgang ablegen?"));
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.nr(2).Profil, 3);
    EXPECT_EQ(s.Name, "B");
}

TEST_F(Schaltplan, UngueltigeGruppenverweiseZeigenEinenLeerenNamen) {
    Grundausstattung();
    // Only three groups exist, so 0 and 77 refer to nothing. The page still shows an entry for
    // each, with an empty name that comes before "Pumpe" in the list.
    SchaltvorgangAnhaengen("X", Uhr(8, 0), {0, 2, 77});
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    EXPECT_EQ(s.GruppenInSchaltvorgang, (std::vector<std::string>{"", "", "Pumpe"}));
    s.NameGeaendert("X");
    ASSERT_TRUE(s.Ablegen());
    const TSchaltvorgang& sv = Konfiguration.Schaltvorgaenge.nr(1);
    // Storing writes back only references that resolve to a group. Three entries shrink to one,
    // and group 2 moves to the first place.
    EXPECT_EQ(sv.Anzahl.get(), 1);
    EXPECT_EQ(sv.Gruppen[0].get(), 2);
}

// ---------------------------------------------------------------------------------------------------
// The channel window's lines

TEST_F(Schaltplan, ZeilenDerVerbraucher) {
    struct Fall {
        uint8_t station;
        const char* erwartet;
    };
    const Fall faelle[] = {
        {0, "Busadr. 007, KRP am Bus , Kanal 03 : Ventil.....................EIN"},
        {3, "Busadr. 007, KRQ 03     , Kanal 03 : Ventil.....................EIN"},
        {10, "Busadr. 007, KRQ 10     , Kanal 03 : Ventil.....................EIN"},
        {255, "Busadr. 007, KRQ am Bus , Kanal 03 : Ventil.....................EIN"},
    };
    for (const Fall& f : faelle) {
        TObj_ParamInfo p;
        // For a switching channel Art carries the station: 0 gives "KRP am Bus", 255 gives "KRQ am
        // Bus", and the values between tried here give "KRQ" with two digits. The text is padded
        // so that the columns after it stay aligned.
        p.Art = f.station;
        p.Busadresse = 7;
        p.SWNO = 3;
        p.Name = "Ventil";
        p.Rohwert[0] = ZustandEin;
        EXPECT_EQ(VerbraucherZeile(p), f.erwartet) << int(f.station);
    }
    TObj_ParamInfo lang;
    lang.Art = 0;
    lang.Busadresse = 12;
    lang.SWNO = 1;
    // The name column is 27 characters wide. "Ventil" is filled up with 21 dots, while this name
    // of 30 characters is cut after "Kanalname d", and the state follows without a gap.
    lang.Name = "Ein sehr langer Kanalname der ";
    lang.Rohwert[0] = ZustandReg;
    EXPECT_EQ(VerbraucherZeile(lang), "Busadr. 012, KRP am Bus , Kanal 01 : Ein sehr langer Kanalname dREG");
    TObj_ParamInfo param;
    // With KanalartParameter in Art the line takes another form: the device name from Geraetecode
    // replaces the station, there is no channel number, and the raw value is shown with its unit
    // instead of a switching state.
    param.Art = KanalartParameter;
    param.Geraetecode = GeraetecodeKRP;
    param.Busadresse = 5;
    param.Name = "Sollwert";
    param.TYP = dtBYTE;
    param.MULTIPLIKATOR = 1;
    param.OBER_GRENZE = 255;
    param.Einheitentext = "Grad";
    param.Rohwert[0] = 21;
    EXPECT_EQ(VerbraucherZeile(param), "Busadr. 005, KRP7701, Sollwert................... = 21 Grad");
    // A command shows without " = ": its fixed value is the command itself.
    param.Name = "Uhr stellen";
    // Rohwert still holds 21 from the check before, so this also shows that a command leaves out a
    // value that is present.
    param.TYP = dtBARRAY;
    param.VERARBEITUNGSTYP = VerarbeitungKommando;
    param.Einheitentext.clear();
    EXPECT_EQ(VerbraucherZeile(param), "Busadr. 005, KRP7701, Uhr stellen................");
}

TEST_F(Schaltplan, KanalZeilenEinesSchaltvorgangs) {
    Grundausstattung();
    // The kind goes in as the station argument and the device code as the CSV_ID, from which the
    // line gets "KRP7701". This is channel 4, the only member of group 4.
    KanalAnhaengen(9, KanalartParameter, 4, "Temperatur", GeraetecodeKRP);
    GruppeAnhaengen("Param", {4});
    SchaltvorgangAnhaengen("Beide", Uhr(7, 30, 5), {1, 3, 4});
    const std::vector<std::string> z = SchaltvorgangKanalZeilen(Konfiguration.Schaltvorgaenge.nr(1), Konfiguration);
    // Five heading lines, two channels from "Licht", one from "Alles" and one from "Param" make
    // nine.
    ASSERT_EQ(z.size(), 9u);
    EXPECT_EQ(z[0], "Uhrzeit: 07:30:05");
    EXPECT_EQ(z[1], "Schaltvorgang: Beide");
    EXPECT_EQ(z[2], "");
    EXPECT_EQ(z[3], "beteiligte Schaltkan\xE4le:");
    // The rule is as wide as a switching channel line: 37 characters up to the name, 27 for the
    // name and 3 for the state. For a profile it is 54, the length of the sentence about the
    // terminals.
    EXPECT_EQ(z[4], std::string(67, '-'));
    // Channel 1 is in "Licht" and "Alles": listed twice.
    EXPECT_EQ(z[5], "Busadr. 001, KRP am Bus , Kanal 01 : Licht Halle................EIN");
    EXPECT_EQ(z[6], "Busadr. 001, KRP am Bus , Kanal 02 : Licht Hof..................EIN");
    EXPECT_EQ(z[7], "Busadr. 001, KRP am Bus , Kanal 01 : Licht Halle................EIN");
    // rfind with start position 0 tests only whether the line begins with this text. The value
    // after the name is left open.
    EXPECT_EQ(z[8].rfind("Busadr. 009, KRP7701, Temperatur.................", 0), 0u) << z[8];

    SchaltvorgangAnhaengen("P0", Uhr(1, 0), {}, 0);
    SchaltvorgangAnhaengen("P2", Uhr(2, 0), {}, 2);
    EXPECT_EQ(SchaltvorgangKanalZeilen(Konfiguration.Schaltvorgaenge.nr(2), Konfiguration),
              (std::vector<std::string>{"Uhrzeit: 01:00:00", "Schaltvorgang: P0", std::string(54, '-'),
                                        "Das an den Klemmen eingestellte Profil wird aktiviert!"}));
    EXPECT_EQ(SchaltvorgangKanalZeilen(Konfiguration.Schaltvorgaenge.nr(3), Konfiguration).back(),
              "Profil 2 wird aktiviert!");
}

TEST_F(Schaltplan, UngueltigeVerweiseFehlenInDerVerbraucherliste) {
    Grundausstattung();
    GruppeAnhaengen("Kaputt", {0, 1, 200});
    // Bad references occur on both levels. Of the groups only 4 exists, and of its channels only
    // 1, so a single entry remains out of all the combinations. Invalid ones are skipped without
    // leaving gaps in the list.
    SchaltvorgangAnhaengen("X", Uhr(8, 0), {0, 4, 999});
    TSchaltvorgangVerbraucherliste liste;
    int anzahl = 0;
    VerbraucherlisteErmitteln(Konfiguration.Schaltvorgaenge.nr(1), Konfiguration, liste, anzahl);
    ASSERT_EQ(anzahl, 1);
    EXPECT_EQ(liste[0]->Name, "Licht Halle");
}

TEST_F(Schaltplan, DerEditorZeigtSeinenSchaltvorgangVorDemAblegen) {
    Grundausstattung();
    TSchaltvorgangsseite s(Konfiguration);
    s.Laden();
    GruppeWaehlen(s, "Pumpe");
    s.NameGeaendert("Neu");
    s.ZeitGeaendert(Uhr(5, 0));
    // Copies the page's unsaved state into SchaltvorgangPuffer, so the channel lines can be built
    // from it as from a stored operation. The record stays empty, as the last check confirms.
    s.PufferFuellen(SchaltvorgangPuffer);
    const std::vector<std::string> z = SchaltvorgangKanalZeilen(SchaltvorgangPuffer, Konfiguration);
    ASSERT_EQ(z.size(), 6u);
    EXPECT_EQ(z[1], "Schaltvorgang: Neu");
    EXPECT_EQ(z[5], "Busadr. 002, KRQ am Bus , Kanal 01 : Pumpe......................EIN");
    EXPECT_EQ(Konfiguration.Schaltvorgaenge.anzahl(), 0u);
}

// ---------------------------------------------------------------------------------------------------
// Day programs

class Tagesprogramme : public Schaltplan {
protected:
    // The override replaces the inherited SetUp, so the base has to be called explicitly, and
    // before anything is appended. Afterwards operations 1 to 3 are "A" at 06:00, "B" at 08:00 and
    // "C" at 10:00.
    void SetUp() override {
        Schaltplan::SetUp();
        Grundausstattung();
        SchaltvorgangAnhaengen("A", Uhr(6, 0), {1});
        SchaltvorgangAnhaengen("B", Uhr(8, 0), {2});
        SchaltvorgangAnhaengen("C", Uhr(10, 0), {3});
    }
    // Finds an operation by its full list text, time and name as in "06:00:00 : A". Returns the
    // 0-based list position or -1.
    int Def(TTagesprogrammseite& t, const std::string& text) {
        for (std::size_t i = 0; i < t.DefSchaltvorgaenge.size(); ++i)
            if (t.DefSchaltvorgaenge[i].Text == text) return static_cast<int>(i);
        return -1;
    }
    // Ignores the outcome of the takeover, unlike GruppeWaehlen, because a test also uses it to
    // add an operation that is already there.
    void Hinzufuegen(TTagesprogrammseite& t, const std::string& text) {
        t.DefAuswahl = Def(t, text);
        t.SchaltvorgangUebernehmen();
    }
    std::vector<std::string> AmTag(const TTagesprogrammseite& t) {
        std::vector<std::string> v;
        for (const auto& e : t.AmTag) v.push_back(e.Text);
        return v;
    }
};

TEST_F(Tagesprogramme, AblegenAlsTabelle) {
    struct Fall {
        const char* name;
        const char* eingabe;
        bool mitVorgang;
        std::size_t anzahl;
        const char* meldung;
        // Not every refusal sets the flag: a missing or reserved name does, a day without
        // operations does not. The table keeps the two apart.
        bool nichtAbgelegt;
    };
    const Fall faelle[] = {
        {"ohne Namen", "   ", true, 1, "Bitte geben Sie dem Tagesprogamm einen eindeutigen Namen!", true},
        {"leerer Tag", "Neu", false, 1, "Es sind keine Schaltvorg\xE4nge f\xFCr dieses Tagesprogramm definiert!", false},
        {"Platzhaltername", " _keine schalthandlungen_ ", true, 1,
         "Bitte geben Sie dem Tagesprogamm einen eindeutigen Namen!", true},
        {"vorhandener Name in anderer Schreibung", "  werktag ", true, 1, "", false},
        {"neuer Name", "Feiertag", true, 2, "", false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Clears only the day programs. The operations from SetUp have to stay, since each row
        // refers to them by number and text.
        TagesprogrammeLeeren(Konfiguration);
        TagesprogrammAnhaengen("Werktag", {1, 2});
        boxen.texte.clear();
        TTagesprogrammseite t(Konfiguration);
        t.Laden();
        t.Leeren();
        t.NameGeaendert(f.eingabe);
        if (f.mitVorgang) Hinzufuegen(t, "10:00:00 : C");
        const bool abgelegt = t.Ablegen();
        EXPECT_EQ(abgelegt, *f.meldung == '\0');
        EXPECT_EQ(TagesprogrammNichtAbgelegt, f.nichtAbgelegt);
        EXPECT_EQ(Konfiguration.Tagesprogramme.anzahl(), f.anzahl);
        if (*f.meldung != '\0') {
            EXPECT_TRUE(boxen.Gefragt(f.meldung));
        }
        // Only the row with the existing name in another spelling gets here. "  werktag " matches
        // "Werktag" without blanks and case, so that program is replaced without a question: the
        // name becomes "werktag" and the operations {1, 2} become {3}.
        if (abgelegt && f.anzahl == 1) {
            EXPECT_EQ(Konfiguration.Tagesprogramme.nr(1).Name.str(), "werktag");
            EXPECT_EQ(Vorgaenge(1), (std::vector<uint16_t>{3}));
        }
    }
}

TEST_F(Tagesprogramme, HundertTagesprogrammeUndHundertSchaltvorgaengeSindDieGrenze) {
    for (int i = 0; i < 100; ++i) TagesprogrammAnhaengen(("T" + std::to_string(i)).c_str(), {1});
    TTagesprogrammseite t(Konfiguration);
    t.Laden();
    t.Leeren();
    t.NameGeaendert("Neu");
    Hinzufuegen(t, "06:00:00 : A");
    EXPECT_FALSE(t.Ablegen());
    EXPECT_TRUE(boxen.Gefragt("Es k\xF6nnen maximal 100 Tagesprogramme definiert werden!"));
    EXPECT_EQ(Konfiguration.Tagesprogramme.anzahl(), 100u);

    // The same operation twice is one item; the 101st operation is refused.
    Hinzufuegen(t, "06:00:00 : A");
    EXPECT_EQ(t.AmTag.size(), 1u);
    for (int i = 0; i < 100; ++i) SchaltvorgangAnhaengen(("V" + std::to_string(i)).c_str(), Uhr(11, 0, i), {1});
    // The new operations reach the page's selection list only by loading again. There are now 103
    // of them, so the loop has 100 accepted and the last three refused.
    t.Laden();
    t.Leeren();
    for (std::size_t i = 0; i < t.DefSchaltvorgaenge.size(); ++i) {
        t.DefAuswahl = static_cast<int>(i);
        t.SchaltvorgangUebernehmen();
    }
    EXPECT_EQ(t.AmTag.size(), 100u);
    EXPECT_TRUE(boxen.Gefragt("Einem Tagesprogramm k\xF6nnen maximal 100 Schaltvorg\xE4nge zugeordnet werden!"));
}

TEST_F(Tagesprogramme, EinBenutztesTagesprogrammWirdNichtGeloescht) {
    TagesprogrammAnhaengen("Werktag", {1});
    Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[1] = 1;  // Monday
    // The exception day is set up by hand: the count has to cover the entry, and its text is
    // cleared so that the message names it by its dates. Both dates are whole day numbers and both
    // ends are printed, so 46023 to 46025 reads 01.01.2026 to 03.01.2026.
    Konfiguration.Ausnahmetage.Anzahl = 1;
    TAusnahmetag& a = Konfiguration.Ausnahmetage.nr(1);
    a.Text.clear();
    a.ErsterTag = 46023.0;  // 2026-01-01
    a.LetzterTag = 46025.0;
    a.Tagesprogramm = 1;
    TTagesprogrammseite t(Konfiguration);
    t.Laden();
    t.Auswahl = 0;
    EXPECT_FALSE(t.TagesprogrammEntfernen());
    ASSERT_FALSE(boxen.texte.empty());
    EXPECT_EQ(boxen.texte.back(),
              "Das Tagesprogramm \"Werktag\" kann nicht gel\xF6scht werden!\n\nDieses Tagesprogramm wird im "
              "Wochenprogramm an folgenden Tagen benutzt:\nMontag!\n\nDieses Tagesprogramm wird an folgenden "
              "Ausnahmetagen benutzt:\n01.01.2026 bis 03.01.2026!");
    EXPECT_EQ(Konfiguration.Tagesprogramme.anzahl(), 1u);
}

TEST_F(Tagesprogramme, LoeschenSenktDieVerweiseInWochenprogrammenUndAusnahmen) {
    TagesprogrammAnhaengen("Eins", {1});
    TagesprogrammAnhaengen("Zwei", {2});
    TagesprogrammAnhaengen("Drei", {3});
    for (std::size_t w = 1; w <= MaxWochenprogramme; ++w)
        for (std::size_t tag = 0; tag < 7; ++tag) Konfiguration.Wochenprogramme.nr(w).Tagesprogramme[tag] = tag % 2 ? 3 : 1;
    Konfiguration.Ausnahmetage.Anzahl = 2;
    Konfiguration.Ausnahmetage.nr(1).Tagesprogramm = 3;
    Konfiguration.Ausnahmetage.nr(2).Tagesprogramm = 1;
    TTagesprogrammseite t(Konfiguration);
    t.Laden();
    // The list is sorted by name, not by number, so the position of "Zwei" is looked up instead of
    // being derived from its number 2.
    t.Auswahl = static_cast<int>(std::find(t.Tagesprogramme.begin(), t.Tagesprogramme.end(), "Zwei") -
                                 t.Tagesprogramme.begin());
    ASSERT_TRUE(t.TagesprogrammEntfernen());
    EXPECT_EQ(Konfiguration.Tagesprogramme.anzahl(), 2u);
    EXPECT_EQ(Konfiguration.Tagesprogramme.nr(2).Name.str(), "Drei");
    for (std::size_t w = 1; w <= MaxWochenprogramme; ++w)
        for (std::size_t tag = 0; tag < 7; ++tag)
            EXPECT_EQ(Konfiguration.Wochenprogramme.nr(w).Tagesprogramme[tag].get(), tag % 2 ? 2 : 1);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).Tagesprogramm.get(), 2);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(2).Tagesprogramm.get(), 1);
    EXPECT_EQ(t.Tagesprogramme, (std::vector<std::string>{"Drei", "Eins"}));
}

TEST_F(Tagesprogramme, EinTagesprogrammMitDemPlatzhalternamenAusEinerDatei) {
    TagesprogrammAnhaengen("Eins", {1});
    TagesprogrammAnhaengen("_Keine Schalthandlungen_", {2, 1});
    TagesprogrammAnhaengen("Drei", {3});
    // Clears every weekday first, so that the two references set below are the only ones. The
    // value 0 means that no day program is assigned.
    for (TWochenprogramm& w : Konfiguration.Wochenprogramme.Eintraege)
        for (TWord& tag : w.Tagesprogramme) tag = 0;
    Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[0] = 3;
    Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[2] = 2;
    TTagesprogrammseite t(Konfiguration);
    t.Laden();
    // The program is number 2 in the record but stands first in the list, so position 0 selects it
    // below.
    ASSERT_EQ(t.Tagesprogramme.front(), "_Keine Schalthandlungen_");
    // Shown with its operations.
    EXPECT_EQ(t.Name, "_Keine Schalthandlungen_");
    EXPECT_EQ(AmTag(t), (std::vector<std::string>{"06:00:00 : A", "08:00:00 : B"}));
    // Used on Tuesday: refused.
    t.Auswahl = 0;
    EXPECT_FALSE(t.TagesprogrammEntfernen());
    EXPECT_TRUE(boxen.Gefragt("Dienstag"));
    // Unused: deleted, and only the numbers above it move.
    Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[2] = 0;
    t.Auswahl = 0;
    ASSERT_TRUE(t.TagesprogrammEntfernen());
    EXPECT_EQ(Konfiguration.Tagesprogramme.anzahl(), 2u);
    EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[0].get(), 2);
    // The 0 has to stay 0. Lowering references applies only to numbers above the deleted one, here
    // 3 to 2.
    EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[1].get(), 0);
}

TEST_F(Tagesprogramme, NachJaWirdDasAngeklickteTagesprogrammGezeigt) {
    TagesprogrammAnhaengen("Mitte", {2});
    TagesprogrammAnhaengen("Zuletzt", {3});
    TTagesprogrammseite t(Konfiguration);
    t.Laden();
    t.Leeren();
    t.NameGeaendert("Anfang");
    Hinzufuegen(t, "06:00:00 : A");
    boxen.antworten = {MsgDlgKnopf::Yes};
    // "Zuletzt" is item 1; the new "Anfang" is sorted in before it.
    EXPECT_TRUE(t.TagesprogrammGewaehlt(1));
    EXPECT_EQ(t.Name, "Zuletzt");
    // After the store the list reads Anfang, Mitte, Zuletzt. Position 1 would now be "Mitte", so
    // the page has to find the clicked program again by more than its position.
    EXPECT_EQ(t.Tagesprogramme[t.Auswahl], "Zuletzt");
    EXPECT_EQ(Konfiguration.Tagesprogramme.anzahl(), 3u);

    // A store refused for a missing name keeps the edits.
    t.NameGeaendert("");
    Hinzufuegen(t, "06:00:00 : A");
    boxen.antworten = {MsgDlgKnopf::Yes};
    EXPECT_FALSE(t.TagesprogrammGewaehlt(0));
    // The page still shows "Zuletzt" with its operation at 10:00, and the added one is sorted in
    // before it by time. Both survive the refused store, but no list item is selected any more.
    EXPECT_EQ(AmTag(t), (std::vector<std::string>{"06:00:00 : A", "10:00:00 : C"}));
    EXPECT_EQ(t.Auswahl, -1);
}

TEST_F(Tagesprogramme, UngueltigeSchaltvorgangsnummernWerdenNichtAbgelegt) {
    TagesprogrammAnhaengen("Kaputt", {0, 2, 400});
    TTagesprogrammseite t(Konfiguration);
    t.Laden();
    // Numbers 0 and 400 have no operation behind them and appear with time zero and no name, which
    // sorts them to the front.
    EXPECT_EQ(AmTag(t), (std::vector<std::string>{"00:00:00 : ", "00:00:00 : ", "08:00:00 : B"}));
    t.NameGeaendert("Kaputt");
    ASSERT_TRUE(t.Ablegen());
    // Storing from the page drops the invalid numbers. This differs from the sorting done when a
    // switching operation is stored, which keeps them at the end.
    EXPECT_EQ(Vorgaenge(1), (std::vector<uint16_t>{2}));
}

}  // namespace
