#pragma once
// The transfer batch: a list of device parameters, each named by bus address, parameter number
// and indices as the device description knows them, transferred in as few P-NET block reads and
// writes as possible. The values of all parameters lie one after another in one byte buffer, big-
// endian as in device memory, with typed accessors per parameter. The firmware version of each
// device, which selects the description rows, is cached for a minute.
//
// Calling order: BelegtSetzen; Leeren; DatenpunktHinzufuegen per parameter (the caller fills the
// connection, description and address fields); to read, Lesen and the getters of the points found
// with DatenpunktSuchen; to write, Vorbereiten, the setters, Schreiben; BelegtLoeschen.
//
// Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Datentyp.h"
#include "Unit_obj_TCSV_PNET_GeraeteKlasse.h"

class TKRSER32;
class TSockel;

// Largest span of one block transfer.
inline constexpr uint16_t kSockelBlockgroesse = 56;
// How long a cached firmware version is good for.
inline constexpr std::chrono::seconds kVersionGueltigkeit{60};
// What a point takes in the buffer when its parameter is not described.
inline constexpr uint16_t kUnbeschriebeneLaenge = 56;

class TDatenpunkt {
public:
    TDatenpunkt(TSockel& sockel, int32_t index) : Index(index), Sockel(&sockel) {}

    // The point's number in the batch: its list position when it was added.
    int32_t Index = 0;
    // The connection to read and write through, and the device's description.
    TKRSER32* Verbindung = nullptr;
    TCSV_PNET_GeraeteKlasse* Beschreibung = nullptr;
    uint16_t Busadresse = 0;
    uint16_t Parameternummer = 0;
    // Element number (SUB_ID); 0 = the whole parameter.
    uint16_t Element = 0;
    uint16_t Blockindex = 0;
    uint16_t Softwireindex = 0;
    // Data type from the description; 0 when the parameter is not described.
    TDatentyp Datentyp = dtUnbekannt;
    // Bytes the point occupies in the batch's buffer.
    uint16_t Pufferlaenge = 0;
    TDatenblockStruktur Struktur;
    int32_t Pufferoffset = 0;
    uint16_t Firmwareversion = 0;
    TSockel* Sockel = nullptr;
    // The computed P-NET address.
    uint16_t Offset = 0;
    uint16_t SWNr = 0;

    // Accessors; index counts from the point's start. An index beyond the batch's buffer throws
    // std::out_of_range; one beyond the point's own length is not refused.
    uint8_t ByteHolen(int index) const;
    int16_t SmallIntHolen(int index) const;
    uint16_t WordHolen(int index) const;
    int32_t LongIntHolen(int index) const;
    uint32_t LongWordHolen(int index) const;
    // 0 for a signalling NaN.
    float SingleHolen(int index) const;
    // width bytes: 0xFF reads as a blank, a 0 byte ends the text, blanks and control characters at
    // both ends are removed.
    std::string TextHolen(int index, int breite) const;

    void ByteSetzen(uint8_t wert, int index);
    void SmallIntSetzen(int16_t wert, int index);
    void WordSetzen(uint16_t wert, int index);
    void LongIntSetzen(int32_t wert, int index);
    void LongWordSetzen(uint32_t wert, int index);
    void SingleSetzen(float wert, int index);
    // Pads the text with blanks to width, cuts it to width and stores width bytes.
    void TextSetzen(const std::string& text, int index, int breite);

    // The firmware version of the point's device, from the cache or read from the device.
    int VersionHolen();
    // Reads the version from the device (softwire number 1, offset 2) and caches it.
    int VersionAbfragen();

    bool Beschrieben() const { return Datentyp != dtUnbekannt; }

private:
    uint8_t* Bytes(int index, int anzahl) const;
};

// One cached firmware version. The connection is named by its serial number, so that a version
// read through a connection object never serves another one that happens to reuse its address.
struct TVersion {
    uint64_t Verbindung = 0;
    uint16_t Busadresse = 0;
    uint16_t Firmwareversion = 0;
    std::chrono::steady_clock::time_point Gefuellt;
};

// One block transfer: the points first..last-1 of the sorted list, read or written as one span
// starting at the first point's offset.
struct TSockelGruppe {
    size_t Erster = 0;
    size_t Ende = 0;
    uint16_t Spanne = 0;
    // The group goes over the bus (some point in it is described).
    bool Uebertragen = false;
};

class TSockel {
public:
    TSockel() = default;
    TSockel(const TSockel&) = delete;
    TSockel& operator=(const TSockel&) = delete;

    // Retries given to every block read and write.
    int32_t Wiederholungen = 2;
    // The blocks the merging rule gives for all groups this batch has transferred so far (each group's
    // span in blocks of at most 56 bytes); a measure of what a run must send at the fewest.
    uint64_t RegelBloecke = 0;
    // Writes are only counted (in RegelBloecke), nothing is sent: how many block writes a run of
    // codecs would send.
    bool NurZaehlen = false;
    bool Belegt = false;
    // The values of all points, one after another.
    std::vector<uint8_t> Transferpuffer;
    std::vector<TVersion> Versionsliste;
    std::chrono::steady_clock::duration Versionsgueltigkeit = kVersionGueltigkeit;

    void BelegtSetzen() { Belegt = true; }
    void BelegtLoeschen() { Belegt = false; }
    void Leeren();
    TDatenpunkt& DatenpunktHinzufuegen();
    // The first point whose index equals the argument; nullptr when none.
    TDatenpunkt* DatenpunktSuchen(int32_t index);

    // 0 success; -2 for an empty batch or a point that cannot be addressed; a transfer code between
    // -255 and -1, and every code that is no device error, as it came; a device error (-256 x n)
    // or a KRJ master refusal (-65536 x n) as a positive number.
    int Lesen();
    int Vorbereiten();
    int Schreiben();

    // Puts the points in ascending order of bus address, softwire number and offset.
    void Sortieren();
    // The groups of the sorted list: for reading, neighbours within one block, gaps included; for
    // writing, only exactly adjacent ones. Points of undescribed parameters never join a group.
    std::vector<TSockelGruppe> GruppenBilden(bool schreiben) const;

    const std::vector<std::unique_ptr<TDatenpunkt>>& Punkte() const { return punkte_; }

    // A code of the transfer as the batch reports it.
    static int ErgebnisWandeln(int code);

private:
    int Aufloesen();
    int BlockLesen();
    int BlockSchreiben();
    // Reads or writes a group's span in pieces of at most 56 bytes; the first failure ends it.
    // Every point lies inside Transferpuffer (a caller may have changed the buffer).
    bool PufferPasst() const;
    int Stueckweise(const TDatenpunkt& erster, std::vector<uint8_t>& spanne, bool schreiben) const;

    std::vector<std::unique_ptr<TDatenpunkt>> punkte_;
};
