#pragma once
// The week-program page: the list of day programs LB_Tagesprog2 and the seven weekday edits of
// week program 1, the one the controller runs. Every assignment is written into the record at
// once; showing the page writes nothing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Konfiguration.h"
#include "Schaltplantabellen.h"

class TWochenprogrammseite {
public:
    // The week program the page shows and edits.
    static constexpr std::size_t Wochenprogramm = 1;

    explicit TWochenprogrammseite(TKonfiguration& konfiguration);

    // LB_Tagesprog2 (sorted) and its selected line (-1: none).
    std::vector<std::string> Tagesprogramme;
    int Auswahl = -1;
    // The texts of E_Sonntag .. E_Samstag (index 0 Sunday).
    std::array<std::string, 7> Tage;

    // WochenprogrammAnzeigen: fills the list and the seven edits from the record.
    void Anzeigen();
    // E_WochentagChange: the edit of weekday tag (1 Sunday .. 7 Saturday) shows text, and the week
    // program gets the day program of that name.
    void TagSetzen(int tag, const std::string& text);
    // The selected list line goes to weekday tag; false when no line is selected.
    bool Zuweisen(int tag);
    // The weekday (1..7) of a typed letter, 0 for none: the key in capitals against the translated
    // letters "S", "M", "D", "W", "N", "F", "A"; of two equal letters the first from Sunday wins.
    static int TagZuBuchstabe(char taste);
    // A letter typed in the list or an edit: assigns the selected line to its weekday; true when
    // something was assigned.
    bool Buchstabe(char taste);
    // Delete in the edit of weekday tag: no switching on that day.
    void Entfernen(int tag);

private:
    TKonfiguration& konfiguration_;
};
