#pragma once
// The controller's event log: a ring of fixed-size entries over consecutive softwire numbers
// (banks), described by six controller parameters from P on (entry size, write pointer, first and
// last bank, last offset of the last bank). This class reads the descriptor and the raw entries.
//
// Slot i starts at byte position i x Eintragsgroesse from offset 0 of ErsteBank; every bank but the
// last is used up to offset 65535. A raw entry is big-endian: time value (4 bytes), event number
// (2 bytes), event data; an entry whose time bytes are all 0 is empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Unit_obj_Ereignistext.h"

class TSockel;
class TKRSER32;
class TCSV_PNET_GeraeteKlasse;

class TEreignisliste_BasisKlasse {
public:
    TEreignisliste_BasisKlasse(TSockel* sockel, TCSV_PNET_GeraeteKlasse* beschreibung, TKRSER32* kommunikation);
    virtual ~TEreignisliste_BasisKlasse();

    // Reads the descriptor P..P+5 of the controller at the bus address. 0, the transfer's error, or
    // -1 for a descriptor that describes no usable ring (an entry size outside 6..56, a last bank
    // before the first). A descriptor of zeros is a ring that holds nothing: 0, and no entries to read.
    int Initialisieren(uint16_t busadresse, uint16_t parameternummer);
    // Slot 0 holds an entry.
    bool IstUebergelaufen();
    // Slots to read: the capacity once the ring has overflowed, else the write index; 0 on failure.
    int32_t Eintragszahl();
    // The write index after reading the write pointer anew; 0 on failure.
    int32_t SchreibIndex();
    // The slot reading starts at: 1 while not overflowed; else (w + 2) mod capacity, -2 when the
    // write pointer lies beyond the ring, -1 on failure.
    int32_t StartIndex();
    // Reads the slots start..ende (wrapping at the end of the ring) into Daten. 0, -1 (start beyond
    // the ring), -10 (cancelled) or the transfer's error.
    virtual int EintraegeLesen(int32_t start, int32_t& ende, int32_t& anzahl);
    // Drops the empty entry with the highest index and every entry before it; true when any went.
    bool FuehrendeLeereEntfernen();

    // The number of slots of the ring.
    int32_t Kapazitaet() const;

    int32_t Fehler = 0;
    // Entries done and entries in all; false cancels.
    std::function<bool(int32_t, int32_t)> Fortschritt;
    TSockel* Sockel;
    TKRSER32* Kommunikation;
    TCSV_PNET_GeraeteKlasse* Beschreibung;
    std::unique_ptr<TEreignistextklasse> Text;
    uint16_t Parameternummer = 0;
    uint16_t Busadresse = 0;
    uint8_t Eintragsgroesse = 0;
    uint16_t SchreibBank = 0;
    uint16_t SchreibOffset = 0;
    uint16_t ErsteBank = 0;
    uint16_t LetzteBank = 0;
    uint16_t LetzterOffset = 0;
    uint16_t Geraeteversion = 0;
    std::vector<uint8_t> Daten;
    int32_t Anzahl = 0;

    // Attempts of a block read and the pause after each failed one.
    static int Leseversuche;
    static uint32_t LesepauseMs;

protected:
    // Reads controller parameters (element 0 each) at Busadresse into werte; the firmware version
    // the transfer found goes to version. 0 or the transfer's error.
    virtual int ParameterLesen(const std::vector<uint16_t>& nummern, std::vector<uint32_t>& werte, uint16_t& version);
    // Reads n bytes of the controller's memory. 0 or the transfer's error.
    virtual int SpeicherLesen(uint16_t bank, uint16_t offset, uint16_t n, uint8_t* ziel);

private:
    int BlockLesen(uint16_t bank, uint16_t offset, uint16_t n, uint8_t* ziel);
    int32_t SchreibzeigerLesen();
};
