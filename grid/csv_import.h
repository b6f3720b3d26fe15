#pragma once
// The grid's import without a screen: a delimited text file (CSV) read into a cell sink. The
// delimiter is the grid's or detected from the first two lines (three passes over the ten
// candidates); quoted fields, doubled quotes, line breaks inside fields as VT or "~", the code
// page 850 conversion, growth in steps of 1000 rows, append below the rows there are (the footer
// row moving along whole), progress in percent. The workbook import (workbook.h) fills the same
// sink. The widget derives from TModelImportGrid to add its notifications.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BaseGrid.h"
#include "hidden_rows.h"

namespace components {

// A file that fails while it is read (after it was opened).
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an import sees of the grid.
class TImportGrid {
public:
    virtual ~TImportGrid() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual void SetColCount(int count) = 0;
    virtual void SetRowCount(int count) = 0;
    virtual int FixedCols() const = 0;
    virtual int FixedRows() const = 0;
    virtual void SetFixedCols(int count) = 0;
    virtual void SetFixedRows(int count) = 0;
    virtual int FixedFooters() const = 0;
    virtual bool IncludeFixedCells() const = 0;
    // Stores the text in exactly that cell, without the merged-cell redirection or edit events.
    virtual void SetRawCell(int col, int row, const std::string& text) = 0;

    // The grid's CSV settings.
    char CsvDelimiter = '\0';
    bool CsvTildeLineBreaks = false;
    bool OemConvert = false;

    // FloatingFooter.Visible: an append keeps the last row below what it adds.
    virtual bool FooterVisible() const { return false; }
    // Takes the row's cells out (texts and properties, hidden columns included) and puts them into
    // another row later; the rows in between are untouched.
    virtual void TakeRow(int row) = 0;
    virtual void PutRow(int row) = 0;

    virtual bool HasFileProgress() const { return false; }
    virtual void FileProgress(int percent) { (void)percent; }
    virtual void CellsChanged(const TRect& r) { (void)r; }
    virtual void UpdateFooter() {}
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
};

// The sink over a grid's data and cell model; the hidden columns lie beyond the column count.
class TModelImportGrid : public TImportGrid {
public:
    TModelImportGrid(TStringGridData& data, TCellModel& model, int hiddenColCount = 0)
        : data_(data), model_(model), hiddenCols_(hiddenColCount) {}
    int ColCount() const override { return data_.Cols.Count(); }
    int RowCount() const override { return data_.Rows.Count(); }
    void SetColCount(int count) override { data_.Cols.SetCount(count); }
    void SetRowCount(int count) override { data_.Rows.SetCount(count); }
    int FixedCols() const override { return data_.Cols.Fixed(); }
    int FixedRows() const override { return data_.Rows.Fixed(); }
    void SetFixedCols(int count) override { data_.Cols.SetFixed(count); }
    void SetFixedRows(int count) override { data_.Rows.SetFixed(count); }
    int FixedFooters() const override { return fixedFooters_; }
    bool IncludeFixedCells() const override { return includeFixed_; }
    void SetRawCell(int col, int row, const std::string& text) override { model_.SetRawCell(col, row, text); }
    bool FooterVisible() const override { return footerVisible_; }
    void TakeRow(int row) override;
    void PutRow(int row) override;

    void SetFixedFooters(int n) { fixedFooters_ = n; }
    void SetIncludeFixedCells(bool on) { includeFixed_ = on; }
    void SetFooterVisible(bool on) { footerVisible_ = on; }

protected:
    TStringGridData& data_;
    TCellModel& model_;

private:
    struct Cell {
        std::string text;
        TObject* object = nullptr;
    };
    int hiddenCols_;
    int fixedFooters_ = 0;
    bool includeFixed_ = true;
    bool footerVisible_ = false;
    std::vector<Cell> taken_;
};

// Lines of a text file (CR LF or LF ends a line; a last line without its end counts).
class TCsvLineSource {
public:
    virtual ~TCsvLineSource() = default;
    // False at the end; raises EInOutError when the read fails.
    virtual bool ReadLine(std::string& line) = 0;
    virtual void Rewind() = 0;
};

// A file opened for reading; raises EExtGridError "Cannot open file " + name when it cannot be.
class TCsvFileSource : public TCsvLineSource {
public:
    explicit TCsvFileSource(const std::string& fileName);
    ~TCsvFileSource() override;
    TCsvFileSource(const TCsvFileSource&) = delete;
    TCsvFileSource& operator=(const TCsvFileSource&) = delete;
    bool ReadLine(std::string& line) override;
    void Rewind() override;

private:
    std::string name_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

// Lines held in memory (tests and drops of text).
class TCsvTextSource : public TCsvLineSource {
public:
    explicit TCsvTextSource(std::string text) : text_(std::move(text)) {}
    bool ReadLine(std::string& line) override;
    void Rewind() override { pos_ = 0; }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

// The quote-aware count of a character in a line (runs of odd length before another character,
// and a last character) and the delimiter detection of the first two lines; #0 when none counts.
int CsvQuoteAwareCount(char c, const std::string& line);
char DetectCsvDelimiter(const std::string& line1, const std::string& line2);
// The fields of one line as the import splits them (delimiter #0: the whole line is one field).
std::vector<std::string> SplitCsvLine(std::string line, char delimiter, bool tildeLineBreaks);

void ImportCsv(TImportGrid& grid, TCsvLineSource& source, bool append);
// ImportCsv from a file; "Cannot open file " + name when it cannot be opened (nothing changed).
void ImportCsvFile(TImportGrid& grid, const std::string& fileName, bool append);
inline void LoadCsvFile(TImportGrid& grid, const std::string& fileName) { ImportCsvFile(grid, fileName, false); }

}  // namespace components
