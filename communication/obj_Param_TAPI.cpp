/*
 * Loads and stores the modem name and telephone number and builds the open text and the
 * description from them.
 */
#include "obj_Param_TAPI.h"

#include "KRKOM_var.h"
#include "swtools10.h"

TParam_TAPI::TParam_TAPI(platform::IniFile& ini) : TVerbindungsParam(ini) { Einlesen(); }

bool TParam_TAPI::Lesen() {
    const bool basis = TVerbindungsParam::Lesen();
    Modem = TextLesen("TAPI_Modem", "");
    TelefonNr = TextLesen("TAPI_TelephoneNo", "");
    // Both defaults are empty text and cannot replace a setting, so both entries are required.
    return basis && Vorhanden("TAPI_Modem") && Vorhanden("TAPI_TelephoneNo");
}

bool TParam_TAPI::Schreiben() {
    // Called first but tested last, so that the modem entries are written even when the base class
    // reports false.
    const bool basis = TVerbindungsParam::Schreiben();
    TextSchreiben("Connectiontype", "TAPI");
    TextSchreiben("TAPI_Modem", Modem);
    TextSchreiben("TAPI_TelephoneNo", TelefonNr);
    return basis && Vorhanden("Connectiontype") && Vorhanden("TAPI_Modem") && Vorhanden("TAPI_TelephoneNo");
}

std::string TParam_TAPI::OeffnungsText() const {
    // The number comes before the modem, the reverse of the order in Lesen and Beschreibung.
    return Format("%sTAPI:\"%s\", DIRECTADDRESS=ON, DEVICENAME=\"%s\"", "", TelefonNr, Modem);
}

std::string TParam_TAPI::Beschreibung() const {
    return BeschreibungsZeilen({GeraetetypZeile(), KRKOM_tr("Verbindungsart: Modem-Verbindung"),
                                Format(KRKOM_tr("Modem: %s"), Modem), Format(KRKOM_tr("Telefon-Nr.: %s"), TelefonNr)});
}
