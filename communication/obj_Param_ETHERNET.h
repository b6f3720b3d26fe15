/*
 * Declares the address and TCP port of a network connection and the overrides that read, write,
 * check and describe them for the base class.
 */
#pragma once
// A TCP connection to a bus coupler or P-NET gateway.

#include "obj_VerbindungsParam.h"

class TParam_ETHERNET : public TVerbindungsParam {
public:
    explicit TParam_ETHERNET(platform::IniFile& ini);

    std::string IPAdresse;
    // Lesen uses the same default, with limits of 1 to 65535.
    uint16_t PortNr = 8000;

    std::string OeffnungsText() const override;
    std::string Beschreibung() const override;
    bool Lesen() override;
    bool Schreiben() override;
    std::string Verwendungsfehler() const override { return AdressFehler("ETHER_IP_Adresse", IPAdresse); }
    std::string Ziel() const override;
    std::string Steuerungsziel() const override;
    TVerbindungsart Verbindungsart() const override { return vaETHERNET; }
};
