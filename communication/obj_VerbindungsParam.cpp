/*
 * Reads the common parameters of a connection from its file, checks them and supplies what the
 * file leaves out. Creating a kind runs Einlesen, whose Lesen fills the fields through TextLesen
 * and GanzzahlLesen; a number that fails its check leaves as EVerbindungsParamFehler. A time-out
 * of 0 stays 0 in its field, and the getters look up the default by kind of connection and device
 * type when asked. Addresses are checked strictly when read from the file and leniently when
 * normalised, both through AdressFelder.
 */
#include "obj_VerbindungsParam.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "KRKOM_var.h"
#include "swtools10.h"

namespace {
// Indexed by TGeraetetyp, so the order must follow the gt constants: index 3 (gtKR232) gives
// "KR232", and gtUNDEFINED is the last entry. These words are stored in the file and are not
// translated.
const char* const kKennungen[] = {"KRJ", "KRH", "KRP", "KR232", "KRUV", "KRUVBK", "KRNPN", "UNDEFINED"};
}

TVerbindungsParam::TVerbindungsParam(platform::IniFile& ini) : Ini(ini) {}

// Lesen is virtual, but during construction the call reaches no further than the class whose
// constructor is running. Each kind that adds keys must therefore call this itself, once its own
// fields are initialised.
void TVerbindungsParam::Einlesen() {
    // Defaults of missing keys hold in memory only: the user's file stays as it is.
    Lesen();
}

TGeraetetyp TVerbindungsParam::GeraetetypAusKennung(const std::string& kennung) {
    // The loop ends before gtUNDEFINED; the word "UNDEFINED" itself and unknown words both end at
    // the return below.
    for (TGeraetetyp t = 0; t < gtUNDEFINED; ++t)
        if (kennung == kKennungen[t]) return t;
    return gtUNDEFINED;
}

std::string TVerbindungsParam::Kennung(TGeraetetyp geraetetyp) {
    // A value above gtUNDEFINED would index past the table, so it is given the last entry.
    return kKennungen[geraetetyp <= gtUNDEFINED ? geraetetyp : gtUNDEFINED];
}

std::string TVerbindungsParam::GeraetetypKennung() const { return Kennung(Geraetetyp); }

std::string TVerbindungsParam::GeraetetypName() const {
    // Names for display, which may differ from the key words: gtKRH shows "KRH/KRB" but is stored
    // as "KRH". Use Kennung for whatever goes into the file.
    switch (Geraetetyp) {
        case gtKRJ: return "KRJ";
        case gtKRH: return "KRH/KRB";
        case gtKRP: return "KRP";
        // The literal is split after \xFC because a hex escape takes in all hex digits that
        // follow, and the "be" of "ber" would be read as part of it.
        case gtKR232: return KRKOM_tr("KR-Ger\xE4" "t \xFC" "ber RS232-Adapter");
        case gtKRUV: return "KRUV 7750";
        case gtKRUVBK: return KRKOM_tr("Buskoppler \xFC" "ber KRUV");
        case gtKRNPN: return "KRN 7750-PN";
        default: return KRKOM_tr("Nicht ausgew\xE4" "hlt");
    }
}

bool TVerbindungsParam::Vorhanden(const std::string& key) const { return Ini.ValueExists(kVerbindungsSektion, key); }

std::string TVerbindungsParam::TextLesen(const std::string& key, const std::string& def) const {
    return Ini.ReadString(kVerbindungsSektion, key, def);
}

int32_t TVerbindungsParam::GanzzahlLesen(const std::string& key, int32_t def, int32_t min, int32_t max) const {
    if (!Vorhanden(key)) return def;
    // A value that is there but holds no number is as wrong as one out of range: neither may fall
    // back to the default, which would reach another device.
    const std::string text = TextLesen(key, "");
    int32_t wert = 0;
    // Both bounds are allowed values: with 0 to 1000, a value of 1000 is returned and 1001 throws.
    if (!platform::IniFile::ParseInteger(text, wert) || wert < min || wert > max) {
        throw EVerbindungsParamFehler(
            Format(KRKOM_tr("Der Wert \"%s\" des Schl\xFC" "ssels \"%s\" in der Verbindungsdatei \"%s\" ist "
                            "ung\xFC" "ltig (erlaubt: %d bis %d)."),
                   text, key, Ini.FileName(), min, max));
    }
    return wert;
}

std::string TVerbindungsParam::AdresseLesen(const std::string& key) const {
    const std::string adresse = TextLesen(key, "");
    // A missing key passes as empty, but a key that is present with an empty value throws, since
    // an empty text has no three dots. The address is returned as written, including blanks around
    // a field.
    if (Vorhanden(key) && !IstIPAdresse(adresse)) {
        throw EVerbindungsParamFehler(
            Format(KRKOM_tr("Der Wert \"%s\" des Schl\xFC" "ssels \"%s\" in der Verbindungsdatei \"%s\" ist keine "
                            "g\xFC" "ltige IP-Adresse."),
                   adresse, key, Ini.FileName()));
    }
    return adresse;
}

std::string TVerbindungsParam::AdressFehler(const std::string& key, const std::string& adresse) const {
    if (adresse.empty()) return SchluesselFehltText(Ini.FileName(), key);
    // Compared in normalised form, so that blanks around the zeros do not hide the address.
    if (IPAdresseNormieren(adresse) == "0.0.0.0") {
        return Format(KRKOM_tr("Der Wert \"%s\" des Schl\xFC" "ssels \"%s\" in der Verbindungsdatei \"%s\" ist keine "
                               "Adresse eines Ger\xE4" "tes."),
                      adresse, key, Ini.FileName());
    }
    return {};
}

std::string SchluesselFehltText(const std::string& datei, const std::string& key) {
    return Format(KRKOM_tr("In der Verbindungsdatei \"%s\" fehlt der Schl\xFC" "ssel \"%s\" im Abschnitt "
                           "[KRKOM-CONFIGURATION]."),
                  datei, key);
}

// The file comes first among the parameters, but the text names the value first; keep the order of
// the Format arguments when changing either.
std::string KeineVerbindungsartText(const std::string& datei, const std::string& wert) {
    return Format(KRKOM_tr("Der Wert \"%s\" des Schl\xFC" "ssels \"%s\" in der Verbindungsdatei \"%s\" ist keine "
                           "Verbindungsart (erlaubt: RAS, TAPI, COMSERVER, RS232, ETHER)."),
                  wert, "Connectiontype", datei);
}

void TVerbindungsParam::TextSchreiben(const std::string& key, const std::string& value) {
    Ini.WriteString(kVerbindungsSektion, key, value);
}

void TVerbindungsParam::GanzzahlSchreiben(const std::string& key, int32_t value) {
    Ini.WriteInteger(kVerbindungsSektion, key, value);
}

bool TVerbindungsParam::Lesen() {
    // Must be read first, because the next line decides by the device type. An unknown word
    // becomes gtUNDEFINED without an exception.
    Geraetetyp = GeraetetypAusKennung(TextLesen("Devicetype", "UNDEFINED"));
    // The coupler id is looked at for gtKRUVBK only; with other device types even an invalid value
    // in the file goes unnoticed and the field is 0. The range 0 to 255 keeps the cast from
    // cutting anything off.
    KopplerId = Geraetetyp == gtKRUVBK ? static_cast<uint8_t>(GanzzahlLesen("KRUVIP_CouplerId", 0, 0, 255)) : 0;
    Oeffnungszeit = GanzzahlLesen("OpenTimeout", 0, 0, INT32_MAX);
    Trennzeit = GanzzahlLesen("DisconnectTimeout", 0, 0, INT32_MAX);
    Antwortzeit = GanzzahlLesen("ReadWriteTimeout", 0, 0, INT32_MAX);
    Spaetgrenze = static_cast<uint32_t>(GanzzahlLesen("LateAnswerTimeouts", 0, 0, kSpaetgrenzeHoechstens));
    return Vorhanden("Devicetype");
}

bool TVerbindungsParam::Schreiben() {
    TextSchreiben("Devicetype", GeraetetypKennung());
    // With other device types a KRUVIP_CouplerId already in the file is left untouched here.
    if (Geraetetyp == gtKRUVBK) GanzzahlSchreiben("KRUVIP_CouplerId", KopplerId);
    return Vorhanden("Devicetype");
}

namespace {

// The default time-outs of a kind of connection, in milliseconds.
struct Zeitvorgaben {
    int32_t oeffnen;
    int32_t trennen;
    // The answer time-out by device type: KRJ, KRH, KRP, KR232, KRUV, KRUVBK, KRNPN, UNDEFINED.
    int32_t antwort[gtUNDEFINED + 1];
};

// In the order of TVerbindungsart.
constexpr Zeitvorgaben kZeitvorgaben[] = {
    {90000, 10000, {5000, 800, 800, 200, 8000, 8000, 8000, 8000}},      // dial-up
    {60000, 10000, {3000, 1000, 1000, 1000, 2000, 2000, 2000, 10000}},  // modem
    {10000, 10000, {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}},   // COM server
    {10000, 5000, {2500, 500, 500, 200, 2000, 2000, 2000, 4000}},       // serial
    {30000, 10000, {5000, 800, 800, 200, 10000, 10000, 10000, 10000}},  // TCP
};
// Catches a kind added without its row, but not rows in the wrong order.
static_assert(std::size(kZeitvorgaben) == vaETHERNET + 1);

}  // namespace

int32_t TVerbindungsParam::OpenTimeout() const {
    // Example: for vaRS232 a field of 0 gives row 3 and so 10000 ms, while a field of 2500 gives
    // 2500.
    return Oeffnungszeit ? Oeffnungszeit : kZeitvorgaben[Verbindungsart()].oeffnen;
}

int32_t TVerbindungsParam::DisconnectTimeout() const {
    return Trennzeit ? Trennzeit : kZeitvorgaben[Verbindungsart()].trennen;
}

// The row comes from the kind and the column from the device type: gtKR232 over vaRS232 gives 200
// ms. std::min keeps a device type above gtUNDEFINED inside the array, at its last column.
int32_t TVerbindungsParam::ReadWriteTimeout() const {
    return Antwortzeit ? Antwortzeit
                       : kZeitvorgaben[Verbindungsart()].antwort[std::min<TGeraetetyp>(Geraetetyp, gtUNDEFINED)];
}

std::string TVerbindungsParam::GeraetetypZeile() const {
    return Format(KRKOM_tr("Ger\xE4" "tetyp: %s"), GeraetetypName());
}

std::string TVerbindungsParam::Beschreibung() const { return GeraetetypZeile(); }

namespace {

// The four numbers of an address, each field cut at "." without its blanks. False when the text
// holds more or fewer than four fields, or a field is empty or 256 or more; streng: also when a field
// holds anything but digits (where the lenient reading takes the number inside it, or 0).
bool AdressFelder(const std::string& adresse, bool streng, int32_t (&zahlen)[4]) {
    // The loop below cuts exactly four fields and would not notice a fifth, so the dots are
    // counted first: 192.168.1.1.20 has four and is refused.
    if (std::count(adresse.begin(), adresse.end(), '.') != 3) return false;
    std::string rest = adresse;
    for (int32_t& zahl : zahlen) {
        const std::string feld = FeldAbtrennenMitLeerzeichen(rest, '.', false);
        if (feld.empty()) return false;
        if (streng) {
            zahl = 0;
            for (char c : feld) {
                if (c < '0' || c > '9') return false;
                // Capping at 256 keeps a long run of digits from overflowing and still marks it as
                // too large: "9999" goes 9, 99, 256, 256 and fails the range check below.
                zahl = std::min(zahl * 10 + (c - '0'), 256);
            }
        } else {
            zahl = ZahlAusText(feld);
        }
        // A negative number can only come from the lenient branch, as the strict one admits digits
        // alone.
        if (zahl < 0 || zahl >= 256) return false;
    }
    return true;
}

}  // namespace

std::string TVerbindungsParam::IPAdresseNormieren(const std::string& adresse) {
    int32_t zahlen[4];
    if (!AdressFelder(adresse, false, zahlen)) return "";
    return Format("%d.%d.%d.%d", zahlen[0], zahlen[1], zahlen[2], zahlen[3]);
}

bool TVerbindungsParam::IstIPAdresse(const std::string& adresse) {
    int32_t zahlen[4];
    return AdressFelder(adresse, true, zahlen);
}

std::string BeschreibungsZeilen(std::initializer_list<std::string> zeilen) {
    std::string text;
    // The separator is added only once there is text, so empty lines at the start vanish while
    // later ones remain: "", "a", "", "b" gives a, a blank line, then b.
    for (const std::string& z : zeilen) text += (text.empty() ? "" : "\n\r") + z;
    return text;
}
