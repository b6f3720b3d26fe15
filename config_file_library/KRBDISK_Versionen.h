/*
 * Gives load_KRB two byte-exact images to read an older file into, so the field order and sizes
 * here are the file format itself. An image is read whole and checked by pruefen; then the first
 * version is converted to the second, and the second to the current record. Table and field names
 * are shared between the versions on purpose of use: the check and the entry copy templates in
 * KRBDISK.cpp compile against both.
 */
#pragma once
// The layouts of the older configuration file versions, as images in memory. Every field type has
// alignment 1, so the explicit pad fields of version "00001" reproduce its aligned layout exactly.

#include "Konfiguration.h"

// ----- version "00001": aligned layout, 127,860 bytes -----

struct TV1Kanal {                 // 30 bytes
    uint8_t BusAdr;
    uint8_t KRQNr;
    uint8_t Kanal;
    TKurzText<25> Name;
    uint8_t NichtGelesen;
};

// A group names its channel by address here, so the conversion searches the channel table with
// V1KanalSuchen and stores the number of the first match; an address without a match yields a
// message and number 0.
struct TV1Kanalverweis {          // 4 bytes: a channel by its address, and the value byte
    uint8_t BusAdr;
    uint8_t KRQNr;
    uint8_t Kanal;
    uint8_t Wert;
};

struct TV1Gruppe {                // 160 bytes
    TKurzText<30> Name;
    uint8_t Fuell;
    TWord Anzahl;
    TV1Kanalverweis Eintraege[30];
    uint8_t NichtGelesen[6];
};

struct TV1Schaltvorgang {         // 104 bytes
    TKurzText<40> Name;
    // Name takes 41 bytes, its length byte included, so these three bring Zeit to offset 44.
    uint8_t Fuell1[3];
    TDatumZeit Zeit;
    uint8_t Profil;
    uint8_t Fuell2;
    TWord Anzahl;
    uint8_t NichtGelesen[6];
    TWord Gruppen[20];
    uint8_t Fuell3[2];
};

struct TV1Tagesprogramm {         // 240 bytes
    TKurzText<30> Name;
    uint8_t Fuell;
    TWord Anzahl;
    TWord Schaltvorgaenge[100];
    uint8_t NichtGelesen[6];
};

struct TV1Wochenprogramm {        // 32 bytes
    // No count belongs to these: the conversion copies all seven slots.
    TWord Tagesprogramme[7];
    uint8_t Fuell[2];
    TDatumZeit GueltigAb;
    uint8_t NichtGelesen[8];
};

struct TV1Ausnahmetag {           // 56 bytes
    TKurzText<30> Text;
    uint8_t Fuell;
    TDatumZeit ErsterTag;
    TDatumZeit LetzterTag;
    TWord Tagesprogramm;
    uint8_t NichtGelesen[6];
};

// The exception-day table of version "00001": its entries are aligned on 8, two pad bytes behind
// the count.
struct TV1Ausnahmetabelle {
    static constexpr std::size_t Kapazitaet = 365;

    TWord Anzahl;
    uint8_t Fuell[2];
    TV1Ausnahmetag Eintraege[Kapazitaet];
    uint8_t Reserviert[12];

    // Entries are numbered from 1, so nr(1) is Eintraege[0], while 0 and 366 throw. Keeping this
    // interface lets pruefen and tabelleKopieren treat the table like the others.
    const TV1Ausnahmetag& nr(std::size_t k) const {
        if (k < 1 || k > Kapazitaet) throw std::out_of_range("table entry number out of range");
        return Eintraege[k - 1];
    }
    // Returns the count as the file holds it, possibly above 365, so pruefen compares it with
    // Kapazitaet before a loop calls nr.
    std::size_t anzahl() const { return Anzahl.get(); }
};

// A TTabelle adds 14 bytes to its entries: the channels start at 1006 and need 3000 + 14, which
// puts the groups at 4020.
struct TKonfigurationV1 {
    TKurzText<5> Versionskopf;
    uint8_t Reserviert[1000];
    TTabelle<TV1Kanal, 100> Kanaele;
    TTabelle<TV1Gruppe, 300> Gruppen;
    TTabelle<TV1Schaltvorgang, 300> Schaltvorgaenge;
    TTabelle<TV1Tagesprogramm, 100> Tagesprogramme;
    TTabelle<TV1Wochenprogramm, 4> Wochenprogramme;
    TV1Ausnahmetabelle Ausnahmetage;
};

inline constexpr std::size_t KonfigurationV1Groesse = 127860;

static_assert(sizeof(TV1Kanal) == 30 && offsetof(TV1Kanal, Name) == 3);
static_assert(sizeof(TV1Gruppe) == 160 && offsetof(TV1Gruppe, Anzahl) == 32 && offsetof(TV1Gruppe, Eintraege) == 34);
static_assert(sizeof(TV1Schaltvorgang) == 104 && offsetof(TV1Schaltvorgang, Zeit) == 44);
static_assert(offsetof(TV1Schaltvorgang, Profil) == 52 && offsetof(TV1Schaltvorgang, Anzahl) == 54);
static_assert(offsetof(TV1Schaltvorgang, Gruppen) == 62);
static_assert(sizeof(TV1Tagesprogramm) == 240 && offsetof(TV1Tagesprogramm, Schaltvorgaenge) == 34);
static_assert(sizeof(TV1Wochenprogramm) == 32 && offsetof(TV1Wochenprogramm, GueltigAb) == 16);
static_assert(sizeof(TV1Ausnahmetag) == 56 && offsetof(TV1Ausnahmetag, ErsterTag) == 32);
static_assert(offsetof(TV1Ausnahmetag, LetzterTag) == 40 && offsetof(TV1Ausnahmetag, Tagesprogramm) == 48);
static_assert(offsetof(TKonfigurationV1, Kanaele) == 1006);
static_assert(offsetof(TKonfigurationV1, Gruppen) == 4020);
static_assert(offsetof(TKonfigurationV1, Schaltvorgaenge) == 52034);
static_assert(offsetof(TKonfigurationV1, Tagesprogramme) == 83248);
static_assert(offsetof(TKonfigurationV1, Wochenprogramme) == 107262);
static_assert(offsetof(TKonfigurationV1, Ausnahmetage) == 107404);
// 107408 is a multiple of 8; without the two pad bytes the entries would start at 107406 and be
// read two bytes early.
static_assert(offsetof(TKonfigurationV1, Ausnahmetage) + offsetof(TV1Ausnahmetabelle, Eintraege) == 107408);
static_assert(sizeof(TKonfigurationV1) == KonfigurationV1Groesse);

// ----- version "00002": packed layout, 143,477 bytes -----

struct TV2Kanal {                 // 32 bytes
    uint8_t BusAdr;
    uint8_t KRQNr;
    TKurzText<25> Name;
    TWord Kanal;
    TWord Offs;
};

struct TV2GruppenEintrag {        // 6 bytes
    // A number in the channel table, counted from 1, replaces the address of the first version; a
    // migrated reference without a match holds 0.
    uint8_t Kanal;
    // Entries migrated from the first version get 1 here, with their value byte in Wert[0] and the
    // other three cleared.
    uint8_t Laenge;
    uint8_t Wert[4];
};

struct TV2Gruppe {                // 219 bytes
    TKurzText<30> Name;
    TWord Anzahl;
    TV2GruppenEintrag Eintraege[30];
    uint8_t NichtGelesen[6];
};

struct TV2Schaltvorgang {         // 98 bytes
    TKurzText<40> Name;
    TDatumZeit Zeit;
    uint8_t Profil;
    TWord Anzahl;
    uint8_t NichtGelesen[6];
    TWord Gruppen[20];
};

struct TV2Tagesprogramm {         // 239 bytes
    TKurzText<30> Name;
    TWord Anzahl;
    TWord Schaltvorgaenge[100];
    uint8_t NichtGelesen[6];
};

struct TV2Wochenprogramm {        // 28 bytes
    TWord Tagesprogramme[7];
    TDatumZeit GueltigAb;
    uint8_t NichtGelesen[6];
};

struct TV2Ausnahmetag {           // 55 bytes
    TKurzText<30> Text;
    TDatumZeit ErsterTag;
    TDatumZeit LetzterTag;
    TWord Tagesprogramm;
    uint8_t NichtGelesen[6];
};

// Filled from a file or by conversion from the first version. For the conversion load_KRB zeroes
// the whole image first, since the table copy leaves the entries behind the count unwritten.
struct TKonfigurationV2 {
    TKurzText<5> Versionskopf;
    uint8_t Reserviert[1000];
    TTabelle<TV2Kanal, 100> Kanaele;
    TTabelle<TV2Gruppe, 300> Gruppen;
    TTabelle<TV2Schaltvorgang, 300> Schaltvorgaenge;
    TTabelle<TV2Tagesprogramm, 100> Tagesprogramme;
    TTabelle<TV2Wochenprogramm, 4> Wochenprogramme;
    TTabelle<TV2Ausnahmetag, 365> Ausnahmetage;
};

inline constexpr std::size_t KonfigurationV2Groesse = 143477;

static_assert(sizeof(TV2Kanal) == 32 && offsetof(TV2Kanal, Kanal) == 28);
static_assert(sizeof(TV2Gruppe) == 219 && offsetof(TV2Gruppe, Eintraege) == 33);
static_assert(sizeof(TV2Schaltvorgang) == 98 && offsetof(TV2Schaltvorgang, Gruppen) == 58);
static_assert(sizeof(TV2Tagesprogramm) == 239);
static_assert(sizeof(TV2Wochenprogramm) == 28);
static_assert(sizeof(TV2Ausnahmetag) == 55 && offsetof(TV2Ausnahmetag, Tagesprogramm) == 47);
// The 300 groups take 300 * 219 + 14 = 65714 bytes, so 4220 leads to 69934; a changed field size
// stops the build here instead of shifting what is read.
static_assert(offsetof(TKonfigurationV2, Gruppen) == 4220);
static_assert(offsetof(TKonfigurationV2, Schaltvorgaenge) == 69934);
static_assert(offsetof(TKonfigurationV2, Tagesprogramme) == 99348);
static_assert(offsetof(TKonfigurationV2, Wochenprogramme) == 123262);
static_assert(offsetof(TKonfigurationV2, Ausnahmetage) == 123388);
static_assert(sizeof(TKonfigurationV2) == KonfigurationV2Groesse);
