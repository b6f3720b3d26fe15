#pragma once
// The parameter entries of the group page without its window: choosing a parameter channel of the
// configuration (LB_ProgParam) or a parameter entry of the group being edited (LB_GruppenParam),
// the value field with its key filter, putting the parameter with its value into the group, taking
// it out again, and deleting a parameter channel from the configuration.
//
// The two lists are those of the channel page and the group editor (TGruppenseite::GruppenParam);
// this class works on them and on GruppenPuffer. Main thread only; refusals go to the message box.

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "Gruppentabelle.h"
#include "Kanalseite.h"
#include "Konfiguration.h"

// What the window shows for the chosen parameter.
struct TParameterwahl {
    bool Gewaehlt = false;
    // P_SelectedParam.
    std::string Bezeichnung;
    // The hint of LB_ProgParam (choosing from the configuration only).
    std::string ListenHinweis;
    std::string Einheit;
    // E_Wert, L_Wert and L_Einheit shown (not for command parameters).
    bool WertSichtbar = false;
    // The text of E_Wert (the entry's value; empty for a channel of the configuration), its hint.
    std::string Wert;
    std::string WertHinweis;
};

// A key typed into a value field: "," and "." become the program's decimal separator; a key not
// allowed gives 0 (dropped).
char WertTasteFiltern(char taste, const std::bitset<256>& erlaubt);

// The hint of a value field: the description's hint wrapped at 60 characters, a line break and the
// value range.
std::string WertfeldHinweis(const TObj_ParamInfo& info);

// The text of a parameter entry of a group (LB_GruppenParam): the list label followed by " = ", the
// value and the unit; a command parameter shows its label alone.
std::string GruppenparameterText(const TObj_ParamInfo& p);

class TGruppenparameter {
public:
    // gruppenParam: the group editor's list LB_GruppenParam.
    TGruppenparameter(TKonfiguration& konfiguration, TGruppe& puffer, TKanalseite& kanalseite,
                      std::vector<TParameterEintrag>& gruppenParam, int32_t& auswahlbudget);

    // The characters allowed in E_Wert for the chosen parameter.
    std::bitset<256> ErlaubteZeichen;

    // kennung: the device's identification text, read by the caller while online (else empty).
    TParameterwahl ProgParamWaehlen(int item, const std::string& kennung);
    TParameterwahl GruppenParamWaehlen(int item, const std::string& kennung);
    // Puts the selected parameter (gruppenItem when >= 0, else progItem) with the typed value into
    // the group; the item of LB_GruppenParam that shows it afterwards, -1 when nothing changed.
    int InGruppeUebernehmen(int progItem, int gruppenItem, const std::string& wert);
    // Takes entry item out of the group; true when removed.
    bool AusGruppeEntfernen(int item);
    // Deletes the channel of item of LB_ProgParam; the item to select afterwards (-1: none left),
    // -2 when refused. The channel table is renumbered then: whoever holds the group editor tells it
    // (TGruppenseite::KanaeleNeuNummeriert).
    int ParameterLoeschen(int item);

private:
    TKonfiguration& konfiguration_;
    TGruppe& puffer_;
    TKanalseite& kanalseite_;
    std::vector<TParameterEintrag>& gruppenParam_;
    int32_t& auswahlbudget_;
};
