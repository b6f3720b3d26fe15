#pragma once
// A service request to a bus coupler in the TCP gateway framing; code 258 reads the route list.

#include "obj_Auftrag.h"

class TAuftrag_KRUVIP : public TAuftrag {
public:
    TAuftrag_KRUVIP() : TAuftrag(0) { Daten.clear(); }
    TAuftrag_KRUVIP(uint16_t code, int prioritaet) : TAuftrag(0) {
        Code = code;
        Prioritaet = static_cast<uint8_t>(prioritaet);
        Daten.clear();
    }

    // The coupler's service code.
    uint16_t Code = 0;
};

inline constexpr uint16_t kKRUVIP_Routenliste = 258;
