#pragma once
// Spreadsheet workbooks read into the grid without a spreadsheet program: a reader chosen by the
// file's content (.xls through libfreexl, .xlsx/.xlsm and .ods read from their zip archive through
// liborcus' zip reader and a small XML reader of our own), the used range of a sheet as the
// bounding box of its stored cells, the range address and column letters (bijective base 26, any
// length), and the import of one sheet into the grid's import sink (csv_import.h). Values follow
// the fixed German conventions: whole numbers plain, others with up to 15 significant digits and
// decimal comma, date cells dd.mm.yyyy (with " hh:nn:ss" when they hold a time), time cells
// hh:nn:ss, Booleans "True"/"False", texts in Windows-1252. Encrypted workbooks, .xlsb and
// formula results a file does not store are not read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "csv_import.h"

namespace components {

struct TWorkbookCell {
    enum class Kind { wcEmpty, wcNumber, wcText, wcBoolean, wcError, wcDate, wcTime, wcDateTime };
    int Row = 0;  // from 0
    int Col = 0;  // from 0
    Kind Type = Kind::wcEmpty;
    double Number = 0;  // numbers, Booleans (0/1), date-times as day counts (30.12.1899 = 0)
    std::string Text;   // texts in Windows-1252
};

struct TWorkbookSheet {
    std::string Name;  // Windows-1252
    std::vector<TWorkbookCell> Cells;
};

struct TWorkbook {
    std::vector<TWorkbookSheet> Sheets;
    // The sheet the file marks active, or -1 where the format (or file) tells none.
    int ActiveSheet = -1;
};

// Reads the workbook by its content; false when no reader can open it (not a workbook, damaged,
// encrypted).
bool ReadWorkbookFile(const std::string& fileName, TWorkbook& workbook);
// The same over bytes in memory (the .xls reader needs a file and takes the bytes through one).
bool ReadWorkbookBytes(const std::string& bytes, TWorkbook& workbook);

// The .xls reader runs in a child process of its own, so that a fault of the library ends the
// child alone: a file whose reading takes longer than XlsReadTimeoutMs, or would need more than
// XlsReadMemoryLimitBytes of memory, counts as unreadable. Tests may lower them.
extern int XlsReadTimeoutMs;
extern std::size_t XlsReadMemoryLimitBytes;
// For tests: the child stops itself (SIGSTOP) before it reads, so that what it holds can be looked at;
// it goes on with SIGCONT (and its time limit runs meanwhile).
extern bool XlsChildStopsBeforeReading;

// A cell's value as the grid's text; false for empty and error cells, which leave the grid's cell.
bool WorkbookCellText(const TWorkbookCell& cell, std::string& text);

// Column letters of a column from 1 (A, Z, AA, AZ, ZZ, AAA, XFD); empty below 1.
std::string ColumnLetters(int col);
// The column of its letters (either case); 0 for a text that is no letters or too many.
int ColumnFromLetters(const std::string& letters);
// The address of a range, columns and rows from 1: "$A$1:$D$20", a single cell "$C$5".
std::string RangeAddress(int col1, int row1, int col2, int row2);
// Reads an address as a sheet's used range gives it: "$A$1:$D$20"; "$C$5" names that one cell;
// whole rows "$1:$10" take columns 1 to 256. A row that does not convert reads -1.
void ParseRangeAddress(const std::string& address, int& col1, int& row1, int& col2, int& row2);
// The used range of a sheet as its address: the bounding box of the stored cells ("$A$1" when none).
std::string UsedRangeAddress(const TWorkbookSheet& sheet);

// Reads a sheet (by name, the last of that name; empty: the active sheet, else the first) of a
// workbook into the grid. Raises EExtGridError "Cannot open file " + name when no reader opens the
// file, "Excel worksheet " + name + " not found" for a missing sheet. The wait cursor, the change
// report and the footer update happen on every path.
void ImportExcelSheet(TImportGrid& grid, const std::string& fileName, const std::string& sheetName);
inline void ImportExcelFile(TImportGrid& grid, const std::string& fileName) { ImportExcelSheet(grid, fileName, ""); }

}  // namespace components
