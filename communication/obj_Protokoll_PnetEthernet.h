#pragma once
// The TCP gateway framing: every request and answer starts with a six-byte header (transaction
// number, service, number of bytes that follow), so several jobs may be out at once.

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "obj_KrKom.h"

namespace gateway {

inline constexpr size_t kKopfLaenge = 6;
// Service number of the bus coupler's own services.
inline constexpr uint16_t kKopplerDienst = 0x0020;
// Answer status of a busy device.
inline constexpr uint8_t kBelegt1 = 31;
inline constexpr uint8_t kBelegt2 = 80;
// Largest length field an answer may carry: the status and at most 4096 data bytes. A larger
// value can only come from a stream that has lost its step.
inline constexpr uint16_t kGroessteAntwortLaenge = 1 + 4096;

std::vector<uint8_t> Kopf(uint16_t transaktion, uint16_t dienst, uint16_t laenge);

std::vector<uint8_t> PnetLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten, uint8_t knoten,
                                         uint16_t swNr, uint16_t offset, uint16_t anzahl);
std::vector<uint8_t> PnetSchreibanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                            uint8_t knoten, uint16_t swNr, uint16_t offset,
                                            const std::vector<uint8_t>& daten);
std::vector<uint8_t> Kopplerauftrag(uint16_t transaktion, uint16_t code, const std::vector<uint8_t>& daten);
// PL master: command 0x02/0x12 (read) or 0x01/0x11 (write).
std::vector<uint8_t> PLMasterLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                             uint8_t knoten, uint8_t befehl, uint8_t byte9, uint16_t wort10,
                                             uint16_t anzahl);
std::vector<uint8_t> PLMasterSchreibanforderung(uint16_t transaktion, uint16_t dienst, uint8_t zielknoten,
                                                uint8_t knoten, uint8_t befehl, uint8_t byte9, uint16_t wort10,
                                                const std::vector<uint8_t>& daten);
std::vector<uint8_t> MBusLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t adresse, uint8_t byte7,
                                         uint8_t byte8);
std::vector<uint8_t> ModbusLeseanforderung(uint16_t transaktion, uint16_t dienst, uint8_t byte6, uint8_t byte7,
                                           uint8_t byte8, uint16_t wort9, uint16_t wort11);

// One answer taken apart: header fields, status byte and the data after it.
struct Antwort {
    uint16_t transaktion = 0;
    uint16_t dienst = 0;
    uint8_t status = 0;
    std::vector<uint8_t> daten;
};

// Reassembles answers from the TCP stream: answers may arrive split over several reads or several
// in one read. A length field of 0 or above the largest answer means the stream has lost its step:
// everything buffered is dropped and reassembly starts again with the next bytes received.
class Empfangspuffer {
public:
    void Anhaengen(const uint8_t* p, size_t n);
    // Takes the next complete answer out of the buffer; false when none is complete yet.
    bool NaechsteAntwort(Antwort& antwort);
    void Leeren() { puffer_.clear(); }
    size_t Gepuffert() const { return puffer_.size(); }
    // Number of times the buffer was dropped for an impossible length field.
    unsigned Verworfen() const { return verworfen_; }

private:
    std::vector<uint8_t> puffer_;
    unsigned verworfen_ = 0;
};

}  // namespace gateway

// The TCP gateway protocol: every job kind of the gateway, up to 4 out at once, each answer found
// by its transaction number.
class TProtokoll_PnetEthernet : public TPortProtokoll<TVAsyncPort> {
public:
    using TPortProtokoll::TPortProtokoll;
    ~TProtokoll_PnetEthernet() override;

    void Zuruecksetzen() override;
    bool Senden() override;
    void DatenEmpfangen(const TDaten& bytes) override;
    // After a job's time-out the stream may hold the rest of a late answer: reassembly starts over.
    void SetReady() override;
    void ReleaseJob(TAuftrag* job) override;

protected:
    // A new connection starts with an empty reassembly buffer and nothing sent.
    void Geoeffnet() override {
        verwerfen_ = true;
        std::lock_guard lock(empfang_);
        offen_.clear();
    }

private:
    // The request of the current job; empty with a result when nothing is to be sent.
    bool AnfrageBauen(TAuftrag& job, TDaten& anfrage, bool& ergebnis);
    void AntwortAuswerten(const gateway::Antwort& antwort);

    std::mutex empfang_;  // the reassembly buffer and the sendings
    gateway::Empfangspuffer puffer_;
    // The sendings not answered yet, by transaction number, with their late bounds.
    std::map<uint16_t, std::chrono::steady_clock::time_point> offen_;
    std::atomic<bool> verwerfen_{false};
};
