#include "obj_Protokoll_KRJ.h"

#include <bit>

namespace krj {

namespace {
void WortLE(std::vector<uint8_t>& f, size_t pos, uint16_t wert) {
    f[pos] = static_cast<uint8_t>(wert & 0xFF);
    f[pos + 1] = static_cast<uint8_t>(wert >> 8);
}

void PruefungSchreiben(uint8_t* ziel, const Pruefung& pr) {
    for (int i = 0; i < 4; ++i) ziel[i] = static_cast<uint8_t>(pr.summe >> (8 * i));
    ziel[4] = static_cast<uint8_t>(pr.bits & 0xFF);
    ziel[5] = static_cast<uint8_t>((pr.bits >> 8) & 0xFF);
}

std::vector<uint8_t> PnetRahmen(size_t laenge, uint8_t befehl, uint8_t knoten, uint16_t swNr, uint16_t offset,
                                uint16_t n) {
    std::vector<uint8_t> f(laenge, 0);
    f[0] = static_cast<uint8_t>(laenge);
    f[1] = befehl;
    f[2] = knoten;
    WortLE(f, 27, swNr);
    WortLE(f, 31, offset);
    WortLE(f, 33, n);
    return f;
}

void PruefungEinsetzen(std::vector<uint8_t>& f) {
    PruefungSchreiben(f.data() + f.size() - kPruefLaenge, PruefsummeBilden(f.data(), f.size() - kPruefLaenge));
}
}  // namespace

Pruefung PruefsummeBilden(const uint8_t* p, size_t n) {
    Pruefung pr;
    for (size_t i = 0; i < n; ++i) {
        pr.summe += p[i];
        pr.bits += static_cast<uint32_t>(std::popcount(p[i]));
    }
    return pr;
}

void PruefungAnhaengen(std::vector<uint8_t>& frame) {
    const Pruefung pr = PruefsummeBilden(frame.data(), frame.size());
    frame.resize(frame.size() + kPruefLaenge);
    PruefungSchreiben(frame.data() + frame.size() - kPruefLaenge, pr);
}

bool PruefungStimmt(const uint8_t* p, size_t laenge) {
    if (laenge < kPruefLaenge) return false;
    uint8_t erwartet[kPruefLaenge];
    PruefungSchreiben(erwartet, PruefsummeBilden(p, laenge - kPruefLaenge));
    for (size_t i = 0; i < kPruefLaenge; ++i)
        if (erwartet[i] != p[laenge - kPruefLaenge + i]) return false;
    return true;
}

std::vector<uint8_t> Leseanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t n) {
    std::vector<uint8_t> f = PnetRahmen(kLeseLaenge, 0x20, knoten, swNr, offset, n);
    PruefungEinsetzen(f);
    return f;
}

std::vector<uint8_t> Schreibanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, const uint8_t* daten,
                                        uint16_t n) {
    std::vector<uint8_t> f = PnetRahmen(kSchreibLaenge, 0x21, knoten, swNr, offset, n);
    for (uint16_t i = 0; i < n && 35 + i < 91; ++i) f[35 + i] = daten[i];
    PruefungEinsetzen(f);
    return f;
}

std::vector<uint8_t> Befehlsrahmen(uint8_t befehl, const uint8_t* nutzdaten, uint16_t nutzlaenge) {
    std::vector<uint8_t> f{static_cast<uint8_t>(nutzlaenge + 8), befehl};
    f.insert(f.end(), nutzdaten, nutzdaten + nutzlaenge);
    PruefungAnhaengen(f);
    return f;
}

int32_t QuittungAuswerten(const uint8_t* p, size_t laenge) {
    if (laenge != kQuittungLaenge) return -30;
    if (p[3] != 0) {
        const int32_t bits = p[3] & kFehlerbitMaske;
        return bits != 0 ? -bits * 65536 : -30;
    }
    if (!PruefungStimmt(p, kQuittungLaenge)) return -3;
    return 0;
}

PnetAntwort PnetAntwortAuswerten(const uint8_t* p, size_t laenge) {
    PnetAntwort a;
    if (laenge != kAntwortLaenge) {
        a.fehler = -30;
        return a;
    }
    if (!PruefungStimmt(p, kAntwortLaenge)) {
        a.fehler = -3;
        return a;
    }
    a.status = p[61];
    a.ok = p[61] == 0 && p[62] == 0;
    // A status in byte 62 alone cannot be expressed as a device error number.
    if (!a.ok && p[61] == 0) a.fehler = -30;
    return a;
}

bool BefehlsantwortStimmt(const uint8_t* kopf, const uint8_t* rest, size_t restLaenge) {
    if (restLaenge < kPruefLaenge) return false;
    std::vector<uint8_t> ganz(kopf, kopf + 3);
    ganz.insert(ganz.end(), rest, rest + restLaenge);
    return PruefungStimmt(ganz.data(), ganz.size());
}

}  // namespace krj
