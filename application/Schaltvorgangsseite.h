#pragma once
// The switching-operation editor of the switching-operation page: the operation being edited (name,
// time, action, profile, groups), the sorted lists of stored groups LB_defGruppen and of stored
// operations LB_Schaltvorgaenge. The operations on switching operations that other pages share are
// in Schaltplantabellen.h.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Konfiguration.h"
#include "Schaltplantabellen.h"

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
    std::vector<TGruppenlisteneintrag> DefGruppen;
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
    void ListeneintragHinzufuegen(std::size_t nummer);
    // The group numbers of the listed groups that name a stored group, in list order.
    std::vector<uint16_t> Gruppennummern() const;

    TKonfiguration& konfiguration_;
};
