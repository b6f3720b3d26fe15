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
    // A write that began on the tables and did not take the configuration over.
    bool Unvollstaendig = false;
    // The write lock stood for a transfer into the controller the whole wait: a write gave up; a read
    // went on past it, freed it at its end, and what it read may be part old, part new.
    bool SperreVorgefunden = false;
    // A read found the write lock standing after its last table, not left over: a write began
    // during the read, and what it read may be part old, part new. The read left the lock alone.
    bool SperreWaehrendLesen = false;
    // A read freed the lock it found left over.
    bool SperreFreigegeben = false;
    // A batch run gave up waiting for another run of this machine that held the controller: its
    // line, naming that run, is said; nothing was sent.
    bool AndererLauf = false;
    std::string Statustext;
    TStatusfarbe Farbe = TStatusfarbe::Knopfflaeche;
};

// The batch result code of a write cancelled in batch mode (its line is the failure line), also of
// a run stopped by a stop signal.
inline constexpr int32_t ErgebnisAbgebrochen = -3;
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

// While a batch write may hold the controller's lock: the line that a fault ending the run before
// the write ends adds to the result (the lock it may leave set; from the tables on, the incomplete
// configuration as well). The write names its step when it asks for the lock and when it begins on
// the tables, and Keiner when it has ended.
enum class TOffenerSchritt { Keiner, Sperre, Tabellen };
void UnvollstaendigeKonfigurationVormerken(TOffenerSchritt schritt);

// Pause before the write (message-pumping; tests may shorten it).
extern uint32_t DatenuebertragungVorpauseMs;
// Pause between the looks at the controller's lock file while another run on this machine holds it.
extern uint32_t SteuerungssperrePauseMs;
