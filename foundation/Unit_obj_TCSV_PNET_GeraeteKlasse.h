#pragma once
// A device parameter table with P-NET addressing: softwire number, offset and the layout of
// parameter blocks. It computes the bus address of one element of one block.

#include <cstdint>
#include <string>
#include <vector>

#include "Datentyp.h"
#include "Unit_obj_TCSV_GeraeteKlasse.h"

// One element of a parameter block (the row whose SUB_ID is the element number).
struct TDatenStruktur {
    uint16_t OFFSET = 0;  // offset within the block
    TDatentyp TYP = dtUnbekannt;
    uint16_t LAENGE = 0;
    uint8_t Zugriff = 0;
    double UNTER_GRENZE = 0;
    double OBER_GRENZE = 0;
    double MULTIPLIKATOR = 0;
    double SUMMAND = 0;
    uint16_t VERARBEITUNGSTYP = 0;
    std::string BEZ;
    int32_t TEXT_ID_EINHEIT = 0;
    int32_t TEXT_ID_SHORT = 0;
    int32_t TEXT_ID_LONG = 0;
    int32_t TEXT_ID_HINT = 0;
};

using TDatenStrukturArray = std::vector<TDatenStruktur>;

// One P-NET data block of a device table.
struct TDatenblockStruktur {
    std::string BEZ;
    uint16_t SWNO = 0;
    uint16_t OFFSET = 0;
    TDatentyp TYP = dtUnbekannt;
    uint16_t LAENGE = 0;
    uint16_t BLOCK_OFFS = 0;
    uint16_t BLOCK_ANZAHL = 0;
    uint16_t ANZAHL_SWNo = 0;
    uint16_t OFFS_SWNo = 0;
    uint16_t Elementanzahl = 0;
    TDatenStrukturArray Elemente;
};

class TCSV_PNET_GeraeteKlasse : public TCSV_GeraeteKlasse {
public:
    using TCSV_GeraeteKlasse::TCSV_GeraeteKlasse;

    // The device table's selection, then the addressing columns; false when one of SWNO, OFFSET,
    // BLOCK_OFFS, BLOCK_ANZAHL, ANZAHL_SWNo is missing or outside 0..65535. OFFS_SWNo is 1 when it
    // is missing, unreadable or 0.
    bool EintragLesen() override;
    // Builds Struktur for ID and Version: the parameter row (SUB_ID 0) and, for a block
    // (BLOCK_OFFS > 0 and BLOCK_ANZAHL > 0), its elements SUB_ID 1, 2, ... up to the first one
    // missing. SUB_ID is left as it was.
    bool StrukturLesen() override;
    // The softwire number and offset of element elementIndex (0: the block itself) of block
    // blockIndex in softwire number softwireIndex, from the last StrukturLesen. False, with both
    // outputs 0, when an index lies beyond BLOCK_ANZAHL or the element count, or the address does
    // not fit 16 bits.
    bool AdresseBerechnen(uint16_t blockIndex, uint16_t softwireIndex, uint16_t elementIndex, uint16_t& softwireNummer,
                          uint16_t& offset) const;

    uint16_t SWNO = 0;
    uint16_t OFFSET = 0;
    uint16_t BLOCK_OFFS = 0;
    uint16_t BLOCK_ANZAHL = 0;
    uint16_t ANZAHL_SWNo = 0;
    uint16_t OFFS_SWNo = 1;
    TDatenblockStruktur Struktur;
};
