#pragma once
// A TCP connection to a bus coupler or P-NET gateway.

#include "obj_VerbindungsParam.h"

class TParam_ETHERNET : public TVerbindungsParam {
public:
    explicit TParam_ETHERNET(platform::IniFile& ini);

    std::string IPAdresse;
    uint16_t PortNr = 8000;

    int32_t OpenTimeout() const override;
    int32_t DisconnectTimeout() const override;
    int32_t ReadWriteTimeout() const override;
    std::string OeffnungsText() const override;
    std::string Beschreibung() const override;
    bool Lesen() override;
    bool Schreiben() override;
    TVerbindungsart Verbindungsart() const override { return vaETHERNET; }
};
