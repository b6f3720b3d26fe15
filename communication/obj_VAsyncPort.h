#pragma once
// The block port of the TCP gateway framing: whatever a read event brings is handed over at once.
// Sending, hanging up and every event handler are serialised by the port's re-entrant lock Sperre;
// opening and the two time-outs do not take it.

#include <atomic>
#include <mutex>
#include <string>

#include "port_sending.h"

class TVAsyncPort : public Vport, public PortEreignisse {
public:
    TVAsyncPort();
    ~TVAsyncPort() override;

    std::atomic<bool> Verbunden{false};
    std::atomic<bool> ImAufbau{false};
    std::atomic<bool> ImAbbau{false};
    std::atomic<bool> ImFehler{false};

    platform::LibraryTimer OeffnungsTimer;
    platform::LibraryTimer AuflegeTimer;

    // Drops any earlier handle and opens the port: the handle, or a negative code (also reported).
    int Oeffnen(const std::string& text);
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
    void OeffnungsTimerTimer();
    void AuflegeTimerTimer();

    int32_t Restlaenge() const;
    int32_t Sendeposition() const;

    mutable std::recursive_mutex Sperre;

private:
    void Melden(int32_t code) const;

    TDaten empfangspuffer_;
    std::vector<uint8_t> lesepuffer_;
    PortSendezustand senden_;
};
