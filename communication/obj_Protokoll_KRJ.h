#pragma once
// The KRJ master framing: P-NET reads and writes in fixed-size frames of 41 and 97 bytes and raw
// master commands; every frame ends in a six-byte check (32-bit byte sum and 16-bit count of one
// bits, little-endian) and every request is confirmed by a 10-byte acknowledgement.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "obj_KrKom.h"

namespace krj {

inline constexpr size_t kLeseLaenge = 41;
inline constexpr size_t kSchreibLaenge = 97;
inline constexpr size_t kQuittungLaenge = 10;
inline constexpr size_t kAntwortLaenge = 69;
inline constexpr size_t kPruefLaenge = 6;
// Smallest KRJ answer frame: three header bytes and the check.
inline constexpr size_t kMinBefehlsantwort = 9;
// Status byte of a busy device in the P-NET answer frame.
inline constexpr uint8_t kBelegt = 150;
// Busy answers per job answered by sending the same request again.
inline constexpr uint8_t kMaxBelegt = 4;
// Mask of the master's error bits in the acknowledgement's error byte.
inline constexpr uint8_t kFehlerbitMaske = 0x7B;

struct Pruefung {
    uint32_t summe = 0;
    uint32_t bits = 0;
};

// Sum and one-bit count of n bytes.
Pruefung PruefsummeBilden(const uint8_t* p, size_t n);
// Appends the check over all bytes of the frame.
void PruefungAnhaengen(std::vector<uint8_t>& frame);
// True when the last six of the `laenge` bytes are the check of the bytes before them.
bool PruefungStimmt(const uint8_t* p, size_t laenge);

std::vector<uint8_t> Leseanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t n);
std::vector<uint8_t> Schreibanforderung(uint8_t knoten, uint16_t swNr, uint16_t offset, const uint8_t* daten,
                                        uint16_t n);
// A raw command: Nutzlaenge + 8, Befehl, the payload, the check. The payload is below 248 bytes.
std::vector<uint8_t> Befehlsrahmen(uint8_t befehl, const uint8_t* nutzdaten, uint16_t nutzlaenge);

// The job state an acknowledgement gives: 0 accepted, -30 wrong length, the master's refusal
// -(error byte AND 0x7B) x 65536, -3 wrong check. An error byte without any of those bits
// cannot be told apart from acceptance by that formula and gives -30.
int32_t QuittungAuswerten(const uint8_t* p, size_t laenge);

// Evaluation of a 69-byte P-NET answer frame.
struct PnetAntwort {
    int32_t fehler = 0;   // 0, -30 wrong length, -3 wrong check
    uint8_t status = 0;   // byte 61: 0 ok, 150 busy, else the device's status number
    bool ok = false;      // bytes 61 and 62 both 0
};
PnetAntwort PnetAntwortAuswerten(const uint8_t* p, size_t laenge);
// Data bytes of a read answer start at byte 3.
inline constexpr size_t kAntwortDatenBeginn = 3;

// Total length announced by the three header bytes of a KRJ answer frame; below 9 is unusable.
inline uint16_t BefehlsantwortLaenge(const uint8_t* kopf) {
    return static_cast<uint16_t>(kopf[0] | (kopf[1] << 8));
}
// Checks a KRJ answer frame given as its three header bytes and the `rest` bytes after them
// (L - 3: payload and check).
bool BefehlsantwortStimmt(const uint8_t* kopf, const uint8_t* rest, size_t restLaenge);

// The answer to a P-NET request: the acknowledgement (10 bytes), then, when it accepts, the answer
// frame (69 bytes). A refusing or faulty acknowledgement, and a faulty answer frame, end the job
// (Fehler with the job state); a busy or failing device's status comes as Fertig with its status.
class PnetLeser : public framing::Stueckleser {
public:
    void Beginnen(bool lesen, uint8_t n) override;
    framing::Antwortart Liefern(const uint8_t* p, size_t laenge) override;
    size_t NaechsteLaenge() const override { return naechste_; }
    uint8_t Status() const override { return status_; }
    const std::vector<uint8_t>& Daten() const override { return daten_; }
    int32_t Fehlercode() const override { return fehler_; }
    bool Angefangen() const override { return stufe_ == kAntwortLaenge; }
    // The whole answer frame: those of a read and of a write are alike in length, and a read takes
    // the data bytes of either.
    const std::vector<uint8_t>& Kennung() const override { return rahmen_; }

private:
    bool lesen_ = true;
    uint8_t n_ = 0;
    size_t stufe_ = 0;  // 0 acknowledgement awaited, kAntwortLaenge answer frame awaited
    size_t naechste_ = kQuittungLaenge;
    uint8_t status_ = 0;
    int32_t fehler_ = 0;
    std::vector<uint8_t> daten_;
    std::vector<uint8_t> rahmen_;
};

// The answer to a raw command: the acknowledgement, then, when an answer is expected (Beginnen's
// lesen), the answer frame's three header bytes and its rest. Fertig or Pruefsummenfehler with the
// payload; a refusing acknowledgement or a header announcing too few bytes is Fehler.
class Befehlsleser : public framing::Stueckleser {
public:
    void Beginnen(bool antwortErwartet, uint8_t) override;
    framing::Antwortart Liefern(const uint8_t* p, size_t laenge) override;
    size_t NaechsteLaenge() const override { return naechste_; }
    uint8_t Status() const override { return 0; }
    const std::vector<uint8_t>& Daten() const override { return daten_; }
    int32_t Fehlercode() const override { return fehler_; }
    bool Angefangen() const override { return stufe_ >= 2; }
    // The total length the header announced; 0 before it came.
    uint16_t AngekuendigteLaenge() const { return stufe_ == 3 ? laenge_ : 0; }

private:
    bool antwortErwartet_ = false;
    uint8_t stufe_ = 0;  // 1 acknowledgement, 2 header, 3 rest
    size_t naechste_ = kQuittungLaenge;
    uint16_t laenge_ = 0;
    uint8_t kopf_[3] = {0, 0, 0};
    int32_t fehler_ = 0;
    std::vector<uint8_t> daten_;
};

}  // namespace krj

class TAuftrag_Pnet;
class TAuftrag_KRJ;

// The KRJ master protocol: P-NET jobs in 41- and 97-byte frames and raw master commands.
class TProtokoll_Krj : public TPnetStueckProtokoll {
public:
    TProtokoll_Krj(TFehlerHandler onError, TEreignisHandler onConnect, TEreignisHandler onDisconnect);

    bool Senden() override;

protected:
    void Uebernehmen(TAuftrag& job, const framing::Antwort& antwort) override;
    void Zwischenstand(TAuftrag& job, const framing::Stueckleser& leser) override;

private:
    int LeseanforderungSenden(TAuftrag_Pnet& job) override;
    int SchreibanforderungSenden(TAuftrag_Pnet& job) override;
    int KRJAuftragSenden(TAuftrag_KRJ& job);

    krj::PnetLeser pnetLeser_;
    krj::Befehlsleser befehlsleser_;
};
