/*
 * Keeps the texts of the week-program page and the configuration record in step. Anzeigen loads
 * the day-program list and the seven weekday texts from the record. Typing, assigning and deleting
 * all end in TagSetzen, which updates the text and the record together. The page holds a reference
 * to the configuration, which must outlive it.
 */
#include "Wochenprogrammseite.h"

#include <algorithm>

#include "Editorseiten.h"
#include "KRBVAR.h"
#include "case_fold.h"
#include "swtools10.h"

TWochenprogrammseite::TWochenprogrammseite(TKonfiguration& konfiguration) : konfiguration_(konfiguration) {}

void TWochenprogrammseite::Anzeigen() {
    Tagesprogramme.clear();
    Tagesprogramme.push_back(KeineSchalthandlungenText);
    for (std::size_t t = 1; t <= TagesprogrammAnzahl(konfiguration_); ++t)
        Tagesprogramme.push_back(konfiguration_.Tagesprogramme.nr(t).Name.str());
    ListeNachTextSortieren(Tagesprogramme);
    // The list has just been rebuilt and sorted, so an old index could point at a different
    // program.
    Auswahl = -1;
    // A record without week program shows no switching on every day.
    const TWochenprogramm& w = konfiguration_.Wochenprogramme.nr(Wochenprogramm);
    const bool vorhanden = konfiguration_.Wochenprogramme.anzahl() >= Wochenprogramm;
    for (std::size_t tag = 0; tag < 7; ++tag)
        Tage[tag] = TagesprogrammnameZuNummer(vorhanden ? w.Tagesprogramme[tag].get() : 0, konfiguration_);
}

void TWochenprogrammseite::TagSetzen(int tag, const std::string& text) {
    if (tag < 1 || tag > 7) return;
    Tage[static_cast<std::size_t>(tag - 1)] = text;
    // Raises the count first when the record has no week program yet; otherwise Anzeigen would
    // ignore the stored days.
    if (konfiguration_.Wochenprogramme.anzahl() < Wochenprogramm)
        konfiguration_.Wochenprogramme.Anzahl = static_cast<uint16_t>(Wochenprogramm);
    konfiguration_.Wochenprogramme.nr(Wochenprogramm).Tagesprogramme[tag - 1] =
        TagesprogrammNachName(text, konfiguration_);
}

bool TWochenprogrammseite::Zuweisen(int tag) {
    // Auswahl is a public field, so it is checked against the current list before it is used as an
    // index.
    if (Auswahl < 0 || Auswahl >= static_cast<int>(Tagesprogramme.size()) || tag < 1 || tag > 7) return false;
    TagSetzen(tag, Tagesprogramme[static_cast<std::size_t>(Auswahl)]);
    return true;
}

int TWochenprogrammseite::TagZuBuchstabe(char taste) {
    static const char* const buchstaben[7] = {"S", "M", "D", "W", "N", "F", "A"};
    // Both sides are put in capitals, so "m" and "M" find the same weekday.
    const std::string gross = Grossbuchstaben(std::string(1, taste));
    for (int tag = 0; tag < 7; ++tag)
        if (Grossbuchstaben(Sprache.Uebersetzen(buchstaben[tag])) == gross) return tag + 1;
    return 0;
}

bool TWochenprogrammseite::Buchstabe(char taste) {
    const int tag = TagZuBuchstabe(taste);
    return tag != 0 && Zuweisen(tag);
}

void TWochenprogrammseite::Entfernen(int tag) { TagSetzen(tag, KeineSchalthandlungenText); }
