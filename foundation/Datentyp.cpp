/*
 * Translates between type names and their codes through one table, and turns access texts into
 * access codes.
 */
#include "Datentyp.h"

namespace {

// The position is the code, so the order must follow TDatentyp: "WORD" stands at index 10, which
// is dtWORD.
const char* const kNamen[DatentypAnzahl] = {
    "",      "BIT0",  "BIT1",    "BIT2",   "BIT3",    "BIT4",     "BIT5",     "BIT6",   "BIT7",   "BYTE",
    "WORD",  "LWORD", "BY40",    "BY48",   "BY64",    "INT8",     "INT16",    "INT32",  "INT40",  "INT48",
    "INT64", "KRP48", "BOOL",    "SINGLE", "DOUBLE",  "BARRAY",   "STRING",   "PZEIT",  "COSBYTE", "COSINT",
    "COSSING", "ERRTXT01", "ERRTXT02", "TYP10", "TYP11", "TYP12", "TYP13",
};

}  // namespace

TDatentyp DatentypAusName(const std::string& name) {
    if (name.empty()) return dtUnbekannt;
    for (int code = 1; code < DatentypAnzahl; ++code)
        if (name == kNamen[code]) return static_cast<TDatentyp>(code);
    return dtUnbekannt;
}

std::string DatentypName(TDatentyp typ) {
    // The underlying byte can hold values up to 255, so the bound keeps the index inside the
    // table.
    return typ < DatentypAnzahl ? kNamen[typ] : std::string();
}

uint8_t ZugriffAusText(const std::string& text) {
    if (text == "R") return ZugriffLesen;
    if (text == "W") return ZugriffSchreiben;
    if (text == "RW") return ZugriffLesenSchreiben;
    return 0;
}
