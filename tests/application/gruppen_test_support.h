#pragma once
// Channels and groups for the tests of the editor pages.

#include <cstring>
#include <vector>

#include "Konfiguration.h"

namespace gruppen_test {

inline TKanal Kanal(uint8_t busAdr, uint8_t station, uint16_t kanal, const char* name, uint16_t offs = 0) {
    TKanal k;
    std::memset(&k, 0, sizeof k);
    k.BusAdr = busAdr;
    k.KRQNr = station;
    k.Kanal = kanal;
    k.Offs = offs;
    k.Name.set(name);
    return k;
}

inline void KanaeleSetzen(TKonfiguration& konfiguration, const std::vector<TKanal>& kanaele) {
    konfiguration.Kanaele.Anzahl = static_cast<uint16_t>(kanaele.size());
    for (std::size_t i = 0; i < kanaele.size(); ++i) konfiguration.Kanaele.nr(i + 1) = kanaele[i];
}

// A group of switching entries with one state (1 EIN).
inline void GruppeSetzen(TGruppe& g, const char* name, const std::vector<uint8_t>& kanaele, uint8_t zustand = 1) {
    GruppeLeeren(g);
    g.Name.set(name);
    g.Anzahl = static_cast<uint16_t>(kanaele.size());
    for (std::size_t i = 0; i < kanaele.size(); ++i) {
        g.nr(i + 1).Kanal = kanaele[i];
        g.nr(i + 1).Laenge = 1;
        g.nr(i + 1).Wert[0] = zustand;
    }
}

// Appends a group to the record; its number.
inline std::size_t GruppeAnhaengen(TKonfiguration& konfiguration, const char* name, const std::vector<uint8_t>& kanaele) {
    const std::size_t n = konfiguration.Gruppen.anzahl() + 1;
    GruppeSetzen(konfiguration.Gruppen.nr(n), name, kanaele);
    konfiguration.Gruppen.Anzahl = static_cast<uint16_t>(n);
    return n;
}

}  // namespace gruppen_test
