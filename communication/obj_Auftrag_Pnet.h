#pragma once
// A P-NET read or write: node address, softwire number, offset and byte count. All controller
// traffic uses it.

#include "obj_Auftrag.h"

class TAuftrag_Pnet : public TAuftrag {
public:
    explicit TAuftrag_Pnet(int16_t Dienst = 0) : TAuftrag(Dienst) {}
    TAuftrag_Pnet(int16_t Dienst, uint8_t zielknoten, uint8_t knoten, uint16_t swNr, uint16_t offset,
                  uint16_t anzahl, uint16_t prioritaet, uint8_t modus);

    // Destination node (used by the TCP gateway framing only).
    uint8_t Zielknoten = 0;
    // Node address of the device.
    uint8_t Knoten = 0;
    uint16_t Offset = 0;
    // Softwire number.
    uint16_t SWNr = 0;
    // 0 read, 1 write.
    uint8_t Modus = 0;

    void KnotenSetzen(uint8_t wert);
    void OffsetSetzen(uint16_t wert);
    void SWNrSetzen(uint16_t wert);
    uint8_t KnotenLesen() const;
};
