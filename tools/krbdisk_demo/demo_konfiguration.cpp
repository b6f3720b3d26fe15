/*
 * Fills a configuration record with values computed from the entry numbers, and compares two such
 * records table by table. The filling routine resets the record first, then sets a table's count
 * to its capacity and writes the entries through nr(), which counts from 1. References from one
 * table to another take the form 1 + x % capacity, so they stay between 1 and the capacity of the
 * table they point into. The comparison works on raw bytes and stops at the first difference.
 */
#include "demo_konfiguration.h"

#include <cstring>
#include <string>

void DemoKonfigurationFuellen(TKonfiguration& k) {
    KonfigurationLeeren(k, true);
    // Switching channels of the kinds 0 to 10, each at one of the eight channels of its device.
    k.Kanaele.Anzahl = MaxKanaele;
    for (std::size_t i = 1; i <= MaxKanaele; ++i) {
        TKanal& c = k.Kanaele.nr(i);
        // Gives addresses 1 to 32: entry 31 gets 32, entry 32 starts again at 1.
        c.BusAdr = static_cast<uint8_t>(1 + i % 32);
        c.KRQNr = static_cast<uint8_t>(i % 11);
        // The literal is split because a hex escape takes in every hex digit that follows: the c
        // of "che" would otherwise become part of \xFC.
        c.Name.set("Kanal " + std::to_string(i) + " K\xFC" "che");
        c.Kanal = static_cast<uint16_t>(1 + i % 8);
    }
    // Every entry switches its channel on (state 1, as the clear routine leaves it).
    k.Gruppen.Anzahl = MaxGruppen;
    for (std::size_t i = 1; i <= MaxGruppen; ++i) {
        TGruppe& g = k.Gruppen.nr(i);
        g.Name.set("Gruppe " + std::to_string(i));
        g.Anzahl = TGruppe::MaxEintraege;
        for (std::size_t e = 1; e <= TGruppe::MaxEintraege; ++e) g.nr(e).Kanal = static_cast<uint8_t>(1 + (i + e) % MaxKanaele);
    }
    // Quarter hours.
    k.Schaltvorgaenge.Anzahl = MaxSchaltvorgaenge;
    for (std::size_t i = 1; i <= MaxSchaltvorgaenge; ++i) {
        TSchaltvorgang& s = k.Schaltvorgaenge.nr(i);
        s.Name.set("Schaltvorgang " + std::to_string(i));
        // A fraction of the day below 1: entry 34 gives 34/96, which is 8:30, and entry 96 gives
        // 0.0, midnight.
        s.Zeit = static_cast<double>(i % 96) / 96.0;
        s.Anzahl = TSchaltvorgang::MaxGruppen;
        for (std::size_t g = 0; g < TSchaltvorgang::MaxGruppen; ++g) s.Gruppen[g] = static_cast<uint16_t>(1 + (i + g) % MaxGruppen);
    }
    k.Tagesprogramme.Anzahl = MaxTagesprogramme;
    for (std::size_t i = 1; i <= MaxTagesprogramme; ++i) {
        TTagesprogramm& t = k.Tagesprogramme.nr(i);
        t.Name.set("Tagesprogramm " + std::to_string(i));
        t.Anzahl = TTagesprogramm::MaxSchaltvorgaenge;
        for (std::size_t s = 0; s < TTagesprogramm::MaxSchaltvorgaenge; ++s)
            t.Schaltvorgaenge[s] = static_cast<uint16_t>(1 + (i + s) % MaxSchaltvorgaenge);
    }
    // The one week program: a day program for each weekday.
    for (std::size_t d = 0; d < 7; ++d) k.Wochenprogramme.nr(1).Tagesprogramme[d] = static_cast<uint16_t>(1 + d);
    k.Ausnahmetage.Anzahl = MaxAusnahmetage;
    for (std::size_t i = 1; i <= MaxAusnahmetage; ++i) {
        TAusnahmetag& a = k.Ausnahmetage.nr(i);
        a.Text.set("Ausnahme " + std::to_string(i));
        a.ErsterTag = 46023.0 + static_cast<double>(i);  // from 1 Jan 2026 on
        // First and last day are the same, so each entry covers a single day.
        a.LetzterTag = a.ErsterTag.get();
    }
}

std::string DemoKonfigurationVergleichen(const TKonfiguration& a, const TKonfiguration& b) {
    // The size of the whole table is compared, so its count and the entries beyond that count have
    // to match as well.
    if (std::memcmp(&a.Kanaele, &b.Kanaele, sizeof a.Kanaele) != 0) return "Kanaele";
    if (std::memcmp(&a.Gruppen, &b.Gruppen, sizeof a.Gruppen) != 0) return "Gruppen";
    if (std::memcmp(&a.Schaltvorgaenge, &b.Schaltvorgaenge, sizeof a.Schaltvorgaenge) != 0) return "Schaltvorgaenge";
    if (std::memcmp(&a.Tagesprogramme, &b.Tagesprogramme, sizeof a.Tagesprogramme) != 0) return "Tagesprogramme";
    if (a.Wochenprogramme.anzahl() != b.Wochenprogramme.anzahl() ||
        std::memcmp(a.Wochenprogramme.nr(1).Tagesprogramme, b.Wochenprogramme.nr(1).Tagesprogramme,
                    sizeof a.Wochenprogramme.nr(1).Tagesprogramme) != 0)
        return "Wochenprogramme";
    if (std::memcmp(&a.Ausnahmetage, &b.Ausnahmetage, sizeof a.Ausnahmetage) != 0) return "Ausnahmetage";
    return {};
}
