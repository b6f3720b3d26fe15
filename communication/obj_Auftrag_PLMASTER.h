#pragma once
// A request that the TCP gateway framing forwards to a PL master. The field names give their place
// in the gateway request.

#include "obj_Auftrag.h"

class TAuftrag_PLMaster : public TAuftrag {
public:
    explicit TAuftrag_PLMaster(int16_t Dienst = 0) : TAuftrag(Dienst) { Daten.clear(); }

    uint8_t Zielknoten = 0;
    uint8_t Knoten = 0;
    // 0 and 2 read, 1 and 3 write.
    uint8_t Modus = 0;
    uint8_t Byte9 = 0;
    uint16_t Wort10 = 0;
};
