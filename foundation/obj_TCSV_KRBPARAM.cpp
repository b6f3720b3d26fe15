/*
 * Rebuilds the parameter list by installing a record filter and walking the rows it lets through.
 * The filter decides on processing type and version; the loop drops rows with an empty BEZ and
 * checks ranges. A false result can leave the rows gathered before the failure in the list.
 */
#include "obj_TCSV_KRBPARAM.h"

void TCSV_KRBParam::ProgrammierbarFilter(TMemTable&, bool& akzeptiert) {
    akzeptiert = false;
    if ((Feld("VERARBEITUNGSTYP").AsInteger() & VerarbeitungProgrammierbar) == 0) return;
    if (Version == 0) {
        akzeptiert = true;
        return;
    }
    const int32_t minVersion = Feld("MIN_VERSION").AsInteger();
    int32_t maxVersion = Feld("MAX_VERSION").AsInteger();
    // A maximum of 0 means no upper limit: with MIN_VERSION 3 and MAX_VERSION 0, Version 7 passes
    // as 3 <= 7 <= 65535.
    if (maxVersion == 0) maxVersion = 65535;
    akzeptiert = minVersion <= Version && Version <= maxVersion;
}

bool TCSV_KRBParam::ProgrammierbareLesen() {
    Programmierbare.clear();
    try {
        TMemTable& tabelle = Tabelle();
        if (!tabelle.Active()) return false;
        tabelle.SetOnFilterRecord([this](TMemTable& t, bool& a) { ProgrammierbarFilter(t, a); });
        tabelle.SetFiltered(true);
        for (bool da = tabelle.FindFirst(); da; da = tabelle.FindNext()) {
            if (Feld("BEZ").AsString().empty()) continue;
            TProgrammierbarerParameter p;
            p.ID = Feld("ID").AsInteger();
            p.SUB_ID = Feld("SUB_ID").AsInteger();
            const int32_t minVersion = Feld("MIN_VERSION").AsInteger();
            const int32_t maxVersion = Feld("MAX_VERSION").AsInteger();
            // Checked before the casts to uint16_t, which would turn 65536 into 0; one bad row
            // ends the whole reading.
            if (p.ID < 0 || p.SUB_ID < 0 || minVersion < 0 || minVersion > 65535 || maxVersion < 0 || maxVersion > 65535)
                return false;
            p.MIN_VERSION = static_cast<uint16_t>(minVersion);
            p.MAX_VERSION = static_cast<uint16_t>(maxVersion);
            Programmierbare.push_back(p);
        }
    } catch (const std::exception&) {
        return false;
    }
    return !Programmierbare.empty();
}
