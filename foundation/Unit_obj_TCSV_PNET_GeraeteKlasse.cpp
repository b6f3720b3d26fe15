/*
 * Adds P-NET addressing to the device row. StrukturLesen runs EintragLesen once for the parameter
 * row and then once per element, collecting the results in Struktur; AdresseBerechnen works from
 * Struktur alone, so it needs a prior successful StrukturLesen.
 */
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"

bool TCSV_PNET_GeraeteKlasse::EintragLesen() {
    if (!TCSV_GeraeteKlasse::EintragLesen()) return false;
    try {
        int32_t swno = 0, offset = 0, blockOffs = 0, blockAnzahl = 0, anzahlSwno = 0;
        if (!ganzzahlLesen("SWNO", 0, 65535, swno) || !ganzzahlLesen("OFFSET", 0, 65535, offset) ||
            !ganzzahlLesen("BLOCK_OFFS", 0, 65535, blockOffs) ||
            !ganzzahlLesen("BLOCK_ANZAHL", 0, 65535, blockAnzahl) ||
            !ganzzahlLesen("ANZAHL_SWNO", 0, 65535, anzahlSwno))
            return false;
        // Assigned only once all five columns have passed; the inherited fields were already
        // replaced by then.
        SWNO = static_cast<uint16_t>(swno);
        OFFSET = static_cast<uint16_t>(offset);
        BLOCK_OFFS = static_cast<uint16_t>(blockOffs);
        BLOCK_ANZAHL = static_cast<uint16_t>(blockAnzahl);
        ANZAHL_SWNo = static_cast<uint16_t>(anzahlSwno);
    } catch (const std::exception&) {
        return false;
    }
    // Reset first, so that a row without a usable OFFS_SWNO does not keep the previous row's step.
    OFFS_SWNo = 1;
    try {
        int32_t offsSwno = 0;
        if (ganzzahlLesen("OFFS_SWNO", 1, 65535, offsSwno)) OFFS_SWNo = static_cast<uint16_t>(offsSwno);
    } catch (const std::exception&) {
        // Missing or unreadable: softwire numbers follow each other.
    }
    return true;
}

// Uses SUB_ID as its cursor and restores it on both exits. The row fields, such as OFFSET and BEZ,
// are overwritten by the element reads; the parameter row's values remain in Struktur.
bool TCSV_PNET_GeraeteKlasse::StrukturLesen() {
    const int32_t gewaehlt = SUB_ID;
    SUB_ID = 0;
    Struktur.Elementanzahl = 0;
    Struktur.Elemente.clear();
    if (!EintragLesen()) {
        SUB_ID = gewaehlt;
        return false;
    }
    Struktur.BEZ = BEZ;
    Struktur.SWNO = SWNO;
    Struktur.OFFSET = OFFSET;
    Struktur.TYP = TYP;
    Struktur.LAENGE = LAENGE;
    Struktur.BLOCK_OFFS = BLOCK_OFFS;
    Struktur.BLOCK_ANZAHL = BLOCK_ANZAHL;
    Struktur.ANZAHL_SWNo = ANZAHL_SWNo;
    Struktur.OFFS_SWNo = OFFS_SWNo;
    if (BLOCK_OFFS > 0 && BLOCK_ANZAHL > 0) {
        // The 32-bit counter lets the loop end after 65535, and that bound keeps the 16-bit
        // Elementanzahl from wrapping.
        for (int32_t element = 1; element <= 65535; ++element) {
            SUB_ID = element;
            if (!EintragLesen()) break;
            TDatenStruktur e;
            e.OFFSET = OFFSET;
            e.TYP = TYP;
            e.LAENGE = LAENGE;
            e.Zugriff = Zugriff;
            e.UNTER_GRENZE = UNTER_GRENZE;
            e.OBER_GRENZE = OBER_GRENZE;
            e.MULTIPLIKATOR = MULTIPLIKATOR;
            e.SUMMAND = SUMMAND;
            e.VERARBEITUNGSTYP = VERARBEITUNGSTYP;
            e.BEZ = BEZ;
            e.TEXT_ID_EINHEIT = TEXT_ID_EINHEIT;
            e.TEXT_ID_SHORT = TEXT_ID_SHORT;
            e.TEXT_ID_LONG = TEXT_ID_LONG;
            e.TEXT_ID_HINT = TEXT_ID_HINT;
            Struktur.Elemente.push_back(std::move(e));
            ++Struktur.Elementanzahl;
        }
    }
    SUB_ID = gewaehlt;
    return true;
}

bool TCSV_PNET_GeraeteKlasse::AdresseBerechnen(uint16_t blockIndex, uint16_t softwireIndex, uint16_t elementIndex,
                                               uint16_t& softwireNummer, uint16_t& offset) const {
    softwireNummer = 0;
    offset = 0;
    if (blockIndex > Struktur.BLOCK_ANZAHL || elementIndex > Struktur.Elementanzahl ||
        elementIndex > Struktur.Elemente.size())
        return false;
    // With SWNO 100, OFFS_SWNo 2 and softwireIndex 3 this gives 106. The largest 16-bit inputs
    // still fit 32 bits, so the range check below sees the true sums.
    const uint32_t swnr = uint32_t{Struktur.SWNO} + uint32_t{softwireIndex} * Struktur.OFFS_SWNo;
    uint32_t off = uint32_t{Struktur.OFFSET} + uint32_t{blockIndex} * Struktur.BLOCK_OFFS;
    // Elements count from 1 but are stored from 0. OFFSET 10, BLOCK_OFFS 20, blockIndex 2 and an
    // element offset of 4 give 54.
    if (elementIndex >= 1) off += Struktur.Elemente[elementIndex - 1].OFFSET;
    // An address beyond 16 bits comes from damaged data and must not reach a device.
    if (swnr > 65535 || off > 65535) return false;
    softwireNummer = static_cast<uint16_t>(swnr);
    offset = static_cast<uint16_t>(off);
    return true;
}
