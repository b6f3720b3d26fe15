/*
 * Reads a ring of fixed-size entries out of controller memory into one flat byte buffer.
 * Initialisieren must come first, since later addresses and counts are computed from the geometry
 * it stores. StartIndex and SchreibIndex then give the slot range, which EintraegeLesen turns into
 * block reads split at bank ends. Parameters go through the batch, entry bytes straight through
 * the connection. Index and count methods report failures in Fehler, because their return value
 * alone can be ambiguous.
 */
#include "Unit_obj_Ereignisliste_BasisKlasse.h"

#include <algorithm>
#include <cstring>

#include "KRSER32_Komp.h"
#include "Unit_OBJ_Sockel.h"
#include "swtools10.h"

int TEreignisliste_BasisKlasse::Leseversuche = 4;
uint32_t TEreignisliste_BasisKlasse::LesepauseMs = 500;

namespace {

constexpr int kPnetDatenMax = 56;
constexpr int kKleinsterEintrag = 6;  // time value and event number
constexpr int kKeineVerbindung = -4;
constexpr uint8_t kWiederholungen = 2;
// Bytes of the ring reserved before the first read; the buffer grows beyond as entries arrive.
constexpr int64_t kVorabPuffer = 1 << 20;

}  // namespace

TEreignisliste_BasisKlasse::TEreignisliste_BasisKlasse(TSockel* sockel, TCSV_PNET_GeraeteKlasse* beschreibung,
                                                       TKRSER32* kommunikation)
    : Sockel(sockel), Kommunikation(kommunikation), Beschreibung(beschreibung),
      Text(std::make_unique<TEreignistextklasse>()) {}

TEreignisliste_BasisKlasse::~TEreignisliste_BasisKlasse() = default;

int32_t TEreignisliste_BasisKlasse::Kapazitaet() const {
    if (Eintragsgroesse < kKleinsterEintrag || LetzteBank < ErsteBank) return 0;
    // LetzterOffset is inclusive, hence + 1: banks 1 to 2 with last offset 4463 give 65536 + 4464
    // = 70000 bytes, or 7000 slots of 10. A remainder too short for a slot is dropped.
    const int64_t bytes = static_cast<int64_t>(LetzteBank - ErsteBank) * 65536 + LetzterOffset + 1;
    return static_cast<int32_t>(bytes / Eintragsgroesse);
}

int TEreignisliste_BasisKlasse::Initialisieren(uint16_t busadresse, uint16_t parameternummer) {
    Busadresse = busadresse;
    Parameternummer = parameternummer;
    std::vector<uint16_t> nummern;
    for (uint16_t i = 0; i < 6; ++i) nummern.push_back(static_cast<uint16_t>(parameternummer + i));
    std::vector<uint32_t> werte;
    uint16_t version = 0;
    Fehler = ParameterLesen(nummern, werte, version);
    if (Fehler != 0) return Fehler;
    // The cast keeps the low byte, 262 becoming 6, which is why the range check below looks at
    // werte[0] instead.
    Eintragsgroesse = static_cast<uint8_t>(werte[0]);
    SchreibBank = static_cast<uint16_t>(werte[1]);
    SchreibOffset = static_cast<uint16_t>(werte[2]);
    ErsteBank = static_cast<uint16_t>(werte[3]);
    LetzteBank = static_cast<uint16_t>(werte[4]);
    LetzterOffset = static_cast<uint16_t>(werte[5]);
    Geraeteversion = version;
    // A controller whose ring holds nothing answers with a descriptor of zeros: a log without
    // entries, not a failure.
    if (std::all_of(werte.begin(), werte.end(), [](uint32_t w) { return w == 0; })) return 0;
    // Entries must hold time and number and fit one frame; the ring must hold a slot.
    if (werte[0] < kKleinsterEintrag || werte[0] > kPnetDatenMax || Kapazitaet() == 0) {
        Fehler = -1;
        return Fehler;
    }
    return 0;
}

// Pauses after the last failed attempt too, so with the defaults a dead block costs 2 seconds of
// waiting before its last error is returned. These attempts come on top of the retries
// SpeicherLesen hands to the connection.
int TEreignisliste_BasisKlasse::BlockLesen(uint16_t bank, uint16_t offset, uint16_t n, uint8_t* ziel) {
    int ergebnis = -1;
    for (int versuch = 1; versuch <= Leseversuche; ++versuch) {
        ergebnis = SpeicherLesen(bank, offset, n, ziel);
        if (ergebnis == 0) return 0;
        Warten(LesepauseMs);
    }
    return ergebnis;
}

// Reading starts at slot 1 until the ring has wrapped; a non-zero time in slot 0 shows that it
// has. False also stands for a failed read, so callers must look at Fehler.
bool TEreignisliste_BasisKlasse::IstUebergelaufen() {
    if (Eintragsgroesse < kKleinsterEintrag) return false;
    std::vector<uint8_t> eintrag(Eintragsgroesse, 0);
    Fehler = SpeicherLesen(ErsteBank, 0, Eintragsgroesse, eintrag.data());
    if (Fehler != 0) return false;
    return eintrag[0] != 0 || eintrag[1] != 0 || eintrag[2] != 0 || eintrag[3] != 0;
}

int32_t TEreignisliste_BasisKlasse::SchreibzeigerLesen() {
    std::vector<uint32_t> werte;
    uint16_t version = 0;
    Fehler = ParameterLesen({static_cast<uint16_t>(Parameternummer + 1), static_cast<uint16_t>(Parameternummer + 2)},
                            werte, version);
    if (Fehler != 0) return 0;
    SchreibBank = static_cast<uint16_t>(werte[0]);
    SchreibOffset = static_cast<uint16_t>(werte[1]);
    if (Eintragsgroesse == 0 || SchreibBank < ErsteBank) return 0;
    // Computed in 64 bits, because the bank distance times 65536 can exceed int32. One bank on, at
    // offset 4464 with 10-byte entries, gives 70000 / 10 = slot 7000.
    return static_cast<int32_t>((static_cast<int64_t>(SchreibBank - ErsteBank) * 65536 + SchreibOffset) /
                                Eintragsgroesse);
}

int32_t TEreignisliste_BasisKlasse::SchreibIndex() { return SchreibzeigerLesen(); }

// Since 0 is also a valid count, Fehler is checked after each step; IstUebergelaufen would
// otherwise overwrite the error of the first one.
int32_t TEreignisliste_BasisKlasse::Eintragszahl() {
    const int32_t w = SchreibzeigerLesen();
    if (Fehler != 0) return 0;
    const bool voll = IstUebergelaufen();
    if (Fehler != 0) return 0;
    return voll ? Kapazitaet() : w;
}

int32_t TEreignisliste_BasisKlasse::StartIndex() {
    if (!IstUebergelaufen()) return Fehler != 0 ? -1 : 1;
    const int32_t kapazitaet = Eintragszahl();
    if (Fehler != 0) return -1;
    const int32_t w = SchreibzeigerLesen();
    if (Fehler != 0) return -1;
    // With capacity 100, a write index of 100 lies beyond the ring, 99 starts at 0, and 50 starts
    // at 52. The -2 leaves Fehler at 0.
    if (kapazitaet < w + 1) return -2;
    if (kapazitaet == w + 1) return 0;
    return (w + 2) % kapazitaet;
}

int TEreignisliste_BasisKlasse::EintraegeLesen(int32_t start, int32_t& ende, int32_t& anzahl) {
    const int32_t zahl = Eintragszahl();
    if (Fehler != 0) return Fehler;
    if (start < 0) return -2;
    const int32_t kapazitaet = Kapazitaet();
    if (zahl == 0) {
        // A ring that never overflowed and holds nothing yet.
        Daten.clear();
        Anzahl = anzahl = 0;
        return 0;
    }
    if (zahl < start || start >= kapazitaet) {
        Fehler = -1;
        return -1;
    }
    ende = std::min({ende, zahl, kapazitaet - 1});
    if (ende < 0) ende = 0;
    // An ende below start means that the range wraps: capacity 100, start 52 and ende 50 give 100
    // + 50 - 52 + 1 = 99 entries.
    anzahl = ende >= start ? ende - start + 1 : kapazitaet + ende - start + 1;
    Anzahl = anzahl;
    if (Fortschritt && !Fortschritt(0, anzahl)) return -10;

    const int groesse = Eintragsgroesse;
    // Whole entries per read: 10-byte entries go 50 bytes at a time, 30-byte ones singly. An entry
    // size above 56 would make this 0, which Initialisieren rules out.
    const int block = (kPnetDatenMax / groesse) * groesse;
    const int64_t gesamt = static_cast<int64_t>(anzahl) * groesse;
    // The buffer grows with the bytes the controller delivers: a damaged descriptor may claim a ring
    // of gigabytes, which must not be claimed from memory before a byte of it has arrived.
    Daten.clear();
    Daten.reserve(static_cast<std::size_t>(std::min<int64_t>(gesamt, kVorabPuffer)));
    // The ring ends with its last whole slot, even when the last bank holds a few bytes more.
    const int64_t ringEnde = static_cast<int64_t>(kapazitaet) * groesse - 1;
    // The last offset used within the last bank. A single bank with LetzterOffset 1005 and 10-byte
    // entries has 100 slots, so this is 999.
    const int64_t letzteGrenze = ringEnde - static_cast<int64_t>(LetzteBank - ErsteBank) * 65536;
    const int64_t beginn = static_cast<int64_t>(start) * groesse;
    int64_t bank = ErsteBank + beginn / 65536;
    int64_t offset = beginn % 65536;
    int64_t fertig = 0;
    while (fertig < gesamt) {
        const int64_t grenze = bank == LetzteBank ? letzteGrenze : 65535;
        const int64_t offen = gesamt - fertig;
        int64_t n = block, rest = 0;
        bool umbruch = false;
        // An entry may straddle two banks. A block of 50 at offset 65500 splits into n = 36 up to
        // 65535 and rest = 14 from offset 0 of the next bank. A block ending exactly at the limit
        // also comes here, with rest 0, so that umbruch moves on to the next bank.
        if (offset + block > grenze) {
            n = grenze - offset + 1;
            rest = std::min<int64_t>(block, offen) - n;
            umbruch = offset + offen - 1 > grenze;
        }
        n = std::min(n, offen);
        // A piece without bytes would not advance fertig, and the loop would not end.
        if (n <= 0) {
            Fehler = -1;
            return -1;
        }
        Daten.resize(static_cast<std::size_t>(fertig + n));
        const int r = BlockLesen(static_cast<uint16_t>(bank), static_cast<uint16_t>(offset), static_cast<uint16_t>(n),
                                 Daten.data() + fertig);
        if (r != 0) {
            Fehler = r;
            return r;
        }
        fertig += n;
        if (Fortschritt && !Fortschritt(static_cast<int32_t>(fertig / groesse), anzahl)) return -10;
        if (umbruch) {
            bank = bank == LetzteBank ? ErsteBank : bank + 1;
            rest = std::clamp<int64_t>(rest, 0, gesamt - fertig);
            if (rest > 0) {
                Daten.resize(static_cast<std::size_t>(fertig + rest));
                const int r2 = BlockLesen(static_cast<uint16_t>(bank), 0, static_cast<uint16_t>(rest), Daten.data() + fertig);
                if (r2 != 0) {
                    Fehler = r2;
                    return r2;
                }
                fertig += rest;
            }
            offset = rest;
        } else {
            offset += n;
        }
    }
    // The removal corrects only the member Anzahl, so the caller's count is copied from it.
    if (FuehrendeLeereEntfernen()) anzahl = Anzahl;
    return 0;
}

// Searches from the back, so one empty entry discards everything before it: of five entries with
// index 1 empty, two go and three stay. If the last one is empty, nothing is left.
bool TEreignisliste_BasisKlasse::FuehrendeLeereEntfernen() {
    const std::size_t groesse = Eintragsgroesse;
    if (groesse == 0) return false;
    const std::size_t eintraege = std::min<std::size_t>(static_cast<std::size_t>(std::max(Anzahl, 0)), Daten.size() / groesse);
    for (std::size_t i = eintraege; i-- > 0;) {
        const uint8_t* e = Daten.data() + i * groesse;
        if (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0) {
            Daten.erase(Daten.begin(), Daten.begin() + static_cast<std::ptrdiff_t>((i + 1) * groesse));
            Anzahl = static_cast<int32_t>(eintraege - i - 1);
            return true;
        }
    }
    return false;
}

int TEreignisliste_BasisKlasse::ParameterLesen(const std::vector<uint16_t>& nummern, std::vector<uint32_t>& werte,
                                               uint16_t& version) {
    if (Sockel == nullptr || Kommunikation == nullptr) return kKeineVerbindung;
    Sockel->Leeren();
    for (uint16_t nummer : nummern) {
        TDatenpunkt& p = Sockel->DatenpunktHinzufuegen();
        p.Verbindung = Kommunikation;
        p.Beschreibung = Beschreibung;
        p.Busadresse = Busadresse;
        p.Parameternummer = nummer;
    }
    if (const int r = Sockel->Lesen(); r != 0) return r;
    werte.clear();
    for (std::size_t i = 0; i < nummern.size(); ++i) {
        // Looked up by number, not by list position, because the batch sorts its points. A
        // one-byte parameter is read as a byte, as WordHolen would take in a byte beyond the
        // point.
        const TDatenpunkt& p = *Sockel->DatenpunktSuchen(static_cast<int32_t>(i));
        werte.push_back(p.Pufferlaenge >= 2 ? p.WordHolen(0) : p.ByteHolen(0));
        if (i == 0) version = p.Firmwareversion;
    }
    return 0;
}

int TEreignisliste_BasisKlasse::SpeicherLesen(uint16_t bank, uint16_t offset, uint16_t n, uint8_t* ziel) {
    if (Kommunikation == nullptr) return kKeineVerbindung;
    return Kommunikation->PnetLesen(static_cast<uint8_t>(Busadresse), bank, offset, n, ziel, kWiederholungen, 0);
}
