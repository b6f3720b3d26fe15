#pragma once
// The request port of the serial framings: the protocol sends a request and says how many answer
// bytes it wants next; the port collects exactly that many and hands them over in one piece.
//
// Events arrive on the library's thread, sends come from the queue's worker, opening and hanging
// up from the owner. The protocol keeps sends and answers apart; the send and receive state is
// kept under a small lock of its own so that the threads never see it half changed. No event is
// called with that lock held.

#include <atomic>
#include <mutex>
#include <string>

#include "port_sending.h"

class TVSyncPort : public TPortBasis {
public:
    TVSyncPort();
    ~TVSyncPort() override;

    // A request is being handed to the library.
    std::atomic<bool> Belegt{false};

    // The size of the next answer piece.
    void AntwortLaengeSetzen(uint16_t n);
    // Discards unread input and the send and receive state.
    void Zuruecksetzen();
    // Clears the send state only: what is being received stays.
    void SendezustandLoeschen();
    // Sends a request: 0, -21000 (a request is still being handed over) or -100 (not connected).
    // Unsent output goes first, and, with eingabeVerwerfen, input not yet read; without it input goes
    // on being collected (the serial framings read and count every answer that comes).
    int Senden(const TDaten& anfrage, bool eingabeVerwerfen = true);
    // Hangs up; true when the library accepted the hang-up.
    bool Auflegen();

    void OnCONNECT() override;
    void OnCANREAD() override;
    void OnCANWRITE() override;
    void OnDISCONNECT() override;
    void OnERROR() override;
    void AuflegeTimerTimer() override;

    int32_t Restlaenge() const;
    int32_t Sendeposition() const;
    int32_t Empfangen() const;
    uint16_t AntwortLaenge() const;

private:
    void ZustandLoeschen();  // lock held

    mutable std::mutex zustand_;
    int32_t empfangen_ = 0;
    uint16_t antwortLaenge_ = 0;
};
