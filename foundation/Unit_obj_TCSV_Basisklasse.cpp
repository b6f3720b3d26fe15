/*
 * Loads a semicolon-separated description file into an in-memory table and finds the row that fits
 * a given ID, SUB_ID and firmware version. The constructor reads only the head values;
 * TabelleLaden reads the head again, then the column line, the type line and the data rows, and
 * sorts the result. EintragLesen can find a row only after such a load: an index by ID and SUB_ID
 * supplies candidates, and the table's filter callback decides on the version range. The column
 * list spalten_ links the steps, because types and row cells are matched to columns by position.
 * The row index and the cached column pointers are rebuilt when the table's change counters move.
 */
#include "Unit_obj_TCSV_Basisklasse.h"

#include <sstream>

#include "clock.h"
#include "file_lookup.h"
#include "file_names.h"
#include "number_text.h"
#include "program_folder.h"
#include "swtools10.h"
#include "text_file.h"

namespace {

// The head scan gives up after this many rounds.
constexpr int kKopfRundenMaximum = 65535;
// Quick recognition reads no further than this.
constexpr int kErkennungZeilen = 20;

// Reads the lines of a text file (CR LF or LF, leading UTF-8 byte-order marks skipped); false when
// the file cannot be opened or read. The file is read whole, as every file of the program is read
// (links followed only by the program's rule).
class ZeilenLeser {
public:
    explicit ZeilenLeser(const std::string& pfad) : fehler_(platform::ReadFileBytes(pfad, inhalt_)) {
        datei_.str(inhalt_);
    }
    bool offen() const { return fehler_ == 0; }
    bool lesen(std::string& zeile) {
        if (!std::getline(datei_, zeile)) return false;
        if (erste_) platform::SkipByteOrderMark(zeile);
        erste_ = false;
        // std::getline cuts at the LF only, so a CR LF file leaves the CR on the line; kept, it
        // would end up in the last cell of a row.
        if (!zeile.empty() && zeile.back() == '\r') zeile.pop_back();
        return true;
    }
    bool fehler() const { return fehler_ != 0; }

private:
    // Must stay declared before fehler_: members are initialised in declaration order, and the
    // ReadFileBytes call that initialises fehler_ already writes into this string.
    std::string inhalt_;
    int fehler_;
    std::istringstream datei_;
    bool erste_ = true;
};

bool enthaelt(const std::string& text, const char* teil) { return text.find(teil) != std::string::npos; }

// The value of a head line: the text after the first "=" up to the next ";", trimmed and without
// surrounding double quotes; empty when the line has no "=".
std::string kopfWert(const std::string& zeile) {
    if (zeile.find('=') == std::string::npos) return {};
    const std::string wert = WertNachSchluessel(zeile, 1, "=", true, false, ";");
    // A miss is turned into an empty text so that KopfLesen can treat an absent value and an empty
    // one alike.
    return wert == KeyNotFoundText ? std::string() : wert;
}

// "d.M.yyyy" as a day count from 30 December 1899; 0 when it is no valid date.
double datumLesen(const std::string& text) {
    int teile[3] = {0, 0, 0};
    int anzahl = 0;
    std::size_t start = 0;
    while (anzahl < 3) {
        std::size_t ende = text.find('.', start);
        const std::string teil = text.substr(start, ende == std::string::npos ? std::string::npos : ende - start);
        int64_t wert = 0;
        // At most four characters per part keeps the number small enough for int and the year at
        // 9999 or below. Signs are refused here, before the number is parsed.
        if (teil.empty() || teil.size() > 4 || teil[0] == '-' || teil[0] == '+' ||
            !number_text::ParseInteger(teil, wert))
            return 0;
        teile[anzahl++] = static_cast<int>(wert);
        if (ende == std::string::npos) break;
        start = ende + 1;
    }
    if (anzahl != 3 || text.find('.', start) != std::string::npos) return 0;
    const int tag = teile[0];
    const int monat = teile[1];
    const int jahr = teile[2];
    if (jahr < 1 || monat < 1 || monat > 12 || tag < 1) return 0;
    static const int tage[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 divides by 100 but not by 400 and has no leap day, while 2000 has one. So "29.2.2024"
    // passes with a limit of 28 + 1, and "29.2.2023" gives 0.
    const bool schaltjahr = (jahr % 4 == 0 && jahr % 100 != 0) || jahr % 400 == 0;
    if (tag > tage[monat - 1] + (monat == 2 && schaltjahr ? 1 : 0)) return 0;
    return static_cast<double>(platform::DaysFromCivil(jahr, static_cast<unsigned>(monat), static_cast<unsigned>(tag)));
}

// Works on a copy because FeldAbtrennen cuts the cell off the text it is given.
std::string ersteZelle(const std::string& zeile) {
    std::string rest = zeile;
    return AnfuehrungEntfernen(FeldAbtrennen(rest, ';', false), '"');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------------------------

bool IstKommentarzeile(const std::string& zeile) {
    // Blanks, control characters, semicolons and double quotes before the first "//" only.
    const std::string vorn = zeile.substr(0, zeile.find("//"));
    // Without "//" the whole line is examined, so an empty line or one like ";;;" also counts as a
    // comment. A line such as "5;// note" does not, because of the 5. The cast matters where char
    // is signed: bytes above 127 would be negative there and pass for blanks.
    for (char c : vorn)
        if (static_cast<unsigned char>(c) > ' ' && c != ';' && c != '"') return false;
    return true;
}

// The three marks must stand in the first cell of their lines, in this order and in exactly this
// spelling; other lines may lie between them. An unreadable file is simply not recognised.
bool IstBeschreibungsdatei(const std::string& pfad) {
    ZeilenLeser leser(pfad);
    if (!leser.offen()) return false;
    static const char* const marken[3] = {"[INFO]", "[REFERENZ]", "[TABELLE BEGIN]"};
    int gefunden = 0;
    std::string zeile;
    for (int n = 0; n < kErkennungZeilen && gefunden < 3 && leser.lesen(zeile); ++n)
        if (ersteZelle(zeile) == marken[gefunden]) ++gefunden;
    return gefunden == 3;
}

// An empty line gives no cells at all. The loop ends only because FeldAbtrennen shortens rest in
// each round.
std::vector<std::string> ZellenTrennen(const std::string& zeile) {
    std::vector<std::string> zellen;
    std::string rest = zeile;
    while (!rest.empty()) zellen.push_back(AnfuehrungEntfernen(FeldAbtrennen(rest, ';', true), '"'));
    return zellen;
}

// ---------------------------------------------------------------------------------------------
// TCSV_BasisKlasse
// ---------------------------------------------------------------------------------------------

TCSV_BasisKlasse::TCSV_BasisKlasse(const std::string& verzeichnis, const std::string& dateiname)
    : Verzeichnis(verzeichnis), Dateiname(dateiname) {
    // The result is ignored on purpose of construction: with a missing file the object still
    // exists, its head values are empty or 0, and no rows are loaded.
    KopfLesen();
}

TCSV_BasisKlasse::~TCSV_BasisKlasse() = default;

std::string TCSV_BasisKlasse::AufgeloestesVerzeichnis() const {
    const std::string ordner = Trimmen(Verzeichnis);
    return PfadMitTrenner(ordner.empty() ? platform::ProgramFolder() : PfadNormieren(ordner));
}

// Put together from the current members on each call; nothing is cached, so every load looks the
// file up again.
std::string TCSV_BasisKlasse::Pfad() const {
    const std::string ordner = AufgeloestesVerzeichnis();
    return platform::ResolveIgnoringCase(PfadOhneTrenner(ordner), Dateiname);
}

// The head values are reset first, so a file that cannot be opened leaves none from an earlier
// read. True needs TABELLENTYP, INI_VERSION, DATUM and TEXTE; GERAET may be missing.
bool TCSV_BasisKlasse::KopfLesen() {
    TABELLENTYP.clear();
    INI_VERSION = 0;
    DATUM = 0;
    TEXTE.clear();
    GERAET.clear();
    if (Trimmen(Dateiname).empty()) return false;
    ZeilenLeser leser(Pfad());
    if (!leser.offen()) return false;

    std::string zeile;
    bool zeileVorhanden = false;
    for (int runde = 0; runde < kKopfRundenMaximum; ++runde) {
        // When a section ended at a bracketed line, that line is still in zeile and must be tested
        // as the next heading. Reading on here would lose, for example, a [REFERENZ] that directly
        // follows the [INFO] lines.
        if (!zeileVorhanden && !leser.lesen(zeile)) break;
        zeileVorhanden = false;
        const std::string gross = Grossbuchstaben(zeile);
        if (enthaelt(gross, "[TABELLE BEGIN]")) break;
        const bool info = enthaelt(gross, "[INFO]");
        const bool referenz = !info && enthaelt(gross, "[REFERENZ]");
        if (!info && !referenz) {
            // A bracketed line that heads no section of the head ends the scan.
            if (enthaelt(gross, "[")) break;
            continue;
        }
        while (leser.lesen(zeile)) {
            // Headings and keys match in either case, and since the values are cut from this
            // upper-case copy, they are stored in upper case as well.
            const std::string abschnitt = Grossbuchstaben(zeile);
            if (enthaelt(abschnitt, "[") && enthaelt(abschnitt, "]")) {
                zeileVorhanden = true;
                break;
            }
            if (info) {
                // Keys are searched anywhere in the line, value included, so the order of the
                // tests decides: a line containing both INI_VERSION and DATUM sets only
                // INI_VERSION. If a key occurs twice, the later line wins.
                if (enthaelt(abschnitt, "TABELLENTYP")) {
                    TABELLENTYP = kopfWert(abschnitt);
                } else if (enthaelt(abschnitt, "INI_VERSION")) {
                    int64_t wert = 0;
                    // Text that is no number, or a number above 65535, becomes 0 instead of being
                    // cut to 16 bits; a 0 then makes the head count as incomplete.
                    INI_VERSION = number_text::ParseInteger(kopfWert(abschnitt), wert) && wert >= 0 && wert <= 65535
                                      ? static_cast<uint16_t>(wert)
                                      : 0;
                } else if (enthaelt(abschnitt, "DATUM")) {
                    DATUM = datumLesen(kopfWert(abschnitt));
                } else if (enthaelt(abschnitt, "GERAET")) {
                    GERAET = kopfWert(abschnitt);
                }
            } else if (enthaelt(abschnitt, "TEXTE")) {
                TEXTE = kopfWert(abschnitt);
            }
        }
        // The section ran to the end of the file, so there is no further heading to look at.
        if (!zeileVorhanden) break;
    }
    return !TABELLENTYP.empty() && INI_VERSION > 0 && DATUM > 0 && !TEXTE.empty();
}

// The order of the entries matters: TypenLesen and zeileSpeichern find a column by its position
// here, not by its name. Names are kept trimmed and in upper case, the form SpaltenIndex searches
// for.
bool TCSV_BasisKlasse::SpaltenLesen(const std::string& zeile) {
    spalten_.clear();
    for (const std::string& zelle : ZellenTrennen(zeile)) {
        const std::string name = Trimmen(Grossbuchstaben(zelle));
        if (!name.empty()) spalten_.push_back(TSpalte{name, dtUnbekannt, 0});
    }
    return !spalten_.empty();
}

bool TCSV_BasisKlasse::TypenLesen(const std::string& zeile) {
    // Counts the types consumed so far, blank cells excluded; the n-th type belongs to the n-th
    // column.
    std::size_t n = 0;
    for (const std::string& zelle : ZellenTrennen(zeile)) {
        const std::string typ = Trimmen(Grossbuchstaben(zelle));
        if (typ.empty()) continue;
        if (n >= spalten_.size()) {
            // A type without a column name: the columns cannot be defined.
            spalten_.push_back(TSpalte{"", dtUnbekannt, 255});
            ++n;
            continue;
        }
        TSpalte& spalte = spalten_[n++];
        spalte.Laenge = 0;
        if (typ == "BYTE") {
            spalte.Typ = dtBYTE;
        } else if (typ == "WORD") {
            spalte.Typ = dtWORD;
        } else if (typ == "LWORD") {
            spalte.Typ = dtLWORD;
        } else if (typ == "SINGLE") {
            spalte.Typ = dtSINGLE;
        } else if (typ == "DOUBLE") {
            spalte.Typ = dtDOUBLE;
        } else if (typ == "BARRAY") {
            spalte.Typ = dtBARRAY;
        } else if (enthaelt(typ, "STRING")) {
            spalte.Typ = dtSTRING;
            spalte.Laenge = 255;
            // For "STRING[40]" the brackets are at 6 and 9, so two characters from position 7 are
            // parsed and the length is 40. A missing bracket, a non-number or a value outside
            // 0..65535 keeps the 255 set above.
            const auto auf = typ.find('[');
            const auto zu = auf == std::string::npos ? std::string::npos : typ.find(']', auf);
            int64_t laenge = 0;
            if (zu != std::string::npos &&
                number_text::ParseInteger(Trimmen(typ.substr(auf + 1, zu - auf - 1)), laenge) && laenge >= 0 &&
                laenge <= 65535)
                spalte.Laenge = static_cast<int32_t>(laenge);
        } else {
            spalte.Typ = dtUnbekannt;
            spalte.Laenge = 255;
        }
    }
    // Columns without a type keep "unrecognised", a text of 255 that is never filled.
    for (std::size_t i = n; i < spalten_.size(); ++i)
        if (spalten_[i].Typ == dtUnbekannt) spalten_[i].Laenge = 255;
    return true;
}

// With duplicate names the first column wins; -1 means there is no such column.
int TCSV_BasisKlasse::SpaltenIndex(const std::string& name) const {
    const std::string gesucht = Trimmen(Grossbuchstaben(name));
    for (std::size_t i = 0; i < spalten_.size(); ++i)
        if (spalten_[i].Name == gesucht) return static_cast<int>(i);
    return -1;
}

// False means only that the column is unknown. A line too short to reach the column gives true
// with an empty zelle.
bool TCSV_BasisKlasse::ZelleLesen(const std::string& zeile, const std::string& spalte, std::string& zelle) const {
    zelle.clear();
    const int index = SpaltenIndex(spalte);
    if (index < 0) return false;
    const std::vector<std::string> zellen = ZellenTrennen(zeile);
    if (static_cast<std::size_t>(index) < zellen.size()) zelle = zellen[index];
    return true;
}

bool TCSV_BasisKlasse::FelderAnlegen() {
    try {
        // Columns can be defined only while the table is closed, and the old definitions must go
        // first or the new ones would be added behind them.
        tabelle_.Close();
        tabelle_.FieldDefs().Clear();
        for (const TSpalte& spalte : spalten_) {
            switch (spalte.Typ) {
            case dtBYTE:
            case dtWORD:
            case dtLWORD:
                // All three integer types share a signed 32-bit column; zeileSpeichern leaves out
                // values that do not fit it.
                tabelle_.FieldDefs().Add(spalte.Name, TFieldType::ftInteger);
                break;
            case dtSINGLE:
            case dtDOUBLE:
                tabelle_.FieldDefs().Add(spalte.Name, TFieldType::ftFloat);
                break;
            case dtSTRING:
            case dtBARRAY:
                tabelle_.FieldDefs().Add(spalte.Name, TFieldType::ftString, spalte.Laenge);
                break;
            default:
                tabelle_.FieldDefs().Add(spalte.Name, TFieldType::ftString, 255);
                break;
            }
        }
        tabelle_.Open();
        return true;
    } catch (const std::exception&) {
        // Leaves the table closed and without definitions, so a failed Open cannot pass for a
        // usable table in later Active checks.
        tabelle_.Close();
        tabelle_.FieldDefs().Clear();
        return false;
    }
}

// A missing column passes, and so does an empty cell, since null reads as 0. A value such as 70000
// fails.
bool TCSV_BasisKlasse::versionLesbar(const TField* feld) const {
    if (!feld) return true;
    int32_t wert = 0;
    return FeldwertAlsGanzzahl(feld->Value(), wert) && wert >= 0 && wert <= 65535;
}

void TCSV_BasisKlasse::zeileSpeichern(const std::vector<std::string>& zellen) {
    // From here until Post or Cancel the column objects refer to the pending row, so both the
    // writes and the version check below act on it and not on a stored row.
    tabelle_.Append();
    for (std::size_t k = 0; k < spalten_.size() && k < zellen.size(); ++k) {
        const std::string& zelle = zellen[k];
        // An empty cell leaves the column null, which is also what happens to columns beyond the
        // end of a short line.
        if (zelle.empty()) continue;
        TField* feld = tabelle_.FindField(spalten_[k].Name);
        if (!feld) continue;
        switch (spalten_[k].Typ) {
        case dtBYTE:
        case dtWORD:
        case dtLWORD: {
            int64_t wert = 0;
            // Text that is no integer, or a value such as 3000000000, leaves the column null; the
            // row itself is kept.
            if (number_text::ParseInteger(zelle, wert) && wert >= INT32_MIN && wert <= INT32_MAX)
                feld->SetAsInteger(static_cast<int32_t>(wert));
            break;
        }
        case dtSINGLE:
        case dtDOUBLE: {
            double wert = 0;
            if (ZahlLesen(zelle, wert)) feld->SetAsFloat(wert);
            break;
        }
        case dtSTRING:
            feld->SetAsString(zelle);
            break;
        default:
            // Byte arrays and columns of unknown type are never filled.
            break;
        }
    }
    // A version range that is no 16-bit range would select the row for wrong firmware versions.
    if (!versionLesbar(tabelle_.FindField("MIN_VERSION")) || !versionLesbar(tabelle_.FindField("MAX_VERSION"))) {
        // The row is still pending, so dropping it leaves the stored rows untouched; abgewiesen_
        // keeps the number of rows refused in this load.
        tabelle_.Cancel();
        ++abgewiesen_;
        return;
    }
    tabelle_.Post();
}

bool TCSV_BasisKlasse::TabelleLaden() {
    try {
        return tabelleLesen();
    } catch (const EDatabaseError&) {
    } catch (const EConvertError&) {
    }
    // A damaged file (a column line without the key columns, say) loads nothing.
    try {
        // Rows stored before the error are removed, so callers do not see half a file; the columns
        // stay defined.
        if (tabelle_.Active()) tabelle_.EmptyTable();
    } catch (const EDatabaseError&) {
    }
    return false;
}

bool TCSV_BasisKlasse::tabelleLesen() {
    // This exit and the next come before anything is reset, so rows from an earlier load stay in
    // the table when the file name is blank or the file cannot be opened.
    if (Trimmen(Dateiname).empty()) return false;
    ZeilenLeser leser(Pfad());
    if (!leser.offen()) return false;
    // Opens the file by itself and does not move leser, which holds its own copy of the content.
    // An incomplete head does not stop the load.
    KopfLesen();
    // EintragLesen leaves its filter installed; it has to go before rows are added and sorted, and
    // the next lookup installs it again.
    tabelle_.SetOnFilterRecord(nullptr);
    tabelle_.SetFiltered(false);
    if (tabelle_.Active()) tabelle_.EmptyTable();
    abgewiesen_ = 0;

    std::string zeile;
    bool begonnen = false;
    while (!begonnen && leser.lesen(zeile)) begonnen = enthaelt(zeile, "[TABELLE BEGIN]");

    bool spaltenGefunden = false;
    bool typenGefunden = false;
    while (begonnen && leser.lesen(zeile)) {
        const std::string gross = Grossbuchstaben(zeile);
        if (enthaelt(gross, "[TABELLE END]")) break;
        const bool kommentar = IstKommentarzeile(zeile);
        // Only the first matching line is taken as the column line; once the flag is set, a later
        // line with the same words is handled like any other.
        if (!spaltenGefunden && !kommentar && enthaelt(gross, "ID") && enthaelt(gross, "SUB_ID") &&
            enthaelt(gross, "MIN_VERSION") && enthaelt(gross, "MAX_VERSION")) {
            spaltenGefunden = true;
            SpaltenLesen(zeile);
            continue;
        }
        if (!typenGefunden && !kommentar && enthaelt(gross, "LWORD") && enthaelt(gross, "STRING")) {
            typenGefunden = true;
            TypenLesen(zeile);
            // After an earlier load the table is emptied but still open, so its existing columns
            // are used again and not defined anew.
            if (!tabelle_.Active() || tabelle_.FieldCount() == 0) {
                if (!FelderAnlegen()) return false;
            }
            continue;
        }
        if (kommentar) continue;
        // Lines before the columns are defined cannot be stored and are passed over.
        if (!tabelle_.Active() || tabelle_.FieldCount() == 0) continue;
        zeileSpeichern(ZellenTrennen(zeile));
    }
    if (leser.fehler()) return false;
    // Ascending by ID, then SUB_ID. The sort is stable, so rows with equal keys keep their file
    // order, and that order decides which one EintragLesen takes when version ranges overlap.
    if (tabelle_.Active() && tabelle_.FieldCount() > 0) tabelle_.SortByFields("ID;SUB_ID", true, false);
    // True says the file was read, not that it held rows: a file without a table section also ends
    // here.
    return true;
}

void TCSV_BasisKlasse::indexAktualisieren() {
    // The index stores list positions, which stay right only until a row is added, removed, moved
    // or changed; an equal change count proves that none of this happened.
    if (indexStand_ == tabelle_.ChangeCount()) return;
    index_.clear();
    feldID_ = tabelle_.FindField("ID");
    feldSubId_ = tabelle_.FindField("SUB_ID");
    feldMinVersion_ = tabelle_.FindField("MIN_VERSION");
    feldMaxVersion_ = tabelle_.FindField("MAX_VERSION");
    if (tabelle_.Active() && feldID_ && feldSubId_) {
        // FelderAnlegen defines one table column per entry of spalten_ in the same order, so a
        // position in spalten_ also serves as the table's column number.
        const std::size_t spalteId = static_cast<std::size_t>(SpaltenIndex("ID"));
        const std::size_t spalteSubId = static_cast<std::size_t>(SpaltenIndex("SUB_ID"));
        for (int i = 0; i < tabelle_.RecordCount(); ++i) {
            Schluessel k{0, 0};
            // Rows whose ID or SUB_ID is no integer are never accepted by the filter.
            if (!FeldwertAlsGanzzahl(tabelle_.RowValue(i, spalteId), k.id) ||
                !FeldwertAlsGanzzahl(tabelle_.RowValue(i, spalteSubId), k.subId))
                continue;
            // Rows are visited in list order, so the positions under each key are ascending.
            index_[k].push_back(i);
        }
    }
    indexStand_ = tabelle_.ChangeCount();
}

// Runs while the table tests a row, so the column objects read that row and not the current one.
// The answer is set to false first, which keeps the row rejected if a conversion below throws.
void TCSV_BasisKlasse::AuswahlFilter(TMemTable&, bool& akzeptiert) {
    akzeptiert = false;
    const int32_t minVersion = feldMinVersion_ ? feldMinVersion_->AsInteger() : 0;
    int32_t maxVersion = feldMaxVersion_ ? feldMaxVersion_->AsInteger() : 0;
    if (minVersion < 0 || minVersion > 65535 || maxVersion < 0 || maxVersion > 65535)
        throw EConvertError("Versionsbereich au\xDF" "erhalb 0..65535");
    // A MAX_VERSION of 0 or null means no upper limit. With MIN_VERSION 300 and MAX_VERSION 0,
    // version 512 is accepted because 300 <= 512 <= 65535; with MAX_VERSION 400 it is not.
    if (maxVersion == 0) maxVersion = 65535;
    akzeptiert = feldID_->AsInteger() == ID && feldSubId_->AsInteger() == SUB_ID && minVersion <= Version &&
                 Version <= maxVersion;
}

// BEZ is cleared before anything can fail, so after a false result it is empty. Exceptions do not
// leave this method; they also give false.
bool TCSV_BasisKlasse::EintragLesen() {
    BEZ.clear();
    try {
        if (!tabelle_.Active() || tabelle_.FieldCount() == 0) return false;
        // Must come before the filter is used, because it sets the column pointers that
        // AuswahlFilter reads through.
        indexAktualisieren();
        tabelle_.InstallFilter([this](TMemTable& t, bool& a) { AuswahlFilter(t, a); });
        if (!feldID_ || !feldSubId_) return false;
        // The index lists exactly the rows a filtered walk from the first row would test, in the
        // same order, so the first accepted candidate is the row the walk would stop at.
        bool gefunden = false;
        const auto it = index_.find(Schluessel{ID, SUB_ID});
        if (it != index_.end())
            for (int zeile : it->second)
                if ((gefunden = tabelle_.GotoRowIndex(zeile))) break;
        if (!gefunden) {
            // Without this the table could remain on the row of an earlier lookup when the key has
            // no candidates; -1 puts it after the last row instead.
            tabelle_.GotoRowIndex(-1);
            return false;
        }
        BEZ = Feld("BEZ").AsString();
        // A matching row with an empty BEZ also gives false, although the table then stands on
        // that row.
        return !BEZ.empty();
    } catch (const std::exception&) {
        return false;
    }
}

bool TCSV_BasisKlasse::StrukturLesen() { return false; }

TField& TCSV_BasisKlasse::Feld(std::string_view name) {
    // Opening or closing the table rebuilds the column objects, which would leave the cached
    // pointers dangling, so the cache is dropped whenever the generation differs.
    if (felderStand_ != tabelle_.FieldsGeneration()) {
        felder_.clear();
        felderStand_ = tabelle_.FieldsGeneration();
    }
    const auto it = felder_.find(name);
    if (it != felder_.end()) return *it->second;
    TField& feld = tabelle_.FieldByName(std::string(name));
    // Stored under the name as the caller spelled it, so two spellings of one column would take
    // two entries.
    felder_.emplace(std::string(name), &feld);
    return feld;
}
