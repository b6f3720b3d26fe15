#pragma once
// The programming page without its window: the tree of available parameters (all loaded
// descriptions, or the devices of a device search with the parameters their firmware offers), the
// list of selected parameters with its budget, adding, updating, removing, and taking the selection
// over into the channel table as parameter channels.
//
// The tree's nodes either point at the lists' own descriptions (after "show all") or own copies
// with the device's bus address (after a device search); the list owns its descriptions.
// Main thread only; what the user must be told goes to the message box.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Kanaltabelle.h"
#include "Konfiguration.h"
#include "Scanbus.h"
#include "obj_ParamInfo.h"

// The most channels and parameters the selection may reach.
inline constexpr int32_t MaxAuswahl = 250;

// Image of a model name by its first three letters: KRP 1, KRQ 2, KRX 3, KRY 4, KRV 5, KRB 8, else 0.
int GeraetetypAusName(const std::string& name);
// Image of a device's type number: 100-199 1, 200-299 2, 300-399 3, 400-499 4, 500-599 5,
// 700-799 8, else 0.
int BildindexAusGeraetenummer(uint16_t typnummer);
// The tree text of a description: its name, two blanks and its version range.
std::string ParameterknotenText(const TObj_ParamInfo& info);

// Rebuilds the list of selected parameters from the parameter channels of the record.
void ParameterauswahlAusKanaltabelle(const TKonfiguration& konfiguration, std::vector<TParameterEintrag>& liste);

// One node of the tree.
struct TParamKnoten {
    std::string Text;
    int Bild = 0;
    // The node's description: a list's template, or Eigen.
    const TObj_ParamInfo* Info = nullptr;
    std::unique_ptr<TObj_ParamInfo> Eigen;
    std::vector<TParamKnoten> Kinder;
};

// The texts of the edit group.
struct TParamFelder {
    std::string Bezeichnung, BusAdr, SWNr, Offset, Hinweis;
};

class TProgrammierseite {
public:
    explicit TProgrammierseite(TKonfiguration& konfiguration);

    int32_t Auswahlbudget = 0;
    uint8_t LetzteBusadresse = 0;
    // The tree was filled by a device search; its nodes own their descriptions.
    bool BaumHaeltKopien = false;
    std::string SuchVerbindungsname;
    uint8_t SuchBusadresse = 0;
    std::vector<TParamKnoten> Baum;
    // LB_SelectedParam.
    std::vector<TParameterEintrag> Auswahl;

    // Entering the page: the budget from the channel count, the selection from the channel table.
    void Betreten();
    // Whether the tree stays: it has nodes and neither the connection nor the controller's bus
    // address changed since it was filled.
    bool BaumBehalten(bool verbindung, const std::string& verbindungsname, uint8_t busadresse) const;
    void BaumLeeren();
    // One root per loaded list with its descriptions.
    void AlleAnzeigen();
    // One root per loaded list, its devices of the search under it, the parameters their firmware
    // offers under each device.
    void GeraeteAnzeigen(const std::vector<TGeraet>& geraete);

    // The edit group for a node's description (nullptr: all empty).
    TParamFelder KnotenFelder(const TObj_ParamInfo* info) const;
    // The edit group for selected item i, and its hint ("" when i is no item). kennung: the device's
    // identification text (read by the caller while online), or empty.
    TParamFelder AuswahlFelder(int i, const std::string& kennung) const;
    std::string AuswahlHinweis(int i, const std::string& kennung) const;

    // The selection holds a parameter with the bus address, softwire number and offset of these
    // texts (texts that are no numbers count as held).
    bool BereitsGewaehlt(const std::string& busAdr, const std::string& swNr, const std::string& offset) const;

    // What "Übernehmen" did; Fokus names the edit a refusal wants focused ("E_BusAdr", "E_SWNr").
    struct TUebernahme {
        bool Geaendert = false;
        int Item = -1;
        std::string Fokus;
    };
    // Adds (item -1; knoten: the tree's selected description, or nullptr) or updates item.
    TUebernahme Uebernehmen(const TParamFelder& felder, int item, const TObj_ParamInfo* knoten);
    // A double click on a node: true when the node's parameter was added.
    bool Doppelklick(const TObj_ParamInfo* knoten, const TParamFelder& felder);
    // Removes item i (its channel too, unless stored groups use it). The item to select afterwards
    // (-1: none left); -2 when nothing was removed.
    int Entfernen(int i);
    // Enters every item into the channel table.
    void AuswahlUebernehmen();

private:
    void Anhaengen(std::unique_ptr<TObj_ParamInfo> info);
    TKonfiguration& konfiguration_;
};
