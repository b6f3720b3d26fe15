/*
 * Cuts requests out of a received byte stream and builds the matching replies, for four different
 * framings. Zerlegen looks at the start of the buffer and either asks for more bytes, discards
 * some, or delivers a parsed request with the length of its frame. Antwort later needs that same
 * request beside the result, because the reply's layout depends on the kind of request and some
 * framings echo its fields. Nothing is remembered between calls, so an incomplete frame is parsed
 * again from its first byte.
 */
#include "sim_framing.h"

#include <bit>

namespace krbsim {

namespace {

// Neither reader checks a length; the parsers call them only once the whole frame, or the gateway
// header, has arrived.
uint16_t BE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint16_t LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PushBE(std::vector<uint8_t>& f, uint16_t v) {
    f.push_back(static_cast<uint8_t>(v >> 8));
    f.push_back(static_cast<uint8_t>(v));
}
uint8_t Summe(const uint8_t* p, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + p[i]);
    return s;
}
// The added byte brings the sum of the whole frame to 0 modulo 256, which is what the parsers
// test. For 81 7F 01 00 the sum is 01, so FF is appended.
void SummeAnhaengen(std::vector<uint8_t>& f) { f.push_back(static_cast<uint8_t>(-Summe(f.data(), f.size()))); }

// KRJ check: 32-bit byte sum and 16-bit count of one bits, little-endian.
void KrjPruefung(const uint8_t* p, size_t n, uint8_t* ziel) {
    // The bytes 03 01 give sum 4 and three one bits, so the check is 04 00 00 00 03 00.
    uint32_t summe = 0, bits = 0;
    for (size_t i = 0; i < n; ++i) {
        summe += p[i];
        bits += static_cast<uint32_t>(std::popcount(p[i]));
    }
    for (int i = 0; i < 4; ++i) ziel[i] = static_cast<uint8_t>(summe >> (8 * i));
    ziel[4] = static_cast<uint8_t>(bits);
    ziel[5] = static_cast<uint8_t>(bits >> 8);
}
void KrjPruefungAnhaengen(std::vector<uint8_t>& f) {
    uint8_t p[6];
    KrjPruefung(f.data(), f.size(), p);
    f.insert(f.end(), p, p + 6);
}
// n includes the six check bytes and must be at least 6; ZerlegenKRJ ensures this by refusing
// lengths below 8.
bool KrjPruefungStimmt(const uint8_t* p, size_t n) {
    uint8_t erwartet[6];
    KrjPruefung(p, n - 6, erwartet);
    for (int i = 0; i < 6; ++i)
        if (erwartet[i] != p[n - 6 + i]) return false;
    return true;
}

Zerlegung Mehr() { return {}; }
// Dropping a single byte lets the search for a frame start resume at the next one. A larger n
// skips a frame whose end is known.
Zerlegung Verwerfen(size_t n = 1) {
    Zerlegung z;
    z.art = Zerlegung::Art::Verwerfen;
    z.laenge = n;
    return z;
}
Zerlegung Fertig(size_t laenge, Anfrage a) {
    Zerlegung z;
    z.art = Zerlegung::Art::Anfrage;
    z.laenge = laenge;
    z.anfrage = std::move(a);
    return z;
}

Zerlegung ZerlegenRS232(const uint8_t* p, size_t n) {
    // The first two bytes are tested as soon as they arrive, so stray bytes are dropped without
    // waiting for a full header.
    if (n >= 1 && p[0] != 0xFB) return Verwerfen();
    if (n >= 2 && p[1] != 0x81) return Verwerfen();
    if (n < 4) return Mehr();
    Anfrage a;
    a.mitKnoten = false;
    const uint8_t info = p[3];
    size_t laenge;
    bool mitOffset;
    if (p[2] == 0x02) {
        a.art = Anfrage::Art::Lesen;
        if (info == 0x45) mitOffset = true;
        else if (info == 0x03) mitOffset = false;
        else return Verwerfen();
        laenge = mitOffset ? 10 : 8;
    } else if (p[2] == 0x01) {
        a.art = Anfrage::Art::Schreiben;
        // For writes the info byte also carries the data count, 1 to 56, in two separate ranges.
        // 0x48 means an offset and 4 data bytes, 13 bytes in all; 0x05 means no offset and 3 data
        // bytes, 10 in all.
        if (info >= 0x45 && info <= 0x44 + 56) {
            mitOffset = true;
            a.anzahl = static_cast<uint16_t>(info - 0x44);
        } else if (info >= 0x03 && info <= 0x02 + 56) {
            mitOffset = false;
            a.anzahl = static_cast<uint16_t>(info - 0x02);
        } else {
            return Verwerfen();
        }
        laenge = a.anzahl + (mitOffset ? 9u : 7u);
    } else {
        return Verwerfen();
    }
    if (n < laenge) return Mehr();
    // After a wrong sum only one byte goes, since the real frame may start inside these bytes.
    if (Summe(p, laenge) != 0) return Verwerfen();
    a.swNr = BE(p + 4);
    size_t pos = 6;
    if (mitOffset) {
        a.offset = BE(p + 6);
        pos = 8;
    }
    // A read carries its count in the byte where a write's data would begin.
    if (a.art == Anfrage::Art::Lesen) a.anzahl = p[pos];
    else a.daten.assign(p + pos, p + pos + a.anzahl);
    return Fertig(laenge, std::move(a));
}

Zerlegung ZerlegenKRH(const uint8_t* p, size_t n) {
    if (n < 3) return Mehr();
    // L counts neither itself nor the checksum, hence the + 2 below. A read with offset has L = 7:
    // node, function, two bytes each for softwire and offset, and the count.
    const uint8_t L = p[0];
    Anfrage a;
    bool mitOffset;
    switch (p[2]) {
    case 0x12: a.art = Anfrage::Art::Lesen; mitOffset = true; if (L != 7) return Verwerfen(); break;
    case 0x02: a.art = Anfrage::Art::Lesen; mitOffset = false; if (L != 5) return Verwerfen(); break;
    // The minimum leaves room for at least one data byte.
    case 0x11: a.art = Anfrage::Art::Schreiben; mitOffset = true; if (L < 7) return Verwerfen(); break;
    case 0x01: a.art = Anfrage::Art::Schreiben; mitOffset = false; if (L < 5) return Verwerfen(); break;
    default: return Verwerfen();
    }
    const size_t laenge = static_cast<size_t>(L) + 2;
    if (n < laenge) return Mehr();
    if (Summe(p, laenge) != 0) return Verwerfen();
    a.knoten = p[1];
    a.swNr = BE(p + 3);
    size_t pos = 5;
    if (mitOffset) {
        a.offset = BE(p + 5);
        pos = 7;
    }
    if (a.art == Anfrage::Art::Lesen) {
        a.anzahl = p[pos];
    } else {
        // The data runs up to the checksum: L = 9 with an offset gives 11 - 1 - 7 = 3 bytes.
        a.anzahl = static_cast<uint16_t>(laenge - 1 - pos);
        a.daten.assign(p + pos, p + laenge - 1);
    }
    return Fertig(laenge, std::move(a));
}

Zerlegung ZerlegenKRJ(const uint8_t* p, size_t n) {
    if (n < 1) return Mehr();
    const size_t laenge = p[0];
    // The first byte is the length of the whole frame; eight bytes are the length, the command and
    // the six check bytes.
    if (laenge < 8) return Verwerfen();
    if (n < laenge) return Mehr();
    if (!KrjPruefungStimmt(p, laenge)) return Verwerfen();
    Anfrage a;
    // Reads and writes have fixed sizes. The 97 bytes of a write are 35 bytes of head, room for 56
    // data bytes and the check, however many data bytes are used. Any other pairing of length and
    // command is passed on as a Befehl.
    if ((laenge == 41 && p[1] == 0x20) || (laenge == 97 && p[1] == 0x21)) {
        a.art = p[1] == 0x20 ? Anfrage::Art::Lesen : Anfrage::Art::Schreiben;
        a.knoten = p[2];
        a.swNr = LE(p + 27);
        a.offset = LE(p + 31);
        a.anzahl = LE(p + 33);
        // The check has already matched, so the frame is skipped whole. The limit of 56 also keeps
        // the copy below clear of the check bytes.
        if (a.anzahl == 0 || a.anzahl > 56) return Verwerfen(laenge);
        if (a.art == Anfrage::Art::Schreiben) a.daten.assign(p + 35, p + 35 + a.anzahl);
    } else {
        a.art = Anfrage::Art::Befehl;
        a.befehl = p[1];
        a.daten.assign(p + 2, p + laenge - 6);
    }
    return Fertig(laenge, std::move(a));
}

Zerlegung ZerlegenGateway(const uint8_t* p, size_t n) {
    if (n < 6) return Mehr();
    // The length counts the bytes behind the six-byte header. This framing has no checksum, so
    // only the length marks the end of a frame.
    const uint16_t L = BE(p + 4);
    if (L == 0) return Verwerfen();
    const size_t laenge = 6u + L;
    if (n < laenge) return Mehr();
    Anfrage a;
    a.transaktion = BE(p);
    a.dienst = BE(p + 2);
    if (a.dienst == 0x0020) {
        if (L < 2) return Verwerfen(laenge);
        a.art = Anfrage::Art::Kopplerdienst;
        a.code = BE(p + 6);
        a.daten.assign(p + 8, p + laenge);
        return Fertig(laenge, std::move(a));
    }
    // Seven bytes cover both nodes, the command, the softwire and the offset. A read needs exactly
    // two more for its count; in a write the rest is data, so L = 10 carries 3 bytes.
    if (L >= 7) {
        a.zielknoten = p[6];
        a.knoten = p[7];
        a.befehl = p[8];
        if (a.befehl == 0x12 && L == 9) {
            a.art = Anfrage::Art::Lesen;
            a.swNr = BE(p + 9);
            a.offset = BE(p + 11);
            a.anzahl = BE(p + 13);
        } else if (a.befehl == 0x11) {
            a.art = Anfrage::Art::Schreiben;
            a.swNr = BE(p + 9);
            a.offset = BE(p + 11);
            a.daten.assign(p + 13, p + laenge);
            a.anzahl = static_cast<uint16_t>(a.daten.size());
        }
    }
    // Frames that match no known form are still delivered, with art at its default but transaktion
    // and dienst filled in.
    return Fertig(laenge, std::move(a));
}

std::vector<uint8_t> AntwortRS232(const Anfrage& a, const Ergebnis& e) {
    const bool lesen = a.art == Anfrage::Art::Lesen;
    // The status has only four bits: busy becomes 1 and errors above 15 are reported as 15. A read
    // that failed with error 2 gives the byte 0x22.
    const uint8_t status = e.belegt ? 1 : (e.fehler > 15 ? 15 : e.fehler);
    std::vector<uint8_t> f{0x81, 0x7F, static_cast<uint8_t>((status << 4) | (lesen ? 2 : 1))};
    const bool mitDaten = lesen && status == 0;
    f.push_back(mitDaten ? static_cast<uint8_t>(e.daten.size()) : 0);
    if (mitDaten) f.insert(f.end(), e.daten.begin(), e.daten.end());
    SummeAnhaengen(f);
    return f;
}

std::vector<uint8_t> AntwortKRH(const Anfrage& a, const Ergebnis& e) {
    std::vector<uint8_t> f;
    // Failures and writes answer with the status alone, busy taking precedence as 31. A read of
    // four bytes starts with 05 00, as the length includes the status.
    if (e.belegt || e.fehler != 0 || a.art != Anfrage::Art::Lesen) {
        f = {1, static_cast<uint8_t>(e.belegt ? 31 : e.fehler)};
    } else {
        f = {static_cast<uint8_t>(e.daten.size() + 1), 0};
        f.insert(f.end(), e.daten.begin(), e.daten.end());
    }
    SummeAnhaengen(f);
    return f;
}

std::vector<uint8_t> AntwortKRJ(const Anfrage& a, const Ergebnis& e) {
    std::vector<uint8_t> f{10, 0x06, 0, e.ablehnung};
    KrjPruefungAnhaengen(f);
    // A refused request gets just this ten-byte acknowledgement; otherwise the actual answer
    // follows directly behind it.
    if (e.ablehnung != 0) return f;
    if (a.art == Anfrage::Art::Befehl) {
        if (a.daten.empty()) return f;
        std::vector<uint8_t> r;
        // The 9 stands for two length bytes, the command and six check bytes around the echoed
        // data.
        const uint16_t L = static_cast<uint16_t>(a.daten.size() + 9);
        r = {static_cast<uint8_t>(L), static_cast<uint8_t>(L >> 8), a.befehl};
        r.insert(r.end(), a.daten.begin(), a.daten.end());
        KrjPruefungAnhaengen(r);
        f.insert(f.end(), r.begin(), r.end());
        return f;
    }
    // The 63 bytes plus the check make the 69 in the first byte. Data starts at 3, and the 56
    // bytes a request may ask for end at 58, clear of the status at 61.
    std::vector<uint8_t> r(63, 0);
    r[0] = 69;
    r[1] = a.art == Anfrage::Art::Lesen ? 0x20 : 0x21;
    r[2] = a.knoten;
    if (e.belegt) r[61] = 150;
    else if (e.fehler != 0) r[61] = e.fehler;
    else if (a.art == Anfrage::Art::Lesen) std::copy(e.daten.begin(), e.daten.end(), r.begin() + 3);
    KrjPruefungAnhaengen(r);
    f.insert(f.end(), r.begin(), r.end());
    return f;
}

std::vector<uint8_t> AntwortGateway(const Anfrage& a, const Ergebnis& e) {
    const bool mitDaten = !e.belegt && e.fehler == 0;
    std::vector<uint8_t> f;
    PushBE(f, a.transaktion);
    PushBE(f, a.dienst);
    // The status byte counts towards the length, so a read of four bytes announces 5.
    PushBE(f, static_cast<uint16_t>(1 + (mitDaten ? e.daten.size() : 0)));
    f.push_back(e.belegt ? 31 : e.fehler);
    if (mitDaten) f.insert(f.end(), e.daten.begin(), e.daten.end());
    return f;
}

}  // namespace

// An unknown name returns false and leaves framing as it was.
bool FramingAusText(const std::string& text, Framing& framing) {
    if (text == "rs232") framing = Framing::RS232;
    else if (text == "krh") framing = Framing::KRH;
    else if (text == "krj") framing = Framing::KRJ;
    else if (text == "gateway") framing = Framing::Gateway;
    else return false;
    return true;
}

Zerlegung Zerlegen(Framing framing, const uint8_t* p, size_t n) {
    switch (framing) {
    case Framing::RS232: return ZerlegenRS232(p, n);
    case Framing::KRH: return ZerlegenKRH(p, n);
    case Framing::KRJ: return ZerlegenKRJ(p, n);
    case Framing::Gateway: return ZerlegenGateway(p, n);
    }
    return Verwerfen();
}

std::vector<uint8_t> Antwort(Framing framing, const Anfrage& anfrage, const Ergebnis& ergebnis) {
    switch (framing) {
    case Framing::RS232: return AntwortRS232(anfrage, ergebnis);
    case Framing::KRH: return AntwortKRH(anfrage, ergebnis);
    case Framing::KRJ: return AntwortKRJ(anfrage, ergebnis);
    case Framing::Gateway: return AntwortGateway(anfrage, ergebnis);
    }
    return {};
}

void Verfaelschen(Framing framing, std::vector<uint8_t>& antwort) {
    if (antwort.empty()) return;
    // Without a checksum to spoil, the gateway reply is replaced by a bare header of zeros, whose
    // length 0 ZerlegenGateway itself would discard.
    if (framing == Framing::Gateway) {
        antwort.assign(6, 0);
        return;
    }
    // The last byte belongs to the check in the other three framings, and the XOR with a nonzero
    // value always changes it. In a two-part KRJ reply the acknowledgement in front stays valid.
    antwort.back() ^= 0x5A;
}

}  // namespace krbsim
