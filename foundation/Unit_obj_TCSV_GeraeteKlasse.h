#pragma once
// A device parameter table: text references, scaling, range, data type, length and access of each
// parameter. It owns its text table, the file the head's TEXTE names.

#include <cstdint>
#include <memory>
#include <string>

#include "Datentyp.h"
#include "Unit_obj_TCSV_Basisklasse.h"
#include "Unit_obj_TCSV_TextKlasse.h"

class TCSV_GeraeteKlasse : public TCSV_BasisKlasse {
public:
    TCSV_GeraeteKlasse(const std::string& verzeichnis, const std::string& dateiname);
    ~TCSV_GeraeteKlasse() override;

    // Loads this table and then its text table; false when either fails.
    bool TabelleLaden() override;
    // Selects the row and reads its columns; false when the selection fails, a column is missing,
    // a text id is negative, or VERARBEITUNGSTYP or LAENGE lies outside 0..65535.
    bool EintragLesen() override;

    // The unit, hint and long text of the last selected row in the language Textsprache; false and
    // an empty text when the text table has none for this table's version.
    bool EinheitText(std::string& text);
    bool HinweisText(std::string& text);
    bool LangText(std::string& text);

    TCSV_TextKlasse& Texttabelle() { return *texttabelle_; }

    // 0 DEUTSCH, 1 ENGLISCH, 2 FRANZOESISCH.
    uint8_t Textsprache = 0;

    // Columns of the selected row.
    int32_t TEXT_ID_EINHEIT = 0;
    int32_t TEXT_ID_SHORT = 0;
    int32_t TEXT_ID_LONG = 0;
    int32_t TEXT_ID_HINT = 0;
    double MULTIPLIKATOR = 0;
    double SUMMAND = 0;
    uint16_t VERARBEITUNGSTYP = 0;
    double UNTER_GRENZE = 0;
    double OBER_GRENZE = 0;
    TDatentyp TYP = dtUnbekannt;
    uint16_t LAENGE = 0;
    uint8_t Zugriff = 0;

protected:
    // Reads an integer column that must lie in low..high.
    bool ganzzahlLesen(const char* spalte, int32_t low, int32_t high, int32_t& wert);

private:
    bool textLesen(int32_t textId, std::string& text);

    std::unique_ptr<TCSV_TextKlasse> texttabelle_;
};
