#pragma once
// A connection through a modem dialling the device. On Linux the communication library refuses to
// open it; the parameters are still read, written and described.

#include "obj_VerbindungsParam.h"

class TParam_TAPI : public TVerbindungsParam {
public:
    explicit TParam_TAPI(platform::IniFile& ini);

    // The modem's device name.
    std::string Modem;
    std::string TelefonNr;

    std::string OeffnungsText() const override;
    std::string Beschreibung() const override;
    bool Lesen() override;
    bool Schreiben() override;
    TVerbindungsart Verbindungsart() const override { return vaTAPI; }
};
