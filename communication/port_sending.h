#pragma once
// What both ports share: the request or block being handed to the library in chunks, the events
// through which a port reports to its protocol and owner, and their common base.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LUCA6.h"
#include "obj_Auftrag.h"

// Most bytes handed to the library at once; the rest follows at later CANWRITE events.
inline constexpr int32_t kPortBlockGroesse = 2048;
// Bytes asked of the library by one read.
inline constexpr int kPortLesepufferGroesse = 65536;

// The events of a port. They are set before the port is opened and called on the library's
// thread (the open and hang-up time-outs included).
struct PortEreignisse {
    std::function<void()> VerbundenEreignis;
    std::function<void(const TDaten&)> DatenEreignis;
    std::function<void()> GetrenntEreignis;
    std::function<void(int32_t)> FehlerEreignis;
};

// The bytes being sent: Sendepuffer from Sendeposition on, Restlaenge of them not yet taken.
struct PortSendezustand {
    TDaten Sendepuffer;
    int32_t Sendeposition = 0;
    int32_t Restlaenge = 0;

    void Uebernehmen(const TDaten& daten) {
        Sendepuffer = daten;
        Restlaenge = static_cast<int32_t>(daten.size());
        Sendeposition = 0;
    }

    // Hands the next chunk to the library; what it does not take stays for the next CANWRITE.
    // Returns the library's result (negative = failure).
    int NaechsterBlock(Vport& port) {
        const int32_t n = std::min(Restlaenge, kPortBlockGroesse);
        Restlaenge -= n;
        Sendeposition += n;
        const int genommen = port.Vwrite(Sendepuffer.data() + (Sendeposition - n), n);
        if (genommen >= 0 && genommen < n) {
            Restlaenge += n - genommen;
            Sendeposition -= n - genommen;
        }
        return genommen;
    }
};

// What the request port and the block port have alike: their state, the open and hang-up
// time-outs, opening, and the buffers of a read and of a send. Each port's destructor stops both
// timers and leaves the library (Stilllegen) before its own members go.
class TPortBasis : public Vport, public PortEreignisse {
public:
    // The connection is up (since the first CANWRITE).
    std::atomic<bool> Verbunden{false};
    // Opened, not yet up.
    std::atomic<bool> ImAufbau{false};
    // A hang-up was requested.
    std::atomic<bool> ImAbbau{false};
    // OnERROR is running.
    std::atomic<bool> ImFehler{false};

    // Open and hang-up time-outs; the owner sets their intervals.
    platform::LibraryTimer OeffnungsTimer;
    platform::LibraryTimer AuflegeTimer;

    // Opens the port: the handle, or a negative code (also reported through FehlerEreignis).
    virtual int Oeffnen(const std::string& text);

    void OeffnungsTimerTimer();
    virtual void AuflegeTimerTimer() = 0;

protected:
    TPortBasis();
    // The opening once the open time-out runs: the handle, or a negative code (also reported).
    int Aufbauen(const std::string& text);
    // Stops both timers, waiting for a time-out being handled, and leaves the library.
    void Stilllegen();
    void Melden(int32_t code) const;

    TDaten empfangspuffer_;
    std::vector<uint8_t> lesepuffer_;
    PortSendezustand senden_;
};
