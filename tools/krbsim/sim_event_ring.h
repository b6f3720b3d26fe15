#pragma once
// The controller's event ring: fixed-size entries spread over consecutive softwire numbers (banks),
// described by the controller parameters 250 to 255 (entry size, write pointer, first and last bank,
// last offset of the last bank). The simulator fills the ring with generated entries on request.
//
// Entry k of a filling (k = 0, 1, ...) lies in slot (start + k) mod capacity and holds, big-endian:
// the time value 0x20000000 + k, the event number (the list given, repeated), and data bytes
// 1, 2, 3, ... ; an event of the form ERRTXT01 instead starts its data with the words 250, 0, 0, 0
// (the controller parameter 250, element 0). The write pointer marks the entry written last (slot 0
// while nothing was written).

#include <cstdint>
#include <string>
#include <vector>

#include "sim_memory.h"

namespace krbsim {

struct Ereignisringeinstellungen {
    bool aktiv = false;
    unsigned groesse = 16;
    uint16_t ersteBank = 4000;
    uint16_t letzteBank = 4001;
    uint16_t letzterOffset = 65535;
    uint32_t anzahl = 0;     // entries written
    uint32_t start = 1;      // slot of the first entry
    std::vector<uint16_t> nummern{1001, 1002, 1003, 1004, 1010, 1011, 1020, 1021, 1022, 1023};
};

// Takes one option of the event ring. False when the option is not one of them; otherwise true,
// with `fehler` set when the value is invalid.
bool EreignisringOptionLesen(const std::string& option, const std::string& wert, Ereignisringeinstellungen& e,
                             std::string& fehler);
extern const char* const kEreignisringHilfe;

// Slots of the ring (0 when the layout holds none).
uint32_t EreignisringKapazitaet(const Ereignisringeinstellungen& e);

// Lays out the ring in the controller's memory and writes its entries and descriptor. The addresses
// of parameters 250 to 255 and the forms of the event numbers come from the controller's description
// file in the folder. False, with a text, when the description cannot be used.
bool EreignisringFuellen(Geraet& steuerung, const Ereignisringeinstellungen& e, const std::string& beschreibungsordner,
                         std::string& fehler);

}  // namespace krbsim
