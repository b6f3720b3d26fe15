#pragma once
// What both ports share: the request or block being handed to the library in chunks, and the
// events through which a port reports to its protocol and owner.

#include <cstdint>
#include <functional>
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
