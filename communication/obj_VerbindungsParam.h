#pragma once
// The parameters of one connection, kept in a connection file (INI format, section
// "KRKOM-CONFIGURATION"). The base class holds what every connection has: the kind of device it
// reaches, the bus-coupler id and three time-outs; each kind of connection adds its own keys,
// builds the open text for the communication library and describes itself for the dialogs.
//
// Creating a parameter object reads the file and writes nothing into it: only the parameter dialog's
// OK writes a connection's keys. A value in the file that is no number, lies out of range or is no
// address where the kind reaches a device by address makes the constructor throw
// EVerbindungsParamFehler, whose text names file, key and value (and the allowed range). A missing
// address reads as empty; Verwendungsfehler tells whether the parameters name a device at all.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "inifile.h"

// The kind of device a connection reaches (key "Devicetype").
using TGeraetetyp = uint8_t;
inline constexpr TGeraetetyp gtKRJ = 0;
inline constexpr TGeraetetyp gtKRH = 1;
inline constexpr TGeraetetyp gtKRP = 2;
inline constexpr TGeraetetyp gtKR232 = 3;
inline constexpr TGeraetetyp gtKRUV = 4;
inline constexpr TGeraetetyp gtKRUVBK = 5;
inline constexpr TGeraetetyp gtKRNPN = 6;
inline constexpr TGeraetetyp gtUNDEFINED = 7;

// The kind of connection (key "Connectiontype").
using TVerbindungsart = uint8_t;
inline constexpr TVerbindungsart vaRAS = 0;
inline constexpr TVerbindungsart vaTAPI = 1;
inline constexpr TVerbindungsart vaCOMSERVER = 2;
inline constexpr TVerbindungsart vaRS232 = 3;
inline constexpr TVerbindungsart vaETHERNET = 4;

inline constexpr const char* kVerbindungsSektion = "KRKOM-CONFIGURATION";
// The largest late bound a connection file may give, in answer time-outs.
inline constexpr int32_t kSpaetgrenzeHoechstens = 1000;

class EVerbindungsParamFehler : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVerbindungsParam {
public:
    // The file belongs to the connection object and must outlive this object.
    explicit TVerbindungsParam(platform::IniFile& ini);
    virtual ~TVerbindungsParam() = default;
    TVerbindungsParam(const TVerbindungsParam&) = delete;
    TVerbindungsParam& operator=(const TVerbindungsParam&) = delete;

    platform::IniFile& Ini;
    // Time-outs in milliseconds; 0 = the default of the kind.
    int32_t Oeffnungszeit = 0;
    int32_t Trennzeit = 0;
    int32_t Antwortzeit = 0;
    // The late bound ("LateAnswerTimeouts"): how many of its answer time-outs after a request an
    // answer to it may still come, and is counted for it; 0 = the default (several time-outs). Read,
    // never written, like the time-outs.
    uint32_t Spaetgrenze = 0;
    uint8_t KopplerId = 0;
    TGeraetetyp Geraetetyp = gtUNDEFINED;

    // The time-outs in milliseconds: the field when it is not 0, else the default of the kind (for
    // the answer time-out, of the kind and the device type).
    int32_t OpenTimeout() const;
    int32_t DisconnectTimeout() const;
    int32_t ReadWriteTimeout() const;
    virtual std::string OeffnungsText() const = 0;
    // Lines joined by line feed and carriage return; the first names the device type.
    virtual std::string Beschreibung() const;
    // Reads the keys into the fields; true when the file holds every key the kind requires.
    virtual bool Lesen();
    // What keeps the parameters read from the file from reaching a device: the kind's address is
    // missing or is 0.0.0.0, which names no device (on Linux it is this machine). The text names file
    // and key; empty when nothing does.
    virtual std::string Verwendungsfehler() const { return {}; }
    // What an open of these parameters tries to reach, for a message about a failed open: the
    // address and port, or the serial device and why the system cannot use it. Empty for kinds
    // that name no such target.
    virtual std::string Ziel() const { return {}; }
    // The same target as a name in no language ("tcp 192.168.1.120 8000", "serial /dev/ttyS0"): runs
    // on one machine that reach one controller take turns through a lock of this name. Empty for
    // kinds that name no such target.
    virtual std::string Steuerungsziel() const { return {}; }
    // Writes the keys; true when the required keys exist afterwards.
    virtual bool Schreiben();
    virtual TVerbindungsart Verbindungsart() const = 0;

    std::string GeraetetypName() const;
    std::string GeraetetypKennung() const;

    // Key word to device type (case-sensitive; anything else is gtUNDEFINED) and back.
    static TGeraetetyp GeraetetypAusKennung(const std::string& kennung);
    static std::string Kennung(TGeraetetyp geraetetyp);
    // Four decimal fields separated by "."; empty when a field is empty or 256 or more, or when the
    // text holds more (or fewer) than four fields: a mistyped 192.168.1.1.20 names no device.
    static std::string IPAdresseNormieren(const std::string& adresse);
    // True when the text is an address of exactly four fields of digits, each 0..255 (blanks around
    // a field do not count).
    static bool IstIPAdresse(const std::string& adresse);

protected:
    // Creation of a kind: reads the file (and writes nothing, however incomplete it is).
    void Einlesen();
    // An integer key: def when missing; a value that is no number or lies outside min..max throws
    // EVerbindungsParamFehler.
    int32_t GanzzahlLesen(const std::string& key, int32_t def, int32_t min, int32_t max) const;
    // The address of a device: empty when missing; a value that is no address (IstIPAdresse)
    // throws EVerbindungsParamFehler, since reading it leniently would reach another device.
    std::string AdresseLesen(const std::string& key) const;
    // Verwendungsfehler of an address read from the key.
    std::string AdressFehler(const std::string& key, const std::string& adresse) const;
    std::string TextLesen(const std::string& key, const std::string& def) const;
    bool Vorhanden(const std::string& key) const;
    void TextSchreiben(const std::string& key, const std::string& value);
    void GanzzahlSchreiben(const std::string& key, int32_t value);
    // The first description line.
    std::string GeraetetypZeile() const;
};

// The texts of a connection file's faults (translated); each names the file, the key and its value.
std::string SchluesselFehltText(const std::string& datei, const std::string& key);
std::string KeineVerbindungsartText(const std::string& datei, const std::string& wert);

// Lines of a description joined by line feed and carriage return.
std::string BeschreibungsZeilen(std::initializer_list<std::string> zeilen);
