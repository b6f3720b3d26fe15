#pragma once
// What the CSV configuration file's reader (KRBCSV_Lesen.cpp) and writer (KRBCSV_Schreiben.cpp)
// share: file names, numbers, the encodings a file may come in, the fields of a line (quoted fields
// as spreadsheets write them), the column header lines and the format test.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Konfiguration.h"

namespace csvdatei {

// The name with "/" separators; a name without a folder lies in the default directory (the
// command line's, the program folder until the command line has been evaluated).
std::string DateinameVervollstaendigen(const std::string& dateiname);

// The extension of the name's last part, with its dot; empty when there is none.
std::string Endung(const std::string& dateiname);

// A whole decimal number as the files write it: an optional sign and digits, within 32 bits.
bool GanzeZahl(std::string_view text, long long& wert);
// A whole number within lo..hi.
bool ZahlImBereich(std::string_view text, long long lo, long long hi, long long& wert);

// Whether the text holds no byte above 0x7F (ASCII alone).
bool NurAscii(std::string_view text);

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF);
// mehrbyte tells whether it holds a character of more than one byte.
bool GueltigesUtf8(std::string_view text, bool& mehrbyte);

// Whether the reader takes a file as UTF-8: one that begins with a byte-order mark, or one with a
// line that is no comment (Einordnen) and is well-formed UTF-8 holding characters of more than one
// byte. Comments do not count: a note typed in a UTF-8 editor leaves a Windows-1252 file
// Windows-1252. In a UTF-8 file a line of data that is no UTF-8 is a rejected line. Any other file is
// Windows-1252, the form the writer writes.
bool AlsUtf8Lesen(std::string_view inhalt);

// A line of a UTF-8 file as Windows-1252 text; none when it holds a character that Windows-1252
// cannot hold (the line must be well-formed UTF-8).
std::optional<std::string> AusUtf8(const std::string& zeile);

// A warning of a batch run about the configuration file: the result carries it with the code 1 (as
// the other warnings of a run), unless a failure was noted before.
void Batchwarnung(const std::string& text);

// The fields of a line, split at ";" (or at trenner) and trimmed, as a spreadsheet writes them: a
// field whose first character (blanks aside) is a double quote is a quoted field. Its text runs to
// the next double quote that is not doubled; a doubled one stands for one double quote, and a
// separator inside is part of the field. What follows the closing quote up to the next separator is
// taken as it stands. Blanks around a field are no part of it, quoted or not. A separator that ends
// the line opens no further field. False when a quoted field does not close in the line: its field
// then runs to the end of the line.
// The strings of the list are used again (AufAnzahl, with the store given).
bool FelderZerlegen(std::string_view zeile, std::vector<std::string>& felder, char trenner = ';',
                    std::vector<std::string>* vorrat = nullptr);

// The text without the blanks at its ends: every byte up to the blank (tabs and the other control
// characters), the no-break space, and in UTF-8 text every Unicode blank (U+0085, U+00A0, U+1680,
// U+180E, U+2000 to U+200B, U+2028, U+2029, U+202F, U+205F, U+2060, U+3000, U+FEFF). With
// nurFremde (UTF-8 only), only the blanks that Windows-1252 cannot hold (all but U+00A0).
std::string_view OhneBlanks(std::string_view text, bool utf8, bool nurFremde = false);

// What a line of a configuration file is. The rule: a line is data when, in any of its shapes, the
// data-line test (first value a number, or first value empty and second a number) holds with every
// blank trimmed (OhneBlanks). Its shapes: its own, the line split at ";" (FelderZerlegen); the line
// split at "," or at tabs; and, for a line of one non-empty field, that field split at ",", at tabs
// or at ";" (a field holds ";" only in quotes: a line or field quoted whole). Data in its own shape is
// read; data only in another shape is rejected with its line named; a line of one field (no ";"
// outside quotes) whose own shape and another both say data is in the shape of the most values
// (`\t2` and `""\t2` are item lines written with tabs). Before that come: a line of empty fields
// (blank), a section line (its first field begins with "[" and holds "]"), a marker of a version
// conflict, a comment whose first field (quotes off) begins with "//", and after it the column
// header lines and the format line (passed over). Every other line is a comment, except a line of
// several non-empty fields within the sections: its first field is a mistyped number, and its
// section rejects it.
enum class Zeilenart {
    Leer,           // blank: passed over
    Abschnitt,      // a section line
    Konfliktmarke,  // rejected
    Kommentar,      // passed over with a log line
    Kopfzeile,      // a column header line or the format line: passed over
    Daten,          // data in its own shape: its section reads it
    AndereForm,     // data only in another shape: rejected
    KeineDaten,     // several values, none a number where one belongs: its section rejects it
};
// Of a line in another shape, how its values stand, for the message: split at "," or tabs; quoted
// whole (the line's first field, in quotes, holds ";"); a later field quoted whole; one value in a
// column behind the second.
enum class Formart { Getrennt, GanzZitiert, FeldZitiert, Spalte };
struct Einordnung {
    Zeilenart art = Zeilenart::Leer;
    Formart form = Formart::Getrennt;
    // False when a quote does not close in the line (FelderZerlegen).
    bool geschlossen = true;
    // Whether the blanks are those of UTF-8 text (a line of a UTF-8 file that is well-formed UTF-8).
    bool utf8 = false;
    // The fields of the line split at ";" (FelderZerlegen); of a line in another shape, the values of
    // that shape, an item line's with an empty first value.
    std::vector<std::string> felder;
    // The fields without blanks of any kind (OhneBlanks with utf8): views into the strings of felder,
    // valid while those strings stay as they are (a swap of the whole list keeps them).
    std::vector<std::string_view> werte;
    // Room for the other shapes, and the store of the fields' strings (AufAnzahl), kept from one line
    // to the next.
    std::vector<std::string> formen, teile, vorrat;
};
// Sorts a line (without its line end) of a file read as Windows-1252 or as UTF-8; imAbschnitt: a
// section line came before it.
void Einordnen(std::string_view zeile, bool utf8Datei, bool imAbschnitt, Einordnung& e);

// Brings the list to n strings, the new ones empty. With a store, the strings it drops go there with
// their room and the new ones come from there, so that splitting line after line allocates little.
void AufAnzahl(std::vector<std::string>& felder, std::size_t n, std::vector<std::string>* vorrat = nullptr);

// A text as a field that FelderZerlegen gives back as it is: a text that holds ";" or a double quote
// in double quotes, each double quote doubled; any other text as it stands.
std::string Feldtext(const std::string& text);

// The column header lines the writer writes.
inline constexpr const char* KopfKanaele =
    " K-Nr     ; Name                     ; BusAdr   ; KRQNr    ; Adr/Kanal; Offs     ; CSV_ID   ; ID       ;"
    " Version  ;";
inline constexpr const char* KopfGruppen = " G-Nr     ; Name                          ;";
inline constexpr const char* KopfGruppeneintraege = "          ; K-Nr     ; Laenge   ; Daten    ;";
inline constexpr const char* KopfSchaltvorgaenge =
    " SV-Nr    ; Name                                    ; Zeit     ; Profil   ;";
inline constexpr const char* KopfGruppenDesSchaltvorgangs = "          ; G-Nr     ;";
inline constexpr const char* KopfTagesprogramme = " TP-Nr    ; Name                          ;";
inline constexpr const char* KopfSchaltvorgaengeDesTagesprogramms = "          ; SV-Nr    ;";
inline constexpr const char* KopfWochenprogramme = " Tag-Nr   ; TP-Nr    ;";
inline constexpr const char* KopfAusnahmetage =
    " AU-Nr    ; Name                          ; DatVon     ; DatBis     ; TP-Nr    ;";

// Whether the fields are those of a column header line the writer writes (compared trimmed and in
// any case, empty fields at the end aside), or of the format line.
bool IstKopfzeile(const std::vector<std::string>& felder);

// The format test on the text of a file: within its first lines, "[KRB-KONFIGURATIONSDATEI]"
// followed by the format line with the format number (its fields quoted or not; a line quoted whole
// is one field and no format line). Empty lines, rows of empty cells (blanks of every kind aside) and
// comments whose first field, quotes off, begins with "//" are passed over.
bool Formatkopf(std::string_view text);

// The lines of a configuration file's text that the reader rejects, with their line numbers and the
// reader's messages (defined with the reader).
std::vector<std::pair<int, std::string>> AbgelehnteZeilen(const std::string& text);

template <typename Tabelle>
std::size_t begrenzteAnzahl(const Tabelle& tabelle) {
    return std::min<std::size_t>(tabelle.anzahl(), Tabelle::Kapazitaet);
}

template <typename Liste>
std::size_t begrenzteAnzahl(const TWord& anzahl, const Liste&) {
    return std::min<std::size_t>(anzahl.get(), std::extent_v<Liste>);
}

}  // namespace csvdatei
