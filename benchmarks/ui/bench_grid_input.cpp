// The string grid's row removal and keyboard: removing every tenth of 100,000 body rows as the
// selected rows (10,000 removals), and 1,000 Down keys with row selection through that grid.

#include <benchmark/benchmark.h>

#include <QKeyEvent>

#include "ExtGrid.h"
#include "offscreen_app.h"

namespace {

using namespace components;

using krbsw_bench::App;

// The grids get one row more than this: row 0 stays without text and the body is rows 1 to 100000.
constexpr int kBodyRows = 100000;

void Fill(TExtStringGrid& grid) {
    grid.setFrameShape(QFrame::NoFrame);
    grid.SetColCount(6);
    grid.SetRowCount(kBodyRows + 1);
    for (int r = 1; r <= kBodyRows; ++r)
        for (int c = 0; c < 6; ++c) grid.SetCells(c, r, "Zelle " + std::to_string(r));
    grid.resize(600, 400);
    grid.show();
}

void RemoveEveryTenthSelectedRow(benchmark::State& state) {
    App();
    // Removal uses the grid up, so each pass builds a new one with the clock stopped.
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<TExtStringGrid>();
        Fill(*grid);
        grid->MouseActions().DisjunctRowSelect = true;
        // Marks rows 1, 11, 21 up to 99991, so no two of the removed rows adjoin.
        for (int r = 1; r <= kBodyRows; r += 10) grid->SetRowSelected(r, true);
        state.ResumeTiming();
        grid->RemoveSelectedRows();
        benchmark::DoNotOptimize(grid->RowCount());
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because each pass also fills 600,000 cells untimed, which further iterations
// would repeat.
BENCHMARK(RemoveEveryTenthSelectedRow)->Unit(benchmark::kMillisecond)->Iterations(3);

void DownKeysWithRowSelect(benchmark::State& state) {
    App();
    TExtStringGrid grid;
    Fill(grid);
    grid.SetOptions(grid.Options() | goRowSelect);
    for (auto _ : state) {
        // Back to row 1 in each pass, so that the presses do not start where the last pass ended.
        grid.FocusCell(1, 1);
        for (int i = 0; i < 1000; ++i) {
            // sendEvent delivers the event before it returns and takes no ownership, so it can
            // live on the stack.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(&grid, &press);
        }
        benchmark::DoNotOptimize(grid.Row());
    }
}
BENCHMARK(DownKeysWithRowSelect)->Unit(benchmark::kMillisecond);

}  // namespace
