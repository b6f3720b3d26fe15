#pragma once
// One whole-configuration transfer as the progress window runs it: the bar's maximum, the ready wait
// and the write (or the read), the KRP slaves after a write, the outcome text and colour, and in
// batch mode the result record and the "OK:" / "FEHLER:" line. The window only shows what this
// reports through the display below.

#include <cstdint>
#include <functional>
#include <string>

#include "Konfiguration.h"

enum class TStatusfarbe { Knopfflaeche, Rot, Gruen };

// What the transfer shows while it runs; each member may be empty.
struct TUebertragungsanzeige {
    std::function<void(const std::string&, TStatusfarbe)> Status;
    std::function<void(int)> MaximumSetzen;
    std::function<void(int)> PositionSetzen;
};

struct TUebertragungsausgang {
    bool Ergebnis = false;
    bool Belegt = false;
    bool Abgebrochen = false;
    std::string Statustext;
    TStatusfarbe Farbe = TStatusfarbe::Knopfflaeche;
};

// The batch result code of a write cancelled in batch mode (its line is the failure line).
inline constexpr int32_t ErgebnisAbgebrochen = -3;

// The sum of the record's counts of channels, groups, switching operations, day programs, week
// programs and exception days.
uint32_t KonfigurationElementanzahl(const TKonfiguration& konfiguration);

// Runs the transfer of Uebertragungsmodus (1 write, 2 read) on Konfiguration.
TUebertragungsausgang DatenuebertragungAusfuehren(const TUebertragungsanzeige& anzeige);

// Pause before the write (message-pumping; tests may shorten it).
extern uint32_t DatenuebertragungVorpauseMs;
