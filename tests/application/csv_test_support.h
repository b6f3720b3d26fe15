#pragma once
// Shared by the CSV tests and the benchmark: a captured log, a stand-in for the parameter
// descriptions, and a configuration record filled to every table's capacity.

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

}  // namespace csv_test
