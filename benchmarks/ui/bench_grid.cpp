// The string grid: filling 100,000 x 10 cells through SetCellText and reading them back through
// GetDisplayText; one full paint of the visible page of a 10,000-row grid with 500 merged blocks.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>

#include "ExtGrid.h"

namespace {

using namespace components;

QApplication& App() {
    static int argc = 1;
    static char name[] = "bench_grid";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void FillAndRead(benchmark::State& state) {
    App();
    for (auto _ : state) {
        TExtStringGrid grid;
        grid.SetColCount(10);
        grid.SetRowCount(100001);
        for (int r = 1; r <= 100000; ++r)
            for (int c = 0; c < 10; ++c) grid.SetCellText(c, r, "Zelle " + std::to_string(r));
        std::size_t total = 0;
        for (int r = 1; r <= 100000; ++r)
            for (int c = 0; c < 10; ++c) total += grid.GetDisplayText(c, r).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(FillAndRead)->Unit(benchmark::kMillisecond);

// A shown grid without frame and scroll bars, of the given size.
void SetUpPage(TExtStringGrid& grid, int cols, int rows, int width, int height) {
    grid.setFrameShape(QFrame::NoFrame);
    grid.SetScrollBars(TScrollStyle::ssNone);
    grid.SetColCount(cols);
    grid.SetRowCount(rows);
    grid.resize(width, height);
    grid.show();
}

// Paints the page from the given top row into an image, once per iteration.
void PaintFromRow(benchmark::State& state, TExtStringGrid& grid, int topRow) {
    grid.SetTopRow(topRow);
    QImage image(grid.ClientWidth(), grid.ClientHeight(), QImage::Format_RGB32);
    for (auto _ : state) {
        grid.PaintTo(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["cells"] = static_cast<double>((grid.VisibleColCount() + 1) * (grid.VisibleRowCount() + 1));
}

void PaintPage(benchmark::State& state) {
    App();
    TExtStringGrid grid;
    SetUpPage(grid, 20, 10000, 15 * 64, 40 * 21);
    for (int r = 0; r < 10000; ++r)
        for (int c = 0; c < 20; ++c) grid.SetCellText(c, r, std::to_string(c) + ":" + std::to_string(r));
    for (int i = 0; i < 500; ++i) grid.MergeCellBlock(1 + (i % 6) * 3, 1 + i * 19, 2, 3);
    PaintFromRow(state, grid, 20);
}
BENCHMARK(PaintPage)->Unit(benchmark::kMillisecond);

// SortRows of 100,000 body rows by a numeric column of random values, through the grid.
void SortRows100kNumeric(benchmark::State& state) {
    App();
    for (auto _ : state) {
        state.PauseTiming();
        TExtStringGrid grid;
        grid.SetColCount(4);
        grid.SetRowCount(100001);
        unsigned seed = 42;
        for (int r = 1; r <= 100000; ++r) {
            seed = seed * 1103515245u + 12345u;
            grid.SetCells(1, r, std::to_string((seed >> 8) % 1000000));
            grid.SetCells(2, r, "Zeile " + std::to_string(r));
        }
        grid.SortSettings().Column = 1;
        state.ResumeTiming();
        grid.SortRows();
        benchmark::DoNotOptimize(grid.Cells(1, 1));
    }
}
BENCHMARK(SortRows100kNumeric)->Unit(benchmark::kMillisecond);

// HideRowList of every other row of 100,000 followed by RestoreAllRows, through the grid.
void HideAndRestore100k(benchmark::State& state) {
    App();
    TExtStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(100000);
    for (int r = 1; r < 100000; ++r) grid.SetCells(1, r, std::to_string(r));
    std::vector<int> list;
    for (int r = 1; r < 100000; r += 2) list.push_back(r);
    for (auto _ : state) {
        grid.HideRowList(list);
        grid.RestoreAllRows();
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(HideAndRestore100k)->Unit(benchmark::kMillisecond);

// One full paint of the visible page (about 40 rows x 12 columns) of a 10,000-row grid: plain
// texts and numbers only, or a mixed page (every fifth row an HTML cell with bold text and an
// anchor, a check-box column, tree nodes with lines, one merged block); left to right or right to
// left.
void PaintVisiblePageIn(benchmark::State& state, Qt::LayoutDirection direction) {
    App();
    const bool mixed = state.range(0) != 0;
    TExtStringGrid grid;
    grid.setLayoutDirection(direction);
    grid.SetDefaultColWidth(64);
    grid.SetDefaultRowHeight(21);
    SetUpPage(grid, 12, 10000, 12 * 64, 40 * 21);
    for (int r = 1; r < 10000; ++r)
        for (int c = 1; c < 12; ++c)
            grid.SetCells(c, r, c % 2 ? "Text " + std::to_string(r) : std::to_string(r * 7 + c) + ",25");
    if (mixed) {
        for (int r = 1; r < 10000; ++r) {
            if (r % 5 == 0) grid.SetCells(3, r, "<b>fett</b> und <a href=\"x\">Anker</a>");
            TCellGraphic* box = grid.CreateCellGraphic(4, r);
            box->CellType = TCellType::ctCheckBox;
            box->CellBoolean = r % 2 == 0;
        }
        for (int r = 1; r + 10 < 10000; r += 10) grid.AddNode(r, 10);
        grid.MergeCellBlock(6, 25, 3, 4);
    }
    PaintFromRow(state, grid, 20);
}
void PaintVisiblePage(benchmark::State& state) { PaintVisiblePageIn(state, Qt::LeftToRight); }
BENCHMARK(PaintVisiblePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void PaintVisiblePageRightToLeft(benchmark::State& state) { PaintVisiblePageIn(state, Qt::RightToLeft); }
BENCHMARK(PaintVisiblePageRightToLeft)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
