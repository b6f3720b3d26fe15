#include "obj_VerbindungsParam.h"

#include <climits>

#include "KRKOM_var.h"
#include "swtools10.h"

namespace {
const char* const kKennungen[] = {"KRJ", "KRH", "KRP", "KR232", "KRUV", "KRUVBK", "KRNPN", "UNDEFINED"};
}

TVerbindungsParam::TVerbindungsParam(platform::IniFile& ini) : Ini(ini) {}

void TVerbindungsParam::Einlesen() {
    if (!Lesen()) Schreiben();
}

TGeraetetyp TVerbindungsParam::GeraetetypAusKennung(const std::string& kennung) {
    for (TGeraetetyp t = 0; t < gtUNDEFINED; ++t)
        if (kennung == kKennungen[t]) return t;
    return gtUNDEFINED;
}

std::string TVerbindungsParam::Kennung(TGeraetetyp geraetetyp) {
    return kKennungen[geraetetyp <= gtUNDEFINED ? geraetetyp : gtUNDEFINED];
}

std::string TVerbindungsParam::GeraetetypKennung() const { return Kennung(Geraetetyp); }

std::string TVerbindungsParam::GeraetetypName() const {
    switch (Geraetetyp) {
        case gtKRJ: return "KRJ";
        case gtKRH: return "KRH/KRB";
        case gtKRP: return "KRP";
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
    const int32_t wert = Ini.ReadInteger(kVerbindungsSektion, key, def);
    if (wert < min || wert > max) {
        throw EVerbindungsParamFehler(
            Format(KRKOM_tr("Der Wert \"%s\" des Schl\xFC" "ssels \"%s\" in der Verbindungsdatei \"%s\" ist "
                            "ung\xFC" "ltig (erlaubt: %d bis %d)."),
                   TextLesen(key, ""), key, Ini.FileName(), min, max));
    }
    return wert;
}

void TVerbindungsParam::TextSchreiben(const std::string& key, const std::string& value) {
    Ini.WriteString(kVerbindungsSektion, key, value);
}

void TVerbindungsParam::GanzzahlSchreiben(const std::string& key, int32_t value) {
    Ini.WriteInteger(kVerbindungsSektion, key, value);
}

bool TVerbindungsParam::Lesen() {
    Geraetetyp = GeraetetypAusKennung(TextLesen("Devicetype", "UNDEFINED"));
    KopplerId = Geraetetyp == gtKRUVBK ? static_cast<uint8_t>(GanzzahlLesen("KRUVIP_CouplerId", 0, 0, 255)) : 0;
    Oeffnungszeit = GanzzahlLesen("OpenTimeout", 0, 0, INT32_MAX);
    Trennzeit = GanzzahlLesen("DisconnectTimeout", 0, 0, INT32_MAX);
    Antwortzeit = GanzzahlLesen("ReadWriteTimeout", 0, 0, INT32_MAX);
    return Vorhanden("Devicetype");
}

bool TVerbindungsParam::Schreiben() {
    TextSchreiben("Devicetype", GeraetetypKennung());
    if (Geraetetyp == gtKRUVBK) GanzzahlSchreiben("KRUVIP_CouplerId", KopplerId);
    return Vorhanden("Devicetype");
}

int32_t TVerbindungsParam::NachGeraetetyp(int32_t krj, int32_t krh, int32_t kr232, int32_t kruv,
                                          int32_t undefiniert) const {
    switch (Geraetetyp) {
        case gtKRJ: return krj;
        case gtKRH:
        case gtKRP: return krh;
        case gtKR232: return kr232;
        case gtKRUV:
        case gtKRUVBK:
        case gtKRNPN: return kruv;
        default: return undefiniert;
    }
}

std::string TVerbindungsParam::GeraetetypZeile() const {
    return Format(KRKOM_tr("Ger\xE4" "tetyp: %s"), GeraetetypName());
}

std::string TVerbindungsParam::Beschreibung() const { return GeraetetypZeile(); }

std::string TVerbindungsParam::IPAdresseNormieren(const std::string& adresse) {
    std::string rest = adresse;
    std::string ergebnis;
    for (int i = 0; i < 4; ++i) {
        const std::string feld = FeldAbtrennenMitLeerzeichen(rest, '.', false);
        if (feld.empty()) return "";
        const int32_t zahl = ZahlAusText(feld);
        if (zahl < 0 || zahl >= 256) return "";
        ergebnis += (i ? "." : "") + std::to_string(zahl);
    }
    return ergebnis;
}

std::string BeschreibungsZeilen(std::initializer_list<std::string> zeilen) {
    std::string text;
    for (const std::string& z : zeilen) text += (text.empty() ? "" : "\n\r") + z;
    return text;
}
