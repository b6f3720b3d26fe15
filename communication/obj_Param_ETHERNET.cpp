/*
 * Loads and stores the address and port of a direct TCP connection and builds the texts for
 * opening, showing and describing it. The constructor fills the fields through Einlesen, and the
 * text methods use what they hold when called.
 */
#include "obj_Param_ETHERNET.h"

#include "KRKOM_var.h"
#include "swtools10.h"

TParam_ETHERNET::TParam_ETHERNET(platform::IniFile& ini) : TVerbindungsParam(ini) { Einlesen(); }

bool TParam_ETHERNET::Lesen() {
    const bool basis = TVerbindungsParam::Lesen();
    IPAdresse = AdresseLesen("ETHER_IP_Adresse");
    // Port 0 lies outside the limits. As 8000 is the default, the result below asks only for the
    // address.
    PortNr = static_cast<uint16_t>(GanzzahlLesen("ETHER_PortNr", 8000, 1, 65535));
    return basis && Vorhanden("ETHER_IP_Adresse");
}

bool TParam_ETHERNET::Schreiben() {
    const bool basis = TVerbindungsParam::Schreiben();
    TextSchreiben("Connectiontype", "ETHER");
    TextSchreiben("ETHER_IP_Adresse", IPAdresse);
    return basis && Vorhanden("ETHER_IP_Adresse");
}

std::string TParam_ETHERNET::OeffnungsText() const {
    // For port 8000 the middle part reads blocksize=8192/TCP:8000; the block size is fixed here
    // and is no setting.
    return Format("%sSTXETX,blocksize=%d/TCP:%d/SOCKET:%s", "", 8192, PortNr, IPAdresseNormieren(IPAdresse));
}

std::string TParam_ETHERNET::Ziel() const {
    return Format(KRKOM_tr("Adresse %s, Port %d"), IPAdresseNormieren(IPAdresse), static_cast<int>(PortNr));
}

std::string TParam_ETHERNET::Steuerungsziel() const {
    return "tcp " + IPAdresseNormieren(IPAdresse) + " " + std::to_string(PortNr);
}

std::string TParam_ETHERNET::Beschreibung() const {
    return BeschreibungsZeilen({GeraetetypZeile(), KRKOM_tr("Verbindungsart: Ethernet-Verbindung"),
                                Format(KRKOM_tr("IP-Adresse des KR-Ger\xE4" "tes: %s"), IPAdresse)});
}
