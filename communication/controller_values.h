#pragma once
// The encodings between the configuration record and the controller's memory, as plain functions on
// the value bytes of one parameter: channels, group entries, switching-operation times, the week
// program, exception days, the clock and the channel states. The controller codecs (KRBCOM) apply
// them to the points of the transfer batch; every element offset and width comes from the device
// description of the parameter, never from this file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Konfiguration.h"
#include "KRBVAR.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"

// The value bytes of one resolved parameter with the element layout its description gives.
// Element k (1..) lies at the element's offset with the element's length; element 0 is the whole
// value. Multi-byte values are big-endian. An element the description does not list, or one that
// reaches beyond the bytes, reads as 0 (or an empty text) and takes no write.
class TPunktbytes {
public:
    TPunktbytes(uint8_t* daten, std::size_t laenge, const TDatenblockStruktur& struktur)
        : daten_(daten), laenge_(laenge), struktur_(&struktur) {}

    // Offset and length of element k within the value; false when there is no such element.
    bool Lage(int element, std::size_t& offset, std::size_t& laenge) const;

    uint8_t Byte(int element, std::size_t verschiebung = 0) const;
    uint16_t Word(int element) const;
    // The element's bytes as text (GeraetetextLesen).
    std::string Text(int element) const;
    // The element's bytes as they are.
    std::string Roh(int element) const;

    void ByteSetzen(int element, uint8_t wert, std::size_t verschiebung = 0);
    void WordSetzen(int element, uint16_t wert);
    // The text padded with blanks to the element's length (and cut to it).
    void TextSetzen(int element, const std::string& text);

    std::size_t Laenge() const { return laenge_; }

private:
    uint8_t* Zeiger(int element, std::size_t verschiebung, std::size_t anzahl) const;

    uint8_t* daten_;
    std::size_t laenge_;
    const TDatenblockStruktur* struktur_;
};

// A text of the device's memory as the program reads it: a 0 byte ends it, 0xFF reads as a blank, the
// ends are trimmed.
std::string GeraetetextLesen(const std::string& roh);

// ---------------------------------------------------------------------------------------------------
// Firmware versions.

// True when the firmware text sorts before the limit, byte by byte ("2.1" is below "2.10").
bool FirmwareUnter(const std::string& firmware, const std::string& grenze);
// Hundredths as the version text: 210 -> "2.10", 200 -> "2.00", 1234 -> "12.34".
std::string FirmwareText(unsigned hundertstel);
// The version text of the three firmware digits in characters 7 to 9 of an identification text
// ("218" -> "2.18"); empty when they are not three digits.
std::string FirmwareAusKennung(const std::string& kennung);
// Characters von..bis (from 1) of the text, as far as it reaches.
std::string Zeichen(const std::string& text, std::size_t von, std::size_t bis);

// ---------------------------------------------------------------------------------------------------
// Channel table (parameter 171: elements 1 bus address, 2 kind, 3 name in code page 850, 4 channel
// or softwire number, 5 offset, 6 table id, 7 ID, 8 version).

// mitTabelle: the controller's firmware knows elements 6 to 8.
void KanalKodieren(TPunktbytes& p, const TKanal& kanal, bool mitTabelle);
// Elements 6 to 8 are taken for parameter channels only when mitTabelle; otherwise they become 0.
void KanalDekodieren(const TPunktbytes& p, TKanal& kanal, bool mitTabelle);

// A name that the controller gives back otherwise than the record holds it. A channel name goes in
// code page 850, which gives the characters that page lacks their nearest form ("\x80" becomes "E",
// a dash "-"); every name comes back by the rule of the device's texts (GeraetetextLesen), so a
// byte 0xFF (a "\xFF" of a group name, a no-break space of a channel name in code page 850) comes back
// as a blank, and at an end of the name not at all.
enum class TNamensart { Kanal, Gruppe, Schaltvorgang, Tagesprogramm, Ausnahmetag };
struct TErsetzterName {
    TNamensart Art;
    std::size_t Nr;           // the entry's number
    std::string Name;         // as the record holds it
    std::string Geraetename;  // as the controller gives it back
};
// The names of the record's channels, groups, switching operations, day programs and exception days
// (in this order, each table in its order) that the controller gives back otherwise.
std::vector<TErsetzterName> ErsetzteNamen(const TKonfiguration& k);

// ---------------------------------------------------------------------------------------------------
// Group entries (parameter 202: elements 1 channel number, 2 value length, 3 value).

// True for the kinds of switching channels (below 11, or 255); the rest are parameter channels.
bool IstSchaltkanal(uint8_t kanalart);
// utcVersatz: the current difference local time minus UTC in hours, sent behind a one-byte value
// of length 0; a negative difference goes as its two's complement (-5 -> 251).
void GruppeneintragKodieren(TPunktbytes& p, const TGruppenEintrag& eintrag, uint8_t kanalart, int utcVersatz);
void GruppeneintragDekodieren(const TPunktbytes& p, TGruppenEintrag& eintrag, uint8_t kanalart);
// The difference local time minus UTC now, in whole hours, summer time included.
int AktuellerUtcVersatz();

// ---------------------------------------------------------------------------------------------------
// Switching operations: the time of day as hours, minutes and seconds.

struct TUhrzeitTeile {
    uint8_t Stunde = 0, Minute = 0, Sekunde = 0;
};
// A value that is no valid time of day (not finite, negative, beyond 10,000 years) gives 0, 0, 0.
TUhrzeitTeile ZeitZerlegen(double zeit);
// The time of day, or 0.0 when the parts form none.
double ZeitAusTeilen(unsigned stunde, unsigned minute, unsigned sekunde);

// ---------------------------------------------------------------------------------------------------
// Week program (parameter 232: elements 1..7 Monday..Sunday; the record counts Sunday first).

std::array<uint16_t, 7> WochenprogrammNachSteuerung(const TWochenprogramm& w);
void WochenprogrammAusSteuerung(const std::array<uint16_t, 7>& montagZuerst, TWochenprogramm& w);

// ---------------------------------------------------------------------------------------------------
// Exception days (parameter 241: century, year, day of the year, the same for the last day,
// day program, text).

struct TTagImJahr {
    uint8_t Jahrhundert = 0, Jahr = 0;
    uint16_t Tag = 0;
};
// A date that cannot be decoded (not finite, outside years 1..9999) gives 0, 0, 0.
TTagImJahr TagImJahr(double datum);
// 1 January of the year plus tag - 1 days; false for year 0, a day 0 or a date beyond year 9999.
bool DatumAusTagImJahr(const TTagImJahr& t, double& datum);
void AusnahmetagKodieren(TPunktbytes& p, const TAusnahmetag& a);
// False when a date could not be formed; the entry is then not touched.
bool AusnahmetagDekodieren(const TPunktbytes& p, TAusnahmetag& a);

// ---------------------------------------------------------------------------------------------------
// Clock (parameter 50: elements 1 second, 2 minute, 3 hour, 4 weekday 1 = Monday, 5 day, 6 month,
// 7 two-digit year).

// A date-time outside the years 1981..2080 (those the two-digit year byte reads back as) or not
// finite is refused with false.
bool UhrKodieren(TPunktbytes& p, double datumZeit);
// 0.0 when the bytes form no valid date-time.
double UhrDekodieren(const TPunktbytes& p);
// Raw seven bytes second, minute, hour, (unused), day, month, two-digit year (0..80: 2000..2080,
// 81..99: 1981..1999); false when they form no valid date-time (datumZeit is then 0).
bool DatumZeitAusBytes(const uint8_t b[7], double& datumZeit);

// ---------------------------------------------------------------------------------------------------
// Channel states and manual switching (parameters 130 and 140, per channel position).

// mitModus: firmware "2.11" on (mode byte and minutes).
void KanalzustandDekodieren(const TPunktbytes& p, TKanalzustand& z, bool mitModus);
void HandschaltungKodieren(TPunktbytes& p, uint8_t befehl, uint16_t minuten, bool mitModus);
