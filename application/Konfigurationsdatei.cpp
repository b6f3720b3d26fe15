#include "Konfigurationsdatei.h"

#include <cstdio>
#include <memory>

#include "KRBCSV.h"
#include "KRBDISK.h"
#include "Kommandozeile.h"
#include "Unit_obj_TCSV_Basisklasse.h"
#include "clock.h"
#include "log_hook.h"
#include "swtools10.h"

std::string DateiendungGross(const std::string& dateiname) {
    const std::string pfad = PfadNormieren(dateiname);
    const std::size_t schraeg = pfad.rfind('/');
    const std::size_t punkt = pfad.rfind('.');
    if (punkt == std::string::npos || (schraeg != std::string::npos && punkt < schraeg)) return {};
    return Grossbuchstaben(pfad.substr(punkt));
}

namespace {

// The library's error messages during one load, passed on to the receiver installed before.
KrbdiskMessageSink g_weitergeben = nullptr;
int g_fehlermeldungen = 0;

void FehlerZaehlen(int art, const char* text) {
    if (art == KrbdiskMeldungFehler) ++g_fehlermeldungen;
    if (g_weitergeben != nullptr) g_weitergeben(art, text);
    else
        std::fprintf(stderr, "KRBDISK4: %s%s\n",
                     art == KrbdiskMeldungFehler ? "Fehler: " : art == KrbdiskMeldungWarnung ? "Warnung: " : "",
                     text ? text : "");
}

// Loads a .KRB file and counts the errors the library reports meanwhile.
bool KrbLaden(const std::string& dateiname, TKonfiguration& konfiguration, int& fehler) {
    g_weitergeben = KRBDISK_GetMessageSink();
    g_fehlermeldungen = 0;
    KRBDISK_SetMessageSink(FehlerZaehlen);
    const bool ok = load_KRB(dateiname.c_str(), &konfiguration);
    KRBDISK_SetMessageSink(g_weitergeben);
    fehler = g_fehlermeldungen;
    return ok;
}

}  // namespace

bool KonfigurationsdateiLaden(const std::string& dateiname, TKonfiguration& konfiguration, int* abgelehnt) {
    if (abgelehnt != nullptr) *abgelehnt = 0;
    const std::string endung = DateiendungGross(dateiname);
    const std::string jetzt = DatumZeitText(22, platform::LocalNowDateTime());
    if (endung == ".KRB") {
        AddLogLine(Format(Sprache.Uebersetzen("Lade KRB-Konfigurationsdatei \"%s\" am %s..."), dateiname, jetzt));
        // The library leaves the record unchanged on failure; a scratch copy makes sure of it.
        auto neu = std::make_unique<TKonfiguration>(konfiguration);
        int fehler = 0;
        const bool ok = KrbLaden(dateiname, *neu, fehler);
        if (ok && abgelehnt != nullptr) *abgelehnt = fehler;
        if (ok) konfiguration = *neu;
        AddLogLine(Sprache.Uebersetzen(ok ? "OK: Konfigurationsdatei erfolgreich geladen!"
                                          : "FEHLER: Konfigurationsdatei konnte nicht geladen werden!"));
        return ok;
    }
    if (endung == ".CSV") {
        AddLogLine(Format(Sprache.Uebersetzen("Importiere CSV-Datei \"%s\" am %s..."), dateiname, jetzt));
        auto neu = std::make_unique<TKonfiguration>(konfiguration);
        std::string name = dateiname;
        int fehler = 0, zeilen = 0;
        const bool ok = CsvKonfigurationLesen(name, *neu, &fehler, &zeilen);
        if (ok && abgelehnt != nullptr) *abgelehnt = zeilen;
        if (ok) konfiguration = *neu;
        return ok;
    }
    return false;
}

bool KonfigurationsdateiSpeichern(const std::string& dateiname, TKonfiguration& konfiguration) {
    const std::string endung = DateiendungGross(dateiname);
    if (endung == ".KRB") return Save_KRB(dateiname.c_str(), &konfiguration);
    if (endung == ".CSV") return CsvKonfigurationSchreiben(dateiname, konfiguration);
    return false;
}

std::string StandardKonfigurationsdatei() {
    return KommandozeileVerzeichnis + "DEFAULT" + (Einstellungen.defaultfileformat == ".KRB" ? ".KRB" : ".CSV");
}

std::string DateinameMitSeriennummer(const Tkrbinfo& info) {
    const std::string endung = Einstellungen.defaultfileformat == ".CSV" ? ".CSV" : ".KRB";
    const int32_t nummer = ZahlAusText(info.Seriennummer);
    const std::string station = Trimmen(info.Stationsname);
    if (nummer > 0 && !station.empty()) return KommandozeileVerzeichnis + Format("%s SN%.6d%s", station, nummer, endung);
    if (nummer > 0) return KommandozeileVerzeichnis + Format("KRX SN%.6d%s", nummer, endung);
    return Einstellungen.filename;
}

std::string Lesedateiname(const Tkrbinfo& info) {
    return Format("%s%s SN%s%s", KommandozeileVerzeichnis, DateinameBereinigen(info.Stationsname), info.Seriennummer,
                  ".CSV");
}

bool IstGeschuetzteBeschreibungsdatei(const std::string& dateiname) {
    return DateiendungGross(dateiname) == ".CSV" && IstBeschreibungsdatei(PfadNormieren(dateiname));
}
