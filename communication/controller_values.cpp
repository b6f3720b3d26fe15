/*
 * Translates between the values of the configuration record and the value bytes of controller
 * parameters, in both directions. TPunktbytes turns an element number into a place in a caller's
 * buffer and checks its bounds, and the coding functions read and write through it. Date-times are
 * day counts with the time of day as fraction; Zerlegen splits them into whole days and seconds
 * for the clock, the exception days and the switching times. Nothing is kept between calls.
 * Refused input shows as false, as zero or as an empty text, so a caller has to look at the result
 * where the function gives one.
 */
#include "controller_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clock.h"
#include "swtools10.h"

namespace {

constexpr double kSekundenProTag = 86400.0;
// Day counts of 1 January 0001 and 31 December 9999.
const long kErsterTag = platform::DaysFromCivil(1, 1, 1);
const long kLetzterTag = platform::DaysFromCivil(9999, 12, 31);

// The upper limit is the day after the last one, exclusive, so that every time of day on 31
// December 9999 still passes.
bool TageGueltig(double tage) { return std::isfinite(tage) && tage >= kErsterTag && tage < kLetzterTag + 1.0; }

// Whole days and seconds of the day (rounded to the second) of a date-time.
bool Zerlegen(double datumZeit, long& tage, long& sekunden) {
    // Comes before the casts to long, which are undefined for NaN or values out of range.
    if (!TageGueltig(datumZeit)) return false;
    // Rounding down, not towards zero, keeps the fraction from 0 to below 1 for days before day 0
    // too.
    double ganz = std::floor(datumZeit);
    long s = std::lround((datumZeit - ganz) * kSekundenProTag);
    // Rounding can reach a full day: 23:59:59.7 gives 86400, which becomes 0:00:00 of the next
    // day. Without the carry the hour would come out as 24.
    if (s >= 86400) {
        s -= 86400;
        ganz += 1;
    }
    tage = static_cast<long>(ganz);
    sekunden = s;
    return true;
}

// Turns the date into a day count and back and compares: a day the month does not have, such as 30
// February, comes back as another date and is refused. datum is set only on success.
bool DatumBilden(int jahr, unsigned monat, unsigned tag, double& datum) {
    if (jahr < 1 || jahr > 9999 || monat < 1 || monat > 12 || tag < 1) return false;
    const long d = platform::DaysFromCivil(jahr, monat, tag);
    int j;
    unsigned m, t;
    platform::CivilFromDays(d, j, m, t);
    if (j != jahr || m != monat || t != tag) return false;
    datum = static_cast<double>(d);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

bool TPunktbytes::Lage(int element, std::size_t& offset, std::size_t& laenge) const {
    if (element == 0) {
        offset = 0;
        laenge = laenge_;
        return true;
    }
    // Elements count from 1, the list from 0. Only the existence of the element is checked here;
    // whether it fits into the bytes is left to the callers.
    if (element < 0 || static_cast<std::size_t>(element) > struktur_->Elemente.size()) return false;
    const TDatenStruktur& e = struktur_->Elemente[static_cast<std::size_t>(element) - 1];
    offset = e.OFFSET;
    laenge = e.LAENGE;
    return true;
}

// Checks the bytes asked for against the element and against the whole value. With an element at
// offset 4 of length 2 in a value of 5 bytes, a word is refused (4 + 2 > 5), while its first byte
// alone can be reached. The pointer is writable although the method is const, since the bytes
// belong to the caller.
uint8_t* TPunktbytes::Zeiger(int element, std::size_t verschiebung, std::size_t anzahl) const {
    std::size_t offset, laenge;
    if (!Lage(element, offset, laenge)) return nullptr;
    if (verschiebung + anzahl > laenge || offset + verschiebung + anzahl > laenge_) return nullptr;
    return daten_ + offset + verschiebung;
}

uint8_t TPunktbytes::Byte(int element, std::size_t verschiebung) const {
    const uint8_t* b = Zeiger(element, verschiebung, 1);
    return b ? *b : 0;
}

// Takes the first two bytes of the element; an element of one byte gives 0, not that byte.
uint16_t TPunktbytes::Word(int element) const {
    const uint8_t* b = Zeiger(element, 0, 2);
    return b ? static_cast<uint16_t>(b[0] << 8 | b[1]) : 0;
}

std::string TPunktbytes::Roh(int element) const {
    std::size_t offset, laenge;
    // Unlike Byte and Word this needs the whole element within the value, as all its bytes are
    // copied.
    if (!Lage(element, offset, laenge) || offset + laenge > laenge_) return {};
    return std::string(reinterpret_cast<const char*>(daten_ + offset), laenge);
}

std::string GeraetetextLesen(const std::string& roh) {
    std::string text;
    for (char c : roh) {
        if (c == '\0') break;
        // 0xFF becomes a blank before the trimming, so that a field filled up with 0xFF loses that
        // filling as well.
        text += c == '\xFF' ? ' ' : c;
    }
    return Trimmen(text);
}

std::string TPunktbytes::Text(int element) const { return GeraetetextLesen(Roh(element)); }

void TPunktbytes::ByteSetzen(int element, uint8_t wert, std::size_t verschiebung) {
    if (uint8_t* b = Zeiger(element, verschiebung, 1)) *b = wert;
}

void TPunktbytes::WordSetzen(int element, uint16_t wert) {
    // One check covers both bytes, so a word is written whole or not at all.
    if (uint8_t* b = Zeiger(element, 0, 2)) {
        b[0] = static_cast<uint8_t>(wert >> 8);
        b[1] = static_cast<uint8_t>(wert);
    }
}

void TPunktbytes::TextSetzen(int element, const std::string& text) {
    std::size_t offset, laenge;
    if (!Lage(element, offset, laenge) || offset + laenge > laenge_) return;
    // memcpy takes exactly laenge bytes, so the text is brought to that length first: "Bad" in a
    // field of 5 goes as "Bad" and two blanks. No 0 byte is added.
    const std::string feld = TextRechtsAuffuellen(text, ' ', static_cast<int>(laenge));
    std::memcpy(daten_ + offset, feld.data(), laenge);
}

// ---------------------------------------------------------------------------------------------------

bool FirmwareUnter(const std::string& firmware, const std::string& grenze) {
    // Ordinal comparison of the bytes, as unsigned characters.
    return std::lexicographical_compare(firmware.begin(), firmware.end(), grenze.begin(), grenze.end(),
                                        [](char a, char b) {
                                            // The sign of char depends on the platform; without
                                            // the casts bytes from 0x80 on could sort before the
                                            // digits.
                                            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
                                        });
}

std::string FirmwareText(unsigned hundertstel) { return Format("%u.%02u", hundertstel / 100, hundertstel % 100); }

std::string Zeichen(const std::string& text, std::size_t von, std::size_t bis) {
    // A start behind the end gives an empty text, an end behind it is cut: 4 to 9 of "ABCDE" gives
    // "DE".
    if (von < 1 || von > text.size() || bis < von) return {};
    return text.substr(von - 1, std::min(bis, text.size()) - von + 1);
}

std::string FirmwareAusKennung(const std::string& kennung) {
    const std::string ziffern = Zeichen(kennung, 7, 9);
    // A text of fewer than 9 characters ends here. With three digits assured, stoi cannot throw,
    // and leading zeros do no harm: "095" gives 95 and so "0.95".
    if (ziffern.size() != 3) return {};
    for (char c : ziffern)
        if (!IstZiffer(c)) return {};
    return FirmwareText(static_cast<unsigned>(std::stoi(ziffern)));
}

// ---------------------------------------------------------------------------------------------------

void KanalKodieren(TPunktbytes& p, const TKanal& kanal, bool mitTabelle) {
    p.ByteSetzen(1, kanal.BusAdr);
    p.ByteSetzen(2, kanal.KRQNr);
    // Converted before the padding, so that the element's length counts bytes of the device's code
    // page.
    p.TextSetzen(3, AnsiNachOem(kanal.Name.str()));
    p.WordSetzen(4, kanal.Kanal);
    p.WordSetzen(5, kanal.Offs);
    // Without the table elements 6 to 8 keep whatever the buffer held.
    if (mitTabelle) {
        p.WordSetzen(6, kanal.CSV_ID);
        p.WordSetzen(7, kanal.ID);
        p.WordSetzen(8, kanal.Version);
    }
}

void KanalDekodieren(const TPunktbytes& p, TKanal& kanal, bool mitTabelle) {
    kanal.BusAdr = p.Byte(1);
    kanal.KRQNr = p.Byte(2);
    // The device's text rule works on the raw bytes and must come before the conversion, after
    // which a 0xFF of the device would no longer be recognised.
    kanal.Name.set(OemNachAnsi(p.Text(3)));
    kanal.Kanal = p.Word(4);
    kanal.Offs = p.Word(5);
    const bool parameterkanal = kanal.KRQNr == KanalartParameter253 || kanal.KRQNr == KanalartParameter;
    if (mitTabelle && parameterkanal) {
        kanal.CSV_ID = p.Word(6);
        kanal.ID = p.Word(7);
        kanal.Version = p.Word(8);
    } else {
        // Set explicitly, so that a reused record entry keeps no table data of an earlier channel.
        kanal.CSV_ID = 0;
        kanal.ID = 0;
        kanal.Version = 0;
    }
}

namespace {

// The names of the entries 1..count of a table (name: the entry's name field) that the controller
// gives back otherwise; codepage850: the name goes in code page 850.
template <typename Tabelle, typename Name>
void ErsetzteNamenSuchen(const Tabelle& tabelle, Name name, TNamensart art, bool codepage850,
                         std::vector<TErsetzterName>& ersetzt) {
    for (std::size_t i = 1; i <= std::min<std::size_t>(tabelle.anzahl(), Tabelle::Kapazitaet); ++i) {
        const std::string text = name(tabelle.nr(i)).str();
        // Runs the name through the same steps as KanalKodieren and KanalDekodieren, without a
        // device. If the conversion there changes, it has to change here too.
        std::string geraetename =
            codepage850 ? OemNachAnsi(GeraetetextLesen(AnsiNachOem(text))) : GeraetetextLesen(text);
        if (geraetename != text) ersetzt.push_back({art, i, text, std::move(geraetename)});
    }
}

}  // namespace

std::vector<TErsetzterName> ErsetzteNamen(const TKonfiguration& k) {
    std::vector<TErsetzterName> ersetzt;
    ErsetzteNamenSuchen(k.Kanaele, [](const TKanal& e) -> const auto& { return e.Name; }, TNamensart::Kanal, true,
                        ersetzt);
    ErsetzteNamenSuchen(k.Gruppen, [](const TGruppe& e) -> const auto& { return e.Name; }, TNamensart::Gruppe, false,
                        ersetzt);
    ErsetzteNamenSuchen(k.Schaltvorgaenge, [](const TSchaltvorgang& e) -> const auto& { return e.Name; },
                        TNamensart::Schaltvorgang, false, ersetzt);
    ErsetzteNamenSuchen(k.Tagesprogramme, [](const TTagesprogramm& e) -> const auto& { return e.Name; },
                        TNamensart::Tagesprogramm, false, ersetzt);
    // No code page here, matching AusnahmetagKodieren, which writes the text unconverted.
    ErsetzteNamenSuchen(k.Ausnahmetage, [](const TAusnahmetag& e) -> const auto& { return e.Text; },
                        TNamensart::Ausnahmetag, false, ersetzt);
    return ersetzt;
}

// ---------------------------------------------------------------------------------------------------

bool IstSchaltkanal(uint8_t kanalart) { return kanalart < 11 || kanalart == KanalartKRQamBus; }

void GruppeneintragKodieren(TPunktbytes& p, const TGruppenEintrag& e, uint8_t kanalart, int utcVersatz) {
    p.ByteSetzen(1, e.Kanal);
    p.ByteSetzen(2, e.Laenge);
    if (IstSchaltkanal(kanalart)) {
        // A switching value travels in the upper four bits: 1 goes as 0x10. Only the low four bits
        // of Wert[0] are carried.
        p.ByteSetzen(3, static_cast<uint8_t>(e.Wert[0] << 4));
        return;
    }
    uint8_t b[4] = {0, 0, 0, 0};
    switch (e.Laenge) {
    case 0:
        b[0] = e.Wert[0];
        b[1] = static_cast<uint8_t>(utcVersatz);  // two's complement for a zone west of UTC
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        // The record holds the low byte first, the controller the high byte: length 2 with Wert
        // 0x34, 0x12 goes as 0x12, 0x34.
        for (int i = 0; i < e.Laenge; ++i) b[i] = e.Wert[e.Laenge - 1 - i];
        break;
    default:
        break;
    }
    // Length 0 writes two bytes, the value and the UTC difference; lengths 1 to 4 write that many;
    // a greater length writes four zeros, while element 2 still carries the length as given.
    const std::size_t n = e.Laenge == 0 ? 2 : (e.Laenge <= 4 ? e.Laenge : 4);
    for (std::size_t i = 0; i < n; ++i) p.ByteSetzen(3, b[i], i);
}

void GruppeneintragDekodieren(const TPunktbytes& p, TGruppenEintrag& e, uint8_t kanalart) {
    e.Kanal = p.Byte(1);
    e.Laenge = p.Byte(2);
    if (IstSchaltkanal(kanalart)) {
        e.Wert[0] = static_cast<uint8_t>(p.Byte(3) >> 4);
        return;
    }
    switch (e.Laenge) {
    case 0:
        // The UTC difference behind the value is not taken back. Here and in the other valid cases
        // the bytes of Wert beyond those read stay as they were.
        e.Wert[0] = p.Byte(3);
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        for (int i = 0; i < e.Laenge; ++i) e.Wert[e.Laenge - 1 - i] = p.Byte(3, static_cast<std::size_t>(i));
        break;
    default:
        std::memset(e.Wert, 0, sizeof e.Wert);
        break;
    }
}

int AktuellerUtcVersatz() {
    const double jetzt = platform::LocalNowDateTime();
    int modus = -1;
    const double utc = UtcAusOrtszeit(modus, jetzt);
    // The difference is a fraction of a day; rounding removes the floating-point error, so that
    // 1/24 of a day gives exactly 1.
    return static_cast<int>(std::lround((jetzt - utc) * 24.0));
}

// ---------------------------------------------------------------------------------------------------

TUhrzeitTeile ZeitZerlegen(double zeit) {
    long tage, sekunden;
    // The day part is dropped, so a full date-time works too: 0.75 and 45000.75 both give 64800
    // seconds, that is 18:00:00.
    if (!Zerlegen(zeit, tage, sekunden)) return {};
    TUhrzeitTeile t;
    t.Stunde = static_cast<uint8_t>(sekunden / 3600);
    t.Minute = static_cast<uint8_t>(sekunden / 60 % 60);
    t.Sekunde = static_cast<uint8_t>(sekunden % 60);
    return t;
}

double ZeitAusTeilen(unsigned stunde, unsigned minute, unsigned sekunde) {
    // The result for invalid parts equals midnight; a caller that must tell them apart checks the
    // ranges itself, as DatumZeitAusBytes does.
    if (stunde > 23 || minute > 59 || sekunde > 59) return 0.0;
    return (stunde * 3600.0 + minute * 60.0 + sekunde) / kSekundenProTag;
}

// ---------------------------------------------------------------------------------------------------

std::array<uint16_t, 7> WochenprogrammNachSteuerung(const TWochenprogramm& w) {
    std::array<uint16_t, 7> m{};
    // Index 0 of the record is Sunday, which moves to the end; WochenprogrammAusSteuerung is the
    // exact reverse.
    for (std::size_t k = 0; k < 6; ++k) m[k] = w.Tagesprogramme[k + 1];
    m[6] = w.Tagesprogramme[0];
    return m;
}

void WochenprogrammAusSteuerung(const std::array<uint16_t, 7>& m, TWochenprogramm& w) {
    for (std::size_t k = 0; k < 6; ++k) w.Tagesprogramme[k + 1] = m[k];
    w.Tagesprogramme[0] = m[6];
}

// ---------------------------------------------------------------------------------------------------

TTagImJahr TagImJahr(double datum) {
    long tage, sekunden;
    // The time is cut off first, since Zerlegen would round 23:59:59.8 up into the next day.
    if (!Zerlegen(std::floor(datum), tage, sekunden)) return {};
    int jahr;
    unsigned monat, tag;
    platform::CivilFromDays(tage, jahr, monat, tag);
    TTagImJahr t;
    t.Jahrhundert = static_cast<uint8_t>(jahr / 100);
    t.Jahr = static_cast<uint8_t>(jahr % 100);
    // 1 January is day 1: 31 December 2024 gives 20, 24 and 366.
    t.Tag = static_cast<uint16_t>(tage - platform::DaysFromCivil(jahr, 1, 1) + 1);
    return t;
}

bool DatumAusTagImJahr(const TTagImJahr& t, double& datum) {
    const int jahr = t.Jahrhundert * 100 + t.Jahr;
    if (jahr < 1 || jahr > 9999 || t.Tag == 0) return false;
    // A day number beyond the year's end runs on into the next year: day 366 of 2023 becomes 1
    // January 2024.
    const double d = static_cast<double>(platform::DaysFromCivil(jahr, 1, 1)) + t.Tag - 1;
    if (!TageGueltig(d)) return false;
    datum = d;
    return true;
}

void AusnahmetagKodieren(TPunktbytes& p, const TAusnahmetag& a) {
    // A date that cannot be split goes as zeros, which AusnahmetagDekodieren refuses because they
    // form year 0.
    const TTagImJahr erster = TagImJahr(a.ErsterTag);
    const TTagImJahr letzter = TagImJahr(a.LetzterTag);
    p.ByteSetzen(1, erster.Jahrhundert);
    p.ByteSetzen(2, erster.Jahr);
    p.WordSetzen(3, erster.Tag);
    p.ByteSetzen(4, letzter.Jahrhundert);
    p.ByteSetzen(5, letzter.Jahr);
    p.WordSetzen(6, letzter.Tag);
    p.WordSetzen(7, a.Tagesprogramm);
    p.TextSetzen(8, a.Text.str());
}

bool AusnahmetagDekodieren(const TPunktbytes& p, TAusnahmetag& a) {
    double erster, letzter;
    // Both dates go into locals first, so that a bad last day does not leave a half-changed entry.
    if (!DatumAusTagImJahr({p.Byte(1), p.Byte(2), p.Word(3)}, erster) ||
        !DatumAusTagImJahr({p.Byte(4), p.Byte(5), p.Word(6)}, letzter))
        return false;
    a.ErsterTag = erster;
    a.LetzterTag = letzter;
    a.Tagesprogramm = p.Word(7);
    a.Text.set(p.Text(8).substr(0, TAusnahmetag{}.Text.Kapazitaet));
    return true;
}

// ---------------------------------------------------------------------------------------------------

bool UhrKodieren(TPunktbytes& p, double datumZeit) {
    long tage, sekunden;
    // All refusals come before the first write, so a refused date-time leaves the bytes unchanged.
    if (!Zerlegen(datumZeit, tage, sekunden)) return false;
    int jahr;
    unsigned monat, tag;
    platform::CivilFromDays(tage, jahr, monat, tag);
    // The year byte holds two digits, read back as 1981..2080: any other year would come back wrong.
    if (jahr < 1981 || jahr > 2080) return false;
    // Day 0 (30 December 1899) was a Saturday; 1 = Monday .. 7 = Sunday.
    const long wochentag = ((tage % 7) + 7 + 5) % 7 + 1;
    p.ByteSetzen(1, static_cast<uint8_t>(sekunden % 60));
    p.ByteSetzen(2, static_cast<uint8_t>(sekunden / 60 % 60));
    p.ByteSetzen(3, static_cast<uint8_t>(sekunden / 3600));
    // For day 2, 1 January 1900, the formula gives (2 + 7 + 5) % 7 + 1 = 1, a Monday.
    p.ByteSetzen(4, static_cast<uint8_t>(wochentag));
    p.ByteSetzen(5, static_cast<uint8_t>(tag));
    p.ByteSetzen(6, static_cast<uint8_t>(monat));
    p.ByteSetzen(7, static_cast<uint8_t>(jahr < 2000 ? jahr - 1900 : jahr - 2000));
    return true;
}

bool DatumZeitAusBytes(const uint8_t b[7], double& datumZeit) {
    // Set before any check, as UhrDekodieren ignores the result and relies on 0 after a refusal.
    datumZeit = 0;
    double datum;
    if (b[6] > 99) return false;
    if (!DatumBilden(JahrVierstellig(b[6]), b[5], b[4], datum)) return false;
    if (b[2] > 23 || b[1] > 59 || b[0] > 59) return false;
    datumZeit = datum + ZeitAusTeilen(b[2], b[1], b[0]);
    return true;
}

double UhrDekodieren(const TPunktbytes& p) {
    // The weekday is not evaluated and goes in as 0. A missing day or month element reads as 0,
    // which forms no date, so the result is 0.0.
    const uint8_t b[7] = {p.Byte(1), p.Byte(2), p.Byte(3), 0, p.Byte(5), p.Byte(6), p.Byte(7)};
    double d;
    DatumZeitAusBytes(b, d);
    return d;
}

// ---------------------------------------------------------------------------------------------------

void KanalzustandDekodieren(const TPunktbytes& p, TKanalzustand& z, bool mitModus) {
    z.Zustand = p.Byte(1);
    // Without the mode, Modus and Restminuten keep their earlier values.
    if (mitModus) {
        z.Modus = p.Byte(2);
        z.Restminuten = p.Word(3);
    }
}

void HandschaltungKodieren(TPunktbytes& p, uint8_t befehl, uint16_t minuten, bool mitModus) {
    p.ByteSetzen(1, befehl);
    // Without the mode minuten is ignored; with it the mode byte is cleared, so that no old buffer
    // content remains there.
    if (mitModus) {
        p.ByteSetzen(2, 0);
        p.WordSetzen(3, minuten);
    }
}
