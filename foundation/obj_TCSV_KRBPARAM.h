#pragma once
// A P-NET device table that also lists its programmable parameters.

#include <cstdint>
#include <vector>

#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"

struct TProgrammierbarerParameter {
    int32_t ID = 0;
    int32_t SUB_ID = 0;
    uint16_t MIN_VERSION = 0;
    uint16_t MAX_VERSION = 0;
};

class TCSV_KRBParam : public TCSV_PNET_GeraeteKlasse {
public:
    using TCSV_PNET_GeraeteKlasse::TCSV_PNET_GeraeteKlasse;

    // Lists the programmable rows (VERARBEITUNGSTYP bit 0) with a BEZ, in sorted order; with a
    // Version other than 0 only those whose range holds it. True when at least one was found.
    bool ProgrammierbareLesen();
    // The filter of ProgrammierbareLesen.
    void ProgrammierbarFilter(TMemTable& tabelle, bool& akzeptiert);

    std::vector<TProgrammierbarerParameter> Programmierbare;
};
