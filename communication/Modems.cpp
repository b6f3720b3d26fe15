#include "Modems.h"

#include "dialup.h"
#include "swtools10.h"

// liste must not be the same vector as geraete, because it is emptied before the names are read.
// The words match anywhere in a name and in any case, so "Wan Miniport" is left out.
int ModemListeFiltern(const std::vector<std::string>& geraete, std::vector<std::string>& liste) {
    liste.clear();
    for (const std::string& name : geraete) {
        const std::string gross = Grossbuchstaben(name);
        if (gross.find("WAN") == std::string::npos && gross.find("PARALLEL") == std::string::npos &&
            gross.find("KOMMUNIKATIONSKABEL") == std::string::npos)
            liste.push_back(name);
    }
    return static_cast<int>(liste.size());
}

int ModemListeLesen(std::vector<std::string>& liste) { return ModemListeFiltern(platform::ModemDevices(), liste); }
