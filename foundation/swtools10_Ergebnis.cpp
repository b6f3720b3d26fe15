#include "swtools10_Ergebnis.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <unistd.h>

#include "file_names.h"
#include "objTxtSprache.h"
#include "program_folder.h"
#include "safe_file.h"
#include "swtools10.h"
#include "text_file.h"

namespace {

// Every change of a record, and the copy of ErgebnisNachFehler.
std::timed_mutex g_sperre;

bool GescheitertIn(const TRESULT& ergebnis) { return ergebnis.Ergebniscode < 0; }

bool Enthaelt(const TRESULT& ergebnis, TErgebnisart art, const std::string& text) {
    return std::any_of(ergebnis.Zeilen.begin(), ergebnis.Zeilen.end(),
                       [&](const TErgebniszeile& z) { return z.Art == art && z.Text == text; });
}

// The message of a failed run: what was done, warned and failed, in order.
void FehlermeldungBilden(TRESULT& ergebnis) {
    std::string meldung;
    for (const TErgebniszeile& z : ergebnis.Zeilen) {
        // A text that ends in a line break (a list of slaves) takes no empty line after it.
        const std::size_t ende = z.Text.find_last_not_of("\r\n");
        meldung += (meldung.empty() ? "" : "\r\n") + z.Text.substr(0, ende == std::string::npos ? 0 : ende + 1);
    }
    ergebnis.Meldung = meldung;
}

bool FehlerNotieren(TRESULT& ergebnis, int32_t code, const std::string& meldung, int32_t zweitcode) {
    const bool erster = !GescheitertIn(ergebnis);
    if (erster) {
        ergebnis.Ergebniscode = code;
        ergebnis.Zweitcode = zweitcode;
    }
    // The same failure once more (a step reported twice) adds nothing.
    if (!Enthaelt(ergebnis, TErgebnisart::Fehler, meldung)) ergebnis.Zeilen.push_back({TErgebnisart::Fehler, meldung});
    FehlermeldungBilden(ergebnis);
    return erster;
}

}  // namespace

void ErgebnisBeginnen(TRESULT& ergebnis, double start) {
    std::lock_guard<std::timed_mutex> sperre(g_sperre);
    ergebnis = TRESULT{};
    ergebnis.Start = start;
}

void ErgebnisOk(TRESULT& ergebnis, const std::string& zeile, int32_t code) {
    std::lock_guard<std::timed_mutex> sperre(g_sperre);
    if (GescheitertIn(ergebnis)) return;
    ergebnis.Zeilen.push_back({TErgebnisart::Ok, zeile});
    if (ergebnis.Ergebniscode < code) ergebnis.Ergebniscode = code;
    if (!ergebnis.Gewarnt) ergebnis.Meldung = zeile;
}

void ErgebnisWarnung(TRESULT& ergebnis, const std::string& text) {
    std::lock_guard<std::timed_mutex> sperre(g_sperre);
    if (!Enthaelt(ergebnis, TErgebnisart::Warnung, text)) ergebnis.Zeilen.push_back({TErgebnisart::Warnung, text});
    if (GescheitertIn(ergebnis)) {
        FehlermeldungBilden(ergebnis);
        return;
    }
    ergebnis.Gewarnt = true;
    ergebnis.Ergebniscode = 1;
    ergebnis.Meldung = text;
}

bool ErgebnisFehler(TRESULT& ergebnis, int32_t code, const std::string& meldung, int32_t zweitcode) {
    std::lock_guard<std::timed_mutex> sperre(g_sperre);
    return FehlerNotieren(ergebnis, code, meldung, zweitcode);
}

void ErgebnisOffenSetzen(TRESULT& ergebnis, const std::string& zeile) {
    std::lock_guard<std::timed_mutex> sperre(g_sperre);
    ergebnis.Offen = zeile;
}

TRESULT ErgebnisNachFehler(const TRESULT& ergebnis, int32_t code, const std::string& meldung, int waitMilliseconds) {
    TRESULT kopie;
    std::unique_lock<std::timed_mutex> sperre(g_sperre, std::defer_lock);
    if (sperre.try_lock_for(std::chrono::milliseconds(waitMilliseconds))) {
        kopie = ergebnis;
        sperre.unlock();
    }
    FehlerNotieren(kopie, code, meldung, 0);
    if (!kopie.Offen.empty()) FehlerNotieren(kopie, code, kopie.Offen, 0);
    kopie.Ergebniscode = code;
    return kopie;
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
    // The file stays the file it is, with its mode, owner, group, access list and attributes, and a
    // link stays a link: only the old result goes (a file with other names gets a new empty file, so
    // that those keep theirs). What the file is written as at the run's end is
    // decided there, as for every save.
    const int fehler = platform::EmptyInPlace(datei);
    if (fehler != EACCES && fehler != EPERM) return fehler == 0;
    // A file of another user's in a folder of this one's: it cannot be emptied, but it would be
    // replaced at the end, so it is replaced by an empty one now, as that save would replace it. A
    // file the user made read-only stays as it is.
    if (platform::IsWriteProtected(datei)) return false;
    return platform::WriteFileSafely(datei, "", 0) == 0;
}
