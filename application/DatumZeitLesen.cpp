/*
 * Parses date and time texts from left to right, digit run by separator, and refuses anything left
 * over at the end. The three readers write wert only on success, so a caller's value survives a
 * failed read.
 */
#include "DatumZeitLesen.h"

#include <cstddef>

#include "clock.h"
#include "swtools10.h"

namespace {

// Reads a run of 1..maxZiffern digits at text[i], advancing i.
bool Ziffern(const std::string& text, std::size_t& i, std::size_t maxZiffern, int& wert) {
    // Stops after maxZiffern digits; in "123.1.2024" the caller then meets a 3 where it wants a
    // point and refuses.
    const std::size_t anfang = i;
    wert = 0;
    while (i < text.size() && IstZiffer(text[i]) && i - anfang < maxZiffern) wert = wert * 10 + (text[i++] - '0');
    return i > anfang;
}

}  // namespace

bool DatumLesen(const std::string& text, double& wert, int* ergaenztesJahr) {
    std::size_t i = 0;
    int tag, monat, jahr;
    if (!Ziffern(text, i, 2, tag) || i >= text.size() || text[i++] != '.') return false;
    if (!Ziffern(text, i, 2, monat) || i >= text.size() || text[i++] != '.') return false;
    const std::size_t jahrAnfang = i;
    if (!Ziffern(text, i, 4, jahr) || i != text.size()) return false;
    // The digits are counted, not the value: "24" becomes 2024, "0024" stays year 24.
    const bool ergaenzt = i - jahrAnfang <= 2;
    if (ergaenzt) jahr = JahrVierstellig(jahr);
    if (jahr < 1 || monat < 1 || monat > 12 || tag < 1 || tag > 31) return false;
    // Converting to days and back exposes dates that do not exist: 31.2. passes the range test
    // above but returns as a different day.
    const long tage = platform::DaysFromCivil(jahr, static_cast<unsigned>(monat), static_cast<unsigned>(tag));
    int j;
    unsigned m, d;
    platform::CivilFromDays(tage, j, m, d);
    if (j != jahr || m != static_cast<unsigned>(monat) || d != static_cast<unsigned>(tag)) return false;
    wert = static_cast<double>(tage);
    if (ergaenztesJahr != nullptr) *ergaenztesJahr = ergaenzt ? jahr : 0;
    return true;
}

bool ZeitLesen(const std::string& text, double& wert) {
    std::size_t i = 0;
    int stunde, minute, sekunde = 0;
    if (!Ziffern(text, i, 2, stunde) || i >= text.size() || text[i++] != ':') return false;
    if (!Ziffern(text, i, 2, minute)) return false;
    // The text may end after the minutes; otherwise a colon, seconds and the end must follow.
    if (i < text.size() && (text[i++] != ':' || !Ziffern(text, i, 2, sekunde) || i != text.size())) return false;
    if (stunde > 23 || minute > 59 || sekunde > 59) return false;
    wert = (stunde * 3600 + minute * 60 + sekunde) / 86400.0;
    return true;
}

bool DatumZeitLesen(const std::string& text, double& wert) {
    const std::string t = Trimmen(text);
    const std::size_t blank = t.find(' ');
    if (blank == std::string::npos) return DatumLesen(t, wert) || ZeitLesen(t, wert);
    double datum = 0, zeit = 0;
    // Trimming the rest allows several blanks before the time.
    if (!DatumLesen(t.substr(0, blank), datum) || !ZeitLesen(Trimmen(t.substr(blank + 1)), zeit)) return false;
    wert = datum + zeit;
    return true;
}
