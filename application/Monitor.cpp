/*
 * Turns the state byte of a channel into the text, colour and manual choice of a monitor row, and
 * finds the state that belongs to a row. ZustandstexteBilden has to run before the first display
 * and again after a change of language, since the display copies its texts from that table. Rows
 * count from 1, and a row or position outside the tables leads to an empty entry, so callers get a
 * valid reference in every case.
 */
#include "Monitor.h"

#include "controller_values.h"
#include "swtools10.h"

std::array<std::string, 11> Zustandstexte;

namespace {

// The values index Zustandstexte, so their order must match the list in ZustandstexteBilden.
enum Text {
    KrqEin, KrqAus, KrpEin, KrpAus, KrpRegEin, KrpRegAus, KrbEin, KrbAus, KrbRegEin, KrbRegAus, KeinZugriff
};

const TKanalzustand kLeer{};

}  // namespace

void ZustandstexteBilden() {
    const std::string ein = Tx("EIN"), aus = Tx("AUS"), reg = Tx("REG");
    Zustandstexte = {" KRQ " + ein,
                     " KRQ " + aus,
                     " KRP " + ein,
                     " KRP " + aus,
                     " KRP " + reg + ", " + ein,
                     " KRP " + reg + ", " + aus,
                     " KRB " + ein,
                     " KRB " + aus,
                     " KRB " + reg + ", " + ein,
                     " KRB " + reg + ", " + aus,
                     " " + Tx("KEIN ZUGRIFF!")};
    // Limits a text to 15 bytes. The longest German one, " KEIN ZUGRIFF!", has 14 and stays whole;
    // a longer translation loses its end.
    for (std::string& t : Zustandstexte) t = t.substr(0, 15);
}

bool ZustandsanzeigeBerechnen(uint8_t s, uint8_t art, TZustandsanzeige& a) {
    auto setzen = [&](Text t, TZustandsfarbe f) {
        a.Text = Zustandstexte[t];
        a.Farbe = f;
        return true;
    };
    // With an upper bit set, the lower four bits and the kind play no part: 0x30 sets the text for
    // 0x10 first and ends with KrbAus in yellow.
    if ((s & 0xF0) != 0) {
        // The controller's own manual states; a later bit overwrites an earlier one.
        if (s & 0x10) setzen(KrbEin, TZustandsfarbe::Gruen);
        if (s & 0x20) setzen(KrbAus, TZustandsfarbe::Gelb);
        if (s & 0x40) setzen(KrbRegEin, TZustandsfarbe::Gruen);
        if (s & 0x80) setzen(KrbRegAus, TZustandsfarbe::Gelb);
        return true;
    }
    const bool krq = art == KanalartKRQamBus;
    switch (s) {
        case 0: return setzen(KeinZugriff, TZustandsfarbe::Rot);
        case 1: return setzen(krq ? KrqEin : KrpEin, TZustandsfarbe::Gruen);
        case 2: return setzen(krq ? KrqAus : KrpAus, TZustandsfarbe::Gelb);
        case 4: return setzen(KrpRegEin, TZustandsfarbe::Gruen);
        case 8: return setzen(KrpRegAus, TZustandsfarbe::Gelb);
        // A mixed value such as 3 leaves the display untouched.
        default: return false;
    }
}

// Tested from the top bits down to agree with the display: 0x50 gives Geregelt. States held only
// in the lower four bits give Keine.
TSchaltwahl SchaltwahlAusZustand(uint8_t s) {
    if (s & 0xC0) return TSchaltwahl::Geregelt;
    if (s & 0x20) return TSchaltwahl::Aus;
    if (s & 0x10) return TSchaltwahl::Ein;
    return TSchaltwahl::Keine;
}

uint8_t SchaltzustandDerWahl(TSchaltwahl wahl) {
    switch (wahl) {
        case TSchaltwahl::Ein: return 1;
        case TSchaltwahl::Aus: return 2;
        case TSchaltwahl::Geregelt: return 4;
        default: return 0;
    }
}

bool GeregeltMoeglich(uint8_t art) { return art <= KanalartKRQLetzter; }

bool MinutenMoeglich(const std::string& firmware) { return !FirmwareUnter(firmware, "2.11"); }

const TMonitorKanal& MonitorKanalDerZeile(std::size_t n) {
    static const TMonitorKanal leer{};
    if (n < 1 || n > MonitorKanalanzahl || n > MonitorKanaele.size()) return leer;
    return MonitorKanaele[n - 1];
}

// The row leads to the channel and the channel's position to the state: a row whose channel has
// position 5 reads Kanalzustaende[4], whatever its own number.
const TKanalzustand& ZustandDerZeile(std::size_t n) {
    const uint16_t position = MonitorKanalDerZeile(n).Position;
    if (position < 1 || position > Kanalzustaende.size()) return kLeer;
    return Kanalzustaende[position - 1];
}

bool ManuellSchaltbar() {
    for (std::size_t n = 1; n <= MonitorKanalanzahl; ++n)
        if (ZustandDerZeile(n).Zustand != 0) return true;
    return false;
}

// A kind outside the three cases leaves the station empty, but its line remains.
std::string VerbraucherHinweis(const TKanal& k) {
    std::string station;
    if (k.KRQNr == KanalartKRP) station = "KRP";
    else if (k.KRQNr >= KanalartKRQErster && k.KRQNr <= KanalartKRQLetzter) station = Format("KRQ %2d", k.KRQNr);
    else if (k.KRQNr == KanalartKRQamBus) station = Tx("KRQ am TARVO-Bus");
    return Format(Tx("Bus-Adr.: %2d\nStation: %s\nKanal-Nr.: %2d"), k.BusAdr, station, static_cast<int>(k.Kanal));
}

std::string VerbraucherInfo(const TKanal& k) {
    return k.Name.str() + "\n" + std::string(42, '-') + "\n" + VerbraucherHinweis(k);
}
