#pragma once
// The RS232-adapter framing: P-NET reads and writes through an RS232-to-P-NET adapter, one frame
// of at most 56 data bytes at a time, the answer evaluated byte by byte.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_helpers.h"
#include "obj_KrKom.h"

namespace kr232 {

// Answer status of a busy device (the status nibble 1).
inline constexpr uint8_t kBelegt = 31;
// Busy answers per sending that are answered by sending the request again.
inline constexpr uint8_t kMaxBelegt = 3;
// Pause before a write request is sent again after a busy answer.
inline constexpr uint32_t kWiederholpauseMs = 50;

// Read request for n (1..56) bytes from softwire swNr at offset (left out when 0).
std::vector<uint8_t> Leseanforderung(uint16_t swNr, uint16_t offset, uint8_t n);
// Write request of the n (1..56) bytes at daten to softwire swNr at offset (left out when 0).
std::vector<uint8_t> Schreibanforderung(uint16_t swNr, uint16_t offset, const uint8_t* daten, uint8_t n);

// The answer state machine: each delivery holds exactly as many bytes as the previous step asked
// for (NaechsteLaenge); bytes that do not start an answer are skipped one by one. A whole answer that
// does not fit the request (another operation or length) is read to its end and given as Fremd: the
// sendings in flight all ask the same, so none of them accounts for it, and the protocol counts it
// as such while the job waits on for its own answer.
class Antwortleser : public framing::Stueckleser {
public:
    // Starts waiting for the answer to a read (lesen) or write of n data bytes.
    void Beginnen(bool lesen, uint8_t n) override;
    // Evaluates one delivery. Stage 0 (no answer expected) gives Unpassend and changes nothing.
    framing::Antwortart Liefern(const uint8_t* p, size_t laenge) override;
    // Ends the evaluation (stage 0).
    void Beenden() { stufe_ = 0; }

    size_t NaechsteLaenge() const override { return naechste_; }
    uint8_t Stufe() const { return stufe_; }
    // Status of the complete answer: 0 ok, 31 busy, else the device's error number.
    uint8_t Status() const override { return status_; }
    // Data bytes of a complete read answer.
    const std::vector<uint8_t>& Daten() const override { return daten_; }
    // Past the first byte of an answer (0x81), not yet at its end.
    bool Angefangen() const override { return stufe_ >= 2; }

private:
    // An answer to another request: its length byte (after the operation byte), then its data and
    // checksum.
    static constexpr uint8_t kFremdLaenge = 6;
    static constexpr uint8_t kFremdRest = 7;

    bool lesen_ = true;
    uint8_t n_ = 0;
    uint8_t stufe_ = 0;
    uint8_t status_ = 0;
    int32_t summe_ = 0;
    size_t naechste_ = 0;
    std::vector<uint8_t> daten_;
};

// What the piece loop needs to know of this framing.
extern const TStueckrahmung kRahmung;

}  // namespace kr232

// The RS232-adapter protocol: P-NET jobs only, answer time-out Anzahl x 20 + ReadWriteTimeout ms; a
// busy write goes out again after a pause, and bytes that do not start an answer are skipped.
class TProtokoll_KR232 : public TStueckrahmenProtokoll {
public:
    TProtokoll_KR232(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect);
};
