/*
 * Reads and writes the value of one parameter row through the shared batch Sockel. An access
 * empties the batch, adds a single point, reads or prepares it and then finds it again by its
 * index, with a TSteuerungBelegt object alive throughout. The four bytes of Info.Rohwert link the
 * steps: a read fills them, the display text is made from them and a write sends them. Rows with
 * the command flag show a clock and take a path of their own, both for reading the time and for
 * setting it.
 */
#include "Parametermonitor.h"

#include <algorithm>
#include <cstring>

#include "Editorseiten.h"
#include "Gruppenparameter.h"
#include "KRBCOM.h"
#include "KRBVAR.h"
#include "KRSER32_Komp.h"
#include "Unit_OBJ_Sockel.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"
#include "obj_msgdlg.h"
#include "swtools10.h"

TParamMonitorZeiten ParamMonitorZeiten;

namespace {

// Stores the lowest byte first on any machine: 0x01020304 becomes 04 03 02 01. RohHolen is the
// exact reverse, so both must change together.
void RohSetzen(uint32_t wert, uint8_t roh[4]) {
    for (int i = 0; i < 4; ++i) roh[i] = static_cast<uint8_t>(wert >> (8 * i));
}

// The casts come before the shifts because a byte is otherwise widened to a signed int, which a
// shift by 24 could overflow.
uint32_t RohHolen(const uint8_t roh[4]) {
    return static_cast<uint32_t>(roh[0]) | static_cast<uint32_t>(roh[1]) << 8 | static_cast<uint32_t>(roh[2]) << 16 |
           static_cast<uint32_t>(roh[3]) << 24;
}

// Empties the batch and adds one point; its index.
int32_t Punkt(TCSV_PNET_GeraeteKlasse* tabelle, uint8_t busadresse, uint16_t parameter) {
    // Points of an earlier access are gone after this, so a pointer to one must not be used across
    // a call of Punkt.
    Sockel->Leeren();
    TDatenpunkt& p = Sockel->DatenpunktHinzufuegen();
    p.Verbindung = Kommunikation;
    p.Beschreibung = tabelle;
    p.Busadresse = busadresse;
    p.Parameternummer = parameter;
    p.Element = 0;
    return p.Index;
}

// The controller's parameter alone in the batch, prepared for writing; nullptr with the status (-1
// when the description gives it no data type) on a failure.
TDatenpunkt* SteuerungspunktVorbereiten(uint16_t parameter, int& status) {
    // The pointer returned belongs to the batch and serves only until the batch is emptied again.
    const int32_t index = Punkt(GeraetebeschreibungKRB, Einstellungen.krbbusadr, parameter);
    status = Sockel->Vorbereiten();
    if (status != 0) return nullptr;
    TDatenpunkt* p = Sockel->DatenpunktSuchen(index);
    if (p == nullptr || !p->Beschrieben()) {
        status = -1;
        return nullptr;
    }
    return p;
}

// Makes model names comparable whatever their extension, outer blanks and case: "abc.csv" and
// "ABC" agree.
std::string OhneEndung(const std::string& name) { return Grossbuchstaben(Trimmen(DateinameOhneEndung(name))); }

}  // namespace

// The time grows with the number of rows, up to MaxKanaele, and never falls below the minimum,
// which also covers 0 rows. Device type 0 and a dfue connection count with the slow time per row.
int ParamMonitorIntervall(std::size_t zeilen, int geraetetyp, bool dfue) {
    const int proZeile = geraetetyp == 0 || dfue ? ParamMonitorZeileLangsamMs : ParamMonitorZeileMs;
    const long long ms = static_cast<long long>(std::min<std::size_t>(zeilen, MaxKanaele)) * proZeile;
    return static_cast<int>(std::max<long long>(ms, ParamMonitorZeiten.MindestintervallMs));
}

std::string KeinZugriffText() { return Tx("KEIN ZUGRIFF!"); }

TParamZeile::TParamZeile(std::size_t nummer, const TKonfiguration& konfiguration) {
    const TKanal& k = konfiguration.Kanaele.nr(nummer);
    if (const TObj_ParamInfo* bekannt = ParamInfoSuchen(k.CSV_ID.get(), k.ID.get(), k.Version.get())) {
        Info.Kopieren(*bekannt);
    } else {
        // Without a description the row cannot be read: ID 0 shows "KEIN ZUGRIFF!".
        Info.SWNO = k.Kanal.get();
        Info.OFFSET = k.Offs.get();
        // The one version the channel holds serves as both ends of the range.
        Info.MIN_VERSION = Info.MAX_VERSION = k.Version.get();
    }
    // Address and name belong to the channel, not to the description, so they are set after
    // Kopieren, which could otherwise replace them.
    Info.Busadresse = k.BusAdr;
    Info.Name = k.Name.str();
    std::memset(Info.Rohwert, 0, sizeof Info.Rohwert);
}

// The table stays owned by its list; callers only borrow the pointer. Lists without a table are
// skipped, and without a match the result is nullptr.
TCSV_PNET_GeraeteKlasse* TParamZeile::TabelleSuchen(const std::string& modell) {
    const std::string gesucht = OhneEndung(modell);
    for (const auto& liste : ParamInfoListen)
        if (liste && liste->Tabelle && OhneEndung(liste->Name) == gesucht) return liste->Tabelle.get();
    return nullptr;
}

bool TParamZeile::IstKommando() const { return (Info.VERARBEITUNGSTYP & VerarbeitungKommando) != 0; }

std::string TParamZeile::Bezeichnung() const {
    return ListenbezeichnungBilden(Info.Name, Info.Busadresse, Info.GeraetetypName());
}

std::string TParamZeile::Hinweis(const std::string& kennung) const {
    const std::string text = kennung.empty() ? Info.Langtext : kennung + " - " + Info.Langtext;
    return ListenbezeichnungBilden(text, Info.Busadresse, Info.GeraetetypName());
}

std::string TParamZeile::WertHinweis() const { return WertfeldHinweis(Info); }

// The text is set to the failure text first, so each early return leaves it showing. The result is
// 0, the status of the batch, or -1 when the row itself cannot be read.
int TParamZeile::WertLesen(std::string& text) {
    text = KeinZugriffText();
    if (Info.ID == 0 || Sockel == nullptr) return -1;
    if (IstKommando()) return ZeitLesen(text);
    // Sorts out types without a reading rule before any communication takes place.
    switch (Info.TYP) {
        case dtBYTE: case dtWORD: case dtLWORD: case dtINT8: case dtINT16: case dtINT32: case dtSINGLE: break;
        default: return -1;
    }
    TSteuerungBelegt belegt;
    const int32_t index = Punkt(TabelleSuchen(Info.GeraetetypName()), Info.Busadresse, static_cast<uint16_t>(Info.ID));
    const int status = Sockel->Lesen();
    if (status != 0) return status;
    const TDatenpunkt* p = Sockel->DatenpunktSuchen(index);
    if (p == nullptr) return -1;
    uint32_t w = 0;
    switch (Info.TYP) {
        case dtBYTE: case dtINT8: w = p->ByteHolen(0); break;
        case dtWORD: w = p->WordHolen(0); break;
        // Keeps the sign when widening to 32 bits: -2 becomes 0xFFFFFFFE, not 0x0000FFFE.
        case dtINT16: w = static_cast<uint32_t>(static_cast<int32_t>(p->SmallIntHolen(0))); break;
        case dtLWORD: w = p->LongWordHolen(0); break;
        case dtINT32: w = static_cast<uint32_t>(p->LongIntHolen(0)); break;
        case dtSINGLE: {
            const float f = p->SingleHolen(0);
            // Copies the bit pattern: 1.0 is kept as 0x3F800000. A numeric conversion would lose
            // the fraction.
            std::memcpy(&w, &f, sizeof w);
            break;
        }
        default: return -1;
    }
    // ByteHolen serves both byte types, so the sign is restored here: 0xFE becomes 0xFFFFFFFE,
    // which is -2.
    if (Info.TYP == dtINT8) w = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(w)));
    RohSetzen(w, Info.Rohwert);
    Info.WertText(text);
    return 0;
}

// FesterWert chooses the form of the clock: 1 and 3 are read as date and time, 2 and 4 as a UTC
// time in seconds that is converted to local time. Any other value reads nothing and returns -1
// with the failure text.
int TParamZeile::ZeitLesen(std::string& text) {
    text = KeinZugriffText();
    double zeit = 0;
    int status = -1;
    {
        TSteuerungBelegt belegt;
        switch (Info.FesterWert()) {
            case 1:
            case 3: status = PnetDatumZeitLesen(Info.Busadresse, Info.SWNO, Info.OFFSET, zeit); break;
            case 2:
            case 4: {
                double utc = 0;
                status = PnetSekundenzeitLesen(Info.Busadresse, Info.SWNO, Info.OFFSET, utc);
                bool sommer = false;
                if (status == 0) zeit = OrtszeitAusUtc(sommer, utc);
                break;
            }
            default: break;
        }
    }
    if (status == 0) text = DatumZeitText(22, zeit);
    return status;
}

// Sends the prepared batch and repeats a failure once silently before asking. Each "yes" allows
// two more attempts; any other answer returns the last status. The call can therefore wait for the
// user while the caller's TSteuerungBelegt is still alive.
int TParamZeile::Schreiben() {
    for (;;) {
        int status = Sockel->Schreiben();
        if (status != 0) status = Sockel->Schreiben();
        if (status == 0) return 0;
        if (MsgDlg.Zeigen(Format(Tx("Fehler beim Schreiben von \"%s\"!\nWiederholen?"), Info.Name), mtFehler, 0,
                          mbYes | mbNo) != idYes)
            return status;
    }
}

// Sends what Info.Rohwert holds, so the caller has to put the new value there first.
int TParamZeile::WertSchreiben() {
    if (Sockel == nullptr) return -1;
    TSteuerungBelegt belegt;
    const int32_t index = Punkt(TabelleSuchen(Info.GeraetetypName()), Info.Busadresse, static_cast<uint16_t>(Info.ID));
    // Preparing comes before the value is set, as the point is filled only after its description
    // has been applied.
    if (const int status = Sockel->Vorbereiten(); status != 0) return status;
    TDatenpunkt* p = Sockel->DatenpunktSuchen(index);
    if (p == nullptr) return -1;
    const uint32_t w = RohHolen(Info.Rohwert);
    // The narrow types take the low bytes, which undoes the widening of a read: 0xFFFFFFFE goes
    // out as the byte 0xFE.
    switch (Info.TYP) {
        case dtBYTE: case dtINT8: p->ByteSetzen(static_cast<uint8_t>(w), 0); break;
        case dtWORD: p->WordSetzen(static_cast<uint16_t>(w), 0); break;
        case dtINT16: p->SmallIntSetzen(static_cast<int16_t>(static_cast<uint16_t>(w)), 0); break;
        case dtLWORD: p->LongWordSetzen(w, 0); break;
        case dtINT32: p->LongIntSetzen(static_cast<int32_t>(w), 0); break;
        case dtSINGLE: {
            float f;
            std::memcpy(&f, &w, sizeof f);
            p->SingleSetzen(f, 0);
            break;
        }
        default: return -1;
    }
    return Schreiben();
}

// Two writes to the controller: first the order that names the device's clock, then the start. The
// row's own device is not addressed directly; its bus address travels inside the order.
int TParamZeile::UhrzeitSynchronisieren() {
    if (Sockel == nullptr) return -1;
    TSteuerungBelegt belegt;
    int status = 0;
    TDatenpunkt* p = SteuerungspunktVorbereiten(ParSynchronisationsauftrag, status);
    if (p == nullptr) return status;
    const auto& e = p->Struktur.Elemente;
    // Elements 1..5 and the byte after element 5, which carries the UTC difference.
    if (e.size() < 5 || e[4].OFFSET + 1u >= p->Pufferlaenge) return -1;
    // The offsets come from the description of the order's structure, so only the sequence of the
    // elements is fixed here.
    p->ByteSetzen(Info.Busadresse, e[0].OFFSET);
    p->WordSetzen(Info.SWNO, e[1].OFFSET);
    p->WordSetzen(Info.OFFSET, e[2].OFFSET);
    p->ByteSetzen(0, e[3].OFFSET);
    p->ByteSetzen(Info.FesterWert(), e[4].OFFSET);
    // West of UTC the difference is negative: sent as its two's complement, as the clock is.
    p->ByteSetzen(static_cast<uint8_t>(static_cast<int8_t>(UtcVersatzStunden())), e[4].OFFSET + 1);
    status = Schreiben();
    // Starts only after the order was written. The start empties the batch, so p must not be used
    // from here on.
    if (status == 0) status = SynchronisationStarten();
    return status;
}

// When called from UhrzeitSynchronisieren, a second TSteuerungBelegt is created while the first
// still lives, so that type has to bear nesting.
int TParamZeile::SynchronisationStarten() {
    if (Sockel == nullptr) return -1;
    TSteuerungBelegt belegt;
    int status = 0;
    TDatenpunkt* p = SteuerungspunktVorbereiten(ParSynchronisationStarten, status);
    if (p == nullptr) return status;
    p->ByteSetzen(SynchronisationStartwert, 0);
    return Schreiben();
}
