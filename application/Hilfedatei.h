#pragma once
// The help file of the program: found by language in the program folder, opened with the desktop's
// default application.

#include <cstdint>
#include <string>

// The help file of the language (1 English, any other German): "<name>_ENG.HLP" or "<name>_DEU.HLP"
// in the program folder, else HilfedateiErsatz. The name is the program's base name ("krbsw").
void HilfedateiErmitteln(uint8_t sprache, std::string& dateiname);
// The fallback: the name with "-" before its last two characters ("krb-sw.HLP"), else the name
// without its last two characters ("krb.HLP"), else "<name>.HLP" whether it exists or not.
void HilfedateiErsatz(std::string& dateiname);

// The same for a given folder and name (names looked up without regard to case).
std::string HilfedateiSuchen(const std::string& ordner, const std::string& name, uint8_t sprache);
std::string HilfedateiErsatzSuchen(const std::string& ordner, const std::string& name);

// Opens the contents of the help file. A missing file shows "Die Hilfedatei \"%s\" wurde nicht
// gefunden!" with its name; false then, or when nothing could open it.
bool HilfeInhaltZeigen(const std::string& dateiname);
