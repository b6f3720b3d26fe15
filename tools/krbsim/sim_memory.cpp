/*
 * Holds the simulated devices and their memory, where a softwire comes into being with 256 zero
 * bytes the first time a read or a write touches it.
 */
#include "sim_memory.h"

namespace krbsim {

void Bus::Hinzufuegen(Geraeteart art, uint8_t adresse) {
    Geraet g;
    g.art = art;
    g.adresse = adresse;
    // May move the whole list, so a pointer from Suchen or Erstes must not be kept across this
    // call.
    geraete_.push_back(std::move(g));
}

Geraet* Bus::Suchen(uint8_t adresse) {
    for (Geraet& g : geraete_)
        if (g.adresse == adresse) return &g;
    return nullptr;
}

Geraet* Bus::Erstes() { return geraete_.empty() ? nullptr : &geraete_.front(); }

namespace {
std::vector<uint8_t>& Softwire(Geraet& g, uint16_t swNr) {
    auto it = g.speicher.find(swNr);
    if (it == g.speicher.end()) it = g.speicher.emplace(swNr, std::vector<uint8_t>(kStandardGroesse, 0)).first;
    return it->second;
}
}  // namespace

uint8_t Bus::Lesen(Geraet& g, uint16_t swNr, uint16_t offset, uint16_t anzahl, std::vector<uint8_t>& daten) {
    const std::vector<uint8_t>& sw = Softwire(g, swNr);
    // With 256 bytes held, offset 200 and 56 bytes just fit; 57 bytes fail and leave `daten`
    // untouched.
    if (static_cast<size_t>(offset) + anzahl > sw.size()) return kFehlerBereich;
    daten.assign(sw.begin() + offset, sw.begin() + offset + anzahl);
    return 0;
}

uint8_t Bus::Schreiben(Geraet& g, uint16_t swNr, uint16_t offset, const std::vector<uint8_t>& daten) {
    std::vector<uint8_t>& sw = Softwire(g, swNr);
    // Writing 4 bytes at offset 300 grows 256 bytes to 304, with zeros in the gap.
    if (sw.size() < offset + daten.size()) sw.resize(offset + daten.size(), 0);
    std::copy(daten.begin(), daten.end(), sw.begin() + offset);
    return 0;
}

bool ArtAusText(const std::string& text, Geraeteart& art) {
    if (text == "controller") art = Geraeteart::Steuerung;
    else if (text == "krp") art = Geraeteart::KRP;
    else if (text == "krq") art = Geraeteart::KRQ;
    else return false;
    return true;
}

}  // namespace krbsim
