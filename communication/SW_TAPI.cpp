#include "SW_TAPI.h"

#include "dialup.h"

// Works on a local vector, so liste is replaced only on success; beyond the limit the first
// entries stay.
bool DfueEintraegeLesen(std::vector<std::string>& liste) {
    std::vector<std::string> eintraege = platform::DialUpEntries();
    if (eintraege.empty()) return false;
    if (eintraege.size() > kDfueEintraegeMax) eintraege.resize(kDfueEintraegeMax);
    liste = std::move(eintraege);
    return true;
}
