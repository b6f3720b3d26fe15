#pragma once
// The data the whole program shares: the configuration record, the program settings, the
// identification of the connected controller, the batch result, the program folder and log file
// name, the global translator, and the state flags and working tables of the pages and monitors.
// Everything here belongs to the main thread.

#include <array>
#include <cstdint>
#include <string>

#include "Konfiguration.h"
#include "objTxtSprache.h"
#include "swtools10_Ergebnis.h"

// Objects that the main window creates and frees.
class TSockel;
class TKRSER32;
class TCSV_PNET_GeraeteKlasse;

// The program settings (kept in the registry under the value names in the comments).
struct Tconfig {
    uint8_t krbbusadr = 0;           // "krbbusadr": bus address of the controller
    bool hint = false;               // "hint": show hints
    bool storewindowpos = false;     // "storewindowpos": restore the main window's position
    bool autostore = false;          // "autostore": store the configuration on closing without asking
    std::string filename;            // "filename": last configuration file (any length)
    int32_t language = 0;            // "language": 0 German, 1 English (settings page)
    bool busscan = false;            // "busscan": search the controller's bus address when connecting
    std::string lastconnection;      // "lastconnection": last connection file
    std::string defaultfileformat;   // "defaultfileformat": ".CSV" or ".KRB"
};

// The identification of the connected controller.
struct Tkrbinfo {
    uint8_t Busadresse = 0;
    uint16_t Geraetetyp = 0;
    std::string Modell;             // controller parameter 60
    std::string Firmwareversion;    // parameter 61, compared as text ("1.11", "2.14")
    std::string Programmversion;    // parameter 62: the program version the controller requires
    std::string Stationsname;       // parameter 21
    std::string Seriennummer;       // the last six characters of the identification text (parameter 42)
};

// One controller found by the search of the controller's bus address.
struct TGeraetelisteEintrag {
    uint8_t Busadresse = 0;
    std::string Seriennummer;  // at most 12 characters
    std::string Name;          // at most 25 characters
};

struct TGeraeteliste {
    uint8_t Anzahl = 0;
    std::array<TGeraetelisteEintrag, 8> Eintraege{};
};

// A channel of the channel monitor: its entry and its position in the controller's channel table.
struct TMonitorKanal {
    TKanal Kanal{};
    uint16_t Position = 0;
};

// The state of one channel position as the controller reports it.
struct TKanalzustand {
    uint8_t Zustand = 0;
    uint8_t Modus = 0;
    uint16_t Restminuten = 0;
};

extern TTxtSprache Sprache;
extern uint8_t SpracheNr;
extern char Dezimaltrenner;
extern std::string VersionsText;
extern std::string VersionsZeile;
extern std::string KeineSchalthandlungenText;
extern std::array<std::string, 7> Wochentagsnamen;  // Sunday first
extern std::string Programmverzeichnis;              // with a trailing "/"
extern Tconfig Einstellungen;
extern Tkrbinfo Geraeteinfo;
// The configuration record of the program.
extern TKonfiguration Konfiguration;
// The group being edited on the group page, kept outside the record.
extern TGruppe GruppenPuffer;
extern TGeraeteliste Geraeteliste;
extern bool GruppeGeaendert, GruppeNichtAbgelegt, SchaltvorgangGeaendert, SchaltvorgangNichtAbgelegt,
    TagesprogrammGeaendert, TagesprogrammNichtAbgelegt, AusnahmeGeaendert;
extern bool KanalEditiermodus;
extern bool EinstellungenGeaendert;
extern bool GeraetOnline;
extern uint8_t Uebertragungsmodus;  // 0 none, 1 to the controller, 2 from the controller
extern std::array<TKanalzustand, 250> Kanalzustaende;
extern std::array<TMonitorKanal, 250> MonitorKanaele;
extern uint16_t MonitorKanalanzahl;
extern uint16_t GeraetKanalanzahl;
extern bool MonitorAktiv;
extern TSchaltvorgang SchaltvorgangPuffer;
// Summer-time change: on/off, month and week (1 first, 2 last) of the change to summer time, month
// and week of the change to winter time.
extern std::array<uint8_t, 5> Zeitumstellung;
extern bool MonitorBeschaeftigt, StatusBeschaeftigt;
extern int32_t Kennzahlzaehler;
extern int32_t StatusmeldungZaehler;  // -1 = none
extern TSockel* Sockel;
extern TKRSER32* Kommunikation;
extern TCSV_PNET_GeraeteKlasse* GeraetebeschreibungKRB;
extern TCSV_PNET_GeraeteKlasse* GeraetebeschreibungKRP;
extern TCSV_PNET_GeraeteKlasse* GeraetebeschreibungKRQ;
extern std::string Logdateiname;
extern TRESULT Ergebnis;

// The settings defaults; the language keeps its value.
void StandardEinstellungenSetzen();

// Start-up of the shared data, run once before the main window exists: program folder and log file
// name, identification texts emptied, configuration record and group buffer cleared, page and
// monitor flags cleared.
void KrbvarInitialisieren();

// End of the program: the dictionary is written back. False when it could not be.
bool KrbvarBeenden();
