#pragma once
// Device description files: semicolon-separated tables with a short head, one row per device
// parameter (or element of a parameter block, or text) and a firmware-version range on every row.
// TCSV_BasisKlasse recognises such a file, reads its head, loads its rows into a memory table and
// selects the row of one parameter for one firmware version.
//
// File layout:
//   [INFO]
//   TABELLENTYP = ...      kind of table
//   INI_VERSION = ...      format version, 1..65535
//   DATUM = d.M.yyyy       date of the file
//   GERAET = ...           device model (optional)
//   [REFERENZ]
//   TEXTE = ...            file name of the text table (same folder)
//   [TABELLE BEGIN]
//   column line            names, must hold ID, SUB_ID, MIN_VERSION and MAX_VERSION
//   type line              one type per column (BYTE, WORD, LWORD, SINGLE, DOUBLE, STRING[n], BARRAY)
//   rows
//   [TABELLE END]

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Datentyp.h"
#include "MemTableDS.h"

// One column of a loaded table.
struct TSpalte {
    std::string Name;             // upper case
    TDatentyp Typ = dtUnbekannt;  // BYTE, WORD, LWORD, SINGLE, DOUBLE, BARRAY, STRING or 0
    int32_t Laenge = 0;           // n of STRING[n], 255 when unreadable, 0 for other types
};

// True when the part of the line before its first "//" holds nothing but blanks, semicolons and
// double quotes: empty lines, lines of separators only and remarks.
bool IstKommentarzeile(const std::string& zeile);

// Quick recognition of a description file from its first 20 lines: "[INFO]", then "[REFERENZ]",
// then "[TABELLE BEGIN]" as the first cells of three lines in this order. False when the file
// cannot be opened.
bool IstBeschreibungsdatei(const std::string& pfad);

// The cells of a table row: split at ";" outside double quotes, each trimmed and without
// surrounding double quotes.
std::vector<std::string> ZellenTrennen(const std::string& zeile);

class TCSV_BasisKlasse {
public:
    // verzeichnis: the folder of the file; empty means the program folder. The head is read when
    // the file exists.
    TCSV_BasisKlasse(const std::string& verzeichnis, const std::string& dateiname);
    virtual ~TCSV_BasisKlasse();
    TCSV_BasisKlasse(const TCSV_BasisKlasse&) = delete;
    TCSV_BasisKlasse& operator=(const TCSV_BasisKlasse&) = delete;

    // Loads the rows. False when the file name is empty, the file is missing or unreadable, or the
    // columns cannot be defined; true otherwise, also when the file holds no table.
    virtual bool TabelleLaden();
    // Selects the row for ID, SUB_ID and Version: the first row in sorted order (ID, SUB_ID, file
    // order) whose ID and SUB_ID match and whose version range holds Version (MAX_VERSION 0 = no
    // upper bound). True when such a row exists and its BEZ is not empty; BEZ then holds it and the
    // row is the table's current row.
    virtual bool EintragLesen();
    // Reads the data-block structure of the selected parameter; not offered by this class.
    virtual bool StrukturLesen();

    // Reads the head again; its validity.
    bool KopfLesen();

    // The column list from a column line, the types from a type line.
    bool SpaltenLesen(const std::string& zeile);
    bool TypenLesen(const std::string& zeile);
    // Index of a column in the list (name trimmed and upper-cased, compared exactly); -1 when none.
    int SpaltenIndex(const std::string& name) const;
    // The cell of column spalte in a row text; false and an empty cell when the column is unknown.
    bool ZelleLesen(const std::string& zeile, const std::string& spalte, std::string& zelle) const;
    // Defines the memory table's columns from the column list; false when that fails.
    bool FelderAnlegen();
    // The filter of EintragLesen.
    void AuswahlFilter(TMemTable& tabelle, bool& akzeptiert);

    // The folder with a trailing separator (the program folder when empty) and the full path.
    std::string AufgeloestesVerzeichnis() const;
    std::string Pfad() const;

    TMemTable& Tabelle() { return tabelle_; }
    const std::vector<TSpalte>& Spalten() const { return spalten_; }
    // Rows left out when the file was loaded because their version range is no 16-bit range.
    int AbgewieseneZeilen() const { return abgewiesen_; }

    // Where the file lies.
    std::string Verzeichnis;
    std::string Dateiname;

    // Head values, upper case.
    std::string TABELLENTYP;
    uint16_t INI_VERSION = 0;
    double DATUM = 0;
    std::string TEXTE;
    std::string GERAET;

    // Selection: the caller sets these before EintragLesen.
    int32_t ID = 0;
    int32_t SUB_ID = 0;
    uint16_t Version = 0;
    // BEZ of the row found by the last selection.
    std::string BEZ;

protected:
    // The column object of a column (name in upper case); throws when the column does not exist.
    TField& Feld(std::string_view name);

private:
    // The loading itself; TabelleLaden turns a table error of a damaged file into false.
    bool tabelleLesen();

    struct Schluessel {
        int32_t id;
        int32_t subId;
        bool operator==(const Schluessel& o) const { return id == o.id && subId == o.subId; }
    };
    struct SchluesselHash {
        std::size_t operator()(const Schluessel& k) const {
            return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(k.id)) << 32) |
                                         static_cast<uint32_t>(k.subId));
        }
    };

    void zeileSpeichern(const std::vector<std::string>& zellen);
    void indexAktualisieren();
    bool versionLesbar(const TField* feld) const;

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };

    TMemTable tabelle_;
    std::vector<TSpalte> spalten_;
    // Column objects by name, valid for one generation of the table's columns.
    std::unordered_map<std::string, TField*, TextHash, std::equal_to<>> felder_;
    uint64_t felderStand_ = UINT64_MAX;
    int abgewiesen_ = 0;
    // Rows of each (ID, SUB_ID) as list positions in sorted order.
    std::unordered_map<Schluessel, std::vector<int>, SchluesselHash> index_;
    uint64_t indexStand_ = UINT64_MAX;
    TField* feldID_ = nullptr;
    TField* feldSubId_ = nullptr;
    TField* feldMinVersion_ = nullptr;
    TField* feldMaxVersion_ = nullptr;
};
