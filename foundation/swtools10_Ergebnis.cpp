#include "swtools10_Ergebnis.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "clock.h"
#include "objTxtSprache.h"
#include "program_folder.h"
#include "safe_file.h"
#include "text_file.h"

namespace {

// TODO(issue3 merge): DatumZeitText of swtools10 with "dd.mm.yyyy hh:nn:ss" takes this place.
std::string datumZeitText(double wert) {
    const long long ms = std::llround(wert * 86400000.0);
    long long tag = ms / 86400000;
    long long rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --tag;
    }
    int jahr = 0;
    unsigned monat = 0, tagImMonat = 0;
    platform::CivilFromDays(static_cast<long>(tag), jahr, monat, tagImMonat);
    const long long sekunden = rest / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "%02u.%02u.%04d %02lld:%02lld:%02lld", tagImMonat, monat, jahr, sekunden / 3600,
                  sekunden / 60 % 60, sekunden % 60);
    return text;
}

}  // namespace

std::string StandardErgebnisdatei() { return platform::ProgramPathWithExtension(".ERG"); }

bool ErgebnisdateiSchreiben(const std::string& dateiname, const TRESULT& ergebnis,
                            const std::vector<std::string>* zusatzzeilen) {
    const std::string datei = dateiname.empty() ? StandardErgebnisdatei() : dateiname;
    std::vector<std::string> zeilen{
        ergebnis.Text,
        datumZeitText(ergebnis.Start),
        datumZeitText(ergebnis.Ende),
        std::to_string(ergebnis.Ergebniscode),
        std::to_string(ergebnis.Zweitcode),
        ergebnis.Logdatei,
        ZeilenumbruecheMarkieren(ZeilenumbruecheAngleichen(ergebnis.Meldung)),
        std::to_string(ergebnis.ProzessId != 0 ? ergebnis.ProzessId : static_cast<int32_t>(::getpid())),
    };
    if (zusatzzeilen) zeilen.insert(zeilen.end(), zusatzzeilen->begin(), zusatzzeilen->end());
    return platform::WriteFileSafely(datei, platform::JoinCrLfLines(zeilen)) == 0;
}

bool ErgebnisdateiEntfernen(const std::string& dateiname) {
    const std::string datei = dateiname.empty() ? StandardErgebnisdatei() : dateiname;
    return ::unlink(datei.c_str()) == 0 || errno == ENOENT;
}
