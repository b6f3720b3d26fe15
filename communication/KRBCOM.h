#pragma once
// The controller codecs: every access to the controller's and the slaves' parameters by parameter
// number, over the global transfer batch Sockel and the serial component Kommunikation. One access
// procedure with its tries and its retry/cancel box serves all of them; the single parameters
// (handshakes, clock, summer time, radio clock, bus address, station name, access code, device
// jobs), the table codecs of the configuration record, the slave parameters and raw reads, the
// identification reads and the channel-monitor parameters.
//
// Every codec returns a status: 0 success; a negative code of the program (the job and batch codes,
// -10 for a cancel through Abbruch, the codes below); or the device's error n as n x 256.
//
// Main thread only. Core code: the user sees results only through the message box (MsgDlg), the
// log line hook and the progress step hook below; in batch mode no box opens.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "KRBVAR.h"
#include "Konfiguration.h"

class TCSV_PNET_GeraeteKlasse;
class TSockel;

// ---------------------------------------------------------------------------------------------------
// Parameter numbers. Where each lies in device memory is the device description's affair.

// Controller (description KRB7701.CSV).
inline constexpr uint16_t ParStationsname = 21;
inline constexpr uint16_t ParBereit = 30;
inline constexpr uint16_t ParBusadresse = 40;
inline constexpr uint16_t ParKennung = 42;
inline constexpr uint16_t ParUhrzeit = 50;
inline constexpr uint16_t ParModell = 60;
inline constexpr uint16_t ParFirmware = 61;
inline constexpr uint16_t ParProgrammversion = 62;
inline constexpr uint16_t ParZeitumstellung = 80;  // 80..86
inline constexpr uint16_t ParFunkuhrEin = 87;
inline constexpr uint16_t ParFunkuhrStatus = 88;
inline constexpr uint16_t ParKennzahl = 90;
inline constexpr uint16_t ParSperre = 100;
inline constexpr uint16_t ParUebernahme = 101;
inline constexpr uint16_t ParAusgabequittung = 103;
inline constexpr uint16_t ParLesesperre = 104;
inline constexpr uint16_t ParMonitormodus = 105;
inline constexpr uint16_t ParKanalzustand = 130;
inline constexpr uint16_t ParHandschaltung = 140;
inline constexpr uint16_t ParAktivesProfil = 150;
inline constexpr uint16_t ParProfilbefehl = 151;
inline constexpr uint16_t ParGruppenanzahl = 160;
inline constexpr uint16_t ParSchaltvorgangsanzahl = 161;
inline constexpr uint16_t ParTagesprogrammanzahl = 162;
inline constexpr uint16_t ParKanalanzahl = 170;
inline constexpr uint16_t ParKanal = 171;
inline constexpr uint16_t ParGruppenname = 200;
inline constexpr uint16_t ParGruppeneintraege = 201;
inline constexpr uint16_t ParGruppeneintrag = 202;
inline constexpr uint16_t ParSchaltvorgangsname = 210;
inline constexpr uint16_t ParSekunde = 211;
inline constexpr uint16_t ParMinute = 212;
inline constexpr uint16_t ParStunde = 213;
inline constexpr uint16_t ParProfil = 214;
inline constexpr uint16_t ParGruppenzahl = 215;
inline constexpr uint16_t ParGruppennummer = 216;
inline constexpr uint16_t ParTagesprogrammname = 220;
inline constexpr uint16_t ParTagesSchaltvorgaenge = 221;
inline constexpr uint16_t ParSchaltvorgangsnummer = 222;
inline constexpr uint16_t ParWochenprogramm = 232;
inline constexpr uint16_t ParAusnahmetaganzahl = 240;
inline constexpr uint16_t ParAusnahmetag = 241;
inline constexpr uint16_t ParAuftraegeLoeschen = 305;
inline constexpr uint16_t ParOffeneAuftraege = 306;
// KRP slaves (KRP7701.CSV).
inline constexpr uint16_t ParKRPModulanzahl = 121;
inline constexpr uint16_t ParKRPZeitmaster = 128;
inline constexpr uint16_t ParKRPKanalnameBasis = 310;  // + channel number
// KRQ slaves (KRQ7701.CSV).
inline constexpr uint16_t ParKRQKanalnameBasis = 100;  // + channel number

// Handshake values.
inline constexpr uint16_t HandshakeAnfordern = 85;
inline constexpr uint16_t HandshakeGesetzt = 21845;
inline constexpr uint8_t ZeitmasterEin = 85;
inline constexpr uint8_t FunkuhrEin = 85;

// The controller's error number of its busy answer.
inline constexpr int KRBFehlerBelegt = 31;

// ---------------------------------------------------------------------------------------------------
// Status codes of the codecs themselves.

inline constexpr int StatusAbbruch = -10;
// A table count of the controller beyond what the record holds; the table is left as it was.
inline constexpr int StatusKanalanzahlZuGross = -50;
inline constexpr int StatusGruppenanzahlZuGross = -51;
inline constexpr int StatusGruppeneintraegeZuGross = -52;
inline constexpr int StatusSchaltvorgangsanzahlZuGross = -53;
inline constexpr int StatusTagesprogrammanzahlZuGross = -54;
inline constexpr int StatusTagesSchaltvorgaengeZuGross = -55;
inline constexpr int StatusAusnahmetaganzahlZuGross = -56;
// A group entry names a channel outside the channel table.
inline constexpr int StatusGruppenkanalUngueltig = -57;
// A switching operation counts more groups than it holds.
inline constexpr int StatusSchaltvorgangGruppenUngueltig = -58;
// A date or time that the controller's clock cannot hold.
inline constexpr int StatusZeitUngueltig = -59;
// A table read twice gave different values, and the second read is no better: the transfer was
// disturbed.
inline constexpr int StatusTabelleGestoert = -60;

// Time-outs and pauses (tests may shorten them).
struct TKRBCOMZeiten {
    uint32_t BelegtWartenMs = 200;          // after a busy answer of 100 or 101
    uint32_t KennungWartenMs = 200;         // between the identification tries of a slave
    uint32_t UhrSperreWartenMs = 500;       // around the clock write of old firmware
    double QuittungSekunden = 2.0;          // the output handshake of a manual or profile command
};
extern TKRBCOMZeiten KRBCOMZeiten;
// How many busy answers of 100 or 101 are waited out.
inline constexpr int MaxBelegtAntworten = 21;

// ---------------------------------------------------------------------------------------------------
// Hooks and the busy state.

// The progress window advances its bar by one through this hook; without one nothing happens.
void FortschrittHookSetzen(std::function<void()> hook);
void FortschrittSchritt();

// A whole-configuration transfer marks itself running for its lifetime with this guard.
class TUebertragungLaeuft {
public:
    TUebertragungLaeuft();
    ~TUebertragungLaeuft();
    TUebertragungLaeuft(const TUebertragungLaeuft&) = delete;
    TUebertragungLaeuft& operator=(const TUebertragungLaeuft&) = delete;
};
// While a whole-configuration write holds this guard, every batch of table rows that the codecs write
// is followed by a look at the lock (parameter 100), over the framings whose answers do not name
// their request (TKrKom::AntwortenOhneAnfrage). A write's acknowledgements are all alike, but a
// look's answer is told from them: when the answers have shifted (after an answer that came twice,
// each request taking its predecessor's), the next look meets a write's acknowledgement, and the
// shift is counted in UnzuordenbareAntworten. Without the looks a shift could go on unseen until a
// write lost on its way ended it, and that write would pass for made. A batch that only counts its
// requests (SchreibenZaehlen) counts each look as one.
class TSperrblicke {
public:
    TSperrblicke();
    ~TSperrblicke();
    TSperrblicke(const TSperrblicke&) = delete;
    TSperrblicke& operator=(const TSperrblicke&) = delete;
};
// Holds the busy mark of Sockel for a run of several accesses (the event-log export, the monitors),
// so that SteuerungBeschaeftigt() is true from its construction to its destruction, also between
// the codecs and inside their waits. A mark that was set before stays set.
class TSteuerungBelegt {
public:
    TSteuerungBelegt();
    ~TSteuerungBelegt();
    TSteuerungBelegt(const TSteuerungBelegt&) = delete;
    TSteuerungBelegt& operator=(const TSteuerungBelegt&) = delete;

private:
    TSockel* sockel_;
    bool vorher_ = false;
};
// Runs the codecs that f calls on a transfer batch that counts its block writes in place of sending
// them (reads still go out; the progress hook is not called): the number of requests they make.
uint64_t SchreibenZaehlen(const std::function<void()>& f);
// True while a transfer runs or a codec holds Sockel. Timers that read the controller skip their
// access then: they would run inside the waits of the codec and empty the batch under it.
bool SteuerungBeschaeftigt();

// ---------------------------------------------------------------------------------------------------
// Error text of a failed transfer: empty for 0, else "Fehler beim Lesen der Daten vom KRB7700:" (or
// "... Schreiben ... an das ...") and the reason on the next line.
void UebertragungsfehlerText(int status, bool lesen, std::string& text);
std::string UebertragungsfehlerText(int status, bool lesen);

// True when the controller's firmware (Geraeteinfo) sorts before the version text.
bool FirmwareUnter(const std::string& grenze);

// ---------------------------------------------------------------------------------------------------
// Single parameters of the controller (bus address from the settings).

int SperreSchreiben(uint16_t wert);
int SperreLesen(uint16_t& wert);
int UebernahmeSchreiben(uint16_t wert);
int LesesperreSchreiben(uint16_t wert);
int AusgabequittungSchreiben(uint16_t wert);
int AusgabequittungLesen(uint16_t& wert);
int MonitormodusSchreiben(uint16_t wert);
int BereitAnfordern();
int BereitLesen(uint8_t& wert);
int UhrzeitLesen(double& datumZeit);
int UhrzeitSchreiben(double datumZeit);
// [0] changeover on, [1] month and [2] week (1 first, 2 last) of the change to summer time, [3] and
// [4] the same for winter time.
int SommerWinterzeitLesen(std::array<uint8_t, 5>& satz);
int SommerWinterzeitSchreiben(const std::array<uint8_t, 5>& satz);
int FunkuhrLesen(uint8_t& aktiv, uint8_t& status);
int FunkuhrSchreiben(uint8_t wert);
int BusadresseLesen(uint8_t& adresse);
int BusadresseSchreiben(uint8_t adresse);
// From firmware "2.18" on: the new address through node 126, then the identification read at it.
int BusadresseUeberKennungSetzen(uint8_t neueAdresse);
int StationsnameLesen(std::string& name);
int StationsnameSchreiben(const std::string& name);
int KennzahlLesen(std::string& kennzahl);
int GeraeteAuftraegeLoeschen();
int OffeneAuftraegeLesen(uint16_t& anzahl);

// ---------------------------------------------------------------------------------------------------
// Channel and group tables. A read decodes the group values by the kinds of the channel table given
// (by default the record's).

using TKanaltabelle = TTabelle<TKanal, MaxKanaele>;
using TGruppentabelle = TTabelle<TGruppe, MaxGruppen>;

int KanaeleSchreiben(const TKanaltabelle& kanaele, uint16_t anzahl);
int KanaeleLesen(TKanaltabelle& kanaele, uint16_t& anzahl);
int GruppeSchreiben(uint16_t index, const TGruppe& gruppe, const TKanaltabelle& kanaele = Konfiguration.Kanaele);
int GruppeLesen(uint16_t index, TGruppe& gruppe, const TKanaltabelle& kanaele = Konfiguration.Kanaele);
int GruppenSchreiben(const TGruppentabelle& gruppen, uint16_t anzahl,
                     const TKanaltabelle& kanaele = Konfiguration.Kanaele);
int GruppenLesen(TGruppentabelle& gruppen, uint16_t& anzahl, const TKanaltabelle& kanaele = Konfiguration.Kanaele);
// The sum of the counts 170, 160, 161, 162 and 240, read once without a box; 0 on failure.
int TabellenanzahlLesen(uint32_t& summe);

// ---------------------------------------------------------------------------------------------------
// Schedule tables.

using TSchaltvorgangstabelle = TTabelle<TSchaltvorgang, MaxSchaltvorgaenge>;
using TTagesprogrammtabelle = TTabelle<TTagesprogramm, MaxTagesprogramme>;
using TAusnahmetagtabelle = TTabelle<TAusnahmetag, MaxAusnahmetage>;

int SchaltvorgaengeSchreiben(const TSchaltvorgangstabelle& tabelle, uint16_t anzahl);
int SchaltvorgaengeLesen(TSchaltvorgangstabelle& tabelle, uint16_t& anzahl);
int TagesprogrammeSchreiben(const TTagesprogrammtabelle& tabelle, uint16_t anzahl);
int TagesprogrammeLesen(TTagesprogrammtabelle& tabelle, uint16_t& anzahl);
int WochenprogrammSchreiben(const TWochenprogramm& woche);
int WochenprogrammLesen(TWochenprogramm& woche);
int AusnahmetageSchreiben(const TAusnahmetagtabelle& tabelle, uint16_t anzahl);
int AusnahmetageLesen(TAusnahmetagtabelle& tabelle, uint16_t& anzahl);

// ---------------------------------------------------------------------------------------------------
// Slaves, identification texts and raw reads.

int GeraetekennungLesen(uint8_t busadresse, std::string& text);
int PnetKennungLesen(uint8_t knoten, std::string& name, uint16_t& wert2, uint16_t& wert0);
int KRPModulanzahlLesen(uint8_t busadresse, uint8_t& anzahl);
int KRPKanalnameLesen(uint8_t busadresse, uint16_t modul, uint16_t kanal, std::string& name);
int KRPKanalnameSchreiben(uint8_t busadresse, uint16_t modul, uint16_t kanal, const std::string& name);
int KRQKanalnameLesen(uint8_t busadresse, uint16_t kanal, std::string& name);
int KRQKanalnameSchreiben(uint8_t busadresse, uint16_t kanal, const std::string& name);
int KRPZeitmasterLesen(uint8_t busadresse, bool& ein);
int KRPZeitmasterSchreiben(uint8_t busadresse, bool ein);
int PnetDatumZeitLesen(uint8_t knoten, uint16_t swNr, uint16_t offset, double& datumZeit);
int PnetSekundenzeitLesen(uint8_t knoten, uint16_t swNr, uint16_t offset, double& datumZeit);

// ---------------------------------------------------------------------------------------------------
// Identification of the controller.

// Model, firmware, required program version and serial number (60, 61, 62, 42), then the station
// name. zeigen: the retry/cancel box on a failure (never in batch mode).
int GeraeteinfoLesen(Tkrbinfo& info, bool zeigen);
// Searches the bus addresses 1..8 for controllers into Geraeteliste; true when one was found.
bool GeraeteSuchen();

// ---------------------------------------------------------------------------------------------------
// Channel monitor parameters (block index = the channel's position in the controller's table, from 0).

// Reads the states of positions 0..n-1.
int KanalzustaendeLesen(std::array<TKanalzustand, 250>& zustaende, uint16_t n);
// position counts from 1.
int HandschaltungSchreiben(uint16_t position, uint8_t befehl, uint16_t minuten);
int ProfilLesen(uint8_t& profil);
int ProfilSchreiben(uint8_t profil);
