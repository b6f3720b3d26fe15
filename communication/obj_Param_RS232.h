#pragma once
// A connection over a local serial port.

#include "obj_VerbindungsParam.h"

class TParam_RS232 : public TVerbindungsParam {
public:
    explicit TParam_RS232(platform::IniFile& ini);

    std::string Baudrate;
    uint8_t ComNr = 1;
    std::string Flusskontrolle;
    // Data bits, parity, stop bits ("8N1").
    std::string Rahmen;

    std::string OeffnungsText() const override;
    std::string Beschreibung() const override;
    std::string Ziel() const override;
    std::string Steuerungsziel() const override;
    bool Lesen() override;
    bool Schreiben() override;
    TVerbindungsart Verbindungsart() const override { return vaRS232; }
};
