#pragma once
// The CSV configuration file: the text form of the configuration record, a semicolon-separated
// Windows text file in seven sections that a spreadsheet program can open and a user can edit by
// hand. Lines end in CR LF when written; LF alone is read as well. Texts are Windows-1252 bytes:
// the writer writes Windows-1252, as the readers of the original do. The reader also takes the files
// of editors that write UTF-8: it passes over UTF-8 byte-order marks, and reads a file that begins
// with one, or whose lines that are no comments include one of well-formed UTF-8 with characters of
// more than one byte, as UTF-8 (CsvKonfigurationLesen). A field in double quotes is a quoted field,
// as spreadsheets write them (KRBCSV_Felder.h).
//
// Sections in the order the writer writes them: [KRB-KONFIGURATIONSDATEI] with the format line,
// [KANALDEFINITION], [GRUPPENPARAMETER], [SCHALTVORGANGSPARAMETER], [TAGESPROGRAMME],
// [WOCHENPROGRAMME] and [AUSNAMETAGE]. Every field is written as a blank, the value left-aligned and
// padded with blanks to its column width (never cut), and ";"; a quoted field begins right after the
// ";" in place of the blank. An item line (a group's channel, an operation's group, a day program's
// operation) has an empty first field.
//
// The reader is KRBCSV_Lesen.cpp, the writer KRBCSV_Schreiben.cpp, what they share KRBCSV_Felder.*.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Konfiguration.h"

// The format number the writer writes and the format test requires.
inline constexpr int CsvFormatnummer = 1;
// The format test looks for the format line within this many lines.
inline constexpr int CsvPruefzeilen = 20;

// The tables of the configuration (TKonfigurationstabelle of the transfer) that hold values the
// reader would reject, were the configuration written into a file and read back: each table whose
// section has a rejected line. The window installs it as the transfer's check of a read.
std::vector<int> AbgelehnteTabellen(const TKonfiguration& konfiguration);

// Writes the record as a CSV configuration file. An empty name writes "DEFAULT.CSV" in the default
// directory; a name without a folder is taken in the default directory. The softwire number and
// offset of every parameter channel whose description is loaded are refreshed in the record first.
// A name with ";" or a double quote is written as a quoted field (in double quotes, each double quote
// doubled, the quote right after the ";"), which the reader gives back as it is; a control character
// in a name, which would break the line, is replaced by a blank, with a log line. The old file is
// replaced only by a completely written new one; on failure a log line says why, the old file stays
// as it was and the result is false.
//
// What the file holds is read back as the reader reads it: every line that the reader would reject
// (a reference to an entry without a name, a value its description does not take back, a channel
// the reader refuses) gets a warning line, and so does every name that the reader would take as other
// characters. With any warning a closing line says that the file does not hold the configuration
// unchanged; in a batch run it becomes the run's result with the code 1 (unless a failure came
// before). warnungen, when given, receives the number of warnings; grund, when given, why the file
// could not be written (the system's error as the log line names it), empty when it was written.
bool CsvKonfigurationSchreiben(const std::string& dateiname, TKonfiguration& konfiguration, int* warnungen = nullptr,
                               std::string* grund = nullptr);

// True when the file is a CSV configuration file: its extension is ".CSV" (any case) and within its
// first 20 lines "[KRB-KONFIGURATIONSDATEI]" is followed by the format line with the number 1. A
// name without a folder is completed with the default directory in the caller's variable.
bool IstCsvKonfigurationsdatei(std::string& dateiname);

// Reads a CSV configuration file into the record. Every rejected line is reported in the log with
// its line number ("Zeile wird ignoriert!"), whichever section rejects it.
//
// Which lines are data (csvdatei::Einordnen, the one rule for every section): a line is data when,
// in any of its shapes, the data-line test (first value a number, or first value empty and second a
// number) holds with every blank trimmed, the no-break space and the other Unicode blanks of a UTF-8
// file included. Its shapes are its own (split at ";", quoted fields as spreadsheets write them), the
// line split at "," or at tabs, and for a line of one non-empty field that field split at ",", at
// tabs or at ";" (a line or field quoted whole). Data in its own shape is read by its section; data
// only in another shape is rejected with its line named ("; 3, 1, 1", "\"3;1;1\"", "2,5 mm"); a line
// without ";" that both its own shape and another call data is in the shape of the most values, so
// "\t2" is an item line written with tabs. Everything else is a comment, passed over with a log line
// ("1. Obergeschoss", "2026 Umbau Halle 2"), except: blank lines (empty fields, blanks of every kind
// aside), the column header lines and the format line, passed over without one; a line whose first
// field, quotes off, begins with "//", always a comment; the markers git leaves around a conflict it
// could not merge ("<<<<<<<", "|||||||", ">>>>>>>" followed by a blank or the line's end, "=======" on
// its own), rejected with a message that says the file holds an unresolved merge conflict; and a
// line of several values whose first is no number where a number belongs (a number mistyped, the
// letter O for a zero), which its section rejects (before the first section line such a line is a
// comment). Values are read with every blank trimmed; a name only of the ASCII blanks at its ends
// (and in a UTF-8 file of the blanks Windows-1252 cannot hold), so a no-break space the writer wrote
// at its end stays. A line with values beyond its section's columns is rejected, and so is an
// exception day whose date has a year of two digits that would read as a year before 2000 (a
// spreadsheet's short form of a year such as 2093). The closing log line gives the number of
// rejected lines. An entry line (group, switching operation, day program) that is rejected takes its
// item lines with it.
//
// The encoding is decided by the lines that are no comments: the file is UTF-8 when it begins with a
// byte-order mark or one of them is well-formed UTF-8 with characters of more than one byte, else
// Windows-1252. In a UTF-8 file a line of data is read as Windows-1252 text: one that is no UTF-8 is
// rejected, and so is one holding a character Windows-1252 cannot hold other than a blank around a
// value. A file read as UTF-8 gets a log line that says so.
//
// True when the file was read to its end (also with rejected lines); false, with a log line and the
// record unchanged, when the file is no CSV configuration file, cannot be read, or a list would grow
// beyond its capacity. The number of rejected lines goes to abgelehnteZeilen, when given.
//
// Entries are numbered in the file; the record holds the entries that lines filled, in their order
// and without gaps: a number that no line filled (left out, or its line rejected) leaves no entry,
// the later entries move up and the references to them follow.
//
// The writer always writes every section and ends every line. A file that lacks one of the six data
// sections, or whose last line has no line end (a file cut short), is read as far as it goes but
// only in part: a log line names what is missing, and fehlendeTeile, when given, receives it (the
// section lines such as "[AUSNAMETAGE]", and the translated "das Zeilenende der letzten Zeile");
// empty for a whole file.
//
// A name longer than its field (25, 30 or 40 characters), or one with a NUL byte, is stored cut
// (before the NUL byte): a warning line names the entry and the stored text, and a closing warning
// gives their number in place of the line of success; in a batch write it becomes the run's result
// with the code 1 (unless a failure came before). gekuerzteNamen, when given, receives their number.
//
// An entry given twice in a section (its number on two lines) is replaced by the later line, and an
// item given twice in its entry (a channel in a group, a group in a switching operation, a switching
// operation in a day program) is kept twice as the file gives it: a warning line names each, and a
// closing warning gives their number in place of the line of success; in a batch write it becomes the
// run's result with the code 1 (unless a failure came before). mehrfacheEintraege, when given,
// receives the number of both. The writer writes all seven weekdays: a week table that gives some but
// lacks others gets a warning naming each weekday it lacks (1 is Sunday), the same in a batch write,
// and fehlendeWochentage, when given, receives them. A week table without any weekday line (a
// hand-made file without a week program) lacks none.
//
// The reader keeps its working record from one read to the next (per thread): a read allocates no
// record, and the caller's record changes only when the read succeeds.
bool CsvKonfigurationLesen(const std::string& dateiname, TKonfiguration& konfiguration, int* abgelehnteZeilen = nullptr,
                           std::vector<std::string>* fehlendeTeile = nullptr, int* gekuerzteNamen = nullptr,
                           int* mehrfacheEintraege = nullptr, std::vector<int>* fehlendeWochentage = nullptr);

// The parts joined with the separator for a message.
std::string Aufzaehlung(const std::vector<std::string>& teile, const char* trenner = ", ");
