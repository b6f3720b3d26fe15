// The week-program and exception-day pages without a window, on the program's record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Ausnahmeseite.h"
#include "Editorseiten.h"
#include "KRBVAR.h"
#include "Tagesprogrammseite.h"
#include "Wochenprogrammseite.h"
#include "clock.h"
#include "gruppen_test_support.h"
#include "obj_msgdlg.h"

namespace {

using gruppen_test::TFragen;

// Turns a calendar date into the page's date value, a double whose whole part is the day number. A
// fraction added to it is the time of day, so Datum(2026, 4, 20) + 0.75 is 18:00 on that day, and
// d + 1 is the following day.
double Datum(int j, unsigned m, unsigned t) { return static_cast<double>(platform::DaysFromCivil(j, m, t)); }

class Planseiten : public gruppen_test::TSeitenTest {
protected:
    // Appends a day program with an empty third argument and returns what the helper returns. Day
    // programs are numbered from 1 in the order of these calls, and 0 means no switching, so a
    // test must call this in the order of the numbers it checks.
    std::size_t Tp(const char* name) { return gruppen_test::TagesprogrammAnhaengen(Konfiguration, name, {}); }
};

// ---------------------------------------------------------------------------------------------------
// Week program

TEST_F(Planseiten, NamesLeadToTheFirstMatchingDayProgram) {
    // The first two names differ just in case and outer blanks, which the lookup ignores. Both
    // spellings therefore lead to number 1, and number 2 can be reached by its number but not by
    // its name.
    Tp("Werktag");
    Tp(" werktag ");
    Tp("Feiertag");
    EXPECT_EQ(TagesprogrammNachName("WERKTAG", Konfiguration), 1);
    EXPECT_EQ(TagesprogrammNachName(" werktag ", Konfiguration), 1);
    EXPECT_EQ(TagesprogrammNachName("Feiertag", Konfiguration), 3);
    EXPECT_EQ(TagesprogrammNachName("Sonstwas", Konfiguration), 0);
    // The text for no switching gives 0, as does an unknown name, so a caller can't tell the two
    // apart by the result.
    EXPECT_EQ(TagesprogrammNachName(KeineSchalthandlungenText, Konfiguration), 0);
    EXPECT_EQ(TagesprogrammnameZuNummer(0, Konfiguration), KeineSchalthandlungenText);
    // With three day programs, 4 is the first number past the count. Such a number gives an empty
    // text, unlike 0, which has a text of its own.
    EXPECT_EQ(TagesprogrammnameZuNummer(4, Konfiguration), "");
    EXPECT_EQ(TagesprogrammnameZuNummer(60000, Konfiguration), "");
}

// The loop below gives the days of week program 1 the numbers 1, 2, 3, 0, 1, 2, 3 from (tag + 1) %
// 4. That puts the second day on day program 2 and the fourth on 0, the two values checked after
// showing.
TEST_F(Planseiten, ShowingTheWeekPageWritesNothingAndAssignmentsGoToWeekProgramOne) {
    Tp("Werktag");
    Tp("WERKTAG");
    Tp("Feiertag");
    Konfiguration.Wochenprogramme.Anzahl = 3;
    for (std::size_t w = 1; w <= 3; ++w)
        for (std::size_t tag = 0; tag < 7; ++tag)
            Konfiguration.Wochenprogramme.nr(w).Tagesprogramme[tag] = static_cast<uint16_t>((tag + w) % 4);
    Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[6] = 99;  // past the count
    // A copy of the whole record. Comparing all its bytes later finds a write anywhere in it, also
    // in the week programs that the page doesn't show.
    auto vorher = std::make_unique<TKonfiguration>(Konfiguration);
    TWochenprogrammseite seite(Konfiguration);
    seite.Anzeigen();
    EXPECT_EQ(std::memcmp(vorher.get(), &Konfiguration, sizeof Konfiguration), 0);
    // Going from number to text keeps the spelling of program 2. The way back through the name
    // would give 1, which is what the assignment further down does.
    EXPECT_EQ(seite.Tage[1], "WERKTAG");  // day program 2, shown by number
    EXPECT_EQ(seite.Tage[3], KeineSchalthandlungenText);
    EXPECT_EQ(seite.Tage[6], "");
    // Three day programs and, in front of them, the line for no switching.
    ASSERT_EQ(seite.Tagesprogramme.size(), 4u);
    EXPECT_EQ(seite.Tagesprogramme.front(), KeineSchalthandlungenText);

    seite.Auswahl = 3;  // "WERKTAG" or "Werktag": both lead to day program 1
    // The argument counts weekdays from 1, while the arrays Tage and Tagesprogramme count from 0,
    // so day 6 is index 5.
    ASSERT_TRUE(seite.Zuweisen(6));
    EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[5].get(), 1);
    // The expected change is made in the copy as well. If the records are then equal, the
    // assignment touched this one number and nothing else, not even the out-of-range 99 on the
    // last day.
    vorher->Wochenprogramme.nr(1).Tagesprogramme[5] = 1;
    EXPECT_EQ(std::memcmp(vorher.get(), &Konfiguration, sizeof Konfiguration), 0);
}

// Showing a record without a week program must cope with the count of 0 and leave it as it is. The
// count goes up to 1 with the first assignment, because week program 1 would otherwise hold a
// value the count doesn't cover.
TEST_F(Planseiten, ACountOfZeroBecomesOneAtTheFirstAssignment) {
    Tp("Werktag");
    Konfiguration.Wochenprogramme.Anzahl = 0;
    TWochenprogrammseite seite(Konfiguration);
    seite.Anzeigen();
    EXPECT_EQ(Konfiguration.Wochenprogramme.anzahl(), 0u);
    for (const std::string& t : seite.Tage) EXPECT_EQ(t, KeineSchalthandlungenText);
    seite.Auswahl = 1;
    EXPECT_EQ(seite.Tagesprogramme[1], "Werktag");
    ASSERT_TRUE(seite.Zuweisen(2));
    EXPECT_EQ(Konfiguration.Wochenprogramme.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[1].get(), 1);
}

// Seven letters stand for the days 1 to 7, in upper or lower case. A case with day 0 is a key that
// belongs to no weekday: it must return false and assign nothing.
TEST_F(Planseiten, WeekdayLettersAssignTheSelectedLine) {
    Tp("Werktag");
    const struct {
        char taste;
        int tag;
    } faelle[] = {{'S', 1}, {'m', 2}, {'D', 3}, {'W', 4}, {'n', 5}, {'F', 6}, {'A', 7}, {'X', 0}, {'1', 0}};
    // The record is emptied for each case, since an assignment left by the previous letter would
    // otherwise show up as a wrong day in this one.
    for (const auto& f : faelle) {
        KonfigurationLeeren(Konfiguration, true);
        Tp("Werktag");
        TWochenprogrammseite seite(Konfiguration);
        seite.Anzeigen();
        EXPECT_FALSE(seite.Buchstabe(f.taste)) << f.taste;  // no line selected
        seite.Auswahl = 1;
        EXPECT_EQ(seite.Buchstabe(f.taste), f.tag != 0) << f.taste;
        // Looks at all seven days and not just the expected one, so a letter that also sets a
        // neighbouring day fails here.
        for (int tag = 1; tag <= 7; ++tag)
            EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[tag - 1].get(), tag == f.tag ? 1 : 0)
                << f.taste << tag;
        if (f.tag) {
            EXPECT_EQ(seite.Tage[static_cast<std::size_t>(f.tag - 1)], "Werktag");
        }
    }
}

// Removing a day's program writes the number 0 into its place. The day stays in the week program
// and is shown with the text for no switching.
TEST_F(Planseiten, DeleteMeansNoSwitching) {
    Tp("Werktag");
    Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[5] = 1;
    TWochenprogrammseite seite(Konfiguration);
    seite.Anzeigen();
    seite.Entfernen(6);
    EXPECT_EQ(Konfiguration.Wochenprogramme.nr(1).Tagesprogramme[5].get(), 0);
    EXPECT_EQ(seite.Tage[5], KeineSchalthandlungenText);
}

// ---------------------------------------------------------------------------------------------------
// Exception days

class Ausnahmen : public Planseiten {
protected:
    // Eins to Fuenf get the numbers 1 to 5, which the tests below use directly. The page receives
    // today's date as a function that reads the member heute when called, so a test may change the
    // day after the page exists.
    void SetUp() override {
        Planseiten::SetUp();
        for (const char* n : {"Eins", "Zwei", "Drei", "Vier", "Fuenf"}) Tp(n);
        seite = std::make_unique<TAusnahmeseite>(Konfiguration, [this] { return heute; });
        seite->Anzeigen(false);
    }
    // Fills the fields and stores (nummer -1: new).
    bool Ablegen(double von, double bis, int tp, const std::string& text, int nummer = -1) {
        // Writes the fields directly and not through VonGeaendert and BisGeaendert, which would
        // pull the other date along. This is what lets a test offer a from date that lies after
        // the to date.
        seite->Von = von;
        seite->Bis = bis;
        seite->Tagesprogramm = tp;
        seite->Erlaeuterung = text;
        return seite->Ablegen(nummer);
    }
    // Puts a range into the record without the page's checks and without sorting by the page, so
    // overlapping, equal or damaged ranges can be set up. The page shows them after the next
    // Anzeigen.
    void Anhaengen(double von, double bis, uint16_t tp, const char* text) {
        gruppen_test::AusnahmeAnhaengen(Konfiguration, von, bis, tp, text);
    }
    // Six in the evening. A range that ends today has the end value Datum(2026, 4, 20), which is
    // smaller than this, so the check for expired ranges has to compare whole days. The member
    // stands before seite and so outlives the page that reads it.
    double heute = Datum(2026, 4, 20) + 0.75;
    std::unique_ptr<TAusnahmeseite> seite;
};

// One row breaks two rules at once, with both dates past and in the wrong order. It expects the
// message about the order, which shows that this check comes before the one for expired ranges.
TEST_F(Ausnahmen, StoreChecksInOrder) {
    const double mai1 = Datum(2026, 5, 1), mai3 = Datum(2026, 5, 3), mai4 = Datum(2026, 5, 4),
                 mai10 = Datum(2026, 5, 10), april = Datum(2026, 4, 25), gestern = Datum(2026, 4, 19),
                 heute0 = Datum(2026, 4, 20);
    // A tp of -1 is no selection and is refused, while 0 is a valid choice, no switching, and is
    // stored in the last row. Ranges include both end days: with 1 to 10 May taken, a range from
    // the 10th collides and one from the 11th does not. An explanation of blanks counts as
    // missing.
    const struct Fall {
        const char* name;
        double von, bis;
        int tp;
        const char* text;
        std::vector<MsgDlgKnopf> antworten;
        bool gespeichert;
        const char* meldung;
        TAusnahmeseite::TFokus fokus;
    } faelle[] = {
        {"from after to", mai4, mai3, 1, "x", {}, false, "endet vor seinem Beginn", TAusnahmeseite::TFokus::Von},
        {"from after to, both past", gestern, gestern - 3, 1, "x", {}, false, "endet vor seinem Beginn",
         TAusnahmeseite::TFokus::Von},
        {"ended yesterday", gestern - 3, gestern, 1, "x", {}, false, "bereits abgelaufen", TAusnahmeseite::TFokus::Bis},
        {"ends today", heute0 - 3, heute0, 1, "x", {}, true, "", TAusnahmeseite::TFokus::Keiner},
        {"no day program", mai3, mai4, -1, "x", {}, false, "kein Tagesprogramm", TAusnahmeseite::TFokus::Tagesprogramme},
        {"no explanation, No", mai3, mai4, 1, "  ", {MsgDlgKnopf::No}, false, "Erl\xE4uterungstext",
         TAusnahmeseite::TFokus::Erlaeuterung},
        {"no explanation, Yes", april, april, 1, "", {MsgDlgKnopf::Yes}, true, "Erl\xE4uterungstext",
         TAusnahmeseite::TFokus::Keiner},
        {"duplicate", mai1, mai10, 2, "y", {}, false, "existiert schon", TAusnahmeseite::TFokus::Tagesprogramme},
        {"inside", mai3, mai4, 3, "y", {}, false, "-Mai vom 01.05.2026 bis 10.05.2026: Zwei",
         TAusnahmeseite::TFokus::Tagesprogramme},
        {"around", mai1 - 1, mai10 + 1, 3, "y", {}, false, "-Mai vom", TAusnahmeseite::TFokus::Tagesprogramme},
        {"touching the last day", mai10, mai10 + 2, 3, "y", {}, false, "-Mai vom",
         TAusnahmeseite::TFokus::Tagesprogramme},
        {"after", mai10 + 1, mai10 + 2, 0, "y", {}, true, "", TAusnahmeseite::TFokus::Keiner},
    };
    // Each case starts with one stored range, 1 to 10 May with day program 2. A successful store
    // therefore leaves two ranges.
    for (const Fall& f : faelle) {
        KonfigurationLeeren(Konfiguration, true);
        for (const char* n : {"Eins", "Zwei", "Drei"}) Tp(n);
        Anhaengen(mai1, mai10, 2, "Mai");
        seite->Anzeigen(false);
        auto vorher = std::make_unique<TKonfiguration>(Konfiguration);
        boxen.texte.clear();
        boxen.antworten = f.antworten;
        // Reset by hand, because the focus wanted by the previous refusal would otherwise be taken
        // for the result of this case.
        seite->Fokus = TAusnahmeseite::TFokus::Keiner;
        EXPECT_EQ(Ablegen(f.von, f.bis, f.tp, f.text), f.gespeichert) << f.name;
        EXPECT_EQ(seite->Fokus, f.fokus) << f.name;
        // An empty meldung means that no message box may appear at all, not merely that its text
        // is unimportant.
        if (*f.meldung) {
            EXPECT_TRUE(boxen.Gefragt(f.meldung)) << f.name;
        } else {
            EXPECT_TRUE(boxen.texte.empty()) << f.name;
        }
        if (!f.gespeichert) {
            // A refusal must leave the record byte for byte as it was and keep the typed fields,
            // so the user can correct them and store again.
            EXPECT_EQ(std::memcmp(vorher.get(), &Konfiguration, sizeof Konfiguration), 0) << f.name;
            EXPECT_EQ(seite->Von, f.von) << f.name;  // the typed fields stay
        } else {
            EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 2u) << f.name;
        }
    }
}

// The overlap must be found whichever range is stored first: here the new range encloses the old
// one, so neither of its end days lies inside the stored range.
TEST_F(Ausnahmen, OverlapIsRefusedInEitherOrderAndARangeMayOverwriteItself) {
    const double mai1 = Datum(2026, 5, 1), mai3 = Datum(2026, 5, 3), mai4 = Datum(2026, 5, 4),
                 mai10 = Datum(2026, 5, 10);
    ASSERT_TRUE(Ablegen(mai3, mai4, 1, "kurz"));
    EXPECT_FALSE(Ablegen(mai1, mai10, 1, "lang"));
    EXPECT_TRUE(boxen.Gefragt("-kurz vom 03.05.2026 bis 04.05.2026: Eins"));
    seite->Zeile = 1;
    // With a number given, the range is stored over that entry and isn't compared with it.
    // Otherwise a changed explanation would be refused as an overlap of the range with itself.
    ASSERT_TRUE(Ablegen(mai3, mai4, 1, "kurz, neu", 1));
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).Text.str(), "kurz, neu");
    // The explanation is cut to 30 characters.
    ASSERT_TRUE(Ablegen(mai3, mai4, 1, std::string(40, 'x'), 1));
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).Text.str(), std::string(30, 'x'));
}

// The explanation is stored without blanks at its ends, as the other pages store names: a CSV file
// or the controller gives it back without them (and a CSV write would warn of it).
TEST_F(Ausnahmen, TheExplanationIsStoredWithoutBlanksAtItsEnds) {
    // The last case shows the order of the steps: without its two leading blanks the text is 29 x,
    // a blank and a y, 31 characters. Cutting to 30 leaves the blank at the end, so blanks must go
    // after the cut too. Blanks inside the text stay.
    const double mai3 = Datum(2026, 5, 3), mai4 = Datum(2026, 5, 4);
    const struct Fall {
        std::string getippt, gespeichert;
    } faelle[] = {
        {" Ostern ", "Ostern"},
        {"Ostern\t", "Ostern"},
        {"Tag  der Arbeit", "Tag  der Arbeit"},
        // Cut to 30 characters where a blank follows the 29th.
        {"  " + std::string(29, 'x') + " y", std::string(29, 'x')},
    };
    // The cases use the same two days, so the range of the previous case has to be gone or the
    // store would be refused as an overlap.
    for (const Fall& f : faelle) {
        KonfigurationLeeren(Konfiguration, true);
        for (const char* n : {"Eins", "Zwei"}) Tp(n);
        seite->Anzeigen(false);
        ASSERT_TRUE(Ablegen(mai3, mai4, 1, f.getippt)) << f.getippt;
        EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).Text.str(), f.gespeichert) << f.getippt;
    }
}

// Stored as c, a, b, the ranges must appear as a, b, c by date. Row numbers count from 1 and the
// vector Zeilen from 0, so row 2 is Zeilen[1].
TEST_F(Ausnahmen, TheTableStaysSortedAndRowsStandForRanges) {
    const double d = Datum(2026, 6, 1);
    ASSERT_TRUE(Ablegen(d + 20, d + 21, 1, "c"));
    ASSERT_TRUE(Ablegen(d, d + 1, 2, "a"));
    ASSERT_TRUE(Ablegen(d + 10, d + 11, 0, "b"));
    ASSERT_EQ(seite->Zeilen.size(), 3u);
    EXPECT_EQ(seite->Zeilen[0][3], "a");
    EXPECT_EQ(seite->Zeilen[1][3], "b");
    EXPECT_EQ(seite->Zeilen[2][3], "c");
    EXPECT_EQ(seite->Zeilen[0][0], "Montag, 1. Juni 2026");
    EXPECT_EQ(seite->Zeilen[1][2], KeineSchalthandlungenText);
    // After storing, range 1 is in the fields.
    EXPECT_EQ(seite->Erlaeuterung, "a");
    EXPECT_EQ(seite->Tagesprogramm, 2);
    seite->Zeile = 2;
    seite->ZeileGewaehlt();
    EXPECT_EQ(seite->Erlaeuterung, "b");
    EXPECT_EQ(seite->Tagesprogramm, 0);
    seite->ZeileEntfernen(2);
    ASSERT_EQ(seite->Zeilen.size(), 2u);
    EXPECT_EQ(seite->Zeilen[1][3], "c");
    // The same row twice: after the first removal c has moved up from row 2 to row 1.
    seite->ZeileEntfernen(1);
    seite->ZeileEntfernen(1);
    EXPECT_TRUE(seite->Zeilen.empty());
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 0u);
    seite->ZeileEntfernen(1);  // nothing left: nothing happens
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 0u);
}

// After a removal the fields show the range marked now, so that a store brings nothing of the
// removed range back; with none left they are emptied.
TEST_F(Ausnahmen, AfterARemovalTheFieldsShowTheMarkedRange) {
    const double d = Datum(2026, 6, 1);
    ASSERT_TRUE(Ablegen(d, d + 1, 2, "a"));
    ASSERT_TRUE(Ablegen(d + 10, d + 11, 3, "b"));
    ASSERT_TRUE(Ablegen(d + 20, d + 21, 1, "c"));
    seite->Zeile = 2;
    seite->ZeileGewaehlt();
    ASSERT_EQ(seite->Erlaeuterung, "b");
    // Removing b moves c from row 3 to row 2. The marked row number stays 2 and now means c, so
    // the fields have to be loaded again.
    seite->ZeileEntfernen(2);
    EXPECT_EQ(seite->Zeile, 2);
    EXPECT_EQ(seite->Erlaeuterung, "c");
    EXPECT_EQ(seite->Von, d + 20);
    EXPECT_EQ(seite->Bis, d + 21);
    EXPECT_EQ(seite->Tagesprogramm, 1);
    // Filling the fields from the record is no edit by the user. If it set the flag, leaving the
    // page would ask about a change nobody made.
    EXPECT_FALSE(AusnahmeGeaendert);
    // The last row removed: the one before it is marked.
    seite->ZeileEntfernen(2);
    EXPECT_EQ(seite->Zeile, 1);
    EXPECT_EQ(seite->Erlaeuterung, "a");
    EXPECT_EQ(seite->Tagesprogramm, 2);
    seite->ZeileEntfernen(1);
    EXPECT_EQ(seite->Zeile, 0);
    EXPECT_EQ(seite->Erlaeuterung, "");
    // -1 is no selection. A 0 here would be a valid choice, and the store below would go through
    // with it.
    EXPECT_EQ(seite->Tagesprogramm, -1);
    EXPECT_EQ(seite->Von, std::floor(heute));
    EXPECT_EQ(seite->Bis, std::floor(heute));
    // A store now has no day program: nothing of the removed range comes back.
    EXPECT_FALSE(seite->NeuerEintrag());
    EXPECT_TRUE(boxen.Gefragt("Es wurde kein Tagesprogramm ausgew\xE4hlt!"));
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 0u);
}

// The first two rows agree in dates and day program, so a removal that searched for the shown
// values could take the wrong one. The remaining explanation tells which of the two went.
TEST_F(Ausnahmen, EqualRowsAndNumbersPastTheCountAreReachedByTheirRow) {
    const double d = Datum(2026, 7, 1);
    Anhaengen(d, d, 2, "erster");
    Anhaengen(d, d, 2, "zweiter");
    // Day program 77 lies past the five that exist. Its row shows an empty name but must still be
    // removable, and after the first removal it stands in row 2.
    Anhaengen(d + 5, d + 5, 77, "fremd");
    seite->Anzeigen(false);
    EXPECT_EQ(seite->Zeilen[2][2], "");
    seite->ZeileEntfernen(2);
    ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 2u);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).Text.str(), "erster");
    seite->ZeileEntfernen(2);
    ASSERT_EQ(Konfiguration.Ausnahmetage.anzahl(), 1u);
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(1).Text.str(), "erster");
}

TEST_F(Ausnahmen, AFullTableRefusesANewRangeFirst) {
    const double d = Datum(2027, 1, 1);
    // 2027 has 365 days, so these one-day ranges fill the table without overlapping. The new range
    // lies in 2030, which leaves the full table as the reason for refusing it.
    for (int i = 0; i < 365; ++i) Anhaengen(d + i, d + i, 1, "t");
    seite->Anzeigen(false);
    EXPECT_EQ(seite->Zeilen.size(), 365u);
    EXPECT_EQ(static_cast<int>(seite->Zeilen.size()), TAusnahmeseite::GitterZeilen - 1);
    auto vorher = std::make_unique<TKonfiguration>(Konfiguration);
    seite->Fokus = TAusnahmeseite::TFokus::Keiner;
    // The explanation is empty as well. The page must report the full table before it asks about
    // that, since an answer to the question could not help.
    EXPECT_FALSE(Ablegen(Datum(2030, 1, 1), Datum(2030, 1, 1), 1, ""));
    ASSERT_EQ(boxen.texte.size(), 1u);  // no question about the explanation
    EXPECT_EQ(boxen.texte[0], "Es k\xF6nnen maximal 365 Ausnahmetage definiert werden!");
    EXPECT_EQ(seite->Fokus, TAusnahmeseite::TFokus::Keiner);
    EXPECT_EQ(std::memcmp(vorher.get(), &Konfiguration, sizeof Konfiguration), 0);
    // Overwriting still works on a full table.
    seite->Zeile = 365;
    // Overwriting replaces entry 365 and doesn't raise the count, so the limit doesn't apply to
    // it.
    EXPECT_TRUE(Ablegen(Datum(2030, 1, 1), Datum(2030, 1, 1), 1, "neu", 365));
}

// The table is empty here, so the marked row 3 stands for no range.
TEST_F(Ausnahmen, OverwriteWithoutARowSaysSo) {
    seite->Zeile = 3;
    EXPECT_FALSE(seite->Ueberschreiben());
    EXPECT_TRUE(boxen.Gefragt("Kein g\xFCltiger Eintrag markiert!"));
}

TEST_F(Ausnahmen, DatesFollowEachOther) {
    const double d = Datum(2026, 8, 10);
    seite->Von = d;
    seite->Bis = d + 5;
    // Half a day is added to show that the time of day is dropped. The new to date lies before the
    // from date, so the from date follows it to d - 2; a from date moved past the to date takes
    // that along in the same way.
    seite->BisGeaendert(d - 2 + 0.5);
    EXPECT_EQ(seite->Von, d - 2);
    EXPECT_EQ(seite->Bis, d - 2);
    seite->VonGeaendert(d + 3);
    EXPECT_EQ(seite->Bis, d + 3);
    EXPECT_TRUE(AusnahmeGeaendert);
}

TEST_F(Ausnahmen, ADateBeingTypedMovesTheOtherOnlyWhenFinished) {
    const double d = Datum(2026, 12, 24);
    seite->Von = d;
    seite->Bis = d;
    AusnahmeGeaendert = false;
    // "26" typed into the to date: its first digit gives the 2nd.
    seite->BisGeaendert(d - 22, false);
    EXPECT_EQ(seite->Von, d);
    EXPECT_TRUE(AusnahmeGeaendert);
    seite->BisGeaendert(d + 2, false);
    // Only now are the two dates compared. The 26th lies after the 24th, so the from date keeps
    // its value.
    seite->BisFertig();
    EXPECT_EQ(seite->Von, d);
    EXPECT_EQ(seite->Bis, d + 2);
    // A from date finished after the to date brings the to date along.
    seite->VonGeaendert(d + 5, false);
    EXPECT_EQ(seite->Bis, d + 2);
    seite->VonFertig();
    EXPECT_EQ(seite->Bis, d + 5);
    // A field left without a typed date changes nothing, not even dates the record had the wrong
    // way round.
    seite->Von = d + 9;
    AusnahmeGeaendert = false;
    seite->VonFertig();
    seite->BisFertig();
    EXPECT_EQ(seite->Bis, d + 5);
    EXPECT_FALSE(AusnahmeGeaendert);
}

TEST_F(Ausnahmen, ADeletedDayProgramLowersTheLaterNumbers) {
    const double d = Datum(2026, 9, 1);
    Anhaengen(d, d, 3, "drei");
    Anhaengen(d + 1, d + 1, 4, "vier");
    Anhaengen(d + 2, d + 2, 5, "fuenf");
    // The two calls belong together: this one takes the day program out of the list, and the next
    // adapts the numbers in the exception days. Vier goes from 4 to 3 and Fuenf from 5 to 4;
    // without the second call the rows would show the wrong programs.
    TagesprogrammLoeschen("Drei", Konfiguration);
    AusnahmenTagesprogrammEntfernt(3, Konfiguration);
    seite->Anzeigen(false);
    EXPECT_EQ(seite->Zeilen[1][2], "Vier");
    EXPECT_EQ(seite->Zeilen[2][2], "Fuenf");
    EXPECT_EQ(Konfiguration.Ausnahmetage.nr(3).Tagesprogramm.get(), 4);
}

TEST_F(Ausnahmen, AnEmptyTableShowsToday) {
    seite->Anzeigen(false);
    // Whole days, although the clock stands at 18:00: the fields take today's date without its
    // time.
    EXPECT_EQ(seite->Von, Datum(2026, 4, 20));
    EXPECT_EQ(seite->Bis, Datum(2026, 4, 20));
    EXPECT_EQ(seite->Erlaeuterung, "");
}

TEST_F(Ausnahmen, LeavingThePageWithEditedFieldsAsks) {
    AusnahmeGeaendert = true;
    boxen.antworten = {MsgDlgKnopf::Yes};
    // Yes doesn't store anything on this page. It keeps the user there, with the edits still
    // pending, so that one of the page's own buttons can be used. No gives the edits up and clears
    // the flag, after which the same call asks nothing.
    TAblageErgebnis e = AenderungenAblegenFragen(TEditorseite::Ausnahmen, {});
    EXPECT_FALSE(e.Weiter);
    EXPECT_TRUE(e.KnopfLoesen);
    EXPECT_TRUE(AusnahmeGeaendert);
    EXPECT_TRUE(boxen.Gefragt("Wollen Sie den ge\xE4nderten Ausnahmebereich ablegen?\rBenutzen Sie"));
    boxen.antworten = {MsgDlgKnopf::No};
    e = AenderungenAblegenFragen(TEditorseite::Ausnahmen, {});
    EXPECT_TRUE(e.Weiter);
    EXPECT_FALSE(AusnahmeGeaendert);
    boxen.texte.clear();
    e = AenderungenAblegenFragen(TEditorseite::Ausnahmen, {});
    EXPECT_TRUE(e.Weiter);
    EXPECT_TRUE(boxen.texte.empty());
}

}  // namespace

namespace {

// Comparisons with NaN are false in both directions, so a plain less-than gives no valid order for
// a sort, and converting NaN, infinity or 1e300 to an integer is undefined in C++. The page must
// still show one row for each range.
TEST_F(Ausnahmen, DamagedDatesAreShownAndSortedWithoutHarm) {
    Anhaengen(std::nan(""), 1e300, 1, "kaputt");
    Anhaengen(-1e300, std::numeric_limits<double>::infinity(), 2, "auch");
    Anhaengen(Datum(2026, 6, 1), Datum(2026, 6, 1), 1, "gut");
    seite->Anzeigen(false);
    ASSERT_EQ(seite->Zeilen.size(), 3u);
    for (const auto& zeile : seite->Zeilen) EXPECT_FALSE(zeile[3].empty());
    seite->Zeile = 1;
    seite->ZeileGewaehlt();
    // Which range ends up in row 1 is left open. Whichever it is, the field must get a finite
    // date, and the row must be removable.
    EXPECT_TRUE(std::isfinite(seite->Von));
    seite->ZeileEntfernen(1);
    EXPECT_EQ(Konfiguration.Ausnahmetage.anzahl(), 2u);
}

}  // namespace
