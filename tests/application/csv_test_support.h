#pragma once
// Shared by the CSV tests and the benchmark: a captured log, a stand-in for the parameter
// descriptions, a configuration record filled to every table's capacity, and hand-made files with a
// line of every table in the shapes other tools give it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Konfiguration.h"

namespace csv_test {

// Log lines added since the last Clear (the hook is installed by Install).
struct Log {
    static void Install();
    static void Remove();
    static void Clear();
    static const std::vector<std::string>& Lines();
    // True when a line contains the text.
    static bool Contains(const std::string& text);
};

// Parameter descriptions for device code 10: IDs 1..50 (any version), softwire 1000 + ID, offset ID;
// the displayed value is the signed 32-bit raw value halved, written exactly ("-7,5").
void InstallParameters();
void RemoveParameters();

// A record as the reader leaves it before filling: zero bytes, then the clear routine.
std::unique_ptr<TKonfiguration> ClearedRecord();

// Every table at capacity, names at full width with umlauts, every channel kind, parameter values
// of every length. Holds only what the CSV file holds; everything else as ClearedRecord leaves it.
std::unique_ptr<TKonfiguration> FullRecord();

// A CSV text as a spreadsheet saves it with its option "quote all text cells": every cell trimmed,
// every cell that is no whole number in double quotes (each double quote doubled), section lines and
// column headers included, every row filled with empty cells to the widest row's columns, ";"
// between cells and CR LF after each row. The text is read with its quoted fields.
std::string AllTextCellsQuoted(const std::string& text);

// The header of every hand-made file: the format section and an empty line.
extern const std::string kKopf;

// A hand-made file with every data section in the writer's order, each holding the lines given (CR
// LF line ends).
struct Abschnitte {
    std::string kanaele = "";
    std::string gruppen = "";
    std::string schaltvorgaenge = "";
    std::string tagesprogramme = "";
    std::string wochenprogramme = "";
    std::string ausnahmetage = "";
};
std::string Datei(const Abschnitte& a);

// A line of one of the six tables that a hand-made file (Basis) takes: channel 4, channel 3 in group
// 2, group 2 in switching operation 2, switching operation 2 in day program 1, weekday 6 (Friday)
// with day program 1, exception day 2.
struct Tabellenzeile {
    const char* tabelle;
    std::string Abschnitte::*abschnitt;  // where the line goes, behind the lines there
    std::vector<std::string> werte;      // the values; an item line's first is empty
    std::size_t name;                    // the value that is a name, or none (npos)
};
const std::vector<Tabellenzeile>& Tabellenzeilen();
// What the lines refer to: channels 1 to 3 (KRP at bus address 5), groups 1 and 2, switching
// operations 1 and 2, day program 1, every weekday but 6, exception day 1.
Abschnitte Basis();
// The line with ";" between the values, as a user types it.
std::string Zeile(const Tabellenzeile& z);
// The line in the shapes other tools and hands give it, each data only in another shape: behind a
// "," in place of an item line's leading ";", the whole line separated by tabs, and, for more than one
// value, the values behind the leading ";" separated by ", ", by "," or by tabs, or in quotes with
// ";" between them.
std::vector<std::string> AndereFormen(const Tabellenzeile& z);
// The line with blanks before and after each value but a name.
std::string MitBlanks(const Tabellenzeile& z, const std::string& vorn, const std::string& hinten);
// The Unicode blanks of a UTF-8 file, encoded: U+00A0, U+2007, U+202F, U+2009, U+3000, U+200B, U+FEFF.
const std::vector<std::string>& Utf8Blanks();

}  // namespace csv_test
