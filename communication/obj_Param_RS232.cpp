/*
 * Loads and stores the settings of a local serial port and builds the texts for opening, showing
 * and describing it. OeffnungsText passes ComNr as a number, while Ziel and Steuerungsziel both
 * turn it into a device name through platform::ComPortDevice and so refer to the same device.
 */
#include "obj_Param_RS232.h"

#include "KRKOM_var.h"
#include "file_gate.h"
#include "file_names.h"
#include "luca6_open_text.h"
#include "objTxtSprache.h"
#include "swtools10.h"

#include <cerrno>
#include <unistd.h>

TParam_RS232::TParam_RS232(platform::IniFile& ini) : TVerbindungsParam(ini) { Einlesen(); }

bool TParam_RS232::Lesen() {
    const bool basis = TVerbindungsParam::Lesen();
    ComNr = static_cast<uint8_t>(GanzzahlLesen("RS232_ComNo", 1, 0, 255));
    // Needs the base class read first: the default speed depends on Geraetetyp, which is not set
    // here.
    Baudrate = TextLesen("RS232_Baudrate", StandardBaudrate(Geraetetyp));
    Flusskontrolle = TextLesen("RS232_Flow", "RTSCTS");
    Rahmen = TextLesen("RS232_Frame", "8N1");
    return basis && Vorhanden("RS232_ComNo");
}

bool TParam_RS232::Schreiben() {
    const bool basis = TVerbindungsParam::Schreiben();
    TextSchreiben("Connectiontype", "RS232");
    GanzzahlSchreiben("RS232_ComNo", ComNr);
    return basis && Vorhanden("Connectiontype") && Vorhanden("RS232_ComNo");
}

std::string TParam_RS232::OeffnungsText() const {
    // This device type gets fixed DTR and RTS levels in place of flow control, so Flusskontrolle
    // has no effect for it.
    if (Geraetetyp == gtKR232)
        return Format("%sASYNC/COM:%d, speed=%s, frame=%s, DTR=ON, RTS=OFF", "", ComNr, Baudrate, Rahmen);
    return Format("%sASYNC/COM:%d, speed=%s, frame=%s, flow=%s", "", ComNr, Baudrate, Rahmen, Flusskontrolle);
}

std::string TParam_RS232::Ziel() const {
    // The device of COM n: section [COMPORTS] of the program's INI file, else /dev/ttyS<n-1>.
    const std::string geraet = platform::ComPortDevice(static_cast<int>(ComNr));
    // COM 3 gives /dev/ttyS2 by default; a non-zero CheckDevice result then appends a colon and
    // the error text.
    std::string ziel = Format(KRKOM_tr("Ger\xE4" "t %s"), geraet);
    // Why the system cannot use it, asked without opening it (an open may change its lines).
    if (const int fehler = platform::CheckDevice(geraet); fehler != 0) ziel += ": " + SystemfehlerText(fehler);
    return ziel;
}

std::string TParam_RS232::Steuerungsziel() const {
    return "serial " + platform::ComPortDevice(static_cast<int>(ComNr));
}

std::string TParam_RS232::Beschreibung() const {
    return BeschreibungsZeilen(
        {GeraetetypZeile(), Format(KRKOM_tr("Verbindungsart: RS232-Verbindung, COM%d"), ComNr)});
}
