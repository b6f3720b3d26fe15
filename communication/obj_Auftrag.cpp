/*
 * Gives locked access to a job's bytes, read position and retry counts. The reading methods start
 * at Leseposition but do not advance it, so a caller moves it with LesepositionSetzen between
 * values. Status is atomic and is tested without the lock. The mutex is not recursive, so no
 * method here calls another that locks.
 */
#include "obj_Auftrag.h"

#include <algorithm>
#include <stdexcept>

TAuftrag::TAuftrag(int16_t dienst) : Dienst(dienst) {}

TAuftrag::~TAuftrag() = default;

uint8_t TAuftrag::ByteLesen() const {
    std::lock_guard lock(sperre_);
    return Leseposition < Daten.size() ? Daten[Leseposition] : 0;
}

uint16_t TAuftrag::WortLesen() const {
    std::lock_guard lock(sperre_);
    // High byte first: 0x12, 0x34 gives 0x1234. A single byte left at the end gives 0, not half a
    // value.
    if (static_cast<size_t>(Leseposition) + 2 > Daten.size()) return 0;
    return static_cast<uint16_t>(Daten[Leseposition] << 8 | Daten[Leseposition + 1]);
}

void TAuftrag::TextLesen(std::string& text) const {
    std::lock_guard lock(sperre_);
    text.clear();
    for (size_t i = Leseposition; i < Daten.size(); ++i) {
        if (Daten[i] == 0) break;
        if (Textlaenge != 0 && i == static_cast<size_t>(Leseposition) + Textlaenge) break;
        text += Daten[i] == 0xFF ? ' ' : static_cast<char>(Daten[i]);
    }
    // Blanks and control characters go at both ends.
    const auto rand = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    // The unsigned comparison in rand keeps bytes from 0x80 up, which a signed char would turn
    // negative and trim.
    size_t anfang = 0;
    while (anfang < text.size() && rand(text[anfang])) ++anfang;
    size_t ende = text.size();
    while (ende > anfang && rand(text[ende - 1])) --ende;
    text = text.substr(anfang, ende - anfang);
}

void TAuftrag::PrioritaetSetzen(uint16_t wert) {
    std::lock_guard lock(sperre_);
    Prioritaet = wert;
}

uint16_t TAuftrag::PrioritaetLesen() const {
    std::lock_guard lock(sperre_);
    return Prioritaet;
}

void TAuftrag::LesepositionSetzen(uint16_t wert) {
    std::lock_guard lock(sperre_);
    Leseposition = wert;
}

bool TAuftrag::IstAktiv() const {
    // One copy serves both tests. With two reads, a job going from sent back to queued in between
    // could match neither.
    const TAuftragsStatus s = Status;
    return s == kAuftragEingereiht || s == kAuftragGesendet;
}

void TAuftrag::AnzahlSetzen(uint16_t wert) {
    std::lock_guard lock(sperre_);
    Anzahl = wert;
}

bool TAuftrag::IstFehler() const { return Status < 0; }

uint8_t TAuftrag::DatenByte(int index) const {
    std::lock_guard lock(sperre_);
    if (index < 0 || static_cast<size_t>(index) >= Daten.size())
        throw std::out_of_range("TAuftrag::DatenByte: index outside the data");
    return Daten[index];
}

void TAuftrag::DatenByteSetzen(int index, uint8_t wert) {
    std::lock_guard lock(sperre_);
    if (index < 0 || static_cast<size_t>(index) >= Daten.size())
        throw std::out_of_range("TAuftrag::DatenByteSetzen: index outside the data");
    Daten[index] = wert;
}

int TAuftrag::Laenge() const {
    std::lock_guard lock(sperre_);
    return static_cast<int>(Daten.size());
}

void TAuftrag::LaengeSetzen(int laenge) {
    std::lock_guard lock(sperre_);
    Daten.resize(laenge > 0 ? static_cast<size_t>(laenge) : 0);
}

void TAuftrag::DatenHolen(int s, int o, TDaten& ziel, int n) const {
    std::lock_guard lock(sperre_);
    // All or nothing: s = 2 and n = 4 need six bytes, and with fewer the whole target is emptied,
    // including anything before o.
    if (n <= 0 || s < 0 || o < 0 || Daten.size() < static_cast<size_t>(s) + n) {
        ziel.clear();
        return;
    }
    if (ziel.size() < static_cast<size_t>(o) + n) ziel.resize(static_cast<size_t>(o) + n);
    std::copy_n(Daten.begin() + s, n, ziel.begin() + o);
}

void TAuftrag::DatenSetzen(int s, int d, const TDaten& quelle, int n) {
    std::lock_guard lock(sperre_);
    if (s < 0 || static_cast<size_t>(s) >= quelle.size() || d < 0)
        throw std::out_of_range("TAuftrag::DatenSetzen: source index outside the source");
    if (n < 0) n = 0;
    n = std::min<int>(n, static_cast<int>(quelle.size()) - s);
    // The new length is exactly d + n, so older bytes behind it are dropped and a gap before d is
    // filled with zeros. Ten source bytes with s = 7, n = 5 leave n = 3; d = 2 then gives five
    // bytes.
    Daten.resize(static_cast<size_t>(d) + n);
    std::copy_n(quelle.begin() + s, n, Daten.begin() + d);
}

void TAuftrag::VersucheZuruecksetzen() {
    std::lock_guard lock(sperre_);
    RestVersuche = Wiederholungen;
}

void TAuftrag::WiederholungenSetzen(uint8_t wert) {
    std::lock_guard lock(sperre_);
    // RestVersuche stays as it is until the next VersucheZuruecksetzen or queuing copies this
    // number.
    Wiederholungen = wert;
}

void TAuftrag::VersuchVerbrauchen() {
    std::lock_guard lock(sperre_);
    --RestVersuche;
}
