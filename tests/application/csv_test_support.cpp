/*
 * Supplies CSV tests with known input and captures what gets logged. On the text side, a row from
 * Tabellenzeilen is rendered by Zeile, AndereFormen or MitBlanks, goes behind the matching section
 * of Basis, and Datei joins the sections into a file; AllTextCellsQuoted reworks a finished text.
 * On the record side, FullRecord starts from ClearedRecord and fills the tables by index
 * arithmetic, so its content is repeatable. Its parameter channels use the IDs that Lookup
 * answers, so InstallParameters belongs before any step that needs their descriptions. Captured
 * log lines share one vector, which Log::Install empties.
 */
#include "csv_test_support.h"

#include <algorithm>
#include <cstring>

#include "clock.h"
#include "log_hook.h"
#include "parameter_lookup.h"
#include "swtools10.h"

namespace csv_test {

namespace {

std::vector<std::string> g_lines;

// Lines keep the line feeds of the messages; the translator brings them to CR LF, which the tests
// read as a line feed.
void Capture(const std::string& line) {
    std::string text;
    // Only a CR directly before an LF is dropped; a lone CR stays in the text.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!(line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n')) text += line[i];
    g_lines.push_back(text);
}

// Byte 0 is the lowest. Widening to uint32_t before shifting keeps a high raw[3] out of the sign
// bit of an int. F1 FF FF FF gives -15.
int32_t RawAsInt(const uint8_t raw[4]) {
    return static_cast<int32_t>(static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
                                (static_cast<uint32_t>(raw[2]) << 16) | (static_cast<uint32_t>(raw[3]) << 24));
}

class HalvedValue : public ParameterDescription {
public:
    explicit HalvedValue(uint16_t id) : id_(id) {}
    uint16_t Softwire() const override { return static_cast<uint16_t>(1000 + id_); }
    uint16_t Offset() const override { return id_; }
    std::string ValueText(const uint8_t raw[4]) const override {
        const int64_t v = RawAsInt(raw);
        // The 64-bit type lets INT32_MIN be negated. The sign is written separately because -1 / 2
        // is 0 and would lose it: -1 becomes "-0,5", -15 becomes "-7,5".
        const int64_t a = v < 0 ? -v : v;
        return (v < 0 ? "-" : "") + std::to_string(a / 2) + (a % 2 != 0 ? ",5" : "");
    }
    // Inverse of ValueText, also taking a point as decimal mark. "-7,5" gives whole 7, v 14, then
    // 15, then -15. The only fraction accepted is a single 5, and raw is written only on success.
    bool RawFromText(const std::string& text, uint8_t raw[4]) const override {
        std::size_t i = 0;
        const bool negative = i < text.size() && text[i] == '-';
        if (negative) ++i;
        int64_t whole = 0;
        // At most 12 digits are read, so whole cannot overflow; a 13th is left over and fails the
        // suffix check below.
        const std::size_t digits = i;
        while (i < text.size() && IstZiffer(text[i]) && i - digits < 12) whole = whole * 10 + (text[i++] - '0');
        if (i == digits) return false;
        int64_t v = whole * 2;
        if (i < text.size()) {
            if (text.substr(i) != ",5" && text.substr(i) != ".5") return false;
            v += 1;
        }
        if (negative) v = -v;
        // Checked after the sign is applied, because the negative range reaches one further than
        // the positive one.
        if (v < INT32_MIN || v > INT32_MAX) return false;
        const auto u = static_cast<uint32_t>(static_cast<int32_t>(v));
        for (int b = 0; b < 4; ++b) raw[b] = static_cast<uint8_t>(u >> (8 * b));
        return true;
    }

private:
    uint16_t id_;
};

const ParameterDescription* Lookup(uint16_t deviceCode, uint16_t id, uint16_t) {
    // Built once and never changed afterwards, so the pointers handed out stay valid between
    // calls. ID i sits at index i - 1.
    static const std::vector<HalvedValue> descriptions = [] {
        std::vector<HalvedValue> v;
        for (uint16_t i = 1; i <= 50; ++i) v.emplace_back(i);
        return v;
    }();
    if (deviceCode != 10 || id < 1 || id > 50) return nullptr;
    return &descriptions[id - 1];
}

// name followed by "x" up to the width.
std::string FullWidth(const std::string& name, std::size_t width) {
    // The comparison prevents the unsigned subtraction from wrapping; a name already longer than
    // width comes back uncut.
    return name + std::string(width > name.size() ? width - name.size() : 0, 'x');
}

const char* const kUmlauts = " \xC4\xD6\xDC\xE4\xF6\xFC\xDF ";

// The cells of a line: split at ";", a cell that begins with a double quote runs to the closing one
// (a doubled one is one double quote), trimmed.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t i = 0;
    while (i < line.size()) {
        std::string cell;
        while (i < line.size() && line[i] == ' ') ++i;
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] != '"') cell += line[i];
                else if (i + 1 < line.size() && line[i + 1] == '"') cell += line[++i];
                else break;
            }
            ++i;
        }
        // Without a further ";" the cell runs to the end of the line. Text between a closing quote
        // and the ";" is appended to the quoted part.
        const std::size_t end = std::min(line.find(';', i), line.size());
        cell += line.substr(i, end - i);
        cells.push_back(Trimmen(cell));
        // Steps over the ";". One that ends the line therefore opens no further cell: " 1 ; Flur
        // ;" gives two cells, while " ; 1 ;" gives an empty one and "1".
        i = end + 1;
    }
    return cells;
}

bool WholeNumber(const std::string& cell) {
    // The sign is skipped only if something follows it, so a lone "-" is tested as a digit and
    // fails. Dates and "7,5" count as text as well.
    std::size_t i = cell.size() > 1 && cell[0] == '-' ? 1 : 0;
    if (i == cell.size()) return false;
    for (; i < cell.size(); ++i)
        if (!IstZiffer(cell[i])) return false;
    return true;
}

}  // namespace

std::string AllTextCellsQuoted(const std::string& text) {
    // All rows are collected first, because the padding width is known only after the last one.
    std::vector<std::vector<std::string>> rows;
    std::size_t columns = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Passes the line feed, so one at the end of the text adds no empty row. An empty line in
        // between does stay as a row and is padded like the others.
        pos = end + 1;
        rows.push_back(Cells(line));
        columns = std::max(columns, rows.back().size());
    }
    std::string out;
    for (std::vector<std::string>& row : rows) {
        row.resize(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            const std::string& cell = row[c];
            if (c > 0) out += ';';
            // Empty cells, padding included, stay bare. With three columns, "Hof; 4;" becomes
            // "Hof";4; with nothing after the last separator.
            if (cell.empty() || WholeNumber(cell)) {
                out += cell;
                continue;
            }
            out += '"';
            for (const char ch : cell) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

// The extern declaration in the header gives this const external linkage. It is set during static
// initialisation, so static initialisers of other source files cannot count on it.
const std::string kKopf = "[KRB-KONFIGURATIONSDATEI]\r\nFILEFORMAT; 1;\r\n\r\n";

// Section titles follow the lines directly, so each non-empty member must end with its own CR LF
// or the next title lands on its last line.
std::string Datei(const Abschnitte& a) {
    return kKopf + "[KANALDEFINITION]\r\n" + a.kanaele + "[GRUPPENPARAMETER]\r\n" + a.gruppen +
           "[SCHALTVORGANGSPARAMETER]\r\n" + a.schaltvorgaenge + "[TAGESPROGRAMME]\r\n" + a.tagesprogramme +
           "[WOCHENPROGRAMME]\r\n" + a.wochenprogramme + "[AUSNAMETAGE]\r\n" + a.ausnahmetage;
}

const std::vector<Tabellenzeile>& Tabellenzeilen() {
    // The member pointer says which section of an Abschnitte takes the line. The last number is
    // the zero-based index of the name; npos matches no index.
    static const std::vector<Tabellenzeile> zeilen = {
        {"[KANALDEFINITION]", &Abschnitte::kanaele, {"4", "Hof", "5", "0", "4", "0", "0", "0", "0"}, 1},
        {"[GRUPPENPARAMETER]", &Abschnitte::gruppen, {"", "3", "1", "1"}, std::string::npos},
        {"[SCHALTVORGANGSPARAMETER]", &Abschnitte::schaltvorgaenge, {"", "2"}, std::string::npos},
        {"[TAGESPROGRAMME]", &Abschnitte::tagesprogramme, {"", "2"}, std::string::npos},
        {"[WOCHENPROGRAMME]", &Abschnitte::wochenprogramme, {"6", "1"}, std::string::npos},
        {"[AUSNAMETAGE]", &Abschnitte::ausnahmetage, {"2", "Urlaub", "03.08.2026", "21.08.2026", "1"}, 1},
    };
    return zeilen;
}

Abschnitte Basis() {
    return {.kanaele = " 1 ; Licht ; 5 ; 0 ; 1 ; 0 ; 0 ; 0 ; 0 ;\r\n 2 ; Pumpe ; 5 ; 0 ; 2 ; 0 ; 0 ; 0 ; 0 ;\r\n"
                       " 3 ; Tor ; 5 ; 0 ; 3 ; 0 ; 0 ; 0 ; 0 ;\r\n",
            .gruppen = " 1 ; Flur ;\r\n ; 1 ; 1 ; 1 ;\r\n 2 ; Hof ;\r\n ; 2 ; 1 ; 1 ;\r\n",
            .schaltvorgaenge = " 1 ; Morgens ; 06:00:00 ; 255 ;\r\n ; 1 ;\r\n 2 ; Abends ; 18:00:00 ; 255 ;\r\n ; 1 ;\r\n",
            .tagesprogramme = " 1 ; Werktag ;\r\n ; 1 ;\r\n",
            .wochenprogramme = " 1 ; 0 ;\r\n 2 ; 1 ;\r\n 3 ; 1 ;\r\n 4 ; 1 ;\r\n 5 ; 1 ;\r\n 7 ; 0 ;\r\n",
            .ausnahmetage = " 1 ; Weihnachten ; 24.12.2026 ; 26.12.2026 ; 0 ;\r\n"};
}

namespace {

std::string Verbunden(const std::vector<std::string>& werte, const std::string& trenner) {
    std::string text;
    for (std::size_t i = 0; i < werte.size(); ++i) text += (i > 0 ? trenner : "") + werte[i];
    return text;
}

}  // namespace

// An empty first value leaves the line starting with its separator: the group row becomes "  ; 3 ;
// 1 ; 1 ;".
std::string Zeile(const Tabellenzeile& z) { return " " + Verbunden(z.werte, " ; ") + " ;"; }

std::vector<std::string> AndereFormen(const Tabellenzeile& z) {
    // The values behind the item line's leading ";" (an entry line's all of them).
    std::vector<std::string> w = z.werte;
    // Drops the empty first value so that the shapes below can put their own separator in front.
    // At least one value is required here.
    if (w.front().empty()) w.erase(w.begin());
    // The tab shape uses the untouched values, so an item line starts with a tab. The group row
    // gives "3,1,1" behind the comma, and a tab before 3, 1 and 1.
    std::vector<std::string> formen = {"          , " + Verbunden(w, ",") + "        ;", Verbunden(z.werte, "\t")};
    // One value behind the ";" is the item line itself, whatever separates it.
    if (w.size() > 1)
        formen.insert(formen.end(), {"          ; " + Verbunden(w, ", "), ";" + Verbunden(w, ",") + ";",
                                     ";\t" + Verbunden(w, "\t"), ";\"" + Verbunden(w, ";") + "\""});
    return formen;
}

// An empty first value gets the blanks too, so an item line then starts with vorn and hinten ahead
// of its first ";".
std::string MitBlanks(const Tabellenzeile& z, const std::string& vorn, const std::string& hinten) {
    std::vector<std::string> felder;
    for (std::size_t i = 0; i < z.werte.size(); ++i)
        felder.push_back(i == z.name ? z.werte[i] : vorn + z.werte[i] + hinten);
    return Verbunden(felder, ";") + ";";
}

const std::vector<std::string>& Utf8Blanks() {
    static const std::vector<std::string> blanks = {"\xC2\xA0",     "\xE2\x80\x87", "\xE2\x80\xAF", "\xE2\x80\x89",
                                                    "\xE3\x80\x80", "\xE2\x80\x8B", "\xEF\xBB\xBF"};
    return blanks;
}

void Log::Install() {
    g_lines.clear();
    SetLogLineHook(&Capture);
}
// The captured lines are kept and can still be read after removal.
void Log::Remove() { SetLogLineHook(nullptr); }
void Log::Clear() { g_lines.clear(); }
// Refers to the live vector: later captures show up in it, and Clear or Install empties it.
const std::vector<std::string>& Log::Lines() { return g_lines; }
// Searches line by line, so a text spread over two log calls is not found. Line breaks in the text
// must be "\n", as Capture stores them.
bool Log::Contains(const std::string& text) {
    for (const std::string& line : g_lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void InstallParameters() { SetParameterLookupHook(&Lookup); }
void RemoveParameters() { SetParameterLookupHook(nullptr); }

std::unique_ptr<TKonfiguration> ClearedRecord() {
    auto k = std::make_unique<TKonfiguration>();
    // Must come before KonfigurationLeeren, whose settings it would wipe out. It zeroes padding as
    // well, and requires TKonfiguration to remain a type that may be overwritten bytewise.
    std::memset(k.get(), 0, sizeof(TKonfiguration));
    KonfigurationLeeren(*k, true);
    return k;
}

std::unique_ptr<TKonfiguration> FullRecord() {
    auto k = ClearedRecord();

    const uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255, 253, 254};
    k->Kanaele.Anzahl = MaxKanaele;
    for (std::size_t i = 1; i <= MaxKanaele; ++i) {
        TKanal& c = k->Kanaele.nr(i);
        // Cycles through the 14 kinds: channel 11 gets 255, 12 gets 253, 13 gets 254 and 14 starts
        // again with 0.
        c.KRQNr = kinds[i % std::size(kinds)];
        c.BusAdr = static_cast<uint8_t>(1 + i % 125);
        c.Name.set(FullWidth(Format("K%d", static_cast<int>(i)) + kUmlauts, 25));
        if (c.KRQNr == 253 || c.KRQNr == 254) {
            // Stays within the IDs 1 to 50 that Lookup knows under code 10; Kanal and Offs repeat
            // what HalvedValue reports. Channel 12 gets ID 13, Kanal 1013 and Offs 13.
            const auto id = static_cast<uint16_t>(1 + i % 50);
            c.ID = id;
            c.CSV_ID = 10;
            c.Version = 214;
            c.Kanal = static_cast<uint16_t>(1000 + id);
            c.Offs = id;
        } else {
            c.Kanal = static_cast<uint16_t>(1 + i % 8);
        }
    }

    // Covers odd and even values, both signs and both 32-bit limits; 2147483647 is shown as
    // "1073741823,5".
    const int32_t values[] = {0, 1, -1, 15, -15, 123456, -99999999, 2147483647, INT32_MIN, 20, -3};
    k->Gruppen.Anzahl = MaxGruppen;
    for (std::size_t g = 1; g <= MaxGruppen; ++g) {
        TGruppe& group = k->Gruppen.nr(g);
        group.Name.set(FullWidth(Format("Gruppe %d", static_cast<int>(g)) + kUmlauts, 30));
        group.Anzahl = TGruppe::MaxEintraege;
        for (std::size_t e = 1; e <= TGruppe::MaxEintraege; ++e) {
            TGruppenEintrag& entry = group.nr(e);
            std::memset(&entry, 0, sizeof entry);
            entry.Kanal = static_cast<uint8_t>(1 + (g * 7 + e) % MaxKanaele);
            // The channel's kind decides the form of the entry, which is why the channels are
            // filled before the groups.
            const TKanal& c = k->Kanaele.nr(entry.Kanal);
            if (c.KRQNr == 253 || c.KRQNr == 254) {
                entry.Laenge = 4;
                entry.setWertAlsInt32(values[(g + e) % std::size(values)]);
            } else {
                // Lengths run from 0 to 4, but only the first byte is set; the others stay zero
                // from the memset. Group 1, entry 1 has length 2 and state 4.
                entry.Laenge = static_cast<uint8_t>((g + e) % 5);
                const uint8_t states[] = {1, 2, 4};
                entry.Wert[0] = states[(g + e) % 3];
            }
        }
    }

    const uint8_t profiles[] = {0, 1, 2, 3, 4, 255};
    k->Schaltvorgaenge.Anzahl = MaxSchaltvorgaenge;
    for (std::size_t s = 1; s <= MaxSchaltvorgaenge; ++s) {
        TSchaltvorgang& op = k->Schaltvorgaenge.nr(s);
        op.Name.set(FullWidth(Format("Schaltvorgang %d", static_cast<int>(s)) + kUmlauts, 40));
        // A whole second of the day as a fraction, kept below 1 by the modulo. Operation 1 gives
        // 198 seconds, 00:03:18.
        op.Zeit = static_cast<double>((s * 137 + s * s * 61) % 86400) / 86400.0;
        op.Profil = profiles[s % std::size(profiles)];
        // The qualified MaxGruppen is the number of slots in one operation, the plain one the size
        // of the group table. Slots take consecutive group numbers that wrap to 1.
        op.Anzahl = TSchaltvorgang::MaxGruppen;
        for (std::size_t j = 0; j < TSchaltvorgang::MaxGruppen; ++j)
            op.Gruppen[j] = static_cast<uint16_t>(1 + (s * 3 + j) % MaxGruppen);
    }

    k->Tagesprogramme.Anzahl = MaxTagesprogramme;
    for (std::size_t t = 1; t <= MaxTagesprogramme; ++t) {
        TTagesprogramm& day = k->Tagesprogramme.nr(t);
        day.Name.set(FullWidth(Format("Tagesprogramm %d", static_cast<int>(t)) + kUmlauts, 30));
        day.Anzahl = TTagesprogramm::MaxSchaltvorgaenge;
        for (std::size_t j = 0; j < TTagesprogramm::MaxSchaltvorgaenge; ++j)
            day.Schaltvorgaenge[j] = static_cast<uint16_t>(1 + (t * 11 + j) % MaxSchaltvorgaenge);
    }

    const uint16_t week[7] = {0, 1, 50, 100, 7, 8, 99};
    for (int d = 0; d < 7; ++d) k->Wochenprogramme.nr(1).Tagesprogramme[d] = week[d];

    k->Ausnahmetage.Anzahl = MaxAusnahmetage;
    const long first = platform::DaysFromCivil(2024, 1, 1);
    for (std::size_t a = 1; a <= MaxAusnahmetage; ++a) {
        TAusnahmetag& day = k->Ausnahmetage.nr(a);
        day.Text.set(FullWidth(Format("Ausnahme %d", static_cast<int>(a)) + kUmlauts, 30));
        // Ranges start three days apart and last one to four days. Range 3 runs from 10 to 13
        // January 2024, the day on which range 4 starts.
        day.ErsterTag = static_cast<double>(first + static_cast<long>(a * 3));
        day.LetzterTag = static_cast<double>(first + static_cast<long>(a * 3 + a % 4));
        // The extra 1 in the modulo lets both 0 and the highest program number occur.
        day.Tagesprogramm = static_cast<uint16_t>(a % (MaxTagesprogramme + 1));
        day.Kennung = 0;
    }
    return k;
}

}  // namespace csv_test
