/*
 * Loads and stores the settings of a serial line behind a COM server and builds the texts that
 * open, name and describe it. The constructor reads the fields once; after that the text methods
 * work from the current fields at each call, so a changed address or port number shows without a
 * new read.
 */
#include "obj_Param_COMSERVER.h"

#include "KRKOM_var.h"
#include "luca6_open_text.h"
#include "swtools10.h"

TParam_COMSERVER::TParam_COMSERVER(platform::IniFile& ini) : TVerbindungsParam(ini) { Einlesen(); }

bool TParam_COMSERVER::Lesen() {
    // Kept in a variable so that a false result from the base class does not skip the entries
    // below. It runs first because the default speed depends on Geraetetyp, which is not set here.
    const bool basis = TVerbindungsParam::Lesen();
    IPAdresse = AdresseLesen("COMSRV_IPAddress");
    ComNr = static_cast<uint8_t>(GanzzahlLesen("COMSRV_ComNo", 1, 0, 255));
    Baudrate = TextLesen("COMSRV_Baudrate", StandardBaudrate(Geraetetyp));
    Flusskontrolle = TextLesen("COMSRV_Flow", "RTSCTS");
    Rahmen = TextLesen("COMSRV_Frame", "8N1");
    return basis && Vorhanden("COMSRV_ComNo") && Vorhanden("COMSRV_IPAddress");
}

bool TParam_COMSERVER::Schreiben() {
    const bool basis = TVerbindungsParam::Schreiben();
    TextSchreiben("Connectiontype", "COMSERVER");
    TextSchreiben("COMSRV_IPAddress", IPAdresse);
    GanzzahlSchreiben("COMSRV_ComNo", ComNr);
    return basis && Vorhanden("Connectiontype") && Vorhanden("COMSRV_ComNo") && Vorhanden("COMSRV_IPAddress");
}

std::string TParam_COMSERVER::OeffnungsText() const {
    return Format("%sASYNC/WTCOMSRV:%d:%s, speed=%s, frame=%s, flow=%s", "", ComNr, IPAdresseNormieren(IPAdresse),
                  Baudrate, Rahmen, Flusskontrolle);
}

std::string TParam_COMSERVER::Ziel() const {
    // The server's data port of COM n: section [COMSERVERPORTS] of the program's INI file, else 8000+n-1.
    return Format(KRKOM_tr("Adresse %s, Port %d"), IPAdresseNormieren(IPAdresse),
                  platform::ComServerTcpPort(static_cast<int>(ComNr)));
}

std::string TParam_COMSERVER::Steuerungsziel() const {
    // With ComNr 2 and no INI entry for it this ends in 8001, the port Ziel shows too.
    return "tcp " + IPAdresseNormieren(IPAdresse) + " " + std::to_string(platform::ComServerTcpPort(static_cast<int>(ComNr)));
}

std::string TParam_COMSERVER::Beschreibung() const {
    return BeschreibungsZeilen(
        {GeraetetypZeile(),
         Format(KRKOM_tr("Verbindungsart: COM-Server-Verbindung, Port %s"), std::string(1, static_cast<char>(64 + ComNr))),
         Format(KRKOM_tr("IP-Adresse des COM-Servers: %s"), IPAdresseNormieren(IPAdresse))});
}
