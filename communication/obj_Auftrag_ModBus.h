#pragma once
// A request that the TCP gateway framing forwards to a Modbus. The field names give their place in
// the gateway request.

#include "obj_Auftrag.h"

class TAuftrag_ModBus : public TAuftrag {
public:
    explicit TAuftrag_ModBus(int16_t Dienst = 0) : TAuftrag(Dienst) {}

    uint8_t Byte6 = 0;
    uint8_t Byte7 = 0;
    uint8_t Byte8 = 0;
    uint16_t Wort9 = 0;
    uint16_t Wort11 = 0;
    // 0 read, 1 write.
    uint8_t Modus = 0;
};
