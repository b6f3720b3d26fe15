/*
 * Reads one text row in three languages.
 */
#include "Unit_obj_TCSV_TextKlasse.h"

bool TCSV_TextKlasse::EintragLesen() {
    SUB_ID = 0;
    // Cleared before the selection, so a failed lookup does not leave the previous text behind.
    DEUTSCH.clear();
    ENGLISCH.clear();
    FRANZOESISCH.clear();
    if (!TCSV_BasisKlasse::EintragLesen()) return false;
    try {
        DEUTSCH = Feld("DEUTSCH").AsString();
        ENGLISCH = Feld("ENGLISCH").AsString();
        FRANZOESISCH = Feld("FRANZOESISCH").AsString();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
