#pragma once
// The group editor of the group page: the edited group (GruppenPuffer), the sorted list of stored
// groups LB_Gruppen, the group's channel grid SG_GruppenKanaele and parameter list
// LB_GruppenParam, and the operations on groups that other pages share.
//
// Group entries refer to channels by number; every lookup here checks the number against the
// channel table, so that a damaged file or controller cannot make the editor read an unused slot.
// Row k of the group grid is the k-th switching entry of the group, never looked up by name.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kanalseite.h"
#include "Konfiguration.h"

// States of a switching channel in a group.
inline constexpr uint8_t ZustandEin = 1;
inline constexpr uint8_t ZustandAus = 2;
inline constexpr uint8_t ZustandReg = 4;

// "EIN", "AUS", "REG" (translated) for 1, 2, 4; empty for any other value.
std::string ZustandText(uint8_t wert);

// The channel of a group entry, nullptr when its number is not within 1..count.
const TKanal* KanalDesEintrags(const TGruppenEintrag& eintrag, const TKonfiguration& konfiguration);
// The number of a group's entries (the count, at most 30).
std::size_t EintragAnzahl(const TGruppe& gruppe);

bool KanalnummerInGruppe(std::size_t kanal, const TGruppe& gruppe);
// The channel (bus address, station, channel, offset) is already an entry of the group.
bool KanalInGruppe(const TKanal& kanal, const TGruppe& gruppe, const TKonfiguration& konfiguration);
// Appends channel n with the state EIN; false when it is in the group already or the group is full.
bool KanalZurGruppeHinzufuegen(std::size_t kanal, TGruppe& gruppe, const TKonfiguration& konfiguration);
// The names of the stored groups holding channel n, joined by line feeds.
std::string GruppenMitKanal(std::size_t kanal, const TKonfiguration& konfiguration);
// The channel's station byte is above 10 (a KRQ on the bus or a parameter channel).
bool KanalStationUeber10(std::size_t kanal, const TKonfiguration& konfiguration);

// The stored group with that name (trimmed, without case); 0 when none.
std::size_t GruppennummerSuchen(const std::string& name, const TKonfiguration& konfiguration);
// Orders the entries by bus address, station and channel of their channels.
void GruppenEintraegeSortieren(TGruppe& gruppe, const TKonfiguration& konfiguration);
// The switching operations in which storing the group would switch a channel twice; true when
// there are any (their lines in text).
bool GruppenKonflikteSuchen(const TGruppe& gruppe, const TKonfiguration& konfiguration, std::string& text);
// "hh:nn:ss : <name>" of every use of group n in a switching operation, joined by line feeds.
std::string SchaltvorgaengeMitGruppe(std::size_t gruppe, const TKonfiguration& konfiguration);
// Removes group n (the later groups move down) and lowers the references to the later groups.
void GruppeLoeschen(std::size_t gruppe, TKonfiguration& konfiguration);
void GruppenverweiseNachLoeschen(std::size_t gruppe, TKonfiguration& konfiguration);

// Parameter channels in groups.
int ParameterKanalnummer(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration);
bool ParameterInGruppeSetzen(const TObj_ParamInfo& parameter, TGruppe& gruppe, const TKonfiguration& konfiguration);
bool ParameterAusGruppeEntfernen(const TObj_ParamInfo& parameter, TGruppe& gruppe,
                                 const TKonfiguration& konfiguration);
bool ParameterInGruppe(const TObj_ParamInfo& parameter, const TGruppe& gruppe, const TKonfiguration& konfiguration);
std::string GruppenMitParameter(const TObj_ParamInfo& parameter, const TKonfiguration& konfiguration);

// A copy of one stored group, attached to a list item.
class Tobj_Gruppenparam {
public:
    Tobj_Gruppenparam(int32_t nummer, const TKonfiguration& konfiguration);
    void Laden(int32_t nummer, const TKonfiguration& konfiguration);

    int32_t Index = -1;
    std::string Name;
    uint16_t Anzahl = 0;
    std::array<TGruppenEintrag, TGruppe::MaxEintraege> Eintraege{};
};

class TGruppenseite {
public:
    static constexpr int GitterZeilen = 32;
    static constexpr int ErsteDatenzeile = 2;

    struct TGitterzeile {
        std::string Name;
        std::string Zustand;
        std::size_t Eintrag = 0;  // position of the entry in the group, 0 for an empty row
    };
    struct TGruppeneintrag {
        std::string Text;
        std::unique_ptr<Tobj_Gruppenparam> Objekt;
    };

    TGruppenseite(TKonfiguration& konfiguration, TGruppe& puffer, TKanalseite& kanalseite);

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
    // A channel got a new name in the channel grid: the group grid rows of that channel follow.
    void KanalUmbenannt(std::size_t kanal, const std::string& name);
    // The list item with that text (without case), -1 when none.
    int ListenIndex(const std::string& name) const;
    int ListenIndexDerNummer(int32_t nummer) const;

private:
    void ListeSortieren();
    void ListeneintragHinzufuegen(std::size_t nummer);

    TKonfiguration& konfiguration_;
    TGruppe& puffer_;
    TKanalseite& kanalseite_;
};
