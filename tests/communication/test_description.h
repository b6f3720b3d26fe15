#pragma once
// A small device description for the transfer batch's tests and benchmark: parameters laid out so
// that the grouping rules show (neighbours with gaps, exactly adjacent ones, long ones, one that
// only newer firmware knows, block tables over many softwire numbers).

#include <fstream>
#include <memory>
#include <string>

#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"

namespace test_description {

// Firmware version the simulated device reports (2.10), as poked into softwire 1, offset 2.
inline constexpr const char* kVersionPoke = "2:1:2:00D2";

inline constexpr const char* kTable =
    "[INFO]\r\nTABELLENTYP = PNET_GERAET\r\nINI_VERSION = 1\r\nDATUM = 15.5.2024\r\nGERAET = TEST\r\n"
    "[REFERENZ]\r\nTEXTE = TTEST.CSV\r\n[TABELLE BEGIN]\r\n"
    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;TYP;LAENGE;RW;SWNO;OFFSET;BLOCK_OFFS;BLOCK_ANZAHL;ANZAHL_SWNo;"
    "OFFS_SWNo;MULTIPLIKATOR;SUMMAND;UNTER_GRENZE;OBER_GRENZE;VERARBEITUNGSTYP;TEXT_ID_SHORT;TEXT_ID_LONG;"
    "TEXT_ID_HINT;TEXT_ID_EINHEIT\r\n"
    "LWORD;LWORD;WORD;WORD;STRING[40];STRING[10];WORD;STRING[2];WORD;WORD;WORD;WORD;WORD;WORD;SINGLE;SINGLE;"
    "SINGLE;SINGLE;WORD;LWORD;LWORD;LWORD;LWORD\r\n"
    "1;0;100;0;Wort;WORD;2;RW;10;0;;;;;1;0;0;0;0;;1;0;0\r\n"
    "2;0;100;0;Doppelwort;LWORD;4;RW;10;10;;;;;1;0;0;0;0;;1;0;0\r\n"
    "3;0;100;0;Erste Haelfte;BARRAY;30;RW;11;0;;;;;1;0;0;0;0;;1;0;0\r\n"
    "4;0;100;0;Zweite Haelfte;BARRAY;30;RW;11;30;;;;;1;0;0;0;0;;1;0;0\r\n"
    "5;0;100;0;Lang;BARRAY;100;RW;12;0;;;;;1;0;0;0;0;;1;0;0\r\n"
    "6;0;300;0;Neu;WORD;2;RW;10;4;;;;;1;0;0;0;0;;1;0;0\r\n"
    "7;0;100;0;Name;STRING;6;RW;10;2;;;;;1;0;0;0;0;;1;0;0\r\n"
    "20;0;100;0;Tabelle dicht;BARRAY;8;RW;100;0;8;32;320;1;1;0;0;0;0;;1;0;0\r\n"
    "21;0;100;0;Tabelle mit Luecken;BARRAY;8;RW;1000;0;10;25;320;1;1;0;0;0;0;;1;0;0\r\n"
    "[TABELLE END]\r\n";

inline constexpr const char* kTexts =
    "[INFO]\r\nTABELLENTYP = TEXTE\r\nINI_VERSION = 1\r\nDATUM = 15.5.2024\r\nGERAET = TEST\r\n"
    "[REFERENZ]\r\nTEXTE = TTEST.CSV\r\n[TABELLE BEGIN]\r\n"
    "ID;SUB_ID;MIN_VERSION;MAX_VERSION;BEZ;DEUTSCH;ENGLISCH;FRANZOESISCH\r\n"
    "LWORD;LWORD;WORD;WORD;STRING[40];STRING[200];STRING[200];STRING[200]\r\n"
    "1;0;100;0;T1;Wert;value;valeur\r\n"
    "[TABELLE END]\r\n";

// Writes the description into folder and loads it.
inline std::unique_ptr<TCSV_PNET_GeraeteKlasse> Load(const std::string& folder) {
    std::ofstream(folder + "/TEST.CSV", std::ios::binary) << kTable;
    std::ofstream(folder + "/TTEST.CSV", std::ios::binary) << kTexts;
    auto d = std::make_unique<TCSV_PNET_GeraeteKlasse>(folder, "TEST.CSV");
    if (!d->TabelleLaden()) d.reset();
    return d;
}

}  // namespace test_description
