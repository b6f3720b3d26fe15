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
bool GanzeZahl(const std::string& text, long long& wert);
// A whole number within lo..hi.
bool ZahlImBereich(const std::string& text, long long lo, long long hi, long long& wert);

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF);
// mehrbyte tells whether it holds a character of more than one byte.
bool GueltigesUtf8(std::string_view text, bool& mehrbyte);

// Whether the reader takes a file as UTF-8: one that begins with a byte-order mark, or one with a
// line that is well-formed UTF-8 holding characters of more than one byte. In such a file a line
// that is no UTF-8 is a rejected line. Any other file is Windows-1252, the form the writer writes.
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
bool FelderZerlegen(std::string_view zeile, std::vector<std::string>& felder, char trenner = ';');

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
// is one field and no format line). Empty lines, rows of empty cells and comments beginning with "//"
// are passed over.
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
