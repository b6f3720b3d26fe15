/*
 * Fills a P-NET request in one constructor call and changes its address fields under the job's
 * lock.
 */
#include "obj_Auftrag_Pnet.h"

TAuftrag_Pnet::TAuftrag_Pnet(int16_t dienst, uint8_t zielknoten, uint8_t knoten, uint16_t swNr,
                             uint16_t offset, uint16_t anzahl, uint16_t prioritaet, uint8_t modus)
    : TAuftrag(dienst) {
    Zielknoten = zielknoten;
    Knoten = knoten;
    SWNr = swNr;
    Offset = offset;
    AnzahlSetzen(anzahl);
    PrioritaetSetzen(prioritaet);
    Modus = modus;
}

// The queue calls this just before sending when its Knotenvorgabe is not 0, replacing the node
// given at construction.
void TAuftrag_Pnet::KnotenSetzen(uint8_t wert) {
    std::lock_guard lock(sperre_);
    Knoten = wert;
}

uint8_t TAuftrag_Pnet::KnotenLesen() const {
    std::lock_guard lock(sperre_);
    return Knoten;
}

void TAuftrag_Pnet::OffsetSetzen(uint16_t wert) {
    std::lock_guard lock(sperre_);
    Offset = wert;
}

void TAuftrag_Pnet::SWNrSetzen(uint16_t wert) {
    std::lock_guard lock(sperre_);
    SWNr = wert;
}
