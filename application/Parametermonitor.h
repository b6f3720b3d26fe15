#pragma once
// The rows of the parameter monitor without their window: one parameter channel of the channel
// table with its own copy of the description, read and written through the shared transfer batch
// Sockel, the clock synchronisation order of a clock command parameter, and the interval of the
// read passes.
//
// Every access here holds the busy mark of Sockel for its whole duration (TSteuerungBelegt), so
// that no other timer of the program reads through the batch meanwhile, and lets it go on every
// way out. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Konfiguration.h"
#include "obj_ParamInfo.h"

class TCSV_PNET_GeraeteKlasse;

// Interval of the read passes per row, on ordinary and on slow (Devicetype 0 or dial-up)
// connections, and the shortest interval (tests shorten it).
inline constexpr int ParamMonitorZeileMs = 200;
inline constexpr int ParamMonitorZeileLangsamMs = 500;
struct TParamMonitorZeiten {
    int MindestintervallMs = 1000;
};
extern TParamMonitorZeiten ParamMonitorZeiten;

// The controller's parameters of the clock synchronisation.
inline constexpr uint16_t ParSynchronisationStarten = 300;
inline constexpr uint16_t ParSynchronisationsauftrag = 301;
inline constexpr uint8_t SynchronisationStartwert = 255;

// The interval of the read passes for a number of rows on a connection of that device type.
int ParamMonitorIntervall(std::size_t zeilen, int geraetetyp, bool dfue);

// "KEIN ZUGRIFF!" (translated).
std::string KeinZugriffText();

class TParamZeile {
public:
    // The row of channel entry nummer (1..count) of the record.
    TParamZeile(std::size_t nummer, const TKonfiguration& konfiguration);

    TObj_ParamInfo Info;

    // The description table of the first loaded list of that model name (both compared as file
    // names without folder and extension, trimmed, upper-cased); nullptr when none.
    static TCSV_PNET_GeraeteKlasse* TabelleSuchen(const std::string& modell);

    bool IstKommando() const;
    // The row's label, its hint (kennung: the device's identification text, or empty) and the
    // value field's hint.
    std::string Bezeichnung() const;
    std::string Hinweis(const std::string& kennung) const;
    std::string WertHinweis() const;

    // Reads the value once; text gets what the field shows ("KEIN ZUGRIFF!" on a failure). 0 on
    // success. Types without a conversion (other than BYTE, WORD, LWORD, INT8, INT16, INT32,
    // SINGLE) are not read and give -1.
    int WertLesen(std::string& text);
    // A clock command parameter: the device's date and time (fixed value 1, 3) or its UTC seconds
    // count turned into local time (2, 4), as dd.mm.yyyy hh:nn:ss.
    int ZeitLesen(std::string& text);
    // Writes the raw value (two tries, then the retry question); 0 on success.
    int WertSchreiben();
    // Writes the synchronisation order for this row's device to parameter 301 of the controller,
    // then starts it.
    int UhrzeitSynchronisieren();
    // Writes 255 to parameter 300 of the controller.
    int SynchronisationStarten();

private:
    int Schreiben();
};
