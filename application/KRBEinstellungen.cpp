/*
 * Checks station names byte by byte against a fixed Windows-1252 character set and clamps a bus
 * address into the range a master may have.
 */
#include "KRBEinstellungen.h"

#include <cstring>

bool StationsnameZeichenErlaubt(char zeichen) {
    const auto c = static_cast<unsigned char>(zeichen);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ') return true;
    static const char sonstige[] = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF!#$%&'()+,-.;=[]_{}~@";
    // strchr also finds the terminating zero of the list, so without the test for 0 a NUL byte
    // would be allowed.
    return c != 0 && std::strchr(sonstige, static_cast<char>(c)) != nullptr;
}

bool StationsnameGueltig(const std::string& name) {
    if (name.size() > StationsnameMaxLaenge) return false;
    for (char c : name) {
        if (!StationsnameZeichenErlaubt(c)) return false;
    }
    return true;
}

uint8_t MasterBusadresseBegrenzen(uint8_t adresse) {
    if (adresse < MasterBusadresseMin) return MasterBusadresseMin;
    if (adresse > MasterBusadresseMax) return MasterBusadresseMax;
    return adresse;
}
