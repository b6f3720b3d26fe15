#pragma once
// The KRH master framing: P-NET reads and writes through a KRH master or a KRP device, one
// length-prefixed frame of at most 56 data bytes at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_helpers.h"
#include "obj_KrKom.h"

namespace krh {

inline constexpr uint8_t kBelegt = 31;
// Busy answers per job answered by sending the request again: reads and writes.
inline constexpr uint8_t kMaxBelegtLesen = 6;
inline constexpr uint8_t kMaxBelegtSchreiben = 3;
// Most bytes of a write job this framing sends.
inline constexpr size_t kMaxSchreiblaenge = 255;

// Read request for n (1..56) bytes of node knoten, softwire swNr, at offset (left out when 0).
std::vector<uint8_t> Leseanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, uint8_t n);
// Write request of the n (1..56) bytes at daten.
std::vector<uint8_t> Schreibanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, const uint8_t* daten,
                                        uint8_t n);

// Evaluation of one answer: a read answer comes as its two header bytes (L, status), then L bytes
// (the data and the checksum); a write answer as its three bytes at once.
class Antwortleser : public framing::Stueckleser {
public:
    void Beginnen(bool lesen, uint8_t n) override;
    framing::Antwortart Liefern(const uint8_t* p, size_t laenge) override;

    size_t NaechsteLaenge() const override { return naechste_; }
    uint8_t Status() const override { return status_; }
    const std::vector<uint8_t>& Daten() const override { return daten_; }
    // The header of a read answer has come, its rest not yet.
    bool Angefangen() const override { return lesen_ && antwortlaenge_ != 0 && naechste_ != 0; }

private:
    bool lesen_ = true;
    uint8_t n_ = 0;
    uint8_t antwortlaenge_ = 0;
    uint16_t summe_ = 0;
    uint8_t status_ = 0;
    size_t naechste_ = 0;
    std::vector<uint8_t> daten_;
};

// What the piece loop needs to know of this framing.
extern const TStueckrahmung kRahmung;

}  // namespace krh

// The KRH master protocol: P-NET jobs only; answer time-out, when still 0, Anzahl x 5 +
// ReadWriteTimeout ms; an answer that does not fit ends the job.
class TProtokoll_Krh : public TStueckrahmenProtokoll {
public:
    TProtokoll_Krh(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect);
};
