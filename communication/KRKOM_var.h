#pragma once
// What the communication side shares: its own translator, through which every user text of the
// connection parameters, ports and connection dialogs passes, and the standard baud rates.

#include <cstdint>
#include <string>

#include "objTxtSprache.h"

// The communication side's translator.
extern TTxtSprache KRKOMSprache;

// Short for KRKOMSprache.Uebersetzen.
std::string KRKOM_tr(const std::string& text);

// The baud rate a serial connection uses when its file names none: "9600" for device types 0 (KRJ)
// and 2 (KRP), "19200" for every other.
std::string StandardBaudrate(uint8_t geraetetyp);
