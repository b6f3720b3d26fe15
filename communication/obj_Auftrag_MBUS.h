#pragma once
// A request that the TCP gateway framing forwards to an M-Bus. The field names give their place in
// the gateway request.

#include "obj_Auftrag.h"

class TAuftrag_MBUS : public TAuftrag {
public:
    explicit TAuftrag_MBUS(int16_t Dienst = 0) : TAuftrag(Dienst) {
        Modus = 0;
        Prioritaet = 127;
        AdresseSetzen(0);
        Byte8 = 0;
        Daten.clear();
    }

    uint8_t Adresse = 0;
    // 0 read, 1 write.
    uint8_t Modus = 0;
    uint8_t Byte8 = 0;
    uint8_t Byte7 = 0;

    void AdresseSetzen(uint8_t wert) {
        std::lock_guard lock(sperre_);
        Adresse = wert;
    }
};
