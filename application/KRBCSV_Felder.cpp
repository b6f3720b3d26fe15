#include "KRBCSV_Felder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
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

// The end of the part [anfang, ende) of the text without the blanks (Leerraum) at its end. The
// bytes are looked at eight at a time while all eight are blanks, as the writer's padding of its
// columns gives them: a loop of a comparison per byte costs the fuzz build a call of its comparison
// hook per byte. A byte above ' ' gets its high bit from the sum with 0x5F; one with the high bit
// set already is no blank either (its carry into the next byte only ends the step sooner).
std::size_t OhneLeerraumHinten(std::string_view text, std::size_t anfang, std::size_t ende) {
    constexpr uint64_t Hoch = 0x8080808080808080ULL;
    constexpr uint64_t UeberBlank = 0x5F5F5F5F5F5F5F5FULL;
    while (ende - anfang >= 8) {
        uint64_t wort;
        std::memcpy(&wort, text.data() + ende - 8, 8);
        if ((((wort + UeberBlank) | wort) & Hoch) != 0) break;
        ende -= 8;
    }
    while (ende > anfang && Leerraum(text[ende - 1])) --ende;
    return ende;
}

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

bool GanzeZahl(std::string_view text, long long& wert) {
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

bool ZahlImBereich(std::string_view text, long long lo, long long hi, long long& wert) {
    return GanzeZahl(text, wert) && wert >= lo && wert <= hi;
}

namespace {

// The place of the first byte above 0x7F in the text; its size when there is none. The bytes are
// looked at eight at a time: a loop of a comparison per byte costs the fuzz build a call of its
// comparison hook per byte, and a file's text is looked at so more than once.
std::size_t ErstesHohesByte(std::string_view text) {
    constexpr uint64_t Hoch = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; text.size() - i >= 8; i += 8) {
        uint64_t wort;
        std::memcpy(&wort, text.data() + i, 8);
        if ((wort & Hoch) != 0) break;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
    return i;
}

}  // namespace

bool NurAscii(std::string_view text) { return ErstesHohesByte(text) == text.size(); }

bool GueltigesUtf8(std::string_view text, bool& mehrbyte) {
    mehrbyte = false;
    const auto folge = [&](std::size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    for (std::size_t i = ErstesHohesByte(text); i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            i += ErstesHohesByte(text.substr(i));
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
    // A text of ASCII alone is no UTF-8 of more than one byte.
    if (NurAscii(inhalt)) return false;
    bool imAbschnitt = false;
    Einordnung e;
    for (std::size_t pos = 0; pos < inhalt.size();) {
        std::size_t ende = inhalt.find('\n', pos);
        if (ende == std::string_view::npos) ende = inhalt.size();
        std::string_view zeile = inhalt.substr(pos, ende - pos);
        pos = ende + 1;
        if (!zeile.empty() && zeile.back() == '\r') zeile.remove_suffix(1);
        // A line decides when it is UTF-8 of more than one byte and no comment; a section line tells
        // where the sections begin (before them a line of words is a comment).
        bool mehrbyte = false;
        const bool utf8 = !NurAscii(zeile) && GueltigesUtf8(zeile, mehrbyte) && mehrbyte;
        if (!utf8 && zeile.find('[') == std::string_view::npos) continue;
        Einordnen(zeile, true, imAbschnitt, e);
        if (e.art == Zeilenart::Abschnitt) imAbschnitt = true;
        if (utf8 && e.art != Zeilenart::Leer && e.art != Zeilenart::Kommentar && e.art != Zeilenart::Kopfzeile)
            return true;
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

void AufAnzahl(std::vector<std::string>& felder, std::size_t n, std::vector<std::string>* vorrat) {
    if (vorrat == nullptr) {
        felder.resize(n);
        return;
    }
    while (felder.size() > n) {
        vorrat->push_back(std::move(felder.back()));
        felder.pop_back();
    }
    while (felder.size() < n && !vorrat->empty()) {
        felder.push_back(std::move(vorrat->back()));
        vorrat->pop_back();
        felder.back().clear();
    }
    felder.resize(n);
}

bool FelderZerlegen(std::string_view zeile, std::vector<std::string>& felder, char trenner,
                    std::vector<std::string>* vorrat) {
    // The strings of the fields are taken over from the last line (their room kept): a file's lines
    // are split one after the other into the same list.
    std::size_t n = 0;
    const auto naechstes = [&]() -> std::string& {
        if (n == felder.size()) AufAnzahl(felder, n + 1, vorrat);
        return felder[n++];
    };
    const auto trimmen = [](std::string& feld) {
        feld.resize(OhneLeerraumHinten(feld, 0, feld.size()));
        std::size_t anfang = 0;
        while (anfang < feld.size() && Leerraum(feld[anfang])) ++anfang;
        feld.erase(0, anfang);
    };
    bool geschlossen = true;
    std::size_t i = 0;
    while (i < zeile.size()) {
        std::size_t anfang = i;
        while (anfang < zeile.size() && zeile[anfang] != trenner && Leerraum(zeile[anfang])) ++anfang;
        std::string& feld = naechstes();
        feld.clear();
        const bool zitiert = anfang < zeile.size() && zeile[anfang] == '"';
        if (zitiert) {
            // The text up to each double quote is taken whole.
            std::size_t j = anfang + 1;
            bool zu = false;
            while (j < zeile.size()) {
                const std::size_t quote = std::min(zeile.find('"', j), zeile.size());
                feld.append(zeile.substr(j, quote - j));
                j = quote;
                if (j == zeile.size()) break;
                if (j + 1 < zeile.size() && zeile[j + 1] == '"') {
                    feld += '"';
                    j += 2;
                } else {
                    zu = true;
                    ++j;
                    break;
                }
            }
            if (!zu) {
                trimmen(feld);
                geschlossen = false;
                break;
            }
            i = j;
        }
        const std::size_t ende = std::min(zeile.find(trenner, i), zeile.size());
        if (!zitiert) {
            // The field without its blanks, taken as it stands.
            const std::size_t bis = OhneLeerraumHinten(zeile, anfang, ende);
            feld.assign(zeile.substr(anfang, bis - anfang));
        } else {
            feld.append(zeile.substr(i, ende - i));
            trimmen(feld);
        }
        i = ende + 1;
    }
    AufAnzahl(felder, n, vorrat);
    return geschlossen;
}

namespace {

// The length of the UTF-8 blank at the start of the text (0: none). With nbspBleibt, the no-break
// space (which Windows-1252 holds) is none.
std::size_t Utf8BlankVorn(std::string_view t, bool nbspBleibt) {
    const auto b = [&](std::size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
    switch (b(0)) {
        case 0xC2: return b(1) == 0x85 || (b(1) == 0xA0 && !nbspBleibt) ? 2 : 0;
        case 0xE1: return (b(1) == 0x9A && b(2) == 0x80) || (b(1) == 0xA0 && b(2) == 0x8E) ? 3 : 0;
        case 0xE2:
            if (b(1) == 0x80)
                return (b(2) >= 0x80 && b(2) <= 0x8B) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF ? 3 : 0;
            return b(1) == 0x81 && (b(2) == 0x9F || b(2) == 0xA0) ? 3 : 0;
        case 0xE3: return b(1) == 0x80 && b(2) == 0x80 ? 3 : 0;
        case 0xEF: return b(1) == 0xBB && b(2) == 0xBF ? 3 : 0;
        default: return 0;
    }
}

// The length of the UTF-8 blank at the end of the text (0: none).
std::size_t Utf8BlankHinten(std::string_view t, bool nbspBleibt) {
    for (const std::size_t n : {std::size_t{2}, std::size_t{3}})
        if (t.size() >= n && Utf8BlankVorn(t.substr(t.size() - n), nbspBleibt) == n) return n;
    return 0;
}

// The data-line test: the first value a whole number, or the first empty and the second one;
// wert(i) gives the i-th of the n values with every blank trimmed (looked at only as needed).
template <class Wert>
bool DatenzeileNach(std::size_t n, Wert wert) {
    long long zahl;
    if (n == 0) return false;
    const std::string_view erstes = wert(std::size_t{0});
    return GanzeZahl(erstes, zahl) || (erstes.empty() && n > 1 && GanzeZahl(wert(std::size_t{1}), zahl));
}

// The test on the fields as they stand.
bool Datenzeile(const std::vector<std::string>& felder, bool utf8) {
    return DatenzeileNach(felder.size(), [&](std::size_t i) { return OhneBlanks(felder[i], utf8); });
}

// The same on the fields' values (OhneBlanks) taken already.
bool DatenzeileDerWerte(const std::vector<std::string_view>& werte) {
    return DatenzeileNach(werte.size(), [&](std::size_t i) { return werte[i]; });
}

// The values of the fields (OhneBlanks), as views into them.
void WerteBilden(const std::vector<std::string>& felder, bool utf8, std::vector<std::string_view>& werte) {
    werte.resize(felder.size());
    for (std::size_t i = 0; i < felder.size(); ++i) werte[i] = OhneBlanks(felder[i], utf8);
}

// A marker that git writes around the versions of a conflict it could not merge: "<<<<<<<", "|||||||"
// or ">>>>>>>" at the line's start followed by a blank (before the version's name) or the line's end,
// and "=======" alone. Other rows of these characters are lines of their own (notes that underline).
bool Konfliktmarke(std::string_view zeile) {
    constexpr std::size_t Laenge = 7;
    if (zeile == "=======") return true;
    for (const char zeichen : {'<', '|', '>'}) {
        if (zeile.size() < Laenge || zeile.find_first_not_of(zeichen) < Laenge) continue;
        if (zeile.size() == Laenge || zeile[Laenge] == ' ') return true;
    }
    return false;
}

}  // namespace

std::string_view OhneBlanks(std::string_view t, bool utf8, bool nurFremde) {
    // A text that begins and ends with a visible ASCII character has no blank at either end (a UTF-8
    // blank ends with a byte above 0x7F): the fields of a line, already without the ASCII blanks
    // around them, mostly are such texts.
    const auto sichtbar = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; };
    if (t.empty() || (sichtbar(t.front()) && sichtbar(t.back()))) return t;
    const auto einfach = [&](unsigned char c) { return c <= ' ' || (!utf8 && c == 0xA0); };
    for (;;) {
        if (!t.empty() && einfach(static_cast<unsigned char>(t.front()))) {
            t.remove_prefix(1);
        } else if (const std::size_t n = utf8 && !t.empty() ? Utf8BlankVorn(t, nurFremde) : 0; n > 0) {
            t.remove_prefix(n);
        } else {
            break;
        }
    }
    for (;;) {
        if (!t.empty() && einfach(static_cast<unsigned char>(t.back()))) {
            t.remove_suffix(1);
        } else if (const std::size_t n = utf8 && !t.empty() ? Utf8BlankHinten(t, nurFremde) : 0; n > 0) {
            t.remove_suffix(n);
        } else {
            break;
        }
    }
    return t;
}

void Einordnen(std::string_view zeile, bool utf8Datei, bool imAbschnitt, Einordnung& e) {
    bool mehrbyte = false;
    // A line of a UTF-8 file that is no UTF-8 (pasted from a Windows-1252 file) has the blanks of its own.
    e.utf8 = utf8Datei && GueltigesUtf8(zeile, mehrbyte);
    e.form = Formart::Getrennt;
    e.geschlossen = FelderZerlegen(zeile, e.felder, ';', &e.vorrat);
    const bool utf8 = e.utf8;
    // Each field's value is taken once: the tests below and the section that reads the line use them.
    WerteBilden(e.felder, utf8, e.werte);
    const auto nichtLeer = static_cast<std::ptrdiff_t>(
        e.werte.size() - static_cast<std::size_t>(std::count(e.werte.begin(), e.werte.end(), std::string_view())));
    if (nichtLeer == 0) {
        e.art = Zeilenart::Leer;
        return;
    }
    const std::string_view erstes = e.werte.front();
    if (!erstes.empty() && erstes.front() == '[' && erstes.find(']') != std::string_view::npos) {
        e.art = Zeilenart::Abschnitt;
        return;
    }
    if (Konfliktmarke(zeile)) {
        e.art = Zeilenart::Konfliktmarke;
        return;
    }
    if (erstes.substr(0, 2) == "//") {
        e.art = Zeilenart::Kommentar;
        return;
    }
    const bool daten = DatenzeileDerWerte(e.werte);
    const auto leer = [utf8](const std::string& f) { return OhneBlanks(f, utf8).empty(); };
    // The other shapes, in this order; of those that say data, the first of the most values.
    std::vector<std::string>& form = e.formen;
    form.clear();
    Formart formart = Formart::Getrennt;
    const auto pruefen = [&](std::string_view text, char trenner, Formart art) {
        FelderZerlegen(text, e.teile, trenner, &e.vorrat);
        if (!Datenzeile(e.teile, utf8) || e.teile.size() <= form.size()) return;
        form.swap(e.teile);
        formart = form.size() == 1 ? Formart::Spalte : art;
    };
    // Two looks for one byte each: a look for either byte of a set takes a call per byte of the line.
    const bool trenner = zeile.find(',') != std::string_view::npos || zeile.find('\t') != std::string_view::npos;
    if (!daten || (e.felder.size() == 1 && trenner)) {
        if (nichtLeer == 1) {
            const std::size_t nr = static_cast<std::size_t>(
                std::find_if(e.werte.begin(), e.werte.end(), [](std::string_view w) { return !w.empty(); }) -
                e.werte.begin());
            const std::string& feld = e.felder[nr];
            const Formart zitiert = nr == 0 ? Formart::GanzZitiert : Formart::FeldZitiert;
            pruefen(feld, ';', zitiert);
            pruefen(feld, ',', Formart::Getrennt);
            pruefen(feld, '\t', Formart::Getrennt);
        }
        if (trenner) {
            pruefen(zeile, ',', Formart::Getrennt);
            pruefen(zeile, '\t', Formart::Getrennt);
        }
    }
    if (daten && !(e.felder.size() == 1 && form.size() > 1)) {
        e.art = Zeilenart::Daten;
        return;
    }
    if (!form.empty()) {
        // An item line stays one: its first field, split at ";", is empty.
        const bool position = e.felder.size() > 1 && erstes.empty() && !leer(form.front());
        e.felder.swap(form);
        if (position) e.felder.insert(e.felder.begin(), std::string());
        WerteBilden(e.felder, utf8, e.werte);
        e.form = formart;
        e.art = Zeilenart::AndereForm;
        return;
    }
    if (IstKopfzeile(e.felder)) {
        e.art = Zeilenart::Kopfzeile;
        return;
    }
    e.art = nichtLeer > 1 && imAbschnitt ? Zeilenart::KeineDaten : Zeilenart::Kommentar;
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
    std::size_t n = felder.size();
    while (n > 0 && felder[n - 1].empty()) --n;
    // Fields as their capitals compare: in any case (the length first, which tells most apart), a
    // character at a time, without a copy in capitals.
    const auto gleich = [](const std::string& feld, const std::string& gross) {
        if (feld.size() != gross.size()) return false;
        for (std::size_t i = 0; i < feld.size(); ++i)
            if (Grossbuchstabe(feld[i]) != gross[i]) return false;
        return true;
    };
    if (n > 0 && gleich(felder[0], "FILEFORMAT")) return true;
    return std::any_of(koepfe.begin(), koepfe.end(), [&](const std::vector<std::string>& kopf) {
        if (kopf.size() != n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!gleich(felder[i], kopf[i])) return false;
        return true;
    });
}

bool Formatkopf(std::string_view text) {
    text.remove_prefix(platform::ByteOrderMarkLength(text));
    bool kopfGefunden = false;
    std::size_t pos = 0;
    // The line's strings are kept from one line to the next.
    std::vector<std::string> felder;
    std::string zeile, felderText;
    for (int i = 0; i < CsvPruefzeilen && pos < text.size(); ++i) {
        std::size_t ende = text.find('\n', pos);
        if (ende == std::string_view::npos) ende = text.size();
        // The line without the blanks (and control characters) at its ends, in capitals.
        std::string_view roh = text.substr(pos, ende - pos);
        while (!roh.empty() && static_cast<unsigned char>(roh.front()) <= ' ') roh.remove_prefix(1);
        while (!roh.empty() && static_cast<unsigned char>(roh.back()) <= ' ') roh.remove_suffix(1);
        zeile.assign(roh);
        GrossbuchstabenSetzen(zeile);
        pos = ende + 1;
        FelderZerlegen(zeile, felder);
        // A row of empty cells (;;;; or ; or "", as a spreadsheet writes an empty row) is an empty line,
        // and a line whose first field begins with "//" a comment. The text may be either encoding:
        // a line that is UTF-8 has the blanks of UTF-8.
        bool mehrbyte = false;
        const bool utf8 = GueltigesUtf8(zeile, mehrbyte);
        if (std::all_of(felder.begin(), felder.end(),
                        [utf8](const std::string& f) { return OhneBlanks(f, utf8).empty(); }) ||
            OhneBlanks(felder.front(), utf8).substr(0, 2) == "//")
            continue;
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
        felderText.clear();
        for (const std::string& f : felder) felderText.append(f).append(1, ';');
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
