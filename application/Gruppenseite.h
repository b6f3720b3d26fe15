#pragma once
// The group editor of the group page: the edited group (GruppenPuffer), the sorted list of stored
// groups LB_Gruppen, the group's channel grid SG_GruppenKanaele and parameter list
// LB_GruppenParam. The operations on groups that other pages share are in Gruppentabelle.h.
//
// Row k of the group grid is the k-th switching entry of the group, never looked up by name.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Gruppentabelle.h"
#include "Kanaltabelle.h"
#include "Konfiguration.h"

class TGruppenseite {
public:
    static constexpr int GitterZeilen = 32;
    static constexpr int ErsteDatenzeile = 2;

    struct TGitterzeile {
        std::string Name;
        std::string Zustand;
        std::size_t Eintrag = 0;  // position of the entry in the group, 0 for an empty row
    };
    using TGruppeneintrag = TGruppenlisteneintrag;

    TGruppenseite(TKonfiguration& konfiguration, TGruppe& puffer, TKanalanzeige& kanalseite);

    // E_Gruppenname.
    std::string Gruppenname;
    // Data rows 2..31 of SG_GruppenKanaele (index 0 is row 2), and the current row.
    std::array<TGitterzeile, GitterZeilen - ErsteDatenzeile> Gitter{};
    int GitterZeile = ErsteDatenzeile;
    // LB_Gruppen, sorted, and its selected item (-1: none).
    std::vector<TGruppeneintrag> Gruppen;
    int GruppenAuswahl = -1;
    // LB_GruppenParam, sorted.
    std::vector<TParameterEintrag> GruppenParam;
    // Set when a store wants the focus in the name field; the window moves it and clears the flag.
    bool NamenfeldFokus = false;
    // Counts the groups shown (Anzeigen), so the window knows when to empty the chosen parameter.
    unsigned AnzeigeZaehler = 0;

    void Laden();
    void ListeFuellen();
    void Anzeigen();
    // Fills the grid from GruppenPuffer; the last channel name written goes to the clipboard too
    // (not when a whole group is shown).
    void GitterFuellen(bool zwischenablage = true);
    void ZustaendeUebernehmen();
    // The user changed the name field.
    void NameGeaendert(const std::string& text);
    // The user selected item index of LB_Gruppen.
    void GruppeGewaehlt(int index);
    // Stores the group; true when it was stored.
    bool Ablegen();
    // A key typed in the group grid; a state key sets the state of the current row.
    void ZustandTaste(char taste);
    bool ZustandsmenueErlaubt() const;
    bool RegErlaubt() const;
    // The state popup's item (tag 1 EIN, 2 AUS, 3 REG) for the current row.
    void ZustandGewaehlt(int tag);
    // Removes the channel of the current grid row from the group.
    bool KanalEntfernen();
    // Deletes the selected stored group; true when deleted.
    bool GruppeEntfernen();
    // Empties the editor (the save-changes question was asked before).
    void Leeren();
    void FuerJedenKanalBilden();
    // The channel table was taken over, sorted or shortened, and the stored groups' channel numbers
    // followed their channels: the list's copies of the stored groups are loaded again, so that a
    // group chosen from the list shows and stores the channels it had.
    void KanaeleNeuNummeriert();
    // A channel got a new name in the channel grid: the group grid rows of that channel follow.
    void KanalUmbenannt(std::size_t kanal, const std::string& name);
    // The list item with that text (without case), -1 when none.
    int ListenIndex(const std::string& name) const;
    int ListenIndexDerNummer(int32_t nummer) const;

private:
    void ListeneintragHinzufuegen(std::size_t nummer);

    TKonfiguration& konfiguration_;
    TGruppe& puffer_;
    TKanalanzeige& kanalseite_;
};
