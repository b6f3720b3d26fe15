#pragma once
// A raw command of the KRJ master protocol.

#include "obj_Auftrag.h"

class TAuftrag_KRJ : public TAuftrag {
public:
    TAuftrag_KRJ() : TAuftrag(0) {}

    // The command has an answer frame after the acknowledgement.
    bool AntwortErwartet = false;
    // Bytes of Daten sent as payload.
    uint16_t Nutzlaenge = 0;
    uint8_t Befehl = 0;
};
