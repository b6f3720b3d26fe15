/*
 * Holds the one translator object and wraps it for the communication side.
 */
#include "KRKOM_var.h"

TTxtSprache KRKOMSprache;

std::string KRKOM_tr(const std::string& text) { return KRKOMSprache.Uebersetzen(text); }

std::string StandardBaudrate(uint8_t geraetetyp) {
    return geraetetyp == 0 || geraetetyp == 2 ? "9600" : "19200";
}
