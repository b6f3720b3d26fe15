// The grid's data without a screen: the partition sort of 100,000 rows by a numeric column, and
// hiding every other row of 100,000 followed by showing all again.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "grid_sort.h"
#include "hidden_rows.h"

namespace {

using namespace components;

void FillGrid(TStringGridData& data, int rows, int cols) {
    std::mt19937 random(42);
    data.Rows.SetCount(rows);
    data.Cols.SetCount(cols);
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            data.Cells.SetText(c, r, c == 1 ? std::to_string(random() % 1000000) : "cell " + std::to_string(r));
}

// Rows of the grid's data compared by a numeric column; the pivot goes into the last row.
struct GridRows : TRowSorter {
    TStringGridData& data;
    int col;
    GridRows(TStringGridData& d, int c) : data(d), col(c) {}
    int CompareRows(int r1, int r2) override {
        return CompareTextsByStyle(sortNumeric, data.Cells.Text(col, r1), data.Cells.Text(col, r2), "", "", 2026);
    }
    int CopyPivot(int row) override {
        const int spare = data.Rows.Count() - 1;
        data.Cells.SetText(col, spare, data.Cells.Text(col, row));
        return spare;
    }
    void SwapRows(int a, int b) override { data.Cells.SwapRows(a, b); }
};

void BM_PartitionSort100kNumeric(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TStringGridData data;
        FillGrid(data, 100001 + 1, 4);
        GridRows rows(data, 1);
        state.ResumeTiming();
        PartitionSortRows(rows, 1, 100000, 1, true);
        benchmark::DoNotOptimize(data.Cells.Text(1, 1));
    }
}
BENCHMARK(BM_PartitionSort100kNumeric)->Unit(benchmark::kMillisecond);

void BM_HideEveryOtherRowAndRestore100k(benchmark::State& state) {
    TStringGridData data;
    FillGrid(data, 100000, 4);
    THiddenRowStore store;
    std::vector<int> list;
    for (int r = 1; r < 100000; r += 2) list.push_back(r);
    for (auto _ : state) {
        HideRowList({data, store, 0}, list);
        RestoreAllRows({data, store, 0});
        benchmark::DoNotOptimize(data.Rows.Count());
    }
}
BENCHMARK(BM_HideEveryOtherRowAndRestore100k)->Unit(benchmark::kMillisecond);

}  // namespace
