#pragma once
// The version reader: product name, description, product and file version, flags and string values
// of a program file's version block. The program carries its own block as constants compiled in
// (product "KRB-SW", version 2.53.3.0 from the project version); any other file has none.
//
// The class lives in a namespace of its own: the transfer batch has a global TVersion of its own
// (the firmware-version cache entry), a different class.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace uversion {

// A version block: the fixed information and the string table of one translation.
struct TVersionsblock {
    uint16_t Produktversion[4] = {0, 0, 0, 0};  // major, minor, release, build
    uint16_t Dateiversion[4] = {0, 0, 0, 0};
    uint32_t Dateiflags = 0;  // bit 0 debug, 1 pre-release, 2 patched, 3 private build, 5 special build
    uint32_t DateiOS = 0;
    uint32_t Dateityp = 0;
    uint32_t Dateiuntertyp = 0;
    uint32_t DatumMS = 0, DatumLS = 0;
    // The first 32-bit value of "\VarFileInfo\Translation": language in the low, code page in the
    // high half.
    uint32_t Uebersetzung = 0;
    // Value names and texts of the string table of that translation.
    std::vector<std::pair<std::string, std::string>> Texte;
};

// The program's own block: product "KRB-SW", description "Konfigurationssoftware für KRB7701",
// product and file version from the project version, translation 0407 / 04E4.
const TVersionsblock& ProgrammVersionsblock();
// Replaces the program's block for DateiLesen of the running program (tests); nullopt restores it.
void ProgrammVersionsblockErsetzen(std::optional<TVersionsblock> block);

// The running program's file.
std::string Programmdatei();

class TVersion {
public:
    // Reads the running program's block.
    TVersion();
    ~TVersion();
    TVersion(const TVersion&) = delete;
    TVersion& operator=(const TVersion&) = delete;

    // Reads the block of the file (empty: the running program). Every other file has none: the
    // values are then 0 and the flags false.
    void DateiLesen(const std::string& dateiname);
    // The string value name of the block's translation (names compared without regard to case), or
    // the default when there is none.
    void StringLesen(const std::string& name, const std::string& vorgabe, std::string& ergebnis) const;
    // The value at a block path: "\" (true when the fixed information is there),
    // "\VarFileInfo\Translation", "\StringFileInfo\<translation>\<name>".
    bool Abfragen(const std::string& pfad, std::string& text) const;
    bool HatVersionsdaten() const { return daten_ != nullptr; }

    std::string Dateiname;
    std::string Uebersetzung;  // 8 hexadecimal digits: language, then code page
    int32_t Groesse = 0;
    uint32_t DateiOS = 0;
    uint64_t Produktversion = 0;
    uint64_t Dateiversion = 0;
    uint64_t Dateityp = 0;
    uint64_t Dateidatum = 0;
    bool Debug = false, SpecialBuild = false, PrivateBuild = false, PreRelease = false, Patched = false;

private:
    std::unique_ptr<TVersionsblock> daten_;
};

// "%d.%0.2d.%0.2d.%0.2d" of the four parts of a 64-bit version (2.53.3.0 gives "2.53.03.00").
std::string VersionAlsText(uint64_t version);

// The last-modification time of the file as a local date-time (days since 30.12.1899); 0 when it
// cannot be read.
double DateiAenderungszeit(const std::string& dateiname);

}  // namespace uversion
