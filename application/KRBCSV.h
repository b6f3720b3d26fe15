#pragma once
// The CSV configuration file: the text form of the configuration record, a semicolon-separated
// Windows text file in seven sections that a spreadsheet program can open and a user can edit.

#include <cstdint>
#include <string>

#include "Konfiguration.h"

// True for the channel kinds of parameter channels (253 and 254).
bool IstParameterkanal(uint8_t art);
