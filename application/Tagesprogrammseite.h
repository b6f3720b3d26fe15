#pragma once
// The day-program editor of the day-program page: the day program being edited (name and its
// operations LB_Schaltvorgaenge_am_Tag), the sorted lists of stored day programs LB_Tagesprogramme
// and of stored operations LB_defSchaltvorgaenge. The operations on day programs that the week and
// exception pages share are in Schaltplantabellen.h.

#include <string>
#include <vector>

#include "Konfiguration.h"
#include "Schaltplantabellen.h"

class TTagesprogrammseite {
public:
    explicit TTagesprogrammseite(TKonfiguration& konfiguration);

    // E_Tagesprogrammname.
    std::string Name;
    // LB_Tagesprogramme (names, sorted) and its selected item (-1: none).
    std::vector<std::string> Tagesprogramme;
    int Auswahl = -1;
    // LB_defSchaltvorgaenge, sorted.
    std::vector<TSchaltvorgangEintrag> DefSchaltvorgaenge;
    int DefAuswahl = -1;
    // LB_Schaltvorgaenge_am_Tag, sorted by its texts (so by time of day).
    std::vector<TSchaltvorgangEintrag> AmTag;
    int AmTagAuswahl = -1;
    // Set when a store wants the focus in the name field or in LB_defSchaltvorgaenge.
    bool NamenfeldFokus = false;
    bool DefSchaltvorgaengeFokus = false;

    // TagesprogrammseiteLaden.
    void Laden();
    // TagesprogrammAnzeigen.
    void Anzeigen(std::size_t nummer);
    // LB_TagesprogrammeClick on item index; true when a day program was shown.
    bool TagesprogrammGewaehlt(int index);
    void NameGeaendert(const std::string& text);
    // Adds the selected stored operation to the day; true when added.
    bool SchaltvorgangUebernehmen();
    // Removes the selected operation of the day; true when removed.
    bool SchaltvorgangEntfernen();
    // TagesprogrammAblegen; true when stored.
    bool Ablegen();
    // Deletes the selected stored day program; true when deleted.
    bool TagesprogrammEntfernen();
    // Empties the editor (the save-changes question was asked before).
    void Leeren();
    // The operation number of the selected item of the day, 0 when none or not valid.
    int32_t GewaehlterSchaltvorgang() const;

private:
    int ListenIndex(const std::string& name) const;

    TKonfiguration& konfiguration_;
};
