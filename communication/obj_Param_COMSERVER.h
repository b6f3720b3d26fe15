#pragma once
// A connection to a serial port of a COM server over TCP.

#include "obj_VerbindungsParam.h"

class TParam_COMSERVER : public TVerbindungsParam {
public:
    explicit TParam_COMSERVER(platform::IniFile& ini);

    std::string Baudrate;
    // Port of the COM server, 1 = port A.
    uint8_t ComNr = 1;
    std::string Flusskontrolle;
    std::string Rahmen;
    std::string IPAdresse;

    std::string OeffnungsText() const override;
    std::string Beschreibung() const override;
    bool Lesen() override;
    bool Schreiben() override;
    std::string Verwendungsfehler() const override { return AdressFehler("COMSRV_IPAddress", IPAdresse); }
    std::string Ziel() const override;
    std::string Steuerungsziel() const override;
    TVerbindungsart Verbindungsart() const override { return vaCOMSERVER; }
};
