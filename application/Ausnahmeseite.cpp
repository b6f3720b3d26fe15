/*
 * Keeps the page's edit fields, its grid and the stored table of date ranges in step. The change
 * handlers write the fields; NeuerEintrag and Ueberschreiben pass them to Ablegen, which checks
 * them, writes the table and calls Anzeigen to sort it and rebuild the grid texts. Ranges are
 * numbered from 1, while Eintraege is addressed from 0. A sort can renumber the ranges, so a
 * number kept from before Anzeigen may then mean another range. The shared flag AusnahmeGeaendert
 * says that the fields hold edits not yet stored.
 */
#include "Ausnahmeseite.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "KRBVAR.h"
#include "Schaltplantabellen.h"
#include "clock.h"
#include "obj_msgdlg.h"
#include "regional.h"
#include "swtools10.h"

namespace {

// Cuts the time of day, so 45000.75 becomes 45000. NaN and infinity become 0; a NaN would compare
// false with everything and break the order Sortieren relies on.
double Tag(double datum) { return std::isfinite(datum) ? std::floor(datum) : 0; }

}  // namespace

// Splits the pattern into name tokens and the stretches between them: "dddd, d. mmmm yyyy" gives
// "dddd", ", d. ", "mmmm" and " yyyy", each formatted on its own.
std::string LangesDatum(double datum) {
    // The pattern's day and month names go through the dictionary; the rest stays as it is.
    const std::string muster = platform::regional::LongDateFormat;
    std::string text;
    std::size_t i = 0;
    while (i < muster.size()) {
        if (muster.compare(i, 4, "dddd") == 0 || muster.compare(i, 4, "mmmm") == 0) {
            text += Sprache.Uebersetzen(DatumZeitMuster(muster.substr(i, 4), datum));
            i += 4;
            continue;
        }
        // The stretch takes at least one character, so the outer loop advances on each pass.
        std::size_t ende = i + 1;
        while (ende < muster.size() && muster.compare(ende, 4, "dddd") != 0 && muster.compare(ende, 4, "mmmm") != 0)
            ++ende;
        text += DatumZeitMuster(muster.substr(i, ende - i), datum);
        i = ende;
    }
    return text;
}

std::string KurzesDatum(double datum) { return DatumZeitMuster(platform::regional::ShortDateFormat, datum); }

// The configuration is held by reference and must outlive the page.
TAusnahmeseite::TAusnahmeseite(TKonfiguration& konfiguration, std::function<double()> heute)
    : konfiguration_(konfiguration), heute_(std::move(heute)) {}

// Without a supplied clock the platform's local time counts. The time of day is cut, so that a
// range ending today is not yet past.
double TAusnahmeseite::Heute() const { return Tag(heute_ ? heute_() : platform::LocalNowDateTime()); }

std::size_t TAusnahmeseite::Anzahl() const {
    return AusnahmetagAnzahl(konfiguration_);
}

void TAusnahmeseite::Anzeigen(bool nurAuffrischen) {
    if (!nurAuffrischen) {
        Tagesprogramme.clear();
        Tagesprogramme.push_back(KeineSchalthandlungenText);
        for (std::size_t t = 1; t <= TagesprogrammAnzahl(konfiguration_); ++t)
            Tagesprogramme.push_back(konfiguration_.Tagesprogramme.nr(t).Name.str());
    }
    Sortieren();
    // Zeigen has to follow both the sort, so that range 1 is the earliest, and the filling of
    // Tagesprogramme, against whose size it checks the stored number.
    if (!nurAuffrischen) {
        Zeigen(1);
        Zeile = 1;
    }
    Zeilen.clear();
    Zeilen.reserve(Anzahl());
    for (std::size_t a = 1; a <= Anzahl(); ++a) {
        const TAusnahmetag& at = konfiguration_.Ausnahmetage.nr(a);
        Zeilen.push_back({LangesDatum(at.ErsterTag.get()), LangesDatum(at.LetzterTag.get()),
                          TagesprogrammnameZuNummer(at.Tagesprogramm.get(), konfiguration_), at.Text.str()});
    }
    AusnahmeGeaendert = false;
}

void TAusnahmeseite::Sortieren() {
    auto& e = konfiguration_.Ausnahmetage.Eintraege;
    const std::size_t n = Anzahl();
    // A stable sort: ranges of the same from date keep their order.
    std::stable_sort(e, e + n, [](const TAusnahmetag& a, const TAusnahmetag& b) {
        return Tag(a.ErsterTag.get()) < Tag(b.ErsterTag.get());
    });
}

// Loads a stored range into the fields and drops any typed date still waiting. An invalid number
// leaves the field values alone; only with an empty table are the explanation cleared and both
// dates set to today, while Tagesprogramm stays as it was.
void TAusnahmeseite::Zeigen(std::size_t nummer) {
    vonOffen_ = bisOffen_ = false;
    if (Anzahl() == 0 || nummer < 1 || nummer > Anzahl()) {
        if (Anzahl() == 0) {
            Erlaeuterung.clear();
            Von = Bis = Heute();
        }
        return;
    }
    const TAusnahmetag& at = konfiguration_.Ausnahmetage.nr(nummer);
    Erlaeuterung = Trimmen(at.Text.str());
    Von = Tag(at.ErsterTag.get());
    Bis = Tag(at.LetzterTag.get());
    const std::size_t tp = at.Tagesprogramm.get();
    // A stored number with no line in the list gives -1, which Ablegen refuses until a program is
    // chosen.
    Tagesprogramm = tp < Tagesprogramme.size() ? static_cast<int>(tp) : -1;
}

std::size_t TAusnahmeseite::ZuZeile(int zeile) const {
    // The sign is tested before the cast, as a negative row would turn into a huge unsigned
    // number.
    return zeile >= 1 && static_cast<std::size_t>(zeile) <= Anzahl() ? static_cast<std::size_t>(zeile) : 0;
}

bool TAusnahmeseite::Doppelt(uint16_t tagesprogramm, std::size_t& nummer, double von, double bis) const {
    for (std::size_t a = 1; a <= Anzahl(); ++a) {
        const TAusnahmetag& at = konfiguration_.Ausnahmetage.nr(a);
        if (Tag(at.ErsterTag.get()) == Tag(von) && Tag(at.LetzterTag.get()) == Tag(bis) &&
            at.Tagesprogramm.get() == tagesprogramm) {
            nummer = a;
            return true;
        }
    }
    nummer = 0;
    return false;
}

// Both end days belong to a range: 1 to 5 and 5 to 8 overlap, 1 to 5 and 6 to 8 do not. An
// ueberspringen of 0 skips nothing, because numbers start at 1.
std::string TAusnahmeseite::Ueberschneidungen(std::size_t ueberspringen, double von, double bis) const {
    std::string text;
    for (std::size_t a = 1; a <= Anzahl(); ++a) {
        if (a == ueberspringen) continue;
        const TAusnahmetag& at = konfiguration_.Ausnahmetage.nr(a);
        if (Tag(at.ErsterTag.get()) > Tag(bis) || Tag(at.LetzterTag.get()) < Tag(von)) continue;
        text += "-" + Trimmen(at.Text.str()) + Tx(" vom ") + KurzesDatum(at.ErsterTag.get()) + Tx(" bis ") +
                KurzesDatum(at.LetzterTag.get()) + ": " +
                TagesprogrammnameZuNummer(at.Tagesprogramm.get(), konfiguration_) + "\n";
    }
    return text;
}

// Runs the checks in order; the first that fails sets Fokus and returns before the table is
// touched.
bool TAusnahmeseite::Ablegen(int nummer) {
    const auto ablehnen = [&](const std::string& text, TFokus fokus) {
        MsgDlg.Zeigen(text, mtInformation, 0, mbOK);
        Fokus = fokus;
        return false;
    };
    // A full table takes no new range.
    if (nummer < 0 && Anzahl() >= MaxAusnahmetage)
        return ablehnen(Format(Tx("Es k\xF6nnen maximal %s Ausnahmetage definiert werden!"),
                               std::to_string(MaxAusnahmetage)),
                        TFokus::Keiner);
    if (Tag(Von) > Tag(Bis)) return ablehnen(Tx("Der eingegebene Zeitbereich endet vor seinem Beginn!"), TFokus::Von);
    // A range may have begun in the past as long as it ends today or later.
    if (Tag(Bis) < Heute()) return ablehnen(Tx("Der eingegebene Zeitbereich ist bereits abgelaufen!"), TFokus::Bis);
    if (Tagesprogramm < 0 || Tagesprogramm >= static_cast<int>(Tagesprogramme.size()))
        return ablehnen(Tx("Es wurde kein Tagesprogramm ausgew\xE4hlt!"), TFokus::Tagesprogramme);
    if (Trimmen(Erlaeuterung).empty() &&
        MsgDlg.Zeigen(Tx("Es wurde kein Erl\xE4uterungstext eingegeben! Wollen Sie trotzdem fortfahren?"), mtFrage, 0,
                      mbYes | mbNo) != idYes) {
        Fokus = TFokus::Erlaeuterung;
        return false;
    }
    const auto tagesprogramm = static_cast<uint16_t>(Tagesprogramm);
    std::size_t doppelt = 0;
    // When overwriting, the range's own entry does not count as a duplicate. Another identical
    // range would also fail the overlap check below; testing it first gives the shorter message.
    if (Doppelt(tagesprogramm, doppelt, Von, Bis) && static_cast<int>(doppelt) != nummer)
        return ablehnen(Tx("Dieser Zeitbereich existiert schon!"), TFokus::Tagesprogramme);
    const std::string ueberschneidungen =
        Ueberschneidungen(nummer > 0 ? static_cast<std::size_t>(nummer) : 0, Von, Bis);
    if (!ueberschneidungen.empty())
        return ablehnen(Tx("Der angegebene Zeitbereich \xFC" "berlappt sich mit folgenden Bereichen:") + "\n" +
                            ueberschneidungen,
                        TFokus::Tagesprogramme);
    std::size_t n = 0;
    // A new range goes behind the last one, and the count rises with it so that the sort in
    // Anzeigen includes it.
    if (nummer < 0) {
        n = Anzahl() + 1;
        konfiguration_.Ausnahmetage.Anzahl = static_cast<uint16_t>(n);
    } else {
        n = static_cast<std::size_t>(nummer);
    }
    TAusnahmetag& at = konfiguration_.Ausnahmetage.nr(n);
    at.ErsterTag = Tag(Von);
    at.LetzterTag = Tag(Bis);
    at.Tagesprogramm = tagesprogramm;
    // The explanation as the other pages store their names: without blanks at its ends (a file or
    // the controller would give it back without them), cut to its room.
    const std::string erlaeuterung = Trimmen(Erlaeuterung);
    // The second trim is needed because the cut can end on a blank: "ab cd" cut to three
    // characters leaves "ab ".
    at.Text.set(Trimmen(erlaeuterung.substr(0, TAusnahmetag{}.Text.Kapazitaet)));
    Fokus = TFokus::Keiner;
    // This sorts the table and loads range 1 into the fields, so n may no longer be the number of
    // the range just stored.
    Anzeigen(false);
    return true;
}

void TAusnahmeseite::ZeileEntfernen(int zeile) {
    const std::size_t n = ZuZeile(zeile);
    if (n == 0) return;
    auto& e = konfiguration_.Ausnahmetage.Eintraege;
    // Closes the gap: removing range 2 of 4 moves elements 2 and 3 to 1 and 2. The count must drop
    // only afterwards, as it marks the end of the move.
    std::move(e + n, e + Anzahl(), e + n - 1);
    konfiguration_.Ausnahmetage.Anzahl = static_cast<uint16_t>(Anzahl() - 1);
    Anzeigen(true);
    // The fields show the range marked now: the one that moved up into the row (the new last one
    // when the last was removed). With none left they are emptied, so that nothing of the removed
    // range can be stored again unasked.
    Zeile = std::min(zeile, static_cast<int>(Anzahl()));
    if (Zeile > 0) {
        Zeigen(static_cast<std::size_t>(Zeile));
    } else {
        // The table is empty here, so Zeigen takes its branch that resets explanation and dates;
        // the program choice has to be cleared separately.
        Zeigen(1);
        Tagesprogramm = -1;
    }
    AusnahmeGeaendert = false;
}

bool TAusnahmeseite::NeuerEintrag() { return Ablegen(-1); }

bool TAusnahmeseite::Ueberschreiben() {
    const std::size_t n = ZuZeile(Zeile);
    if (n == 0) {
        MsgDlg.Zeigen(Tx("Kein g\xFCltiger Eintrag markiert!"), mtInformation, 0, mbOK);
        return false;
    }
    return Ablegen(static_cast<int>(n));
}

// A row without a range leaves the fields as they are, yet the edited flag is cleared all the
// same.
void TAusnahmeseite::ZeileGewaehlt() {
    if (const std::size_t n = ZuZeile(Zeile)) Zeigen(n);
    AusnahmeGeaendert = false;
}

void TAusnahmeseite::VonGeaendert(double datum, bool fertig) {
    Von = Tag(datum);
    AusnahmeGeaendert = true;
    // Must be set before VonFertig, which does nothing unless a date is waiting.
    vonOffen_ = true;
    if (fertig) VonFertig();
}

void TAusnahmeseite::BisGeaendert(double datum, bool fertig) {
    Bis = Tag(datum);
    AusnahmeGeaendert = true;
    bisOffen_ = true;
    if (fertig) BisFertig();
}

void TAusnahmeseite::VonFertig() {
    // Reads and clears the mark in one step, so Enter followed by leaving the field adjusts the
    // dates only once.
    if (!std::exchange(vonOffen_, false)) return;
    if (Von > Bis) Bis = Von;
}

void TAusnahmeseite::BisFertig() {
    if (!std::exchange(bisOffen_, false)) return;
    // The date finished last wins: here the from date gives way, in VonFertig the to date.
    if (Von > Bis) Von = Bis;
}

void TAusnahmeseite::TagesprogrammGewaehlt(int zeile) {
    Tagesprogramm = zeile;
    AusnahmeGeaendert = true;
}

void TAusnahmeseite::ErlaeuterungGeaendert(const std::string& text) {
    Erlaeuterung = text;
    AusnahmeGeaendert = true;
}
