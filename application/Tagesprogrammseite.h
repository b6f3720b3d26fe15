#pragma once
// The day-program editor of the day-program page: the day program being edited (name and its
// operations LB_Schaltvorgaenge_am_Tag), the sorted lists of stored day programs LB_Tagesprogramme
// and of stored operations LB_defSchaltvorgaenge, and the operations on day programs that the week
// and exception pages share.

#include <string>
#include <vector>

#include "Konfiguration.h"
#include "Schaltvorgangsseite.h"

// The number of stored day programs (the count, at most 100).
std::size_t TagesprogrammAnzahl(const TKonfiguration& konfiguration);
// 0 when the name is exactly KeineSchalthandlungenText; otherwise the first stored day program
// whose trimmed name equals the trimmed name (without case); -1 when none.
int32_t TagesprogrammnummerSuchen(const std::string& name, const TKonfiguration& konfiguration);
// The same without the "no switching" rule: a day program of that name is found too.
int32_t TagesprogrammMitNamen(const std::string& name, const TKonfiguration& konfiguration);
// "<time in the long time format> : <name>".
std::string TagesText(double zeit, const std::string& name);
// Orders the day program's operation numbers by time of day; numbers outside the operation table
// stay behind the valid ones.
void TagesprogrammZeitlichSortieren(TTagesprogramm& tagesprogramm, const TKonfiguration& konfiguration);
void TagesprogrammeZeitlichSortieren(TKonfiguration& konfiguration);
// Where day program name is used: the weekdays of the four week programs and the exception days
// (explanation, or "<from> bis <to>"), each joined by ", ". True when anything was found.
bool TagesprogrammVerwendung(const std::string& name, const TKonfiguration& konfiguration, std::string& wochentage,
                             std::string& ausnahmen);
// Removes the day program of that name (the later ones move down); its number, 0 when none.
int32_t TagesprogrammLoeschen(const std::string& name, TKonfiguration& konfiguration);
// Lowers the day-program numbers above n in the four week programs.
void TagesprogrammverweiseImWochenprogramm(std::size_t nummer, TKonfiguration& konfiguration);
// Lowers the day-program numbers above k of the exception days.
void AusnahmenTagesprogrammEntfernt(std::size_t k, TKonfiguration& konfiguration);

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
    void ListeSortieren();

    TKonfiguration& konfiguration_;
};
