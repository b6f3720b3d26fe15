#pragma once
// One whole-configuration transfer as the progress window runs it: the bar's maximum, the ready wait
// and the write (or the read), the KRP slaves after a write, the outcome text and colour, and in
// batch mode the result record and the "OK:" / "FEHLER:" line. The window only shows what this
// reports through the display below.

#include <cstdint>
#include <functional>
#include <string>

#include "KRBpnet_Ausgang.h"
#include "Konfiguration.h"

// What the transfer shows while it runs; each member may be empty.
struct TUebertragungsanzeige {
    std::function<void(const std::string&, TStatusfarbe)> Status;
    std::function<void(int)> MaximumSetzen;
    std::function<void(int)> PositionSetzen;
    // Shows the log window (the time-master step's lists go there).
    std::function<void()> LogfensterZeigen;
};

struct TUebertragungsausgang {
    // The Boolean of the transfer (0 or a cancel), and whether it was cancelled.
    bool Ergebnis = false;
    bool Abgebrochen = false;
    std::string Statustext;
    TStatusfarbe Farbe = TStatusfarbe::Knopfflaeche;
    // What the transfer found, and what that told the user.
    TUebertragungsbefund Befund;
    TUebertragungsmeldung Meldung;
};

// The batch result code of a link that was up and is lost.
inline constexpr int32_t ErgebnisVerbindungVerloren = -3;

// The sum of the record's counts of channels, groups, switching operations, day programs, week
// programs and exception days.
uint32_t KonfigurationElementanzahl(const TKonfiguration& konfiguration);

// Runs the transfer of Uebertragungsmodus (1 write, 2 read) on Konfiguration.
TUebertragungsausgang DatenuebertragungAusfuehren(const TUebertragungsanzeige& anzeige);

// A batch run's link, up while a job ran, is lost: "FEHLER: Die Verbindung "..." wurde unterbrochen!"
// with -3, once per run (its cause comes before what failed because of it). False when it was named
// before.
bool VerbindungsverlustMelden();

// A stop signal came (stop_signals.h): the run's line "FEHLER: Der Lauf wurde durch das Signal ...
// angehalten!" with -3, unless the transfer it cancelled named it already. False while none came.
bool AnhaltenMelden();
// A step that a stop signal cut short tells the stop in a line of its own (with the stop's code), in
// place of the run's stop line.
void AnhaltenMelden(const std::string& zeile);

// Puts the result lines of a transfer's outcome into the batch result and the log (the lost link
// first, where the outcome says so, and a stop signal's line).
void MeldungszeilenAnwenden(const TUebertragungsmeldung& meldung);

// Pause before the write (message-pumping; tests may shorten it).
extern uint32_t DatenuebertragungVorpauseMs;
// Pause between the looks at the controller's lock file while another run on this machine holds it.
extern uint32_t SteuerungssperrePauseMs;
