#pragma once
// Byte helpers shared by the framings: the 56-byte pieces of the serial framings, the transaction
// numbers, the one-byte sum check of the RS232-adapter and KRH frames and their answer readers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framing {

// Most data bytes one serial frame carries.
inline constexpr uint16_t kStueckGroesse = 56;

// Data bytes of the next piece: what is still missing of `gesamt` after `erledigt`, at most 56.
inline uint16_t Stuecklaenge(uint32_t gesamt, uint32_t erledigt) {
    if (erledigt >= gesamt) return 0;
    const uint32_t rest = gesamt - erledigt;
    return static_cast<uint16_t>(rest < kStueckGroesse ? rest : kStueckGroesse);
}

// The transaction number after `zaehler`: 1, 2, ..., 0xFFFE, 0, 1, ...
inline uint16_t NaechsteTransaktionsnummer(uint16_t zaehler) {
    return zaehler > 0xFFFD ? 0 : static_cast<uint16_t>(zaehler + 1);
}

// The byte that makes the sum of all bytes of a frame, modulo 256, equal 0.
inline uint8_t Pruefbyte(const uint8_t* p, size_t n) {
    uint8_t summe = 0;
    for (size_t i = 0; i < n; ++i) summe = static_cast<uint8_t>(summe + p[i]);
    return static_cast<uint8_t>(-summe);
}

// True when the bytes sum to 0 modulo 256.
inline bool SummeIstNull(const uint8_t* p, size_t n) { return Pruefbyte(p, n) == 0; }

inline void WortAnhaengenBE(std::vector<uint8_t>& ziel, uint16_t wert) {
    ziel.push_back(static_cast<uint8_t>(wert >> 8));
    ziel.push_back(static_cast<uint8_t>(wert & 0xFF));
}

inline uint16_t WortBE(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint16_t WortLE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The result of one answer piece of a serial framing, as its reader hands it to the protocol.
enum class Antwortart {
    Weiter,             // more bytes are wanted: `naechsteLaenge`
    Fertig,             // a complete answer: `status` (0 ok) and `daten`
    Pruefsummenfehler,  // the answer's check is wrong
    Unpassend,          // the answer does not fit the request
    Fehler,             // a complete answer that ends the job with `fehlercode` (a master's refusal)
    Fremd,              // a complete answer to another request: no sending in flight accounts for it
};

// A complete answer as the protocol takes it from its reader.
struct Antwort {
    Antwortart art = Antwortart::Unpassend;
    uint8_t status = 0;
    std::vector<uint8_t> daten;
    int32_t fehlercode = 0;
    // What tells this answer from another request's (Stueckleser::Kennung).
    std::vector<uint8_t> kennung;
};

// The answer reader of a serial framing: told which answer to wait for, it takes the deliveries its
// port collects. Every sending of a request is answered by one complete answer (Fertig,
// Pruefsummenfehler, Unpassend or Fehler), which is what the protocol counts.
class Stueckleser {
public:
    virtual ~Stueckleser() = default;
    // Starts waiting for the answer to a read (lesen) or write of n data bytes.
    virtual void Beginnen(bool lesen, uint8_t n) = 0;
    // Evaluates one delivery of NaechsteLaenge() bytes.
    virtual Antwortart Liefern(const uint8_t* p, size_t laenge) = 0;
    virtual size_t NaechsteLaenge() const = 0;
    // Status of the complete answer: 0 ok, else the device's status number.
    virtual uint8_t Status() const = 0;
    // Data bytes of a complete read answer.
    virtual const std::vector<uint8_t>& Daten() const = 0;
    // The job state of an answer read as Fehler.
    virtual int32_t Fehlercode() const { return 0; }
    // Bytes of an answer that is not complete yet have been taken.
    virtual bool Angefangen() const = 0;
    // What tells a complete answer from another request's: the bytes a read takes from it, or more
    // where answers to other requests give a read the same bytes. Base: Daten().
    virtual const std::vector<uint8_t>& Kennung() const { return Daten(); }

    // The complete answer just read.
    Antwort Ergebnis(Antwortart art) const { return {art, Status(), Daten(), Fehlercode(), Kennung()}; }
};

}  // namespace framing
