/*
 * Fills a configuration with made-up but repeatable data, every list up to its maximum except the
 * weekly programs, of which there is one. The configuration is cleared first, then each list gets
 * its count and its entries, numbered from 1. The lists refer to each other by number: group
 * entries to channels, switching operations to groups, day programs to switching operations, and
 * the week and the exception days to day programs. Modulo arithmetic keeps these numbers within
 * the list they point into.
 */
#pragma once
// A configuration at capacity for the printout benchmarks: 250 channels (200 switching channels and
// 50 parameter channels), 300 groups of 30 entries, 300 switching operations, 100 day programs of
// 100 operations and 365 exception days.

#include <cstring>
#include <string>

#include "KRBVAR.h"
#include "Konfiguration.h"

inline void KapazitaetsKonfigurationFuellen(TKonfiguration& k) {
    KonfigurationLeeren(k, true);
    k.Kanaele.Anzahl = static_cast<uint16_t>(MaxKanaele);
    for (std::size_t i = 1; i <= MaxKanaele; ++i) {
        TKanal& c = k.Kanaele.nr(i);
        // Fields not set below start as zero bytes.
        std::memset(&c, 0, sizeof c);
        c.BusAdr = static_cast<uint8_t>(1 + i % 100);
        c.KRQNr = i <= 200 ? static_cast<uint8_t>(i % 11) : KanalartParameter;
        c.Kanal = static_cast<uint16_t>(1 + i % 8);
        c.Name.set("Verbraucher " + std::to_string(i));
    }
    k.Gruppen.Anzahl = static_cast<uint16_t>(MaxGruppen);
    for (std::size_t g = 1; g <= MaxGruppen; ++g) {
        TGruppe& gr = k.Gruppen.nr(g);
        GruppeLeeren(gr);
        gr.Name.set("Gruppe " + std::to_string(g));
        gr.Anzahl = static_cast<uint16_t>(TGruppe::MaxEintraege);
        for (std::size_t e = 1; e <= TGruppe::MaxEintraege; ++e) {
            // Steps of 7 spread a group over the channels: group 1 begins with 9, 16, 23. With 250
            // channels its 30 entries are all different, and the number still fits in 8 bits.
            gr.nr(e).Kanal = static_cast<uint8_t>(1 + (g + e * 7) % MaxKanaele);
            gr.nr(e).Laenge = 1;
            gr.nr(e).Wert[0] = static_cast<uint8_t>(1 + e % 2);
        }
    }
    k.Schaltvorgaenge.Anzahl = static_cast<uint16_t>(MaxSchaltvorgaenge);
    for (std::size_t s = 1; s <= MaxSchaltvorgaenge; ++s) {
        TSchaltvorgang& v = k.Schaltvorgaenge.nr(s);
        v.Name.set("Schaltvorgang " + std::to_string(s));
        // The time is a fraction of a day, one minute per number: s = 300 gives 300 / 1440, which
        // is 05:00.
        v.Zeit = static_cast<double>(s % 1440) / 1440.0;
        // Every tenth operation gets a profile number instead of a group list; as s is then even,
        // this yields 3 for s = 10 and 1 for s = 20.
        v.Profil = s % 10 == 0 ? static_cast<uint8_t>(1 + s % 4) : ProfilGruppenSchalten;
        v.Anzahl = static_cast<uint16_t>(v.Profil == ProfilGruppenSchalten ? 5 : 0);
        for (std::size_t n = 0; n < TSchaltvorgang::MaxGruppen; ++n)
            v.Gruppen[n] = static_cast<uint16_t>(n < 5 ? 1 + (s + n * 13) % MaxGruppen : 0);
    }
    k.Tagesprogramme.Anzahl = static_cast<uint16_t>(MaxTagesprogramme);
    for (std::size_t t = 1; t <= MaxTagesprogramme; ++t) {
        TTagesprogramm& p = k.Tagesprogramme.nr(t);
        p.Name.set("Tagesprogramm " + std::to_string(t));
        p.Anzahl = static_cast<uint16_t>(TTagesprogramm::MaxSchaltvorgaenge);
        // Consecutive operations with wrap-around: program 1 takes 4 to 103, program 100 takes 1
        // to 100.
        for (std::size_t n = 0; n < TTagesprogramm::MaxSchaltvorgaenge; ++n)
            p.Schaltvorgaenge[n] = static_cast<uint16_t>(1 + (t * 3 + n) % MaxSchaltvorgaenge);
    }
    k.Wochenprogramme.Anzahl = 1;
    for (int d = 0; d < 7; ++d) k.Wochenprogramme.nr(1).Tagesprogramme[d] = static_cast<uint16_t>(d + 1);
    k.Ausnahmetage.Anzahl = static_cast<uint16_t>(MaxAusnahmetage);
    for (std::size_t a = 1; a <= MaxAusnahmetage; ++a) {
        TAusnahmetag& e = k.Ausnahmetage.nr(a);
        e.Text.set("Ausnahme " + std::to_string(a));
        // Each exception spans two day numbers and shares one with its successor: 46001 to 46002,
        // then 46002 to 46003.
        e.ErsterTag = 46000.0 + static_cast<double>(a);
        e.LetzterTag = 46001.0 + static_cast<double>(a);
        // The remainder can be 0, as for a = 101, which matches no day program because they count
        // from 1.
        e.Tagesprogramm = static_cast<uint16_t>(a % (MaxTagesprogramme + 1));
    }
}
