#pragma once
// What the main window and the pages call of the controller: the Boolean facade over the codecs of
// KRBCOM, the identification of the controller with its checks, the five background jobs that keep
// the identification current, and the channel monitor's operations (states, manual commands,
// profiles with the output handshake).
//
// Main thread only. The outcome reaches the user through the message box and the connection label
// hook below.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KRBCOM.h"

class TAuftrag_Pnet;

// ---------------------------------------------------------------------------------------------------
// Facade: true exactly when the codec returned 0.

bool GeraeteUhrHolen(double& datumZeit);
// Below firmware "1.11" the clock write runs inside the lock (100 := 21845, then 0).
bool GeraeteUhrSetzen(double datumZeit);
bool SommerWinterzeitHolen(std::array<uint8_t, 5>& satz);
bool SommerWinterzeitSetzen(const std::array<uint8_t, 5>& satz);
// [0] radio clock on, [1]..[4] bits 0 to 3 of its status.
bool FunkuhrStatusHolen(std::array<bool, 5>& flags);
bool FunkuhrAktivSetzen(bool an);
bool BusadresseHolen(uint8_t& adresse);
// Below firmware "2.18" through parameter 40, from "2.18" on through node 126.
bool BusadresseSetzen(uint8_t adresse);
bool StationsnameHolen(std::string& name);
bool StationsnameSetzen(const std::string& name);
bool KennzahlHolen(std::string& kennzahl);
bool MonitorModusSetzen(uint16_t wert);
bool ProfilHolen(uint8_t& profil);
bool TabellenanzahlHolen(uint32_t& summe);

// ---------------------------------------------------------------------------------------------------
// Identification.

// Receives the text of the main window's connection label; without a hook it is only kept.
void VerbindungstextHookSetzen(std::function<void(const std::string&)> hook);
const std::string& Verbindungstext();

// Message mode: 0 no box, 1 always a box with the outcome, 2 only on failure, 3 only on success.
bool GeraetIdentifizieren(Tkrbinfo& info, uint8_t meldungsmodus);

// The five background jobs (identification, firmware, station name, device type, program version).
void GeraeteinfoAuftraegeAnlegen();
void GeraeteinfoAuftraegeFreigeben();
// Takes what the finished jobs brought into info and queues every job again, but not while the
// controller is busy (SteuerungBeschaeftigt: a transfer, a run of accesses); true when station
// name, firmware, required program version, serial number and device type are all known.
bool GeraeteinfoAuftraegeAuswerten(Tkrbinfo& info, int& fehlerstatus);

// The jobs themselves, in the order above (nullptr before GeraeteinfoAuftraegeAnlegen).
TAuftrag_Pnet* GeraeteinfoAuftrag(int nummer);
inline constexpr int GeraeteinfoAuftragsanzahl = 5;
// Takes the finished jobs into info without queueing them (the first half of the evaluation).
bool GeraeteinfoUebernehmen(Tkrbinfo& info, int& fehlerstatus);
// Waits, processing window messages, until none of the jobs is listed in the queue any more, so
// that a transfer beginning now has the line to itself; false on a cancel or when they are still
// listed after Uebertragungszeiten.InfoauftraegeSekunden.
bool GeraeteinfoAuftraegeAbwarten();

// ---------------------------------------------------------------------------------------------------
// Channel monitor.

// Reads the controller's channel table, selects the switching channels, switches monitor mode on
// and reads every position's state.
bool MonitorKanaeleLesen();
// The states up to the highest position of a monitored channel; true also without any.
bool KanalzustaendeHolen(std::array<TKanalzustand, 250>& zustaende);
// Switches the channel at position (from 1) to state (1 on, 2 off, 4 regulated, 0 back to the
// schedule) for minutes, with the output handshake.
bool SchaltzustandAusgeben(uint16_t position, uint8_t zustand, uint16_t minuten);
// Activates profile (0 terminals, 1..4), with the output handshake.
bool ProfilAusgeben(uint8_t profil);

// ---------------------------------------------------------------------------------------------------
// Whole-configuration transfer. The tables move in the order channels, groups, switching operations,
// day programs, week program (the record's first), exception days. Callers tell a cancel from
// success by Abbruch, not by the result.

// Pauses and time-outs of the transfer (tests may shorten them).
struct TUebertragungszeiten {
    uint32_t TabellenpauseMs = 200;  // after taking the lock and before the end steps
    double SperreSekunden = 2.0;     // each half of the lock handshake
    uint32_t SperrpauseMs = 100;     // between the polls of the lock
    double BereitSekunden = 12.0;    // the ready wait
    uint32_t BereitpauseMs = 10;     // between the polls of the ready request
    // The wait at the start for the background identification jobs still queued (each ends with
    // its answer or its last time-out), and the pause between its looks.
    double InfoauftraegeSekunden = 10.0;
    uint32_t InfoauftraegePauseMs = 5;
};
extern TUebertragungszeiten Uebertragungszeiten;

// Reads the controller's configuration under the read lock into a copy of the record; the record
// takes it over only when every table was read and the lock released. True for 0 or a cancel.
bool KonfigurationLesen(TKonfiguration& konfiguration);
// Writes the record under the lock and commits it. True for 0 or a cancel; belegt: the controller did
// not grant the lock in time. A failure after the lock was taken releases it before returning.
bool KonfigurationSchreiben(const TKonfiguration& konfiguration, bool& belegt);
// The lock handshake of firmware "1.11" on: wait for 100 = 0, request 85, wait for 21845.
bool SchreibsperreAnfordern(bool& belegt);
// The ready request (30 := 85) and the wait for 0; true when the controller reported ready in time.
bool GeraetBereitAbwarten();
// Switches every KRP slave of the channel table into time-master operation; true when all are
// (now) in it. The slaves not reached are listed in the log and make the batch result code 1.
bool KRPZeitmasterAktivieren();
// The bus addresses of the KRP slaves the channel table names, in table order, at most 125.
std::vector<uint8_t> KRPBusadressenErmitteln(const TKonfiguration& konfiguration);
// The status the last KonfigurationLesen or KonfigurationSchreiben ended with.
int LetzterUebertragungsstatus();
// What the last KonfigurationLesen or KonfigurationSchreiben found and left beyond its result.
struct TUebertragungsbefund {
    // The write began on the tables and did not take the configuration over (a cancel, a failure, a
    // lost link), so the controller holds part of the new configuration and part of the old one.
    bool TeilweiseGeschrieben = false;
    // The configuration went over: the write's commit was answered (older firmware: its tables were
    // all written), or the read's tables all replaced the record.
    bool Uebernommen = false;
    // The write lock (100) stood for a transfer into the controller for the whole wait: another
    // transfer is writing, or an interrupted one left the lock. A write gave up (busy); a read went
    // on, so the configuration it read may be part old, part new, and its end freed the lock.
    bool SperreVorgefunden = false;
    // The write took the lock, or asked for it, and could not free it (no commit and no release
    // answered, a stop or a lost link during the handshake): the controller refuses writes until a
    // read of its configuration frees the lock.
    bool SperreHinterlassen = false;
    // The read found the lock standing after its last table though it was not left over at its
    // start: a write began during the read, and what it read may be part old, part new. The read
    // left that lock alone.
    bool SperreWaehrendLesen = false;
    // The read freed a lock that it found left over.
    bool SperreFreigegeben = false;
    // Before its commit the write found its lock no longer its own (freed by another program, or
    // taken by another write): the controller may hold a configuration mixed from two writes.
    // Nothing was committed or freed.
    bool SperreFremd = false;
    // A read: the table (its name in the program's language) that gave values the reader of
    // configuration files rejects, then other values when read again, and no better ones: the read
    // failed with StatusTabelleGestoert. Empty otherwise.
    std::string GestoerteTabelle;
};
// The status of a write that found its lock no longer its own before the commit.
inline constexpr int StatusSperreFremd = -70;
const TUebertragungsbefund& LetzterUebertragungsbefund();

// Shows the log window (installed by the window that owns it); without a hook nothing is shown.
void LogfensterZeigenHookSetzen(std::function<void()> hook);

// The tables of a configuration, in the order of the transfer.
enum TKonfigurationstabelle : int {
    TabelleKanaele,
    TabelleGruppen,
    TabelleSchaltvorgaenge,
    TabelleTagesprogramme,
    TabelleWochenprogramm,
    TabelleAusnahmetage,
};
// Which tables of a configuration hold values the program's reader of configuration files rejects
// (the program installs it). A read that finds such values, which a disturbed transfer may have
// brought as well as the controller holding them, reads those tables, and the tables they refer
// to, again before the lock is freed: the same values are the controller's and stay (a warning
// names the table); other values that the reader takes replace them; other values it rejects too
// fail the read (StatusTabelleGestoert, LetzterUebertragungsbefund().GestoerteTabelle). Without a
// hook nothing is read again.
using TTabellenpruefung = std::function<std::vector<int>(const TKonfiguration&)>;
void TabellenpruefungHookSetzen(TTabellenpruefung hook);
// The name of a table in the program's language.
std::string Tabellenname(int tabelle);
