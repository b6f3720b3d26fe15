/*
 * Supplies version details of the running program in the manner of a Windows version resource,
 * along with the modification time of files. EigenerBlock builds the data from KRBSW_VERSION,
 * ProgrammVersionsblock hands out either that or a replacement, and TVersion copies it and answers
 * queries by path. For a file other than the running program, TVersion holds no block and its
 * fields stay at zero.
 */
#include "UVersion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "file_names.h"
#include "swtools10.h"

#ifndef KRBSW_VERSION
// Used when the build defines no version.
#define KRBSW_VERSION "0.0.0.0"
#endif

namespace uversion {

namespace {

// While this holds a value it takes the place of the program's own block; empty means the own
// block applies.
std::optional<TVersionsblock> g_ersatz;

TVersionsblock EigenerBlock() {
    TVersionsblock b;
    unsigned teile[4] = {0, 0, 0, 0};
    // Parts that the text lacks stay 0: "2.5" gives 2.5.0.0.
    std::sscanf(KRBSW_VERSION, "%u.%u.%u.%u", &teile[0], &teile[1], &teile[2], &teile[3]);
    for (int i = 0; i < 4; ++i) b.Produktversion[i] = b.Dateiversion[i] = static_cast<uint16_t>(teile[i]);
    b.DateiOS = 0x00040004;  // 32-bit program for the windowed system
    b.Dateityp = 1;          // an application
    b.Uebersetzung = 0x04E40407;
    const std::string version = std::to_string(teile[0]) + "." + std::to_string(teile[1]) + "." +
                                std::to_string(teile[2]) + "." + std::to_string(teile[3]);
    b.Texte = {{"ProductName", "KRB-SW"},
               {"FileDescription", "Konfigurationssoftware f\xFC" "r KRB7701"},
               {"ProductVersion", version},
               {"FileVersion", version},
               {"InternalName", "krbsw"},
               {"OriginalFilename", "krbsw"}};
    return b;
}

uint64_t Vier(const uint16_t (&t)[4]) {
    return (uint64_t{t[0]} << 48) | (uint64_t{t[1]} << 32) | (uint64_t{t[2]} << 16) | uint64_t{t[3]};
}

std::string Hex8(uint32_t wert) {
    // Eight digits and the terminating zero.
    char puffer[9];
    std::snprintf(puffer, sizeof puffer, "%08X", wert);
    return puffer;
}

// Folds only A to Z; letters such as umlauts must match exactly.
bool GleichOhneFall(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto klein = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (klein(a[i]) != klein(b[i])) return false;
    }
    return true;
}

}  // namespace

// The own block is built once, on the first call. A reference to the replacement does not outlast
// the next ProgrammVersionsblockErsetzen, so TVersion keeps a copy.
const TVersionsblock& ProgrammVersionsblock() {
    static const TVersionsblock block = EigenerBlock();
    return g_ersatz ? *g_ersatz : block;
}

void ProgrammVersionsblockErsetzen(std::optional<TVersionsblock> block) { g_ersatz = std::move(block); }

std::string Programmdatei() {
    const platform::SystemName native = platform::ExecutableName();
    return platform::NameFromNative(native).value_or(platform::ShownNativeName(native));
}

TVersion::TVersion() { DateiLesen(""); }
TVersion::~TVersion() = default;

// Resets the fields before anything else, so nothing from an earlier file remains when the new one
// has no block. An empty name means the running program.
void TVersion::DateiLesen(const std::string& dateiname) {
    Debug = SpecialBuild = PrivateBuild = PreRelease = Patched = false;
    DateiOS = 0;
    Produktversion = Dateiversion = Dateityp = Dateidatum = 0;
    daten_.reset();
    Groesse = 0;
    Uebersetzung.clear();
    const std::string eigene = Programmdatei();
    Dateiname = dateiname.empty() ? eigene : dateiname;
    // Only the running program carries a block.
    if (!dateiname.empty() && dateiname != eigene) return;
    daten_ = std::make_unique<TVersionsblock>(ProgrammVersionsblock());
    Groesse = static_cast<int32_t>(sizeof(TVersionsblock));
    const TVersionsblock& b = *daten_;
    // Each flag is one bit: 0x21 sets Debug and SpecialBuild.
    Debug = b.Dateiflags & 0x01;
    PreRelease = b.Dateiflags & 0x02;
    Patched = b.Dateiflags & 0x04;
    PrivateBuild = b.Dateiflags & 0x08;
    SpecialBuild = b.Dateiflags & 0x20;
    DateiOS = b.DateiOS;
    Produktversion = Vier(b.Produktversion);
    Dateiversion = Vier(b.Dateiversion);
    Dateityp = (uint64_t{b.Dateityp} << 32) | b.Dateiuntertyp;
    Dateidatum = (uint64_t{b.DatumMS} << 32) | b.DatumLS;
    std::string uebersetzung;
    // With 0x04E40407 the query gives "04E40407", which is stored as "040704E4".
    if (Abfragen("\\VarFileInfo\\Translation", uebersetzung)) {
        // The value as 8 hexadecimal digits, its halves swapped: language, then code page.
        Uebersetzung = uebersetzung.substr(4, 4) + uebersetzung.substr(0, 4);
    }
}

// Answers the root path with true and an empty text, then the translation, then named texts.
// Without a block each query fails.
bool TVersion::Abfragen(const std::string& pfad, std::string& text) const {
    text.clear();
    if (!daten_) return false;
    if (pfad == "\\") return true;
    if (GleichOhneFall(pfad, "\\VarFileInfo\\Translation")) {
        text = Hex8(daten_->Uebersetzung);
        return true;
    }
    // The table name carries the halves swapped, the same form that DateiLesen puts into
    // Uebersetzung.
    const std::string tabelle = "\\StringFileInfo\\" + Hex8((daten_->Uebersetzung << 16) | (daten_->Uebersetzung >> 16)) +
                                "\\";
    if (pfad.size() <= tabelle.size() || !GleichOhneFall(pfad.substr(0, tabelle.size()), tabelle)) return false;
    const std::string name = pfad.substr(tabelle.size());
    for (const auto& [n, wert] : daten_->Texte) {
        if (GleichOhneFall(n, name)) {
            text = wert;
            return true;
        }
    }
    return false;
}

void TVersion::StringLesen(const std::string& name, const std::string& vorgabe, std::string& ergebnis) const {
    // The default stands unless the query finds an entry.
    ergebnis = vorgabe;
    if (!daten_) return;
    std::string text;
    if (Abfragen("\\StringFileInfo\\" + Uebersetzung + "\\" + name, text)) ergebnis = text;
}

std::string VersionAlsText(uint64_t v) {
    return Format("%d.%0.2d.%0.2d.%0.2d", static_cast<int>((v >> 48) & 0xFFFF), static_cast<int>((v >> 32) & 0xFFFF),
                  static_cast<int>((v >> 16) & 0xFFFF), static_cast<int>(v & 0xFFFF));
}

double DateiAenderungszeit(const std::string& dateiname) {
    struct stat st {};
    if (dateiname.empty() || !platform::FileStatus(platform::NativeName(dateiname), st)) return 0;
    bool sommer = false;
    // Converts seconds since 1970 into days counted from 30 December 1899, where 1 January 1970 is
    // day 25569: 43200 seconds give 25569.5, noon UTC. An empty name or a failed query returned 0
    // before this.
    return OrtszeitAusUtc(sommer, static_cast<double>(st.st_mtime) / 86400.0 + 25569.0);
}

}  // namespace uversion
