#pragma once
// The block port of the TCP gateway framing: whatever a read event brings is handed over at once.
// Sending, hanging up and every event handler are serialised by the port's re-entrant lock Sperre;
// opening and the two time-outs do not take it.

#include <atomic>
#include <mutex>
#include <string>

#include "port_sending.h"

class TVAsyncPort : public TPortBasis {
public:
    TVAsyncPort() = default;
    ~TVAsyncPort() override;

    // Drops any earlier handle and opens the port: the handle, or a negative code (also reported).
    int Oeffnen(const std::string& text) override;
    // Sends a block (replacing what was still unsent): 0, or -100 when not connected.
    int Senden(const TDaten& block);
    // Hangs up; true when the library reported the connection ended.
    bool Auflegen();
    void SendezustandLoeschen();

    void OnCONNECT() override;
    void OnCANREAD() override;
    void OnCANWRITE() override;
    void OnDISCONNECT() override;
    void OnERROR() override;
    void AuflegeTimerTimer() override;

    int32_t Restlaenge() const;
    int32_t Sendeposition() const;

    mutable std::recursive_mutex Sperre;
};
