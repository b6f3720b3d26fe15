/*
 * Defines the program's shared variables and the routines that set them to a known state. Start-up
 * derives the folder and log file name, then empties the records and page flags; the settings are
 * not touched there but have their own routine for defaults. At the end of the program the
 * translator's dictionary is saved.
 */
#include "KRBVAR.h"

#include "Kommandozeile.h"
#include "program_folder.h"
#include "swtools10.h"

TTxtSprache Sprache;
uint8_t SpracheNr = 0;
char Dezimaltrenner = 0;
std::string VersionsText;
std::string VersionsZeile;
std::string KeineSchalthandlungenText;
std::array<std::string, 7> Wochentagsnamen;
std::string Programmverzeichnis;
Tconfig Einstellungen;
Tkrbinfo Geraeteinfo;
TKonfiguration Konfiguration;
TGruppe GruppenPuffer;
TGeraeteliste Geraeteliste;
bool GruppeGeaendert = false, GruppeNichtAbgelegt = false, SchaltvorgangGeaendert = false,
     SchaltvorgangNichtAbgelegt = false, TagesprogrammGeaendert = false, TagesprogrammNichtAbgelegt = false,
     AusnahmeGeaendert = false;
bool KanalEditiermodus = false;
bool EinstellungenGeaendert = false;
bool GeraetOnline = false;
uint8_t Uebertragungsmodus = 0;
std::array<TKanalzustand, 250> Kanalzustaende;
std::array<TMonitorKanal, 250> MonitorKanaele;
uint16_t MonitorKanalanzahl = 0;
uint16_t GeraetKanalanzahl = 0;
bool MonitorAktiv = false;
TSchaltvorgang SchaltvorgangPuffer;
std::array<uint8_t, 5> Zeitumstellung{};
bool MonitorBeschaeftigt = false, StatusBeschaeftigt = false;
int32_t Kennzahlzaehler = 0;
int32_t StatusmeldungZaehler = 0;
// Null until assigned elsewhere; nothing in the start-up routine below sets these pointers.
TSockel* Sockel = nullptr;
TKRSER32* Kommunikation = nullptr;
TCSV_PNET_GeraeteKlasse* GeraetebeschreibungKRB = nullptr;
TCSV_PNET_GeraeteKlasse* GeraetebeschreibungKRP = nullptr;
TCSV_PNET_GeraeteKlasse* GeraetebeschreibungKRQ = nullptr;
std::string Logdateiname;
TRESULT Ergebnis;

void StandardEinstellungenSetzen() {
    // Saved first because the assignment of a fresh record below resets each field, the language
    // included.
    const int32_t sprache = Einstellungen.language;
    Einstellungen = Tconfig{};
    Einstellungen.krbbusadr = 2;
    Einstellungen.hint = true;
    Einstellungen.storewindowpos = true;
    Einstellungen.autostore = true;
    Einstellungen.busscan = true;
    Einstellungen.defaultfileformat = ".CSV";
    // Built from the format set just above, so the order matters: the name ends in DEFAULT.CSV,
    // behind the command line folder as it stands at the time of this call.
    Einstellungen.filename = KommandozeileVerzeichnis + "DEFAULT" + Einstellungen.defaultfileformat;
    Einstellungen.language = sprache;
}

void KrbvarInitialisieren() {
    // Sprache exists from the program's start on.
    Programmverzeichnis = PfadOhneTrenner(platform::ProgramFolder()) + "/";
    // Needs the folder from the line above, whose closing slash lets a file name be appended
    // directly.
    Logdateiname = Programmverzeichnis + DateinameOhneEndung(platform::ProgramPathWithExtension("")) + ".LOG";
    // (The result file of an earlier run is emptied by the program's very first step.)
    Ergebnis = TRESULT{};
    // Only these three texts are emptied; the bus address, device type, program version and
    // station name keep their values.
    Geraeteinfo.Modell.clear();
    Geraeteinfo.Firmwareversion.clear();
    Geraeteinfo.Seriennummer.clear();
    KonfigurationLeeren(Konfiguration, true);
    GruppeLeeren(GruppenPuffer);
    // The flags go back together with the records they describe, so the freshly cleared group does
    // not count as changed or unsaved.
    GruppeGeaendert = GruppeNichtAbgelegt = SchaltvorgangGeaendert = SchaltvorgangNichtAbgelegt = false;
    TagesprogrammGeaendert = TagesprogrammNichtAbgelegt = AusnahmeGeaendert = false;
    KanalEditiermodus = EinstellungenGeaendert = GeraetOnline = false;
    MonitorAktiv = MonitorBeschaeftigt = StatusBeschaeftigt = false;
    Uebertragungsmodus = 0;
}

bool KrbvarBeenden() { return Sprache.WoerterbuchSpeichern(); }
