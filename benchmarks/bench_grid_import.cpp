// The grid's exchange of cells without a screen: a paste of 10,000 cells with the smart fill, a
// 10 MB CSV import (200,000 lines of eight quoted and plain fields), a cell stream of 10,000 cells
// with properties written and read, a 10,000-cell .xlsx imported; and for the filter and footer,
// a filter of two items over 100,000 body rows switched on and off, and a footer recalculation of
// four calculated columns over them. Goals: 200 ms, 2 s, 300 ms, 1 s; 500 ms each way, 50 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "cell_stream.h"
#include "clipboard_text.h"
#include "column_calc.h"
#include "csv_import.h"
#include "hidden_rows.h"
#include "row_filter.h"
#include "workbook.h"
#include "windowless_grid.h"

namespace {

using namespace components;

// Passes the paste interface straight through to the grid data and accepts every cell. It holds a
// reference, so the data must outlive it.
struct PasteGrid : TPasteTarget {
    TStringGridData& data;
    explicit PasteGrid(TStringGridData& d) : data(d) {}
    int ColCount() const override { return data.Cols.Count(); }
    int RowCount() const override { return data.Rows.Count(); }
    void SetColCount(int n) override { data.Cols.SetCount(n); }
    void SetRowCount(int n) override { data.Rows.SetCount(n); }
    bool CanStore(int, int) override { return true; }
    void PasteCellText(int c, int r, const std::string& t) override { data.Cells.SetText(c, r, t); }
    std::string CellText(int c, int r) override { return data.Cells.Text(c, r); }
};

void BM_Paste10000CellsSmart(benchmark::State& state) {
    std::string text;
    for (int r = 0; r < 100; ++r) {
        // The tab goes before each field but the first, so a line has 100 fields and 99 tabs; row
        // 2, column 3 reads "cell 2/3".
        for (int c = 0; c < 100; ++c) text += (c ? "\t" : "") + ("cell " + std::to_string(r) + "/" + std::to_string(c));
        text += "\r\n";
    }
    for (auto _ : state) {
        TStringGridData data;
        PasteGrid grid(data);
        const TPasteResult r = PasteTextAt(grid, 1, 1, text);
        // The fill covers the pasted cells, 1,1 to 100,100, and takes the size of the source block
        // from the paste's result.
        SmartFill(grid, {1, 1, 100, 100}, {r.Fields, r.Rows, r.Cols});
        benchmark::DoNotOptimize(data.Cells.Text(100, 100));
    }
}
BENCHMARK(BM_Paste10000CellsSmart)->Unit(benchmark::kMillisecond);

void BM_ImportCsv10MB(benchmark::State& state) {
    const std::string file = "/tmp/krbsw-bench-import.csv";
    {
        // The stream lives in its own block so that the file is flushed and closed before the
        // first import opens it.
        std::ofstream out(file, std::ios::binary);
        // The fields include a separator inside quotes (a;b) and a doubled quote, which a plain
        // split at semicolons would get wrong. The literal is broken after \xDF because the
        // following e would otherwise be read as another hex digit.
        for (int i = 0; i < 200000; ++i)
            out << "\"Name " << i << "\";" << i << ";\"Stra\xDF" "e " << i % 97 << "\";" << i * 3 << ",25;\"a;b\";"
                << "plain text;\"x\"\"y\";12345\r\n";
    }
    for (auto _ : state) {
        TStringGridData data;
        TWindowlessCellHost host;
        TCellModel model(data, host);
        TModelImportGrid sink(data, model);
        ImportCsvFile(sink, file, false);
        benchmark::DoNotOptimize(data.Cells.Text(1, 100000));
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_ImportCsv10MB)->Unit(benchmark::kMillisecond);

void BM_CellStream10000WithProperties(benchmark::State& state) {
    TStringGridData data;
    TWindowlessCellHost host;
    TCellModel model(data, host);
    // 101 by 101, so that the indices 1 to 100 used below exist; row 0 and column 0 stay without
    // text.
    data.Cols.SetCount(101);
    data.Rows.SetCount(101);
    for (int r = 1; r <= 100; ++r)
        for (int c = 1; c <= 100; ++c) {
            data.Cells.SetText(c, r, "cell " + std::to_string(r * c));
            TCellProperties* p = model.GetCellProperties(c, r);
            // Odd rows get clYellow and even rows the other colour, so the properties change from
            // row to row but not along a row.
            p->SetBrushColor(r % 2 ? clYellow : 0x123456);
            p->FontName = "Tahoma";
            p->FontStyle = fsBold;
        }
    TModelCellStreamGrid source(data, model, 1);
    for (auto _ : state) {
        std::string stream;
        WriteCellStream(source, {1, 1, 100, 100}, stream);
        // A new target per iteration, so the read never meets cells left by the previous one.
        TStringGridData target;
        TCellModel targetModel(target, host);
        TModelCellStreamGrid t(target, targetModel, 2);
        ReadCellStream(t, 1, 1, stream);
        benchmark::DoNotOptimize(target.Cells.Text(100, 100));
    }
}
BENCHMARK(BM_CellStream10000WithProperties)->Unit(benchmark::kMillisecond);

void BM_ImportXlsx10000Cells(benchmark::State& state) {
    // The fixture is found through the source folder fixed at build time, so the source tree must
    // be present when this runs.
    const std::string file = std::string(KRBSW_SOURCE_DIR) + "/tests/grid/fixtures/cells_10000.xlsx";
    for (auto _ : state) {
        TStringGridData data;
        TWindowlessCellHost host;
        TCellModel model(data, host);
        TModelImportGrid sink(data, model);
        ImportExcelFile(sink, file);
        benchmark::DoNotOptimize(data.Cells.Text(9, 999));
    }
}
BENCHMARK(BM_ImportXlsx10000Cells)->Unit(benchmark::kMillisecond);

// ---- filter and footer over 100,000 body rows ----

void FillRows(TStringGridData& data) {
    data.Rows.SetCount(100002);  // fixed row, body rows, footer row
    data.Cols.SetCount(6);
    for (int r = 1; r <= 100000; ++r) {
        // The values repeat every 15 rows, which makes the filter's result below predictable.
        data.Cells.SetText(1, r, std::to_string(r % 15));
        data.Cells.SetText(2, r, r % 3 ? "alpha " + std::to_string(r) : "beta");
        data.Cells.SetText(3, r, std::to_string(r % 1000) + ",5");
        data.Cells.SetText(4, r, std::to_string(r));
    }
}

// Column 1 passes for r % 15 of 6 to 9, column 2 for rows not divisible by 3, which leaves 7 and
// 8. That is 6666 full cycles of two rows plus two in the rest: 13,334 rows stay and 86,666 are
// hidden.
void BM_Filter100kOnAndOff(benchmark::State& state) {
    TFilter filter(nullptr);
    TFilterData& a = filter.Add();
    a.Column = 1;
    a.Condition = ">5&<10";
    a.Operation = TFilterOperation::foNONE;
    TFilterData& b = filter.Add();
    b.Column = 2;
    b.Condition = "a*";
    b.Operation = TFilterOperation::foAND;
    for (auto _ : state) {
        // Filling the grid is kept out of the measured time.
        state.PauseTiming();
        TStringGridData data;
        FillRows(data);
        THiddenRowStore store;
        THiddenRowsContext ctx{data, store, 0};
        state.ResumeTiming();
        // Tests the body rows alone: row 0 is the fixed row and row 100001 the footer. The list is
        // complete before any row is hidden, so the row numbers still hold while the texts are
        // read.
        const std::vector<int> failing = RowsFailingFilter(
            1, 100000, [&](int r) { return RowMatchesFilter(filter, [&](int c) { return data.Cells.Text(c, r); }); },
            nullptr);
        HideRowList(ctx, failing);
        RestoreAllRows(ctx);
        benchmark::DoNotOptimize(data.Rows.Count());
    }
}
BENCHMARK(BM_Filter100kOnAndOff)->Unit(benchmark::kMillisecond);

// An ungrouped grid without summary rows or covered cells: display row and real row are the same,
// and both text calls return the stored text.
struct RowsSource : TColumnCalcSource {
    TStringGridData& data;
    explicit RowsSource(TStringGridData& d) : data(d) {}
    int RowCount() const override { return data.Rows.Count(); }
    bool Grouped() const override { return false; }
    int RealToDisplayRow(int r) const override { return r; }
    bool IsNodeOrSummaryRow(int) const override { return false; }
    bool IsCoveredCell(int, int) const override { return false; }
    std::string DisplayText(int c, int r) override { return data.Cells.Text(c, r); }
    std::string GetCellTextInRealRow(int c, int r) override { return data.Cells.Text(c, r); }
};

void BM_FooterFourColumns100k(benchmark::State& state) {
    TStringGridData data;
    FillRows(data);
    RowsSource source(data);
    TFooterCalcContext ctx;
    ctx.RowCount = data.Rows.Count();
    ctx.FixedRows = 1;
    for (auto _ : state) {
        double total = 0;
        // Column 1 serves twice, for sum and minimum. Its body rows add up to 6666 * 105 + 55 =
        // 699,985 and their minimum is 0; column 4 peaks at 100,000. Adding the results up keeps
        // all four calculations in use.
        for (auto [col, kind] : {std::pair{1, fcSum}, std::pair{3, fcAvg}, std::pair{4, fcMax}, std::pair{1, fcMin}})
            total += FooterCellValue(source, kind, col, ctx).Value;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FooterFourColumns100k)->Unit(benchmark::kMillisecond);

}  // namespace
