#include "swtools10_Ergebnis.h"

#include <cerrno>
#include <unistd.h>

#include "file_names.h"
#include "objTxtSprache.h"
#include "program_folder.h"
#include "safe_file.h"
#include "swtools10.h"
#include "text_file.h"

bool ErgebnisFehler(TRESULT& ergebnis, int32_t code, const std::string& meldung) {
    if (ergebnis.Ergebniscode < 0) {
        // The same failure once more (a step reported twice) adds nothing.
        if (("\r\n" + ergebnis.Meldung + "\r\n").find("\r\n" + meldung + "\r\n") == std::string::npos)
            ergebnis.Meldung += "\r\n" + meldung;
        return false;
    }
    ergebnis.Ergebniscode = code;
    ergebnis.Meldung = meldung;
    return true;
}

std::string StandardErgebnisdatei() { return platform::ProgramPathWithExtension(".ERG"); }

bool ErgebnisdateiSchreiben(const std::string& dateiname, const TRESULT& ergebnis,
                            const std::vector<std::string>* zusatzzeilen) {
    const std::string datei = dateiname.empty() ? StandardErgebnisdatei() : dateiname;
    std::vector<std::string> zeilen{
        ergebnis.Text,
        DatumZeitText(3, ergebnis.Start),
        DatumZeitText(3, ergebnis.Ende),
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
    return ::unlink(platform::NativeName(datei).c_str()) == 0 || errno == ENOENT;
}
