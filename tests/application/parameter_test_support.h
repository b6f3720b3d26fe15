#pragma once
// Programmable parameters for the tests of the programming page, the group page's parameter tab and
// the parameter monitor: a KRP description of the tests' own (one parameter of every value type, one
// type without a conversion, two version ranges, the two clock command parameters) beside the
// shipped KRQ and controller lists; and parameter channels built from them.

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "KRBVAR.h"
#include "Konfiguration.h"
#include "obj_ParamInfo.h"
#include "test_support.h"

namespace parameter_test {

// Where the test KRP's parameters lie (softwire 5 and 6) and their IDs.
struct TTestparameter {
    int id;
    const char* name;
    uint16_t swNr, offset;
};
inline constexpr TTestparameter kByte{500, "Byte", 5, 0}, kWort{501, "Wort", 5, 2}, kLWort{502, "Langwort", 5, 4},
    kInt8{503, "Kurz", 5, 8}, kInt16{504, "Ganz16", 5, 10}, kInt32{505, "Ganz32", 5, 12},
    kSingle{506, "Gleitkomma", 5, 16}, kText{507, "Text", 5, 20}, kNeu{508, "Nur neu", 5, 30},
    kAlt{509, "Nur alt", 5, 32}, kUhr{510, "Uhrzeit", 6, 0}, kSekunden{511, "Sekundenzeit", 6, 8},
    kSkaliert{512, "Skaliert", 5, 34};

inline constexpr const char* kKrp =
    "[INFO]\r\nTABELLENTYP = PNET_GERAET\r\nINI_VERSION = 1\r\nDATUM = 1.6.2024\r\nGERAET = KRP7701\r\n"
    "[REFERENZ]\r\nTEXTE = TKRP7701.CSV\r\n[TABELLE BEGIN]\r\n"
    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;TYP;LAENGE;RW;SWNO;OFFSET;BLOCK_OFFS;BLOCK_ANZAHL;ANZAHL_SWNo;"
    "OFFS_SWNo;MULTIPLIKATOR;SUMMAND;UNTER_GRENZE;OBER_GRENZE;VERARBEITUNGSTYP;TEXT_ID_SHORT;TEXT_ID_LONG;"
    "TEXT_ID_HINT;TEXT_ID_EINHEIT\r\n"
    "LWORD;LWORD;WORD;WORD;STRING[40];STRING[10];WORD;STRING[2];WORD;WORD;WORD;WORD;WORD;WORD;SINGLE;SINGLE;"
    "SINGLE;SINGLE;WORD;LWORD;LWORD;LWORD;LWORD\r\n"
    "500;0;100;0;Byte;BYTE;1;RW;5;0;;;;;1;0;0;200;1;;5000;5100;1\r\n"
    "501;0;100;0;Wort;WORD;2;RW;5;2;;;;;1;0;0;0;1;;5001;5101;0\r\n"
    "502;0;100;0;Langwort;LWORD;4;RW;5;4;;;;;1;0;0;0;1;;5002;0;0\r\n"
    "503;0;100;0;Kurz;INT8;1;RW;5;8;;;;;1;0;-100;100;1;;5003;0;0\r\n"
    "504;0;100;0;Ganz16;INT16;2;RW;5;10;;;;;1;0;0;0;1;;5004;0;0\r\n"
    "505;0;100;0;Ganz32;INT32;4;RW;5;12;;;;;1;0;0;0;1;;5005;0;0\r\n"
    "506;0;100;0;Gleitkomma;SINGLE;4;RW;5;16;;;;;1;0;0;0;1;;5006;0;0\r\n"
    "507;0;100;0;Text;STRING;4;RW;5;20;;;;;1;0;0;0;1;;5007;0;0\r\n"
    "508;0;218;218;Nur neu;BYTE;1;RW;5;30;;;;;1;0;0;0;1;;5008;0;0\r\n"
    "509;0;200;213;Nur alt;BYTE;1;RW;5;32;;;;;1;0;0;0;1;;5009;0;0\r\n"
    "510;0;100;0;Uhrzeit;BARRAY;7;RW;6;0;;;;;1;0;0;0;3;;5010;0;0\r\n"
    "511;0;100;0;Sekundenzeit;LWORD;4;RW;6;8;;;;;1;0;0;0;7;;5011;0;0\r\n"
    "512;0;100;0;Skaliert;WORD;2;RW;5;34;;;;;0,1;0;0;600;1;;5012;0;0\r\n"
    "[TABELLE END]\r\n";

inline constexpr const char* kTexte =
    "[INFO]\r\nTABELLENTYP = TEXTE\r\nINI_VERSION = 1\r\nDATUM = 1.6.2024\r\nGERAET = KRP7701\r\n"
    "[REFERENZ]\r\nTEXTE = TKRP7701.CSV\r\n[TABELLE BEGIN]\r\n"
    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;DEUTSCH;ENGLISCH;FRANZOESISCH\r\n"
    "LWORD;LWORD;WORD;WORD;STRING[40];STRING[200];STRING[200];STRING[200]\r\n"
    "5000;0;100;0;T;Byte;Byte;Byte\r\n5001;0;100;0;T;Wort;Word;Word\r\n5002;0;100;0;T;Langwort;Long;Long\r\n"
    "5003;0;100;0;T;Kurz;Short;Short\r\n5004;0;100;0;T;Ganz16;Int16;Int16\r\n5005;0;100;0;T;Ganz32;Int32;Int32\r\n"
    "5006;0;100;0;T;Gleitkomma;Float;Float\r\n5007;0;100;0;T;Text;Text;Text\r\n"
    "5008;0;100;0;T;Nur neu;New;New\r\n5009;0;100;0;T;Nur alt;Old;Old\r\n5010;0;100;0;T;Uhrzeit;Clock;Clock\r\n"
    "5011;0;100;0;T;Sekundenzeit;Seconds;Seconds\r\n5012;0;100;0;T;Skaliert;Scaled;Scaled\r\n"
    "5100;0;100;0;T;Ein Byte zum Testen;A byte;A byte\r\n5101;0;100;0;T;Ein Wort;A word;A word\r\n"
    "[TABELLE END]\r\n";

// The test KRP description in folder, the shipped KRQ and controller lists beside it.
inline void ListenLaden(const std::string& ordner) {
    std::ofstream(ordner + "/KRP7701.CSV", std::ios::binary) << kKrp;
    std::ofstream(ordner + "/TKRP7701.CSV", std::ios::binary) << kTexte;
    ParamInfoListen.clear();
    ParamInfoListen.push_back(std::make_unique<Tobj_ParaminfoList>(ordner, "KRP7701.CSV"));
    const std::string programm = krbsw_test::programFolder().string();
    ParamInfoListen.push_back(std::make_unique<Tobj_ParaminfoList>(programm, "KRQ7701.CSV"));
    ParamInfoListen.push_back(std::make_unique<Tobj_ParaminfoList>(programm, "KRB7701.CSV"));
}

// A parameter channel of the test KRP at bus address busAdr (firmware 2.18).
inline TKanal Kanal(const TTestparameter& p, uint8_t busAdr, uint16_t version = 218) {
    TKanal k;
    std::memset(&k, 0, sizeof k);
    k.BusAdr = busAdr;
    k.KRQNr = KanalartParameter;
    k.Kanal = p.swNr;
    k.Offs = p.offset;
    k.CSV_ID = GeraetecodeKRP;
    k.ID = static_cast<uint16_t>(p.id);
    k.Version = version;
    k.Name.set(p.name);
    return k;
}

// The description of a test KRP parameter, at bus address busAdr.
inline TObj_ParamInfo Beschreibung(const TTestparameter& p, uint8_t busAdr) {
    TObj_ParamInfo info;
    if (const TObj_ParamInfo* t = ParamInfoSuchen(GeraetecodeKRP, p.id, 218)) info.Kopieren(*t);
    info.Busadresse = busAdr;
    return info;
}

}  // namespace parameter_test
