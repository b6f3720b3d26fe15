#pragma once
// The switching-operation editor of the switching-operation page: the operation being edited (name,
// time, action, profile, groups), the sorted lists of stored groups LB_defGruppen and of stored
// operations LB_Schaltvorgaenge, and the operations on switching operations that other pages share.
//
// Operations refer to groups by number and day programs to operations; every lookup here checks
// the number against its table, so that a damaged file or controller cannot make the editor read
// an unused slot.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Gruppenseite.h"
#include "Konfiguration.h"

// A copy of one stored switching operation, attached to a list item. An operation number outside
// the table gives an empty object with index -1.
class Tobj_Schaltvorgang {
public:
    Tobj_Schaltvorgang(int32_t nummer, const TKonfiguration& konfiguration);
    void Laden(int32_t nummer, const TKonfiguration& konfiguration);

    int32_t Index = -1;
    std::string Name;
    double Zeit = 0;
    uint8_t Profil = 0;
    uint16_t Anzahl = 0;
    std::array<uint16_t, TSchaltvorgang::MaxGruppen> Gruppen{};
};

// A list item with its operation.
struct TSchaltvorgangEintrag {
    std::string Text;
    std::unique_ptr<Tobj_Schaltvorgang> Objekt;
};

// The number of stored operations (the count, at most 300).
std::size_t SchaltvorgangAnzahl(const TKonfiguration& konfiguration);
// Operation n, nullptr when n is not within 1..count.
const TSchaltvorgang* SchaltvorgangNr(std::size_t n, const TKonfiguration& konfiguration);
// "hh:nn:ss : <name>".
std::string SchaltvorgangListentext(double zeit, const std::string& name);
// The first stored operation with the same trimmed name (without case) whose time of day differs
// by less than one second; -1 when none.
int32_t SchaltvorgangSuchen(const std::string& name, double zeit, const TKonfiguration& konfiguration);
// The names of the day programs that contain operation n, joined by line feeds (empty for n < 1).
std::string TagesprogrammeMitSchaltvorgang(int32_t nummer, const TKonfiguration& konfiguration);
// Removes operation n (the later ones move down) and lowers the references to the later ones.
void SchaltvorgangLoeschen(std::size_t nummer, TKonfiguration& konfiguration);
void SchaltvorgangsverweiseNachLoeschen(std::size_t nummer, TKonfiguration& konfiguration);
// The lines "- Kanal: <channel>, (Gruppe: <listed group>)" of every channel of group that a group
// named in gruppennamen switches already.
std::string GruppeSchaltetKanalDoppelt(const Tobj_Gruppenparam& gruppe, const std::vector<std::string>& gruppennamen,
                                       const TKonfiguration& konfiguration);

class TSchaltvorgangsseite {
public:
    static constexpr int MinProfil = 0;
    static constexpr int MaxProfil = 4;

    explicit TSchaltvorgangsseite(TKonfiguration& konfiguration);

    // E_Schaltvorgang, DT_Schaltvorgang (day fraction), R_Gruppen (false: R_Profil), SE_Profil.
    std::string Name;
    double Zeit = 0.5;
    bool GruppenAktion = true;
    int Profil = 1;
    // LB_GruppenInSchaltvorgang, sorted, and its selected item (-1: none).
    std::vector<std::string> GruppenInSchaltvorgang;
    int GruppenAuswahl = -1;
    // LB_defGruppen, sorted.
    std::vector<TGruppenseite::TGruppeneintrag> DefGruppen;
    int DefGruppenAuswahl = -1;
    // LB_Schaltvorgaenge, sorted.
    std::vector<TSchaltvorgangEintrag> Schaltvorgaenge;
    int Auswahl = -1;
    // Set when a store wants the focus in the name field or in LB_defGruppen; the window moves it
    // and clears the flag.
    bool NamenfeldFokus = false;
    bool DefGruppenFokus = false;

    // SchaltvorgangsseiteLaden.
    void Laden();
    // SchaltvorgangslisteFuellen.
    void ListeFuellen();
    // SchaltvorgangAnzeigen.
    void Anzeigen(std::size_t nummer);
    // The program sets the action (R_Gruppen or R_Profil checked); a change runs its handler.
    void AktionSetzen(bool gruppen);
    // R_GruppenClick, R_ProfilClick.
    void R_GruppenClick();
    void R_ProfilClick();
    // The user changed name, time or profile.
    void NameGeaendert(const std::string& text);
    void ZeitGeaendert(double zeit);
    void ProfilGeaendert(int profil);
    // LB_SchaltvorgaengeClick on item index; true when an operation was shown.
    bool SchaltvorgangGewaehlt(int index);
    // Adds the selected stored group; true when it was added.
    bool GruppeUebernehmen();
    // Removes the selected group of the operation; true when removed.
    bool GruppeEntfernen();
    // Stores the edited operation; true when it was stored.
    bool Ablegen();
    // Deletes the selected stored operation; true when deleted.
    bool SchaltvorgangEntfernen();
    // Empties the editor (the save-changes question was asked before).
    void Leeren();
    // The edited operation as a record (SchaltvorgangPuffer), stored or not.
    void PufferFuellen(TSchaltvorgang& puffer) const;
    // The list item of operation n, -1 when none.
    int SchaltvorgangListenplatz(int32_t nummer) const;

private:
    void ListeSortieren();
    void ListeneintragHinzufuegen(std::size_t nummer);
    // The group numbers of the listed groups that name a stored group, in list order.
    std::vector<uint16_t> Gruppennummern() const;

    TKonfiguration& konfiguration_;
};
