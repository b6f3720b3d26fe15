#pragma once
// A channel as the bus scan finds it, for the tests of the bus-scan page.

#include <memory>

#include "Scanbus.h"

namespace scanbus_test {

inline std::unique_ptr<Tobj_Kanalname> GefundenerKanal(const char* name, uint8_t bus, uint8_t station,
                                                       uint16_t kanal) {
    auto k = std::make_unique<Tobj_Kanalname>();
    k->Name = name;
    k->BusAdr = bus;
    k->Station = station;
    k->Kanal = kanal;
    return k;
}

}  // namespace scanbus_test
