// The grid's imports: delimited text files and workbooks read through the screen-free readers
// (csv_import, workbook) into the grid's cells, with the wait cursor, the change report and the
// footer update on every path.

#include <QApplication>
#include <QCursor>

#include "../csv_import.h"
#include "../workbook.h"
#include "ExtGrid.h"

namespace components {

// The import's view of the grid: counts through the widget (scroll bars, current cell), cells
// through the model, notifications to the grid's events and hooks.
class TExtStringGrid::TImportSink : public TModelImportGrid {
public:
    explicit TImportSink(TExtStringGrid& grid)
        : TModelImportGrid(grid.data_, grid.model_, grid.hiddenColCount_), grid_(grid) {
        CsvDelimiter = grid.CsvDelimiter();
        CsvTildeLineBreaks = grid.CsvTildeLineBreaks();
        OemConvert = grid.OemConvert();
        SetFixedFooters(grid.FixedFooters());
        SetIncludeFixedCells(grid.IncludeFixedCells());
        SetFooterVisible(grid.FloatingFooter().Visible());
    }
    ~TImportSink() override { EndWaitCursor(); }
    TImportSink(const TImportSink&) = delete;
    TImportSink& operator=(const TImportSink&) = delete;

    void SetColCount(int count) override { grid_.SetColCount(count); }
    void SetRowCount(int count) override { grid_.SetRowCount(count); }
    void SetFixedCols(int count) override { grid_.SetFixedCols(count); }
    void SetFixedRows(int count) override { grid_.SetFixedRows(count); }
    bool HasFileProgress() const override { return static_cast<bool>(grid_.OnFileProgress); }
    void FileProgress(int percent) override {
        if (grid_.OnFileProgress) grid_.OnFileProgress(&grid_, static_cast<int16_t>(percent));
    }
    void CellsChanged(const TRect& r) override { grid_.CellsChanged(r); }
    void UpdateFooter() override { grid_.RecalcFooter(); }
    void BeginWaitCursor() override {
        if (waiting_) return;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        waiting_ = true;
    }
    void EndWaitCursor() override {
        if (!waiting_) return;
        QApplication::restoreOverrideCursor();
        waiting_ = false;
    }

private:
    TExtStringGrid& grid_;
    bool waiting_ = false;
};

void TExtStringGrid::ImportCsvFile(const std::string& fileName, bool append) {
    TImportSink sink(*this);
    sink.BeginWaitCursor();
    try {
        components::ImportCsvFile(sink, fileName, append);
    } catch (...) {
        SetCsvDelimiter(sink.CsvDelimiter);
        Invalidate();
        throw;
    }
    SetCsvDelimiter(sink.CsvDelimiter);
    Invalidate();
}

void TExtStringGrid::ImportExcelSheet(const std::string& fileName, const std::string& sheetName) {
    TImportSink sink(*this);
    try {
        components::ImportExcelSheet(sink, fileName, sheetName);
    } catch (...) {
        Invalidate();
        throw;
    }
    Invalidate();
}

}  // namespace components
