/*
 * Checks an IP address typed into a field and filters the keys typed there. The check splits the
 * text into numbers, shows one error box for whatever is wrong, and rewrites the caller's text
 * only when it is valid.
 */
#include "IP_tools.h"

#include <algorithm>

#include "obj_msgdlg.h"
#include "objTxtSprache.h"
#include "swtools10.h"

std::string IPAdresseText(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return Format("%d.%d.%d.%d", a, b, c, d); }

namespace {

// A decimal number 0..255 with optional blanks around it, else -1.
int FeldWert(const std::string& feld) {
    const std::string t = Trimmen(feld);
    // At most three digits reach stoi, so it can neither throw nor overflow; 256 to 999 fall to
    // the range check below.
    if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), IstZiffer)) return -1;
    const int wert = std::stoi(t);
    return wert <= 255 ? wert : -1;
}

}  // namespace

bool IPAdressePruefen(std::string& text, TTxtSprache& sprache) {
    std::string rest = text;
    int werte[4];
    // Exactly four fields: a mistyped 192.168.1.1.20 must not reach 192.168.1.1.
    bool gueltig = std::count(text.begin(), text.end(), '.') == 3;
    for (int& wert : werte) {
        wert = FeldWert(FeldAbtrennen(rest, '.', false));
        if (wert < 0) {
            // The remaining fields are still read; the 0 merely keeps the array filled, as gueltig
            // already decides.
            wert = 0;
            gueltig = false;
        }
    }
    // 0.0.0.0 names no device (on Linux it is this machine).
    if (gueltig && werte[0] == 0 && werte[1] == 0 && werte[2] == 0 && werte[3] == 0) gueltig = false;
    if (!gueltig) {
        MsgDlg.Zeigen(sprache.Uebersetzen("Die eingegeben IP-Adresse ist ung\xFC" "ltig! Bitte korrigieren Sie die "
                                          "Eingabe!"),
                      mtFehler, 0, mbOK);
        return false;
    }
    text = IPAdresseText(static_cast<uint8_t>(werte[0]), static_cast<uint8_t>(werte[1]), static_cast<uint8_t>(werte[2]),
                         static_cast<uint8_t>(werte[3]));
    return true;
}

char IPAdresseTaste(const std::string& text, char taste) {
    if (taste == ',') taste = '.';
    if (taste == '\b' || IstZiffer(taste)) return taste;
    if (taste != '.') return 0;
    // With "10." typed, a second point is dropped, so no empty field arises at the end.
    if (std::count(text.begin(), text.end(), '.') >= 3 || (!text.empty() && text.back() == '.')) return 0;
    return taste;
}
