#pragma once
// The data type code of device parameters and description-table columns, and the access code of
// device parameters.

#include <cstdint>
#include <string>

enum TDatentyp : uint8_t {
    dtUnbekannt = 0,
    dtBIT0 = 1,
    dtBIT1 = 2,
    dtBIT2 = 3,
    dtBIT3 = 4,
    dtBIT4 = 5,
    dtBIT5 = 6,
    dtBIT6 = 7,
    dtBIT7 = 8,
    dtBYTE = 9,
    dtWORD = 10,
    dtLWORD = 11,
    dtBY40 = 12,
    dtBY48 = 13,
    dtBY64 = 14,
    dtINT8 = 15,
    dtINT16 = 16,
    dtINT32 = 17,
    dtINT40 = 18,
    dtINT48 = 19,
    dtINT64 = 20,
    dtKRP48 = 21,
    dtBOOL = 22,
    dtSINGLE = 23,
    dtDOUBLE = 24,
    dtBARRAY = 25,
    dtSTRING = 26,
    dtPZEIT = 27,
    dtCOSBYTE = 28,
    dtCOSINT = 29,
    dtCOSSING = 30,
    dtERRTXT01 = 31,
    dtERRTXT02 = 32,
    dtTYP10 = 33,
    dtTYP11 = 34,
    dtTYP12 = 35,
    dtTYP13 = 36,
};

inline constexpr int DatentypAnzahl = 37;

// The code of a TYP name, compared exactly (the caller upper-cases it); 0 for any other text.
TDatentyp DatentypAusName(const std::string& name);
// The TYP name of a code; empty for 0 and for codes beyond the list.
std::string DatentypName(TDatentyp typ);

// Access codes of the RW column.
inline constexpr uint8_t ZugriffLesen = 1;
inline constexpr uint8_t ZugriffSchreiben = 2;
inline constexpr uint8_t ZugriffLesenSchreiben = 3;

// The access code of an RW cell, compared exactly as written: "R" 1, "W" 2, "RW" 3, else 0.
uint8_t ZugriffAusText(const std::string& text);

// Bits of the processing type.
inline constexpr uint16_t VerarbeitungProgrammierbar = 0x0001;
inline constexpr uint16_t VerarbeitungKommando = 0x0002;
