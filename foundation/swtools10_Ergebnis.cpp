#include "swtools10_Ergebnis.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "file_names.h"
#include "objTxtSprache.h"
#include "program_folder.h"
#include "safe_file.h"
#include "swtools10.h"
#include "text_file.h"

namespace {

// The message of a failed run: what was done, then what failed.
void FehlermeldungBilden(TRESULT& ergebnis) {
    std::string meldung;
    for (const auto* zeilen : {&ergebnis.Erledigt, &ergebnis.Fehlschlaege})
        for (const std::string& zeile : *zeilen) meldung += (meldung.empty() ? "" : "\r\n") + zeile;
    ergebnis.Meldung = meldung;
}

}  // namespace

void ErgebnisOk(TRESULT& ergebnis, const std::string& zeile, int32_t code) {
    if (ergebnis.Ergebniscode < 0) return;
    // Whoever noted a warning, it is the message while it is not the last "OK: " line.
    const bool ohneWarnung =
        ergebnis.Meldung.empty() || (!ergebnis.Erledigt.empty() && ergebnis.Meldung == ergebnis.Erledigt.back());
    ergebnis.Erledigt.push_back(zeile);
    if (ergebnis.Ergebniscode < code) ergebnis.Ergebniscode = code;
    if (ohneWarnung) ergebnis.Meldung = zeile;
}

void ErgebnisWarnung(TRESULT& ergebnis, const std::string& text) {
    if (ergebnis.Ergebniscode < 0) return;
    ergebnis.Ergebniscode = 1;
    ergebnis.Meldung = text;
}

bool ErgebnisFehler(TRESULT& ergebnis, int32_t code, const std::string& meldung) {
    const bool erster = ergebnis.Ergebniscode >= 0;
    if (erster) {
        ergebnis.Ergebniscode = code;
        ergebnis.Fehlschlaege.clear();
    } else if (ergebnis.Fehlschlaege.empty() && !ergebnis.Meldung.empty()) {
        // A failure noted without this function (at the start, before any job).
        ergebnis.Fehlschlaege.push_back(ergebnis.Meldung);
    }
    // The same failure once more (a step reported twice) adds nothing.
    if (std::find(ergebnis.Fehlschlaege.begin(), ergebnis.Fehlschlaege.end(), meldung) == ergebnis.Fehlschlaege.end())
        ergebnis.Fehlschlaege.push_back(meldung);
    FehlermeldungBilden(ergebnis);
    return erster;
}

std::string StandardErgebnisdatei() { return platform::ProgramPathWithExtension(".ERG"); }

bool ErgebnisdateiSchreiben(const std::string& dateiname, const TRESULT& ergebnis,
                            const std::vector<std::string>* zusatzzeilen, int* fehler) {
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
    const int err = platform::WriteFileSafely(datei, platform::JoinCrLfLines(zeilen));
    if (fehler) *fehler = err;
    return err == 0;
}

bool ErgebnisdateiLeeren(const std::string& dateiname) {
    const std::string datei = dateiname.empty() ? StandardErgebnisdatei() : dateiname;
    const std::string native = platform::NativeName(datei);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return ::unlink(native.c_str()) == 0 || errno == ENOENT;
    // A link stays a link, so that whoever reads the result through it finds this run's result at its
    // end: the file it points to is emptied now (a link that points nowhere is left so).
    if (::stat(native.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode) && st.st_size == 0) return true;
    if (platform::WriteFileSafely(datei, "", 0) == 0) return true;
    // A folder that takes no new file (a full disk): the old result is cut off where it is.
    return ::truncate(native.c_str(), 0) == 0;
}
