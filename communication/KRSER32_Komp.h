#pragma once
// The connection the program talks through: a connection object with blocking P-NET reads and
// writes of one span of a device's memory, all made with one reused job. The main window owns the
// program's one instance, the global Kommunikation (declared with the program's globals).

#include <cstdint>
#include <memory>
#include <string>

#include "obj_Auftrag_Pnet.h"
#include "obj_Verbindung.h"

class TKRSER32 : public TVerbindung {
public:
    TKRSER32(const std::string& dateiname, TVerbindungsFehlerEreignis onError, TVerbindungsEreignis onConnect,
             TVerbindungsEreignis onDisconnect);
    ~TKRSER32() override;

    // Writes the first anzahl bytes of puffer to node, softwire number and offset; waits pause
    // milliseconds afterwards (also after a failure). 0 or a negative code.
    int PnetSchreiben(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t anzahl, const uint8_t* puffer,
                      uint8_t wiederholungen, int pause);
    // Reads anzahl bytes into puffer; on failure puffer is not touched. A read that brings fewer
    // bytes than asked for fails with -31 and copies nothing.
    int PnetLesen(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t anzahl, uint8_t* puffer,
                  uint8_t wiederholungen, int pause);

    const TAuftrag_Pnet& Auftrag() const { return *auftrag_; }

private:
    // Prepares the reused job once it has left the queue; false when it did not leave in time.
    // One write (quelle set) or read (ziel set) with the reused job.
    int Uebertragen(uint8_t knoten, uint16_t swNr, uint16_t offset, uint16_t anzahl, uint8_t modus,
                    const uint8_t* quelle, uint8_t* ziel, uint8_t wiederholungen, int pause);
    bool AuftragVorbereiten(uint8_t knoten, uint16_t swNr, uint16_t offset, uint8_t modus, uint8_t wiederholungen);

    std::unique_ptr<TAuftrag_Pnet> auftrag_;
};
