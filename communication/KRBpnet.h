#pragma once
// What the main window and the pages call of the controller: the Boolean facade over the codecs of
// KRBCOM, the identification of the controller with its checks, the five background jobs that keep
// the identification current, and the channel monitor's operations (states, manual commands,
// profiles with the output handshake).
//
// Main thread only. The outcome reaches the user through the message box and the connection label
// hook below.

#include <array>
#include <chrono>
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
// Takes the jobs out of the connection's queue before a transfer's first request, so that the
// transfer has the line to itself: a job waiting to be sent leaves the queue unsent (the window's tick
// queues it again after the transfer); one already sent gets no further try and is waited for until it
// has ended, at most its answer time-out and Uebertragungszeiten.InfoauftraegeZusatzSekunden, else it
// is given up. Window messages are processed meanwhile; false on a cancel.
bool GeraeteinfoAuftraegeZurueckziehen();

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
// day programs, week program (the record's first), exception days. The codecs return the outcome
// as one value (TUebertragungsbefund), and call back into nothing but what their caller hands them
// (TUebertragungsbegleitung).

// Pauses and time-outs of the transfer (tests may shorten them).
struct TUebertragungszeiten {
    uint32_t TabellenpauseMs = 200;  // after taking the lock and before the end steps
    double SperreSekunden = 2.0;     // each half of the lock handshake
    uint32_t SperrpauseMs = 100;     // between the polls of the lock
    double BereitSekunden = 12.0;    // the ready wait
    uint32_t BereitpauseMs = 10;     // between the polls of the ready request
    // The wait at the start for a background identification job already sent (it ends with its
    // answer or its time-out, without a further try), beyond the connection's answer time-out.
    double InfoauftraegeZusatzSekunden = 2.0;
    uint32_t InfoauftraegePauseMs = 5;
    // The pause between the looks at a lock that a read waits out at its end.
    uint32_t AbwartepauseMs = 1000;
    // Tests shorten the bound of Schreibdauer by this factor (1: the bound as the line gives it).
    double SchreibdauerFaktor = 1.0;
};
extern TUebertragungszeiten Uebertragungszeiten;

// The tables of a configuration, in the order of the transfer.
enum TKonfigurationstabelle : int {
    TabelleKanaele,
    TabelleGruppen,
    TabelleSchaltvorgaenge,
    TabelleTagesprogramme,
    TabelleWochenprogramm,
    TabelleAusnahmetage,
};
inline constexpr int Tabellenanzahl = 6;

// How a transfer ended.
enum class TUebertragungsende : uint8_t {
    Erfolg,    // a write's commit was answered (older firmware: its tables all written); a read's
               // tables all read, its end check done and its end steps answered
    Abbruch,   // cancelled, or stopped by a signal, before that
    Belegt,    // a write did not get the lock within the handshake's time: nothing was written
    Fehler,    // a step failed
    Gestoert,  // a read: a table came over disturbed (StoerteTabelle); nothing is taken over. A write:
               // its looks at the lock, made again, still met answers no request accounts for; nothing
               // committed
    Fremd,     // a write found its lock no longer its own before the commit; nothing committed
    Vergeben,  // a batch run waited its bound while another run of this machine held the controller;
               // nothing was sent
};
// How the transfer left the controller's write lock (100).
enum class TSperrzustand : uint8_t {
    Frei,            // freed, or never taken
    Hinterlassen,    // a write: it may stand for this write (asked for and not granted in time, not
                     // freed after a failure, a stop or a lost link); nobody frees it but a read
    Steht,           // a read: the lock that stood from its start still stands: the read's wait for it
                     // was cut short, or a failure broke the read
    Schreibend,      // a read: a write began during the read and holds the lock: left to it
    AltFreigegeben,  // a read: the lock stood from its start longer than a whole write takes on the
                     // line; the read freed it as left over
};
// How a table came over disturbed.
enum class TStoerung : uint8_t {
    Keine,
    ZweimalVerschieden,  // read twice, rejected values both times, and different ones
    Leitung,             // the line brought an answer no request accounts for, also when the tables
                         // (a write: its looks at the lock) were read again
};

// A transfer's outcome: the status and everything it found, returned by KonfigurationLesen and
// KonfigurationSchreiben. UebertragungsausgangMelden (KRBpnet_Ausgang.h) turns it into what the user
// sees.
struct TUebertragungsbefund {
    bool Schreiben = false;
    TUebertragungsende Ende = TUebertragungsende::Erfolg;
    // The codec's status: 0, StatusAbbruch, StatusSperreFremd, or the failure's code.
    int Status = 0;
    // The stop signal that cut the transfer short (0: none, or a cancel of the window).
    int Signal = 0;
    // The write lock stood for the whole wait at the start: another transfer is writing, or an
    // interrupted one left it. A write gave up (Belegt); a read went on past it.
    bool SperreVorgefunden = false;
    // A read: the lock changed between the read's looks at it (a write began or ended during the
    // read), so what it read may be part old, part new.
    bool SperreGewechselt = false;
    // A read: it waited at its end for a lock that stood from its start (and said so meanwhile).
    bool Abgewartet = false;
    TSperrzustand Sperre = TSperrzustand::Frei;
    // A write began on the tables and did not take the configuration over.
    bool TeilweiseGeschrieben = false;
    // A read: the table that came over disturbed, and how.
    TStoerung Stoerung = TStoerung::Keine;
    int StoerteTabelle = -1;
    // A read: the tables (bit per TKonfigurationstabelle) read twice with the same values, which the
    // reader of configuration files rejects: the controller holds them; they are taken over.
    uint8_t Abgelehnt = 0;
    // Vergeben: the process id of the run that held the controller (0: not known), and how long this
    // run waited for it.
    int Inhaber = 0;
    int Wartesekunden = 0;

    // The Boolean of the transfer's interface: the transfer ended with 0 or was cancelled.
    bool Ergebnis() const {
        return Ende == TUebertragungsende::Erfolg || Ende == TUebertragungsende::Abbruch;
    }
    bool Uebernommen() const { return Ende == TUebertragungsende::Erfolg; }
    bool Belegt() const { return Ende == TUebertragungsende::Belegt; }
};
// The status of a write that found its lock no longer its own before the commit.
inline constexpr int StatusSperreFremd = -70;

// While a write may hold the controller's lock: the step it is at, for the line that a fault ending
// the run then adds (the lock it may leave set; from the tables on, the incomplete configuration).
enum class TOffenerSchritt { Keiner, Sperre, Tabellen };

// What a transfer tells its caller while it runs; each member may be empty.
struct TUebertragungsbegleitung {
    // A note for the user while the transfer waits (the read's wait for a lock at its end).
    std::function<void(const std::string&)> Hinweis;
    // The step a write is at (Keiner once it has ended).
    std::function<void(TOffenerSchritt)> Schritt;
};

// Reads the controller's configuration under the read lock into a copy of the record; the record
// takes it over when every table was read and the end check and the release were answered.
TUebertragungsbefund KonfigurationLesen(TKonfiguration& konfiguration, const TUebertragungsbegleitung& begleitung = {});
// Both watch the line before they take their tables (a read that met no lock) or commit
// (TVerbindung::LeitungBeobachten): an
// answer that no request accounts for since the transfer's start shows that an earlier answer may
// have been taken for the wrong request. A read then reads every table again, once, and fails
// disturbed (TStoerung::Leitung) when the line is disturbed again; a write makes its polls for the
// lock's grant and its look at the lock before the commit again (its table writes are not repeated:
// an extra answer leaves none of them unanswered).
// Writes the record under the lock and commits it. A failure after the lock was taken releases it.
TUebertragungsbefund KonfigurationSchreiben(const TKonfiguration& konfiguration,
                                            const TUebertragungsbegleitung& begleitung = {});
// The lock handshake of firmware "1.11" on: wait for 100 = 0, request 85, wait for 21845.
bool SchreibsperreAnfordern(bool& belegt);
// The ready request (30 := 85) and the wait for 0; true when the controller reported ready in time.
bool GeraetBereitAbwarten();

// How long a whole write of the largest configuration the record can hold takes at most on the
// current connection: the requests of that write, counted by the write's own codecs for the
// controller's description (none is sent), each at the connection's answer time-out plus the time
// its largest frame takes both ways at the line's speed, plus the handshake's waits. A read frees a
// lock that stood from its start only once the lock has stood this long.
std::chrono::milliseconds Schreibdauer();
// The requests of a whole write of the configuration, the looks at the lock between its batches
// included (TSperrblicke; counted, none sent).
uint64_t Schreibanfragen(const TKonfiguration& konfiguration);
// The largest configuration the record holds: every table at capacity, every entry full.
void GroessteKonfigurationFuellen(TKonfiguration& k);

// What the time-master step found: the bus addresses of the KRP slaves not switched, not reached,
// and not visited (a cancel or a stop cut the step short).
struct TZeitmasterbefund {
    std::vector<uint8_t> NichtAktiviert, KeineVerbindung, NichtGeprueft;
};
// Switches every KRP slave of the channel table into time-master operation; true when all are
// (now) in it. What it found goes into befund when given.
bool KRPZeitmasterAktivieren(TZeitmasterbefund* befund = nullptr);
// The bus addresses of the KRP slaves the channel table names, in table order, at most 125.
std::vector<uint8_t> KRPBusadressenErmitteln(const TKonfiguration& konfiguration);

// Which tables of a configuration hold values the program's reader of configuration files rejects
// (the program installs it). A read that finds such values, which a disturbed transfer may have
// brought as well as the controller holding them, reads those tables, and the tables they refer
// to, again before the lock is freed: the same values are the controller's and stay (a warning
// names the table); other values that the reader takes replace them; other values it rejects too
// fail the read (StatusTabelleGestoert, the outcome's StoerteTabelle). Without a hook nothing is read
// again.
using TTabellenpruefung = std::function<std::vector<int>(const TKonfiguration&)>;
void TabellenpruefungHookSetzen(TTabellenpruefung hook);
// The name of a table in the program's language.
std::string Tabellenname(int tabelle);
