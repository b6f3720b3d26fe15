/*
 * Moves a batch of data points between devices and one shared Transferpuffer, joining neighbouring
 * points into common transfers. Aufloesen gets each point's firmware version, has its description
 * work out address and length, and assigns it a place in the buffer. Lesen does this itself and
 * then fills the buffer; for writing, Vorbereiten comes first, then the values are set, then
 * Schreiben sends them. BlockLesen and BlockSchreiben sort the points, group them and copy between
 * the buffer and each group's span. The value methods touch only the buffer, where numbers stand
 * high byte first.
 */
#include "Unit_OBJ_Sockel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "KRSER32_Komp.h"
#include "swtools10.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kNichtAdressierbar = -2;
constexpr int kKeinePunkte = -1;
// Where a device keeps its firmware version.
constexpr uint16_t kVersionSWNr = 1;
constexpr uint16_t kVersionOffset = 2;

// Bus address 1, softwire number 2 and offset 3 give 16777216 + 131072 + 3 = 16908291. For
// softwire numbers up to 255 this orders by address, then number, then offset.
int64_t Schluessel(const TDatenpunkt& p) {
    return (int64_t{p.Busadresse} << 24) + (int64_t{p.SWNr} << 16) + p.Offset;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Values of a point.

uint8_t* TDatenpunkt::Bytes(int index, int anzahl) const {
    // index counts from the point's own Pufferoffset, while the limit is the end of the whole
    // buffer. The sum is formed in 64 bits so that a large index cannot overflow past the check.
    // The pointer holds only until Aufloesen or Leeren changes the buffer.
    auto& puffer = Sockel->Transferpuffer;
    const int64_t start = int64_t{Pufferoffset} + index;
    if (index < 0 || anzahl < 0 || start + anzahl > static_cast<int64_t>(puffer.size()))
        throw std::out_of_range(Format("Datenpunkt %d: Index %d au\xDF" "erhalb des Transferpuffers", Index, index));
    return puffer.data() + start;
}

uint8_t TDatenpunkt::ByteHolen(int index) const { return *Bytes(index, 1); }

uint16_t TDatenpunkt::WordHolen(int index) const {
    const uint8_t* b = Bytes(index, 2);
    // The bytes 0x12 0x34 give 0x1234, whatever the byte order of the host.
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

int16_t TDatenpunkt::SmallIntHolen(int index) const { return static_cast<int16_t>(WordHolen(index)); }

uint32_t TDatenpunkt::LongWordHolen(int index) const {
    const uint8_t* b = Bytes(index, 4);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

int32_t TDatenpunkt::LongIntHolen(int index) const { return static_cast<int32_t>(LongWordHolen(index)); }

float TDatenpunkt::SingleHolen(int index) const {
    const uint32_t bits = LongWordHolen(index);
    // All exponent bits set with a non-zero mantissa is a NaN; one without the top mantissa bit is
    // signalling and reads as 0. So 0x7F800001 gives 0.0, while 0x7FC00000 stays a NaN and
    // 0x7F800000 stays infinity.
    const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
    const bool leise = (bits & 0x00400000u) != 0;
    if (nan && !leise) return 0.0f;
    return std::bit_cast<float>(bits);
}

std::string TDatenpunkt::TextHolen(int index, int breite) const {
    const uint8_t* b = Bytes(index, breite);
    std::string text;
    // A zero byte ends the text early and 0xFF counts as a blank: the bytes 'A', 0xFF, 'B', 0 give
    // "A B".
    for (int i = 0; i < breite && b[i] != 0; ++i) text += b[i] == 0xFF ? ' ' : static_cast<char>(b[i]);
    return Trimmen(text);
}

void TDatenpunkt::ByteSetzen(uint8_t wert, int index) { *Bytes(index, 1) = wert; }

void TDatenpunkt::WordSetzen(uint16_t wert, int index) {
    uint8_t* b = Bytes(index, 2);
    b[0] = static_cast<uint8_t>(wert >> 8);
    b[1] = static_cast<uint8_t>(wert);
}

void TDatenpunkt::SmallIntSetzen(int16_t wert, int index) { WordSetzen(static_cast<uint16_t>(wert), index); }

void TDatenpunkt::LongWordSetzen(uint32_t wert, int index) {
    uint8_t* b = Bytes(index, 4);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(wert >> (24 - 8 * i));
}

void TDatenpunkt::LongIntSetzen(int32_t wert, int index) { LongWordSetzen(static_cast<uint32_t>(wert), index); }

void TDatenpunkt::SingleSetzen(float wert, int index) { LongWordSetzen(std::bit_cast<uint32_t>(wert), index); }

void TDatenpunkt::TextSetzen(const std::string& text, int index, int breite) {
    uint8_t* b = Bytes(index, breite);
    // The copy below takes exactly breite bytes, so the text must be padded to at least that
    // length; a longer one is cut.
    const std::string feld = TextRechtsAuffuellen(text, ' ', breite);
    std::memcpy(b, feld.data(), static_cast<size_t>(breite));
}

// ---------------------------------------------------------------------------------------------------
// Firmware versions.

int TDatenpunkt::VersionHolen() {
    Firmwareversion = 0;
    if (!Verbindung) return kNichtAdressierbar;
    auto& liste = Sockel->Versionsliste;
    const auto jetzt = Clock::now();
    // Expired entries are dropped; the newest entry of a device decides.
    std::erase_if(liste, [&](const TVersion& v) { return jetzt - v.Gefuellt >= Sockel->Versionsgueltigkeit; });
    for (auto it = liste.rbegin(); it != liste.rend(); ++it)
        if (it->Verbindung == Verbindung->Seriennummer() && it->Busadresse == Busadresse) {
            Firmwareversion = it->Firmwareversion;
            break;
        }
    // 0 doubles as "not found", so a device whose stored version is 0 is asked again on each call.
    if (Firmwareversion != 0) return 0;
    return VersionAbfragen();
}

int TDatenpunkt::VersionAbfragen() {
    // The address is narrowed to 8 bits below; without this check 256 would reach node 0.
    if (!Verbindung || Busadresse > 255) return kNichtAdressierbar;
    uint8_t b[2] = {0, 0};
    const int ergebnis =
        Verbindung->PnetLesen(static_cast<uint8_t>(Busadresse), kVersionSWNr, kVersionOffset, 2, b, 1, 0);
    if (ergebnis != 0) return ergebnis;
    Firmwareversion = static_cast<uint16_t>(b[0] << 8 | b[1]);
    // Appended at the end, where the backward search in VersionHolen meets it first. A failed
    // query stores nothing.
    Sockel->Versionsliste.push_back({Verbindung->Seriennummer(), Busadresse, Firmwareversion, Clock::now()});
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// The batch.

void TSockel::Leeren() {
    punkte_.clear();
    Transferpuffer.clear();
}

TDatenpunkt& TSockel::DatenpunktHinzufuegen() {
    // The index is the count before adding, so it starts at 0 and again at 0 after Leeren. Points
    // are held by pointer, so references to them survive both growth and sorting.
    punkte_.push_back(std::make_unique<TDatenpunkt>(*this, static_cast<int32_t>(punkte_.size())));
    return *punkte_.back();
}

// Compares the stored index instead of using it as a position, because Sortieren changes the
// order.
TDatenpunkt* TSockel::DatenpunktSuchen(int32_t index) {
    for (auto& p : punkte_)
        if (p->Index == index) return p.get();
    return nullptr;
}

int TSockel::ErgebnisWandeln(int code) {
    // Device errors (-256 x n) and KRJ master refusals (-65536 x n) come back positive; every other
    // code, the communication library's among them, stays as it is.
    for (int einheit : {256, 65536})
        if (code < 0 && code % einheit == 0 && -(code / einheit) >= 1 && -(code / einheit) <= 255) return -code;
    return code;
}

// Stops at the first point that fails; the points before it are then already resolved, but
// Transferpuffer keeps its former size and content.
int TSockel::Aufloesen() {
    if (punkte_.empty()) return kNichtAdressierbar;
    int32_t position = 0;
    for (auto& zeiger : punkte_) {
        TDatenpunkt& p = *zeiger;
        TCSV_PNET_GeraeteKlasse* b = p.Beschreibung;
        if (!b || !p.Verbindung || p.Busadresse > 255) return kNichtAdressierbar;
        // The description needs number, element and firmware version before StrukturLesen looks up
        // the structure.
        b->ID = p.Parameternummer;
        b->SUB_ID = p.Element;
        if (const int r = p.VersionHolen(); r != 0) return r;
        b->Version = p.Firmwareversion;
        p.SWNr = 0;
        p.Offset = 0;
        if (b->StrukturLesen()) {
            p.Struktur = b->Struktur;
            if (!b->AdresseBerechnen(p.Blockindex, p.Softwireindex, p.Element, p.SWNr, p.Offset))
                return kNichtAdressierbar;
            p.Pufferlaenge = p.Struktur.LAENGE;
            p.Datentyp = p.Struktur.TYP;
        } else {
            // A point without a structure still gets a place of fixed length, so the places of the
            // points after it stay consistent.
            p.Datentyp = dtUnbekannt;
            p.Struktur = TDatenblockStruktur{};
            p.Struktur.LAENGE = kUnbeschriebeneLaenge;
            p.Pufferlaenge = kUnbeschriebeneLaenge;
        }
        // Lengths 2, 4 and 1 give the places 0, 2 and 6 and a buffer of 7 bytes.
        p.Pufferoffset = position;
        position += p.Pufferlaenge;
    }
    // Zeroes the whole buffer, so values set before this are lost.
    Transferpuffer.assign(static_cast<size_t>(position), 0);
    return 0;
}

// Only the pointers move; each point keeps its Pufferoffset, so values already set stay with it.
// GruppenBilden looks only at following points and relies on this order.
void TSockel::Sortieren() {
    std::stable_sort(punkte_.begin(), punkte_.end(),
                     [](const auto& a, const auto& b) { return Schluessel(*a) < Schluessel(*b); });
}

// Ende is the index after the group's last point. A point that is not described forms a group of
// its own that is not transferred. A single point may be longer than a block; Stueckweise then
// splits it.
std::vector<TSockelGruppe> TSockel::GruppenBilden(bool schreiben) const {
    std::vector<TSockelGruppe> gruppen;
    size_t i = 0;
    while (i < punkte_.size()) {
        const TDatenpunkt& erster = *punkte_[i];
        TSockelGruppe g;
        g.Erster = i;
        g.Uebertragen = erster.Beschrieben();
        uint32_t spanne = erster.Pufferlaenge;
        size_t j = i + 1;
        if (erster.Beschrieben()) {
            for (; j < punkte_.size(); ++j) {
                const TDatenpunkt& p = *punkte_[j];
                const TDatenpunkt& vorher = *punkte_[j - 1];
                if (!p.Beschrieben() || p.Busadresse != erster.Busadresse || p.SWNr != erster.SWNr) break;
                // Keeps the unsigned subtraction below from wrapping.
                if (p.Offset < erster.Offset) break;
                const uint32_t ende = uint32_t{p.Offset} - erster.Offset + p.Pufferlaenge;
                if (ende > kSockelBlockgroesse) break;
                // A read may cover gaps, a write may not: with 2 bytes each at offsets 0 and 4,
                // reading can take one span of 6, but writing needs two groups, or the bytes at 2
                // and 3 would be overwritten.
                if (schreiben && p.Offset != uint32_t{vorher.Offset} + vorher.Pufferlaenge) break;
                // A point lying inside an earlier one must not shorten the span.
                spanne = std::max(spanne, ende);
            }
        }
        g.Ende = j;
        g.Spanne = static_cast<uint16_t>(std::min<uint32_t>(spanne, 65535));
        gruppen.push_back(g);
        i = j;
    }
    return gruppen;
}

int TSockel::Lesen() {
    int ergebnis = Aufloesen();
    if (ergebnis == 0) ergebnis = BlockLesen();
    return ErgebnisWandeln(ergebnis);
}

int TSockel::Vorbereiten() { return ErgebnisWandeln(Aufloesen()); }

// Does not resolve the points again, since that would clear the values about to be sent.
int TSockel::Schreiben() { return ErgebnisWandeln(BlockSchreiben()); }

int TSockel::Stueckweise(const TDatenpunkt& erster, std::vector<uint8_t>& spanne, bool schreiben) const {
    // The last byte may lie at 65535: offset 65530 with 6 bytes passes, with 7 it is refused, as a
    // later block's offset could wrap to the start.
    if (uint32_t{erster.Offset} + spanne.size() > 65536) return kNichtAdressierbar;
    const auto knoten = static_cast<uint8_t>(erster.Busadresse);
    const auto wiederholungen = static_cast<uint8_t>(Wiederholungen);
    for (size_t pos = 0; pos < spanne.size(); pos += kSockelBlockgroesse) {
        const auto n = static_cast<uint16_t>(std::min<size_t>(kSockelBlockgroesse, spanne.size() - pos));
        const auto offset = static_cast<uint16_t>(erster.Offset + pos);
        uint8_t* stueck = spanne.data() + pos;
        TKRSER32& v = *erster.Verbindung;
        const int ergebnis = schreiben ? v.PnetSchreiben(knoten, erster.SWNr, offset, n, stueck, wiederholungen, 0)
                                       : v.PnetLesen(knoten, erster.SWNr, offset, n, stueck, wiederholungen, 0);
        // Blocks before the failing one have already been transferred; a write is not undone.
        if (ergebnis != 0) return ergebnis;
    }
    return 0;
}

// The block methods copy without bounds checks of their own, so this must hold before they start.
bool TSockel::PufferPasst() const {
    for (const auto& p : punkte_)
        if (int64_t{p->Pufferoffset} + p->Pufferlaenge > static_cast<int64_t>(Transferpuffer.size())) return false;
    return true;
}

int TSockel::BlockLesen() {
    Sortieren();
    if (!PufferPasst()) return kNichtAdressierbar;
    // Remains only when there are no points, which Schreiben then reports as -1; Lesen has already
    // ended with -2 in Aufloesen.
    int ergebnis = kKeinePunkte;
    std::vector<uint8_t> spanne;
    for (const TSockelGruppe& g : GruppenBilden(false)) {
        const TDatenpunkt& erster = *punkte_[g.Erster];
        spanne.assign(g.Spanne, 0);
        ergebnis = 0;
        if (g.Uebertragen) {
            // Rounds up, so one byte more than a full block counts as two. Counted before the
            // transfer, so failed ones are included.
            RegelBloecke += (g.Spanne + kSockelBlockgroesse - 1) / kSockelBlockgroesse;
            ergebnis = Stueckweise(erster, spanne, false);
            if (ergebnis != 0) return ergebnis;
        }
        for (size_t k = g.Erster; k < g.Ende; ++k) {
            const TDatenpunkt& p = *punkte_[k];
            // Never negative, because no point in a group starts before its first. Overlapping
            // points each receive their own copy; a group that is not transferred copies zeros.
            const size_t relativ = p.Offset - erster.Offset;
            std::copy_n(spanne.begin() + static_cast<std::ptrdiff_t>(relativ), p.Pufferlaenge,
                        Transferpuffer.begin() + p.Pufferoffset);
        }
    }
    return ergebnis;
}

int TSockel::BlockSchreiben() {
    Sortieren();
    if (!PufferPasst()) return kNichtAdressierbar;
    int ergebnis = kKeinePunkte;
    std::vector<uint8_t> spanne;
    for (const TSockelGruppe& g : GruppenBilden(true)) {
        const TDatenpunkt& erster = *punkte_[g.Erster];
        ergebnis = 0;
        if (!g.Uebertragen) continue;
        RegelBloecke += (g.Spanne + kSockelBlockgroesse - 1) / kSockelBlockgroesse;
        // Counts the blocks a write would need without sending anything; the result is 0.
        if (NurZaehlen) continue;
        spanne.assign(g.Spanne, 0);
        // Write groups have no gaps, so the points fill the span completely.
        for (size_t k = g.Erster; k < g.Ende; ++k) {
            const TDatenpunkt& p = *punkte_[k];
            const size_t relativ = p.Offset - erster.Offset;
            std::copy_n(Transferpuffer.begin() + p.Pufferoffset, p.Pufferlaenge,
                        spanne.begin() + static_cast<std::ptrdiff_t>(relativ));
        }
        ergebnis = Stueckweise(erster, spanne, true);
        if (ergebnis != 0) return ergebnis;
    }
    return ergebnis;
}
