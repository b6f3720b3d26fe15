#include "KRBCSV_Felder.h"

#include <cerrno>
#include <sstream>
#include <unistd.h>

#include "KRBCSV.h"
#include "KRBVAR.h"
#include "Kommandozeile.h"
#include "codepages.h"
#include "file_names.h"
#include "program_folder.h"
#include "safe_file.h"
#include "swtools10.h"
#include "text_file.h"

namespace csvdatei {

namespace {

// The folder in which names without a folder are taken, with a trailing separator: the default
// directory of the command line, the program folder until the command line has been evaluated.
std::string Standardverzeichnis() {
    return PfadMitTrenner(KommandozeileVerzeichnis.empty() ? platform::ProgramFolder() : KommandozeileVerzeichnis);
}

// Leading blanks of a field (and the control characters Trimmen takes with them).
bool Leerraum(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Fields in capitals, without the empty fields at the end.
std::vector<std::string> Vergleichsfelder(std::vector<std::string> felder) {
    while (!felder.empty() && felder.back().empty()) felder.pop_back();
    for (std::string& f : felder) f = Grossbuchstaben(f);
    return felder;
}

}  // namespace

std::string DateinameVervollstaendigen(const std::string& dateiname) {
    std::string name = PfadNormieren(dateiname);
    if (name.find('/') == std::string::npos) name = Standardverzeichnis() + name;
    return name;
}

std::string Endung(const std::string& dateiname) {
    const std::size_t anfang = dateiname.find_last_of("/\\");
    const std::size_t punkt = dateiname.rfind('.');
    if (punkt == std::string::npos || (anfang != std::string::npos && punkt < anfang)) return {};
    return dateiname.substr(punkt);
}

bool GanzeZahl(const std::string& text, long long& wert) {
    std::size_t i = 0;
    bool negativ = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativ = text[i++] == '-';
    if (i == text.size()) return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (!IstZiffer(text[i])) return false;
        n = n * 10 + (text[i] - '0');
        if (n > 2147483648LL) return false;
    }
    if (negativ) n = -n;
    if (n > 2147483647LL) return false;
    wert = n;
    return true;
}

bool ZahlImBereich(const std::string& text, long long lo, long long hi, long long& wert) {
    return GanzeZahl(text, wert) && wert >= lo && wert <= hi;
}

bool GueltigesUtf8(std::string_view text, bool& mehrbyte) {
    mehrbyte = false;
    const auto folge = [&](std::size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        if (b >= 0xC2 && b <= 0xDF) n = 2;
        else if (b >= 0xE0 && b <= 0xEF) n = 3;
        else if (b >= 0xF0 && b <= 0xF4) n = 4;
        if (n == 0) return false;
        for (std::size_t j = 1; j < n; ++j)
            if (!folge(i + j)) return false;
        const unsigned char zweites = static_cast<unsigned char>(text[i + 1]);
        if ((b == 0xE0 && zweites < 0xA0) || (b == 0xED && zweites > 0x9F) || (b == 0xF0 && zweites < 0x90) ||
            (b == 0xF4 && zweites > 0x8F))
            return false;
        mehrbyte = true;
        i += n;
    }
    return true;
}

bool AlsUtf8Lesen(std::string_view inhalt) {
    if (platform::ByteOrderMarkLength(inhalt) > 0) return true;
    for (std::size_t pos = 0; pos < inhalt.size();) {
        std::size_t ende = inhalt.find('\n', pos);
        if (ende == std::string_view::npos) ende = inhalt.size();
        const std::string_view zeile = inhalt.substr(pos, ende - pos);
        pos = ende + 1;
        bool mehrbyte = false;
        if (GueltigesUtf8(zeile, mehrbyte) && mehrbyte) return true;
    }
    return false;
}

std::optional<std::string> AusUtf8(const std::string& zeile) {
    std::string text = platform::Utf8ToWindows1252(zeile);
    // The lenient conversion, checked by the way back: only an exact conversion comes back unchanged.
    if (platform::Windows1252ToUtf8(text) != zeile) return std::nullopt;
    return text;
}

void Batchwarnung(const std::string& text) {
    if (Kommandozeilenbetrieb) ErgebnisWarnung(Ergebnis, text);
}

bool FelderZerlegen(std::string_view zeile, std::vector<std::string>& felder, char trenner) {
    felder.clear();
    std::string feld;
    std::size_t i = 0;
    while (i < zeile.size()) {
        feld.clear();
        std::size_t anfang = i;
        while (anfang < zeile.size() && zeile[anfang] != trenner && Leerraum(zeile[anfang])) ++anfang;
        if (anfang < zeile.size() && zeile[anfang] == '"') {
            std::size_t j = anfang + 1;
            bool geschlossen = false;
            while (j < zeile.size()) {
                if (zeile[j] != '"') {
                    feld += zeile[j++];
                } else if (j + 1 < zeile.size() && zeile[j + 1] == '"') {
                    feld += '"';
                    j += 2;
                } else {
                    geschlossen = true;
                    ++j;
                    break;
                }
            }
            if (!geschlossen) {
                felder.push_back(Trimmen(feld));
                return false;
            }
            i = j;
        }
        const std::size_t ende = std::min(zeile.find(trenner, i), zeile.size());
        feld.append(zeile.substr(i, ende - i));
        felder.push_back(Trimmen(feld));
        i = ende + 1;
    }
    return true;
}

std::string Feldtext(const std::string& text) {
    if (text.find_first_of(";\"") == std::string::npos) return text;
    std::string feld = "\"";
    for (const char c : text) {
        if (c == '"') feld += '"';
        feld += c;
    }
    return feld + '"';
}

bool IstKopfzeile(const std::vector<std::string>& felder) {
    static const std::vector<std::vector<std::string>> koepfe = [] {
        std::vector<std::vector<std::string>> k;
        std::vector<std::string> f;
        for (const char* kopf : {KopfKanaele, KopfGruppen, KopfGruppeneintraege, KopfSchaltvorgaenge,
                                 KopfGruppenDesSchaltvorgangs, KopfTagesprogramme,
                                 KopfSchaltvorgaengeDesTagesprogramms, KopfWochenprogramme, KopfAusnahmetage}) {
            FelderZerlegen(kopf, f);
            k.push_back(Vergleichsfelder(f));
        }
        return k;
    }();
    const std::vector<std::string> gross = Vergleichsfelder(felder);
    if (!gross.empty() && gross.front() == "FILEFORMAT") return true;
    return std::find(koepfe.begin(), koepfe.end(), gross) != koepfe.end();
}

bool Formatkopf(std::string_view text) {
    text.remove_prefix(platform::ByteOrderMarkLength(text));
    bool kopfGefunden = false;
    std::size_t pos = 0;
    std::vector<std::string> felder;
    for (int i = 0; i < CsvPruefzeilen && pos < text.size(); ++i) {
        std::size_t ende = text.find('\n', pos);
        if (ende == std::string_view::npos) ende = text.size();
        const std::string zeile = Trimmen(Grossbuchstaben(std::string(text.substr(pos, ende - pos))));
        pos = ende + 1;
        if (zeile.empty() || zeile.rfind("//", 0) == 0) continue;
        FelderZerlegen(zeile, felder);
        // A row of empty cells (;;;; or ; or "", as a spreadsheet writes an empty row) is an empty line.
        if (std::all_of(felder.begin(), felder.end(), [](const std::string& f) { return f.empty(); })) continue;
        if (!kopfGefunden) {
            kopfGefunden = zeile.find("[KRB-KONFIGURATIONSDATEI]") != std::string::npos;
            continue;
        }
        // A line quoted whole (a field that holds ";") is one field, not the format line.
        if (std::any_of(felder.begin(), felder.end(),
                        [](const std::string& f) { return f.find(';') != std::string::npos; }))
            continue;
        // The key is looked for in the fields as they read, so that a spreadsheet's quotes around
        // them change nothing.
        std::string felderText;
        for (const std::string& f : felder) felderText += f + ";";
        const std::string wert = WertNachSchluessel(felderText, 1, "FILEFORMAT;", true, false, ";");
        if (wert == KeyNotFoundText) continue;
        long long format;
        if (!GanzeZahl(wert, format)) return false;
        if (format == CsvFormatnummer) return true;
    }
    return false;
}

}  // namespace csvdatei

namespace {

// The recognition of a configuration file looks at its first lines within this many bytes.
constexpr std::size_t kCsvKopfGrenze = 1 << 20;

}  // namespace

bool IstCsvKonfigurationsdatei(std::string& dateiname) {
    if (Grossbuchstaben(csvdatei::Endung(dateiname)) != ".CSV") return false;
    dateiname = csvdatei::DateinameVervollstaendigen(dateiname);
    // Opened as every file the program reads (links only by the program's rule).
    int fd = -1;
    if (platform::OpenToRead(dateiname, fd) != 0) return false;
    std::string anfang(kCsvKopfGrenze, '\0');
    ssize_t n;
    while ((n = ::read(fd, anfang.data(), anfang.size())) < 0 && errno == EINTR) {
    }
    ::close(fd);
    anfang.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::istringstream datei(anfang);
    std::string kopf;
    std::string zeile;
    for (int i = 0; i < CsvPruefzeilen && std::getline(datei, zeile); ++i) kopf += zeile + '\n';
    return csvdatei::Formatkopf(kopf);
}

std::string Aufzaehlung(const std::vector<std::string>& teile, const char* trenner) {
    std::string text;
    for (const std::string& teil : teile) text += (text.empty() ? "" : trenner) + teil;
    return text;
}
