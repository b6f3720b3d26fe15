#pragma once
// Programmable-parameter descriptions. Every device description file "KR*.CSV" of the program folder
// becomes one Tobj_ParaminfoList holding one TObj_ParamInfo per programmable row; the lists live in
// ParamInfoListen. A description tells where a parameter lies on the bus, its data type, range and
// scaling, its texts, and converts its raw value to the displayed value and back.
//
// The displayed value v and the raw value r are related by one rule everywhere:
//   v = r x MULTIPLIKATOR - SUMMAND,   r = (v + SUMMAND) / MULTIPLIKATOR.
// A parameter whose MULTIPLIKATOR is 0 is not convertible: its raw value is shown as it is, and no
// value text is accepted for it.

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Datentyp.h"
#include "Konfiguration.h"
#include "obj_TCSV_KRBPARAM.h"

// Device type codes of the lists, also stored in parameter channels.
inline constexpr uint16_t GeraetecodeKRP = 10;
inline constexpr uint16_t GeraetecodeKRQ = 20;
inline constexpr uint16_t GeraetecodeKRX = 30;
inline constexpr uint16_t GeraetecodeKRY = 40;
inline constexpr uint16_t GeraetecodeKRV = 50;
inline constexpr uint16_t GeraetecodeKRB = 60;

// The code of a model name (upper-cased, compared exactly); 0 for any other name.
uint16_t GeraetecodeAusName(const std::string& name);

// The most channels the channel table holds.
inline constexpr std::size_t KanaltabelleKapazitaet = 250;

class TObj_ParamInfo {
public:
    uint16_t Geraetecode = 0;
    int32_t ID = 0;
    int32_t SUB_ID = 0;
    uint16_t MIN_VERSION = 0;
    uint16_t MAX_VERSION = 0;  // an open end is 65535
    std::string Langtext;
    std::string Name;
    std::string Hinweistext;
    std::string Einheitentext;
    uint8_t Art = 0;
    uint16_t SWNO = 0;
    uint16_t OFFSET = 0;
    double UNTER_GRENZE = 0;
    double OBER_GRENZE = 0;
    double MULTIPLIKATOR = 0;
    double SUMMAND = 0;
    TDatentyp TYP = dtUnbekannt;
    uint16_t LAENGE = 0;
    uint16_t VERARBEITUNGSTYP = 0;
    uint8_t Busadresse = 0;
    // The value in device representation, little-endian: unsigned or signed 8/16/32-bit or a float.
    uint8_t Rohwert[4] = {0, 0, 0, 0};
    // Characters accepted while the value is typed (8 for the backspace).
    std::bitset<256> ErlaubteZeichen;

    // The model name of the device code; "UNDEFINED" for any other code.
    std::string GeraetetypName() const;
    // Copies every field except the allowed characters.
    void Kopieren(const TObj_ParamInfo& quelle);
    // The fixed value of a command parameter: bits 2-3 of VERARBEITUNGSTYP plus 1.
    uint8_t FesterWert() const;
    // Sets the allowed characters by TYP (other types leave them as they are).
    void ErlaubteZeichenSetzen();

    // True for the types whose value can be converted (BYTE, WORD, LWORD, INT8, INT16, INT32,
    // SINGLE) and a MULTIPLIKATOR other than 0.
    bool Umrechenbar() const;
    // The displayed value of the description's raw value; other types leave text as it was.
    void WertText(std::string& text) const;
    // The displayed value of any raw value of this parameter; empty for types that have none. The
    // text reads back (WertAusText) to exactly that raw value.
    std::string WertTextVon(const uint8_t roh[4]) const;
    // Sets the raw value from a value text; false (raw value untouched) when the text is no number,
    // lies outside the limits or its raw value outside the type's range. Other types: true.
    bool WertAusText(const std::string& text);
    // The same into a caller's raw value.
    bool RohwertAusText(const std::string& text, uint8_t roh[4]) const;
    // Takes a value typed into an edit control: its text in, the displayed value of the stored raw
    // value back. Failures are reported in message boxes.
    bool EingabeUebernehmen(std::string& eingabe, uint8_t roh[4]) const;
    // The identification text of the device at the description's bus address, read raw from the
    // bus (PnetKennungLesen); empty when that read fails.
    void GeraetekennungLesen(std::string& text) const;
    // "Wertebereich: <lower> .. <upper> <unit>" (translated).
    void WertebereichText(std::string& text) const;
    // Enters the parameter into the channel table as a parameter channel, or renames the entry it
    // already has. False when the table is full or the ID does not fit 16 bits.
    bool AlsKanalEintragen(TKonfiguration& konfiguration) const;

    // True when the limits differ, i.e. a range applies.
    bool GrenzenGelten() const;
};

class Tobj_ParaminfoList {
public:
    // Loads the description file and builds one description per programmable row.
    Tobj_ParaminfoList(const std::string& verzeichnis, const std::string& dateiname);
    Tobj_ParaminfoList(const Tobj_ParaminfoList&) = delete;
    Tobj_ParaminfoList& operator=(const Tobj_ParaminfoList&) = delete;

    uint16_t GeraetetypCode() const { return GeraetecodeAusName(Name); }

    // The file name without folder and extension, in its own case.
    std::string Name;
    std::unique_ptr<TCSV_KRBParam> Tabelle;
    std::vector<std::unique_ptr<TObj_ParamInfo>> Beschreibungen;
    // 0 loaded, -1 loading the table failed.
    int32_t Ladezustand = -1;
};

// The lists of the program, one per description file.
extern std::vector<std::unique_ptr<Tobj_ParaminfoList>> ParamInfoListen;

// The first description of device code and ID whose version range holds version (MAX_VERSION
// compared unchanged); nullptr when there is none.
TObj_ParamInfo* ParamInfoSuchen(uint16_t geraetecode, int32_t id, uint16_t version);
