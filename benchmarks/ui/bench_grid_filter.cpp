// The string grid's row filter and floating footer on 100,000 body rows: the filter switched on
// (a number range on one column and a wildcard on another, combined with "and") and off again,
// and one recalculation of a footer with four calculated columns.

#include <benchmark/benchmark.h>

#include <random>

#include "ExtGrid.h"
#include "column_calc.h"
#include "offscreen_app.h"

namespace {

using namespace components;

using krbsw_bench::App;

constexpr int kBodyRows = 100000;

// One fixed row, the body rows (column 1 a number 0..19, column 2 a word, columns 3 and 4
// numbers) and the footer row.
void Fill(TExtStringGrid& grid) {
    std::mt19937 random(7);
    const char* words[] = {"alpha", "beta", "apple", "gamma", "atom"};
    grid.SetColCount(5);
    grid.SetRowCount(kBodyRows + 2);
    for (int r = 1; r <= kBodyRows; ++r) {
        grid.SetCells(1, r, std::to_string(random() % 20));
        grid.SetCells(2, r, words[random() % 5]);
        grid.SetCells(3, r, std::to_string(random() % 1000));
        grid.SetCells(4, r, std::to_string(random() % 100) + ",5");
    }
    grid.FloatingFooter().SetVisible(true);
}

void FilterOnAndOff(benchmark::State& state) {
    App();
    TExtStringGrid grid;
    Fill(grid);
    TFilterData& number = grid.Filter().Add();
    number.Column = 1;
    number.Condition = ">5&<10";
    number.Operation = TFilterOperation::foNONE;
    TFilterData& word = grid.Filter().Add();
    word.Column = 2;
    word.Condition = "a*";
    word.Operation = TFilterOperation::foAND;
    const bool on = state.range(0) != 0;
    for (auto _ : state) {
        if (on) {
            grid.SetFilterActive(true);
        } else {
            state.PauseTiming();
            grid.SetFilterActive(true);
            state.ResumeTiming();
        }
        if (!on) {
            grid.SetFilterActive(false);
        } else {
            state.PauseTiming();
            grid.SetFilterActive(false);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(FilterOnAndOff)->Arg(1)->Arg(0)->ArgName("on")->Unit(benchmark::kMillisecond);

void FooterRecalculation(benchmark::State& state) {
    App();
    TExtStringGrid grid;
    Fill(grid);
    const int f = grid.RowCount() - 1;
    grid.SetCellFooterKind(1, f, fcSum);
    grid.SetCellFooterKind(2, f, fcCount);
    grid.SetCellFooterKind(3, f, fcAvg);
    grid.SetCellFooterKind(4, f, fcMax);
    for (auto _ : state) grid.UpdateFooter(-1);
}
BENCHMARK(FooterRecalculation)->Unit(benchmark::kMillisecond);

}  // namespace
