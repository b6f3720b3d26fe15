#pragma once
// The configuration record: one complete controller configuration (channels, switching groups,
// switching operations, day programs, week programs, exception days).
//
// The record is at the same time the image of a version "00003" configuration file, so its layout
// is a file format: packed, little-endian, 213,556 bytes. Every field type used here has alignment 1
// (multi-byte values are held as byte arrays with accessors), so the structs carry no padding and no
// reference to an unaligned integer or double can be formed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------------------------
// Field types of the record
// ---------------------------------------------------------------------------------------------

// Unsigned 16-bit little-endian value.
struct TWord {
    uint8_t b[2];

    uint16_t get() const { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
    void set(uint16_t v) {
        b[0] = static_cast<uint8_t>(v);
        b[1] = static_cast<uint8_t>(v >> 8);
    }
    operator uint16_t() const { return get(); }
    TWord& operator=(uint16_t v) {
        set(v);
        return *this;
    }
};

// Date-time: IEEE 754 double, little-endian, counting days since 30 December 1899; the fraction is
// the time of day.
struct TDatumZeit {
    uint8_t b[8];

    double get() const {
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    void set(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    operator double() const { return get(); }
    TDatumZeit& operator=(double v) {
        set(v);
        return *this;
    }
};

// Length-prefixed text of capacity N in Windows-1252: one length byte (0..N), then N characters of
// which only the first "length" are meaningful.
template <std::size_t N>
struct TKurzText {
    static_assert(N <= 255);
    static constexpr std::size_t Kapazitaet = N;

    uint8_t Laenge;
    char Zeichen[N];

    // The text; a length byte above the capacity (only possible in damaged data) is read as N.
    std::string str() const { return std::string(Zeichen, Laenge <= N ? Laenge : N); }
    std::string_view view() const { return std::string_view(Zeichen, Laenge <= N ? Laenge : N); }
    bool empty() const { return Laenge == 0; }

    // Sets the text, cut to the capacity; the characters behind the new length are not touched.
    // Returns false when the text had to be cut.
    bool set(std::string_view text) {
        const std::size_t n = text.size() <= N ? text.size() : N;
        std::memcpy(Zeichen, text.data(), n);
        Laenge = static_cast<uint8_t>(n);
        return n == text.size();
    }
    void clear() { Laenge = 0; }
    bool gueltig() const { return Laenge <= N; }
};

// A table of the record: a word count, a fixed array of entries numbered from 1, and 12 reserved bytes.
template <typename E, std::size_t N>
struct TTabelle {
    static constexpr std::size_t Kapazitaet = N;

    TWord Anzahl;
    E Eintraege[N];
    uint8_t Reserviert[12];

    // Entry k (1..N); numbers outside the table throw std::out_of_range.
    E& nr(std::size_t k) {
        if (k < 1 || k > N) throw std::out_of_range("table entry number out of range");
        return Eintraege[k - 1];
    }
    const E& nr(std::size_t k) const {
        if (k < 1 || k > N) throw std::out_of_range("table entry number out of range");
        return Eintraege[k - 1];
    }
    std::size_t anzahl() const { return Anzahl.get(); }
};

// ---------------------------------------------------------------------------------------------
// Entries
// ---------------------------------------------------------------------------------------------

// Channel kinds (field KRQNr of a channel).
inline constexpr uint8_t KanalartKRP = 0;              // a channel of the KRP at the bus address
inline constexpr uint8_t KanalartKRQErster = 1;        // 1..10: a channel of the KRQ with that number
inline constexpr uint8_t KanalartKRQLetzter = 10;      //   attached to the KRP
inline constexpr uint8_t KanalartParameter253 = 253;   // parameter channel
inline constexpr uint8_t KanalartParameter = 254;      // parameter channel (entered from a description)
inline constexpr uint8_t KanalartKRQamBus = 255;       // a channel of a KRQ that is itself on the bus

// True for the channel kinds of parameter channels (253 and 254).
inline constexpr bool IstParameterkanal(uint8_t art) { return art == KanalartParameter253 || art == KanalartParameter; }

// One channel (50 bytes).
struct TKanal {
    uint8_t BusAdr;          // bus address of the slave device
    uint8_t KRQNr;           // channel kind, see above
    TKurzText<25> Name;      // channel name
    TWord Kanal;             // channel number, or the softwire number of a parameter channel
    TWord Offs;              // offset within the softwire (parameter channels; 0 otherwise)
    TWord CSV_ID;            // device description table id
    TWord ID;                // parameter ID within that table
    TWord Version;           // firmware version the parameter description was taken for
    uint8_t Reserviert[12];
};

// One channel of a group (12 bytes).
struct TGruppenEintrag {
    uint8_t Kanal;           // channel number (1..250)
    uint8_t Laenge;          // value length in bytes (0..4)
    uint8_t Wert[4];         // switching channel: Wert[0] is the state; parameter channel: LE 32-bit value
    uint8_t Reserviert[6];

    int32_t wertAlsInt32() const {
        return static_cast<int32_t>(static_cast<uint32_t>(Wert[0]) | (static_cast<uint32_t>(Wert[1]) << 8) |
                                    (static_cast<uint32_t>(Wert[2]) << 16) | (static_cast<uint32_t>(Wert[3]) << 24));
    }
    void setWertAlsInt32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) Wert[i] = static_cast<uint8_t>(u >> (8 * i));
    }
};

// One switching group (405 bytes).
struct TGruppe {
    static constexpr std::size_t MaxEintraege = 30;
    TKurzText<30> Name;
    TWord Anzahl;                            // number of entries (0..30)
    TGruppenEintrag Eintraege[MaxEintraege];
    uint8_t Reserviert[12];

    TGruppenEintrag& nr(std::size_t k) {
        if (k < 1 || k > MaxEintraege) throw std::out_of_range("group entry number out of range");
        return Eintraege[k - 1];
    }
    const TGruppenEintrag& nr(std::size_t k) const {
        if (k < 1 || k > MaxEintraege) throw std::out_of_range("group entry number out of range");
        return Eintraege[k - 1];
    }
};

// Profile value of a switching operation that switches its groups.
inline constexpr uint8_t ProfilGruppenSchalten = 255;

// One switching operation (104 bytes).
struct TSchaltvorgang {
    static constexpr std::size_t MaxGruppen = 20;
    TKurzText<40> Name;
    TDatumZeit Zeit;                 // time of day (the date part is not used)
    uint8_t Profil;                  // 255 = switch the groups; any other value selects that profile
    TWord Anzahl;                    // number of groups (0..20)
    uint8_t Reserviert[12];
    TWord Gruppen[MaxGruppen];       // group numbers 1..20 (array index 0..19)
};

// One day program (245 bytes).
struct TTagesprogramm {
    static constexpr std::size_t MaxSchaltvorgaenge = 100;
    TKurzText<30> Name;
    TWord Anzahl;                                    // number of switching operations (0..100)
    TWord Schaltvorgaenge[MaxSchaltvorgaenge];       // switching-operation numbers
    uint8_t Reserviert[12];
};

// One week program (34 bytes).
struct TWochenprogramm {
    TWord Tagesprogramme[7];     // day-program number per weekday, Sunday first (index 0 = Sunday)
    TDatumZeit GueltigAb;        // date from which the week program applies
    uint8_t Reserviert[12];
};

// One exception-day range (62 bytes).
struct TAusnahmetag {
    TKurzText<30> Text;          // explanation text
    TDatumZeit ErsterTag;
    TDatumZeit LetzterTag;
    TWord Tagesprogramm;         // day-program number that applies on these days
    uint8_t Kennung;             // flag; 0 after clearing, travels with the record
    uint8_t Reserviert[12];
};

// ---------------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------------

inline constexpr std::size_t MaxKanaele = 250;
inline constexpr std::size_t MaxGruppen = 300;
inline constexpr std::size_t MaxSchaltvorgaenge = 300;
inline constexpr std::size_t MaxTagesprogramme = 100;
inline constexpr std::size_t MaxWochenprogramme = 4;
inline constexpr std::size_t MaxAusnahmetage = 365;

inline constexpr const char* KonfigurationsVersion = "00003";

struct TKonfiguration {
    TKurzText<5> Versionskopf;                                   // "00003" when written by the library
    uint8_t Reserviert[1000];                                    // never read or written
    TTabelle<TKanal, MaxKanaele> Kanaele;
    TTabelle<TGruppe, MaxGruppen> Gruppen;
    TTabelle<TSchaltvorgang, MaxSchaltvorgaenge> Schaltvorgaenge;
    TTabelle<TTagesprogramm, MaxTagesprogramme> Tagesprogramme;
    TTabelle<TWochenprogramm, MaxWochenprogramme> Wochenprogramme;
    TTabelle<TAusnahmetag, MaxAusnahmetage> Ausnahmetage;
};

// The number of entries in use of each table: its count, at most the table's capacity, so that a
// damaged count (from a file or a controller) never reaches past the table.
inline std::size_t AnzahlBegrenzt(uint16_t anzahl, std::size_t kapazitaet) { return anzahl < kapazitaet ? anzahl : kapazitaet; }
inline std::size_t KanalAnzahl(const TKonfiguration& k) { return AnzahlBegrenzt(k.Kanaele.Anzahl.get(), MaxKanaele); }
inline std::size_t GruppenAnzahl(const TKonfiguration& k) { return AnzahlBegrenzt(k.Gruppen.Anzahl.get(), MaxGruppen); }
inline std::size_t SchaltvorgangAnzahl(const TKonfiguration& k) {
    return AnzahlBegrenzt(k.Schaltvorgaenge.Anzahl.get(), MaxSchaltvorgaenge);
}
inline std::size_t TagesprogrammAnzahl(const TKonfiguration& k) {
    return AnzahlBegrenzt(k.Tagesprogramme.Anzahl.get(), MaxTagesprogramme);
}
inline std::size_t AusnahmetagAnzahl(const TKonfiguration& k) {
    return AnzahlBegrenzt(k.Ausnahmetage.Anzahl.get(), MaxAusnahmetage);
}
// The entries of a group, the groups of a switching operation, the operations of a day program.
inline std::size_t EintragAnzahl(const TGruppe& g) { return AnzahlBegrenzt(g.Anzahl.get(), TGruppe::MaxEintraege); }
inline std::size_t EintragAnzahl(const TSchaltvorgang& s) { return AnzahlBegrenzt(s.Anzahl.get(), TSchaltvorgang::MaxGruppen); }
inline std::size_t EintragAnzahl(const TTagesprogramm& t) {
    return AnzahlBegrenzt(t.Anzahl.get(), TTagesprogramm::MaxSchaltvorgaenge);
}

inline constexpr std::size_t KonfigurationGroesse = 213556;

// The layout is a file format: pin every size and offset.
static_assert(sizeof(TWord) == 2 && alignof(TWord) == 1);
static_assert(sizeof(TDatumZeit) == 8 && alignof(TDatumZeit) == 1);
static_assert(sizeof(TKurzText<25>) == 26 && alignof(TKurzText<25>) == 1);
static_assert(sizeof(TKanal) == 50);
static_assert(offsetof(TKanal, Name) == 2 && offsetof(TKanal, Kanal) == 28 && offsetof(TKanal, Offs) == 30);
static_assert(offsetof(TKanal, CSV_ID) == 32 && offsetof(TKanal, ID) == 34 && offsetof(TKanal, Version) == 36);
static_assert(offsetof(TKanal, Reserviert) == 38);
static_assert(sizeof(TGruppenEintrag) == 12 && offsetof(TGruppenEintrag, Wert) == 2);
static_assert(sizeof(TGruppe) == 405 && offsetof(TGruppe, Anzahl) == 31 && offsetof(TGruppe, Eintraege) == 33);
static_assert(offsetof(TGruppe, Reserviert) == 393);
static_assert(sizeof(TSchaltvorgang) == 104 && offsetof(TSchaltvorgang, Zeit) == 41);
static_assert(offsetof(TSchaltvorgang, Profil) == 49 && offsetof(TSchaltvorgang, Anzahl) == 50);
static_assert(offsetof(TSchaltvorgang, Reserviert) == 52 && offsetof(TSchaltvorgang, Gruppen) == 64);
static_assert(sizeof(TTagesprogramm) == 245 && offsetof(TTagesprogramm, Anzahl) == 31);
static_assert(offsetof(TTagesprogramm, Schaltvorgaenge) == 33 && offsetof(TTagesprogramm, Reserviert) == 233);
static_assert(sizeof(TWochenprogramm) == 34 && offsetof(TWochenprogramm, GueltigAb) == 14);
static_assert(offsetof(TWochenprogramm, Reserviert) == 22);
static_assert(sizeof(TAusnahmetag) == 62 && offsetof(TAusnahmetag, ErsterTag) == 31);
static_assert(offsetof(TAusnahmetag, LetzterTag) == 39 && offsetof(TAusnahmetag, Tagesprogramm) == 47);
static_assert(offsetof(TAusnahmetag, Kennung) == 49 && offsetof(TAusnahmetag, Reserviert) == 50);
static_assert(sizeof(TKonfiguration) == KonfigurationGroesse);
static_assert(alignof(TKonfiguration) == 1);
static_assert(offsetof(TKonfiguration, Reserviert) == 6);
static_assert(offsetof(TKonfiguration, Kanaele) == 1006);
static_assert(offsetof(TKonfiguration, Kanaele) + offsetof(decltype(TKonfiguration::Kanaele), Eintraege) == 1008);
static_assert(offsetof(TKonfiguration, Gruppen) == 13520);
static_assert(offsetof(TKonfiguration, Schaltvorgaenge) == 135034);
static_assert(offsetof(TKonfiguration, Tagesprogramme) == 166248);
static_assert(offsetof(TKonfiguration, Wochenprogramme) == 190762);
static_assert(offsetof(TKonfiguration, Ausnahmetage) == 190912);
static_assert(offsetof(TKonfiguration, Ausnahmetage) + sizeof(TKonfiguration::Ausnahmetage) == KonfigurationGroesse);

// ---------------------------------------------------------------------------------------------
// Clear routines
// ---------------------------------------------------------------------------------------------

// Channels first when mitKanaelen, then groups, switching operations, day programs, week programs
// and exception days; the header and the 1,000 bytes behind it are not touched.
void KonfigurationLeeren(TKonfiguration& k, bool mitKanaelen);
void KanaeleLeeren(TKonfiguration& k);
// One channel entry: every field but the reserved bytes zero, the name empty.
void KanalLeeren(TKanal& kanal);
void GruppenLeeren(TKonfiguration& k);
void GruppeLeeren(TGruppe& g);
void SchaltvorgaengeLeeren(TKonfiguration& k);
void TagesprogrammeLeeren(TKonfiguration& k);
void WochenprogrammeLeeren(TKonfiguration& k);
void AusnahmetageLeeren(TKonfiguration& k);
