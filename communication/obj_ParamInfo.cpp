/*
 * Describes device parameters read from CSV tables and converts their values between the four raw
 * bytes of the device and the text a user sees or types. Loading a list turns each programmable
 * table entry into a TObj_ParamInfo, which ParamInfoSuchen then finds by device code, ID and
 * version. Text becomes raw bytes by (value + SUMMAND) / MULTIPLIKATOR and returns by raw *
 * MULTIPLIKATOR - SUMMAND, so the two directions must stay exact inverses. The file-local helpers
 * do the type-dependent range checks, rounding and byte order; the methods add limits, messages
 * and the entry in the channel table.
 */
#include "obj_ParamInfo.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "KRBCOM.h"
#include "KRBVAR.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

// Owns the loaded lists; ParamInfoSuchen hands out bare pointers into them, which dangle once a
// list is removed. A slot may be empty.
std::vector<std::unique_ptr<Tobj_ParaminfoList>> ParamInfoListen;

namespace {

struct Modell {
    const char* name;
    uint16_t code;
};

// The names must be in capitals, since GeraetecodeAusName capitalises only the name it is given.
constexpr Modell kModelle[] = {
    {"KRP7701", GeraetecodeKRP}, {"KRQ7701", GeraetecodeKRQ}, {"KRX7700", GeraetecodeKRX},
    {"KRY7701", GeraetecodeKRY}, {"KRV7702", GeraetecodeKRV}, {"KRB7701", GeraetecodeKRB},
};

// Also decides whether limits exist and whether a multiplier counts as 1, so limits no further
// apart than this are treated as absent.
constexpr double kToleranz = 1e-6;
constexpr int kStellen = 8;

// The raw range of an integer type; false for the other types.
bool Rohbereich(TDatentyp typ, double& minimum, double& maximum) {
    // For other types both outputs stay as they were, so a caller must check the result before
    // using them.
    switch (typ) {
        case dtBYTE: minimum = 0; maximum = 255; return true;
        case dtWORD: minimum = 0; maximum = 65535; return true;
        case dtLWORD: minimum = 0; maximum = 4294967295.0; return true;
        case dtINT8: minimum = -128; maximum = 127; return true;
        case dtINT16: minimum = -32768; maximum = 32767; return true;
        case dtINT32: minimum = -2147483648.0; maximum = 2147483647.0; return true;
        default: return false;
    }
}

bool IstGanzzahltyp(TDatentyp typ) {
    double a, b;
    return Rohbereich(typ, a, b);
}

bool IstWerttyp(TDatentyp typ) { return IstGanzzahltyp(typ) || typ == dtSINGLE; }

uint32_t Wort32(const uint8_t roh[4]) {
    // The lowest byte comes first, whatever the host's byte order: 34 12 00 00 (hex) gives 0x1234
    // = 4660. The casts come before the shifts because a uint8_t would be promoted to int, and a
    // high byte of 0x80 or more would run into the sign bit.
    return static_cast<uint32_t>(roh[0]) | (static_cast<uint32_t>(roh[1]) << 8) | (static_cast<uint32_t>(roh[2]) << 16) |
           (static_cast<uint32_t>(roh[3]) << 24);
}

void Wort32Setzen(uint32_t wert, uint8_t roh[4]) {
    for (int i = 0; i < 4; ++i) roh[i] = static_cast<uint8_t>(wert >> (8 * i));
}

// The raw value as a number, interpreted by the type.
double Rohzahl(TDatentyp typ, const uint8_t roh[4]) {
    const uint32_t w = Wort32(roh);
    switch (typ) {
        case dtBYTE: return roh[0];
        // The narrowing casts drop the bytes beyond the type's width, so leftovers in the upper
        // bytes of roh do not matter; the signed casts below also restore the sign, e.g. FF FF
        // becomes -1 as dtINT16.
        case dtWORD: return static_cast<uint16_t>(w);
        case dtLWORD: return w;
        case dtINT8: return static_cast<int8_t>(roh[0]);
        case dtINT16: return static_cast<int16_t>(w);
        case dtINT32: return static_cast<int32_t>(w);
        case dtSINGLE: {
            float f;
            std::memcpy(&f, &w, sizeof f);
            return f;
        }
        default: return 0;
    }
}

// The nearest integer, halves to the even neighbour. A quotient that misses a half only by the
// rounding error of the division counts as the half.
double GeradeRunden(double q) {
    const double unten = std::floor(q);
    // The tolerance grows with q because the division error does. Example: 0.35 / 0.1 yields
    // 3.4999999999999996, which plain rounding would make 3; here it counts as 3.5, and since 3 is
    // odd the result is 4. A true 2.5 gives 2.
    if (std::fabs(q - unten - 0.5) <= 16 * DBL_EPSILON * std::max(1.0, std::fabs(q)))
        return std::fmod(unten, 2.0) == 0 ? unten : unten + 1;
    return std::round(q);
}

// The raw value of a number of the raw scale; false when it lies outside the type's range.
bool RohwertAusZahl(TDatentyp typ, double q, uint8_t roh[4]) {
    // Infinity and NaN must go first: NaN would pass both range comparisons below. roh is written
    // only on success, so a refused number leaves the old bytes.
    if (!std::isfinite(q)) return false;
    if (typ == dtSINGLE) {
        if (std::fabs(q) > FLT_MAX) return false;
        const float f = static_cast<float>(q);
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        Wort32Setzen(w, roh);
        return true;
    }
    double minimum, maximum;
    if (!Rohbereich(typ, minimum, maximum)) return false;
    const double r = GeradeRunden(q);
    // The range is tested after rounding: for dtBYTE 255.4 becomes 255 and is accepted, while
    // 255.5 becomes 256 and is refused.
    if (r < minimum || r > maximum) return false;
    // A negative double cannot be converted directly to an unsigned type (undefined behaviour),
    // hence the step through int32_t. The sign fills all four bytes: -1 is stored as FF FF FF FF
    // even for dtINT8.
    const uint32_t w = r < 0 ? static_cast<uint32_t>(static_cast<int32_t>(r)) : static_cast<uint32_t>(r);
    Wort32Setzen(w, roh);
    return true;
}

std::string Zahltext(double v) { return GleitkommaText(v, kStellen, kToleranz); }

struct Typmeldung {
    TDatentyp typ;
    const char* zeile1;
    const char* zeile2;
};

// Holds one entry for each type IstWerttyp accepts, so EingabeUebernehmen finds a message for
// every convertible type. The first line takes the input and the reciprocal of the multiplier, in
// that order; a new value type needs an entry here too.
const Typmeldung kTypmeldungen[] = {
    {dtBYTE, "\"%s * %s\" ist kein g\xFC" "ltiger vorzeichenloser Byte-Wert!",
     "Der Wertebereich liegt zwichen 0 und 255!"},
    {dtINT8, "\"%s * %s\" ist kein g\xFC" "ltiger vorzeichenbehafteter Byte-Wert!",
     "Der Wertebereich liegt zwichen -128 und +127!"},
    {dtWORD, "\"%s *%s\" ist kein g\xFC" "ltiger, vorzeichenloser 2 Byte Integer-Wert!",
     "Der Wertebereich liegt zwichen 0 und 65535!"},
    {dtINT16, "\"%s * %s\" ist kein g\xFC" "ltiger, vorzeichenbehafteter 2 Byte Integer-Wert!",
     "Der Wertebereich liegt zwichen -32768 und 32767!"},
    {dtLWORD, "\"%s * %s\" ist kein g\xFC" "ltiger, vorzeichenloser 4 Byte Integer-Wert!",
     "Der Wertebereich liegt zwichen 0 und 4294967295!"},
    {dtINT32, "\"%s * %s\" ist kein g\xFC" "ltiger, vorzeichenbehafteter 4 Byte Integer-Wert!",
     "Der Wertebereich liegt zwichen -2147483648 und +2147483647!"},
    {dtSINGLE, "\"%s * %s\" ist kein g\xFC" "ltiger 4 Byte Gleitkomma-Wert!",
     "Der Wertebereich liegt zwichen 1,5E45 und 3,4E38!"},
};

}  // namespace

uint16_t GeraetecodeAusName(const std::string& name) {
    // Compared a character at a time in capitals, without a copy: every look-up of a parameter
    // description asks each list for its code.
    const auto gleich = [&name](const char* modell) {
        std::size_t i = 0;
        for (; i < name.size() && modell[i] != '\0'; ++i)
            if (Grossbuchstabe(name[i]) != modell[i]) return false;
        // Both strings must end together; otherwise a mere beginning such as "KRP77" would match
        // "KRP7701".
        return i == name.size() && modell[i] == '\0';
    };
    for (const Modell& m : kModelle)
        if (gleich(m.name)) return m.code;
    return 0;
}

std::string TObj_ParamInfo::GeraetetypName() const {
    for (const Modell& m : kModelle)
        if (Geraetecode == m.code) return m.name;
    return "UNDEFINED";
}

void TObj_ParamInfo::Kopieren(const TObj_ParamInfo& quelle) {
    // The target keeps its own set of allowed characters; the assignment would overwrite it, so it
    // is put aside and restored.
    const std::bitset<256> zeichen = ErlaubteZeichen;
    *this = quelle;
    ErlaubteZeichen = zeichen;
}

// Bits 2 and 3 of VERARBEITUNGSTYP plus one, so the result is 1 to 4: 0x08 gives 2 + 1 = 3.
uint8_t TObj_ParamInfo::FesterWert() const { return static_cast<uint8_t>(((VERARBEITUNGSTYP >> 2) & 3) + 1); }

// Builds the set anew for numeric types; for other types it stays unchanged. It depends on TYP,
// MULTIPLIKATOR and UNTER_GRENZE, so it has to run again after these change.
void TObj_ParamInfo::ErlaubteZeichenSetzen() {
    const auto ziffern = [this] {
        ErlaubteZeichen.reset();
        ErlaubteZeichen.set(8);
        for (char c = '0'; c <= '9'; ++c) ErlaubteZeichen.set(static_cast<uint8_t>(c));
    };
    const auto trenner = [this] { ErlaubteZeichen.set(static_cast<uint8_t>(DezimaltrennzeichenLesen())); };
    switch (TYP) {
        case dtBYTE:
        case dtWORD:
        case dtLWORD:
        case dtINT8:
        case dtINT16:
        case dtINT32:
            ziffern();
            // With a multiplier other than 1 an integer raw value can stand for a fraction, e.g.
            // raw 125 at 0.1 is 12.5.
            if (std::fabs(MULTIPLIKATOR - 1) >= kToleranz) trenner();
            if ((TYP == dtINT8 || TYP == dtINT16 || TYP == dtINT32) && UNTER_GRENZE < -kToleranz)
                ErlaubteZeichen.set(static_cast<uint8_t>('-'));
            break;
        case dtSINGLE:
        case dtDOUBLE:
            ziffern();
            ErlaubteZeichen.set(static_cast<uint8_t>('-'));
            trenner();
            break;
        default:
            break;
    }
}

// Equal limits, such as 0 and 0, mean that none are set; then only the range of the raw type
// restricts a value.
bool TObj_ParamInfo::GrenzenGelten() const { return std::fabs(OBER_GRENZE - UNTER_GRENZE) > kToleranz; }

bool TObj_ParamInfo::Umrechenbar() const { return IstWerttyp(TYP) && MULTIPLIKATOR != 0; }

// A type without a numeric value reports success and leaves roh untouched, so true does not prove
// that roh was written.
bool TObj_ParamInfo::RohwertAusText(const std::string& text, uint8_t roh[4]) const {
    if (!IstWerttyp(TYP)) return true;
    if (MULTIPLIKATOR == 0) return false;
    double v;
    if (!ZahlLesen(text, v)) return false;
    if (GrenzenGelten() && (v < UNTER_GRENZE || v > OBER_GRENZE)) return false;
    // The limits above apply to the displayed value, before scaling. Example with multiplier 0.1
    // and summand 40: the text 25 gives (25 + 40) / 0.1 = 650, and WertTextVon turns 650 back into
    // 65 - 40 = 25.
    return RohwertAusZahl(TYP, (v + SUMMAND) / MULTIPLIKATOR, roh);
}

bool TObj_ParamInfo::WertAusText(const std::string& text) { return RohwertAusText(text, Rohwert); }

std::string TObj_ParamInfo::WertTextVon(const uint8_t roh[4]) const {
    if (!IstWerttyp(TYP)) return "";
    const double r = Rohzahl(TYP, roh);
    if (MULTIPLIKATOR == 0) {
        // Not convertible: the raw value itself.
        if (TYP != dtSINGLE) return Format("%.0f", r);
    }
    const double v = MULTIPLIKATOR == 0 ? r : r * MULTIPLIKATOR - SUMMAND;
    const std::string kurz = Zahltext(v);
    if (MULTIPLIKATOR == 0) return kurz;
    // Eight significant digits unless the raw value needs more to be read back exactly.
    const auto liestZurueck = [&](const std::string& text) {
        uint8_t zurueck[4] = {0, 0, 0, 0};
        if (!RohwertAusText(text, zurueck)) return false;
        // Integers are compared as numbers, not as four bytes: a dtINT8 of -1 may arrive as FF 00
        // 00 00 but is written back as FF FF FF FF. A dtSINGLE uses all four bytes, so its bits
        // must agree.
        return TYP == dtSINGLE ? Wort32(zurueck) == Wort32(roh) : Rohzahl(TYP, zurueck) == r;
    };
    if (liestZurueck(kurz)) return kurz;
    // Takes the fewest digits that read back; 17 are enough to identify any double. 4294967295 at
    // multiplier 1 needs ten. If no text reads back, for instance because the value lies outside
    // the limits, the short one is returned.
    for (int stellen = kStellen + 1; stellen <= 17; ++stellen) {
        const std::string text = Format("%.*G", stellen, v);
        if (liestZurueck(text)) return text;
    }
    return kurz;
}

void TObj_ParamInfo::WertText(std::string& text) const {
    if (IstWerttyp(TYP)) text = WertTextVon(Rohwert);
}

void TObj_ParamInfo::WertebereichText(std::string& text) const {
    double unten = UNTER_GRENZE, oben = OBER_GRENZE;
    if (!GrenzenGelten()) {
        if (TYP == dtSINGLE) {
            unten = -1.5E45;
            oben = 3.4E38;
        } else if (!Rohbereich(TYP, unten, oben)) {
            text = Tx("Undefinierter Wertebereich!");
            return;
        }
        if (MULTIPLIKATOR != 0) {
            // Without limits the raw range is converted to displayed values: dtBYTE with
            // multiplier 0.1 and summand 40 gives -40 to -14.5. A negative multiplier reverses the
            // ends, hence the swap.
            unten = unten * MULTIPLIKATOR - SUMMAND;
            oben = oben * MULTIPLIKATOR - SUMMAND;
            if (unten > oben) std::swap(unten, oben);
        }
    }
    text = Format(Tx("Wertebereich: %s .. %s %s"), Zahltext(unten), Zahltext(oben), Einheitentext);
}

// Returns true only after both roh and eingabe have been replaced; on refusal roh keeps its value.
// Empty input is refused silently, every other refusal shows a message.
bool TObj_ParamInfo::EingabeUebernehmen(std::string& eingabe, uint8_t roh[4]) const {
    if (Trimmen(eingabe).empty()) return false;
    if (!Umrechenbar()) {
        MsgDlg.Zeigen(Tx("Dieser Datentyp wird vom KRB nicht unterst\xFCtzt!"), mtInformation, 0, mbOK);
        return false;
    }
    double v = 0;
    const bool istZahl = ZahlLesen(eingabe, v);
    // Checked apart from the conversion so that the user sees the parameter's own limits instead
    // of the type's range.
    if (istZahl && GrenzenGelten() && (v < UNTER_GRENZE || v > OBER_GRENZE)) {
        std::string bereich;
        WertebereichText(bereich);
        // The literal is split after \xDF because the following e is a hex digit and would be read
        // as part of the escape.
        MsgDlg.Zeigen(Tx("Der eingegebene Wert liegt au\xDF" "erhalb des zul\xE4ssigen Wertebereichs!") + "\n" +
                          Format(Tx("%s!"), bereich),
                      mtFehler, 0, mbOK);
        return false;
    }
    uint8_t neu[4] = {0, 0, 0, 0};
    if (istZahl && RohwertAusZahl(TYP, (v + SUMMAND) / MULTIPLIKATOR, neu)) {
        std::memcpy(roh, neu, sizeof neu);
        // Shows what was really stored: 12.4 for a dtBYTE with multiplier 1 comes back as 12.
        eingabe = WertTextVon(neu);
        return true;
    }
    for (const Typmeldung& m : kTypmeldungen) {
        if (m.typ != TYP) continue;
        // The product in the message is the raw value that did not fit: at multiplier 0.1 and
        // summand 0, 300 appears as 300 * 10, and 3000 exceeds a byte. Umrechenbar has already
        // excluded a multiplier of 0.
        MsgDlg.Zeigen(Format(Tx(m.zeile1), eingabe, Zahltext(1.0 / MULTIPLIKATOR)) + "\n" + Tx(m.zeile2), mtFehler, 0,
                      mbOK);
    }
    return false;
}

bool TObj_ParamInfo::AlsKanalEintragen(TKonfiguration& konfiguration) const {
    auto& kanaele = konfiguration.Kanaele;
    const std::size_t anzahl = std::min<std::size_t>(kanaele.anzahl(), KanaltabelleKapazitaet);
    // Entries are numbered from 1. An existing channel with the same address, SWNO, offset and
    // kind is only renamed, which works even when the table is full.
    for (std::size_t i = 1; i <= anzahl; ++i) {
        TKanal& k = kanaele.nr(i);
        if (k.BusAdr == Busadresse && k.Kanal.get() == SWNO && k.Offs.get() == OFFSET && k.KRQNr == Art) {
            k.Name.set(Name);
            return true;
        }
    }
    if (anzahl >= KanaltabelleKapazitaet) return false;
    // The channel stores the ID in 16 bits; a larger or negative one would be cut to a different
    // ID by the cast below.
    if (ID < 0 || ID > 65535) return false;
    TKanal& k = kanaele.nr(anzahl + 1);
    k.BusAdr = Busadresse;
    k.KRQNr = KanalartParameter;
    k.Name.set(Name);
    k.Kanal = SWNO;
    k.Offs = OFFSET;
    k.CSV_ID = Geraetecode;
    k.ID = static_cast<uint16_t>(ID);
    k.Version = MIN_VERSION;
    // Raised last, once the new entry is filled in.
    kanaele.Anzahl = static_cast<uint16_t>(anzahl + 1);
    return true;
}

void TObj_ParamInfo::GeraetekennungLesen(std::string& text) const {
    uint16_t wert2 = 0, wert0 = 0;
    // A result other than 0 empties the text, so nothing partial or old remains; the two number
    // outputs are not used here.
    if (PnetKennungLesen(Busadresse, text, wert2, wert0) != 0) text.clear();
}

Tobj_ParaminfoList::Tobj_ParaminfoList(const std::string& verzeichnis, const std::string& dateiname)
    : Name(DateinameOhneEndung(dateiname)), Tabelle(std::make_unique<TCSV_KRBParam>(verzeichnis, dateiname)) {
    if (!Tabelle->TabelleLaden()) {
        Ladezustand = -1;
        return;
    }
    Tabelle->Version = 0;
    Tabelle->ProgrammierbareLesen();
    Ladezustand = 0;
    const uint16_t code = GeraetetypCode();
    const std::vector<TProgrammierbarerParameter> eintraege = Tabelle->Programmierbare;
    for (const TProgrammierbarerParameter& e : eintraege) {
        auto& p = *Beschreibungen.emplace_back(std::make_unique<TObj_ParamInfo>());
        // EintragLesen takes no arguments: ID, SUB_ID and Version set in the table select the
        // entry, and the same table object then holds its fields, so they must be copied before
        // the next round.
        Tabelle->ID = e.ID;
        Tabelle->SUB_ID = e.SUB_ID;
        Tabelle->Version = e.MIN_VERSION;
        if (!Tabelle->EintragLesen()) continue;
        p.Geraetecode = code;
        p.ID = e.ID;
        p.SUB_ID = e.SUB_ID;
        p.MIN_VERSION = e.MIN_VERSION;
        // A maximum of 0 means no upper bound; as 65535 it lets the plain range test in
        // ParamInfoSuchen accept every later version.
        p.MAX_VERSION = e.MAX_VERSION == 0 ? 65535 : e.MAX_VERSION;
        Tabelle->Textsprache = 0;
        Tabelle->LangText(p.Langtext);
        Tabelle->HinweisText(p.Hinweistext);
        p.Name = p.Langtext;
        Tabelle->EinheitText(p.Einheitentext);
        p.SWNO = Tabelle->SWNO;
        p.OFFSET = Tabelle->OFFSET;
        p.UNTER_GRENZE = Tabelle->UNTER_GRENZE;
        p.OBER_GRENZE = Tabelle->OBER_GRENZE;
        p.MULTIPLIKATOR = Tabelle->MULTIPLIKATOR;
        p.SUMMAND = Tabelle->SUMMAND;
        p.TYP = Tabelle->TYP;
        p.LAENGE = Tabelle->LAENGE;
        p.VERARBEITUNGSTYP = Tabelle->VERARBEITUNGSTYP;
        p.Busadresse = 0;
        std::memset(p.Rohwert, 0, sizeof p.Rohwert);
        p.Art = KanalartParameter;
    }
    // The loop leaves the last entry's MIN_VERSION behind; the table goes back to the version it
    // had before the loop.
    Tabelle->Version = 0;
}

// Both version bounds are inclusive and the first match wins, so list order decides between
// overlapping entries. The result still belongs to its list; nullptr when nothing fits.
TObj_ParamInfo* ParamInfoSuchen(uint16_t geraetecode, int32_t id, uint16_t version) {
    for (const auto& liste : ParamInfoListen) {
        if (!liste || liste->GeraetetypCode() != geraetecode) continue;
        for (const auto& p : liste->Beschreibungen)
            if (p->ID == id && p->MIN_VERSION <= version && version <= p->MAX_VERSION) return p.get();
    }
    return nullptr;
}
