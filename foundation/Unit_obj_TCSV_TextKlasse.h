#pragma once
// The text table of a device table: one text per ID in three languages.

#include <string>

#include "Unit_obj_TCSV_Basisklasse.h"

class TCSV_TextKlasse : public TCSV_BasisKlasse {
public:
    using TCSV_BasisKlasse::TCSV_BasisKlasse;

    // Selects the text of ID (SUB_ID is always 0) for Version and reads its three languages; false
    // when there is no such text or a language column is missing.
    bool EintragLesen() override;

    std::string DEUTSCH;
    std::string ENGLISCH;
    std::string FRANZOESISCH;
};
