/*
 * Turns a help topic into a file on disk and hands that file to the desktop to open.
 * HilfeEinrichten installs HilfeZeigen as the viewer; from there a topic becomes a page name
 * through a fixed table, then a path under the program folder, and only when no page is found does
 * the search move on to the .HLP names. The page search reports a miss as an empty string, while
 * the .HLP search ends in a name that may not exist, which HilfeInhaltZeigen checks before
 * opening.
 */
#include "Hilfedatei.h"

#include <sys/stat.h>

#include <utility>

#include "file_names.h"
#include "KRBVAR.h"
#include "file_lookup.h"
#include "help.h"
#include "obj_msgdlg.h"
#include "program_folder.h"
#include "swtools10.h"

namespace {

bool IstDatei(const std::string& pfad) {
    return platform::IsRegularFile(platform::NativeName(pfad));
}

// folder + the entry matching name without regard to case; empty when there is none.
std::string Vorhanden(const std::string& ordner, const std::string& name) {
    // The result carries the spelling found in the folder, so the path also opens on a file system
    // that distinguishes case.
    const auto eintrag = platform::FindEntryIgnoringCase(PfadOhneTrenner(ordner), name);
    if (!eintrag) return {};
    const std::string pfad = PfadMitTrenner(ordner) + *eintrag;
    return IstDatei(pfad) ? pfad : std::string();
}

// The topics of the windows and their pages. The numbers are the windows' help contexts.
constexpr std::pair<const char*, const char*> kThemen[] = {
    {"1", "verbindungsname"},
    {"35", "index"},
    {"195", "parametermonitor"},
    {"200", "verbindungswahl"},
    {"201", "verbindungsparameter"},
    {"212", "parametermonitor"},
    // the pages of the main window
    {"Form1", "start"},
    {"LOGO", "start"},
    {"Gruppe", "gruppe"},
    {"Schaltvorgang", "schaltvorgang"},
    {"Tagesprogramm", "tagesprogramm"},
    {"Wochenprogramm", "wochenprogramm"},
    {"Ausnahmen", "ausnahmen"},
    {"ProgrammEinstellungen", "einstellungen"},
    {"KRB_Uhrzeit", "uhrzeit"},
    {"Scanbus", "scanbus"},
    {"Programmierung", "programmierung"},
    {"Ereignisprotokoll", "ereignisprotokoll"},
    // the other windows, by their object names
    {"F_Start", "index"},
    {"F_AboutBox", "info"},
    {"F_SchaltKanalMonitor", "monitor"},
    {"F_ParamMonitor", "parametermonitor"},
    {"Form2", "fortschritt"},
    {"Form4", "kennzahl"},
    {"Form5", "kanalfenster"},
    {"Form6", "verbrauchername"},
    {"F_Kanalname", "kanalname"},
    {"F_TagProgDruckAuswahl", "druckauswahl"},
    {"F_LogFile", "logfenster"},
    {"KRBScanForm", "krbwahl"},
    {"F_Verbindungswahl", "verbindungswahl"},
    {"F_Verbindungsparameter", "verbindungsparameter"},
    {"Form_Verbindung", "verbindungsname"},
    {"F_Abwahl", "abwahl"},
};

const char* Sprachordner(uint8_t sprache) { return sprache == 1 ? "ENG" : "DEU"; }

}  // namespace

std::string HilfeseiteZuThema(const std::string& thema) {
    // The comparison is exact, case included, and a page's own name counts only if some row leads
    // to it.
    for (const auto& [t, seite] : kThemen)
        if (thema == t || thema == seite) return seite;
    return {};
}

std::string HilfeseiteSuchen(const std::string& ordner, uint8_t sprache, const std::string& thema) {
    std::string seite = HilfeseiteZuThema(thema);
    if (seite.empty()) seite = "index";
    const uint8_t andere = sprache == 1 ? 0 : 1;
    // The page is tried in both languages before the contents: topic "200" in English tries
    // ENG/verbindungswahl, DEU/verbindungswahl, ENG/index, then DEU/index.
    for (const std::string& name : {seite, std::string("index")})
        for (uint8_t s : {sprache, andere}) {
            const std::string pfad = PfadMitTrenner(ordner) + "hilfe/" + Sprachordner(s) + "/" + name + ".html";
            if (IstDatei(pfad)) return pfad;
        }
    return {};
}

std::string HilfedateiErsatzSuchen(const std::string& ordner, const std::string& name) {
    // For a shorter name, size() - 2 would wrap around and substr would throw.
    if (name.size() >= 2) {
        const std::string vorn = name.substr(0, name.size() - 2);
        if (std::string p = Vorhanden(ordner, vorn + "-" + name.substr(name.size() - 2) + ".HLP"); !p.empty()) return p;
        if (std::string p = Vorhanden(ordner, vorn + ".HLP"); !p.empty()) return p;
    }
    // Returned without a check, so that the caller has a name to show in its message.
    return PfadMitTrenner(ordner) + name + ".HLP";
}

std::string HilfedateiSuchen(const std::string& ordner, const std::string& name, uint8_t sprache) {
    // A contents page in either language wins over an .HLP file in the requested one.
    if (std::string p = HilfeseiteSuchen(ordner, sprache, "index"); !p.empty()) return p;
    if (std::string p = Vorhanden(ordner, name + (sprache == 1 ? "_ENG.HLP" : "_DEU.HLP")); !p.empty()) return p;
    return HilfedateiErsatzSuchen(ordner, name);
}

void HilfedateiErmitteln(uint8_t sprache, std::string& dateiname) {
    dateiname = HilfedateiSuchen(platform::ProgramFolder(), platform::kProgramBaseName, sprache);
}

void HilfedateiErsatz(std::string& dateiname) {
    dateiname = HilfedateiErsatzSuchen(platform::ProgramFolder(), platform::kProgramBaseName);
}

bool HilfeInhaltZeigen(const std::string& dateiname) {
    struct stat st {};
    if (dateiname.empty() || !platform::FileStatus(platform::NativeName(dateiname), st)) {
        MsgDlg.Zeigen(Format(Tx("Die Hilfedatei \"%s\" wurde nicht gefunden!"), dateiname), mtFehler, 0, mbOK);
        return false;
    }
    // As with ShellExecute on Windows, a result of 32 or less means failure.
    return ShellAusfuehren(dateiname, "", "", 1) > 32;
}

bool HilfeZeigen(const std::string& thema) {
    const std::string seite = HilfeseiteSuchen(platform::ProgramFolder(), SpracheNr, thema);
    // Empty means that even the contents page is absent in both languages, so HilfedateiErmitteln
    // ends up at the .HLP names.
    if (seite.empty()) {
        std::string datei;
        HilfedateiErmitteln(SpracheNr, datei);
        return HilfeInhaltZeigen(datei);
    }
    // A page that exists but cannot be opened is reported; the .HLP file is not tried then.
    if (ShellAusfuehren(seite, "", "", 1) > 32) return true;
    MsgDlg.Zeigen(Format(Tx("Die Hilfeseite \"%s\" konnte nicht angezeigt werden!"), seite), mtInformation, 0, mbOK);
    return false;
}

void HilfeEinrichten() { platform::SetHelpViewer(HilfeZeigen); }
