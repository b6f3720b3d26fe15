// The string grid: filling 100,000 x 10 cells through SetCellText and reading them back through
// GetDisplayText; one full paint of the visible page of a 10,000-row grid with 500 merged blocks;
// sorting 100,000 rows by numbers, dates and texts against the baseline of parsing the same texts
// once by the same style and sorting the keys with std::stable_sort.

#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ExtGrid.h"
#include "grid_sort.h"
#include "offscreen_app.h"

namespace {

using namespace components;

using krbsw_bench::App;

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

// The texts of the style benchmarks: 100,000 numbers, dates (with a time on every third) or words
// in a fixed random order.
constexpr int kSortRows = 100000;
const TSortStyle kSortStyles[] = {sortNumeric, sortDate, sortAlphabetic};

std::vector<std::string> SortTexts(TSortStyle style) {
    static const char* const kWords[] = {"Kessel", "Pumpe", "Licht", "Tor", "Heizung", "L\xFC" "fter", "Ventil"};
    std::vector<std::string> texts;
    texts.reserve(kSortRows);
    unsigned seed = 42;
    char buffer[48];
    for (int i = 0; i < kSortRows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned v = seed >> 8;
        if (style == sortNumeric) {
            std::snprintf(buffer, sizeof buffer, "%u,%02u", v % 1000000, v % 97);
        } else if (style == sortDate) {
            if (i % 3 == 0)
                std::snprintf(buffer, sizeof buffer, "%02u.%02u.%u %02u:%02u", 1 + v % 28, 1 + v / 28 % 12, 1990 + v / 336 % 40,
                              v % 24, v % 60);
            else
                std::snprintf(buffer, sizeof buffer, "%02u.%02u.%u", 1 + v % 28, 1 + v / 28 % 12, 1990 + v / 336 % 40);
        } else {
            std::snprintf(buffer, sizeof buffer, "%s %u", kWords[v % 7], v % 100000);
        }
        texts.emplace_back(buffer);
    }
    return texts;
}

const char* StyleLabel(TSortStyle style) { return style == sortNumeric ? "numeric" : style == sortDate ? "date" : "text"; }

// SortRows of 100,000 body rows by column 1 under one style (OnGetFormat), column 2 numbering the
// rows; the grid is filled again, untimed, before every sort.
void SortRows100k(benchmark::State& state) {
    App();
    const TSortStyle style = kSortStyles[state.range(0)];
    const std::vector<std::string> texts = SortTexts(style);
    TExtStringGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(kSortRows + 1);
    grid.SortSettings().Column = 1;
    grid.OnGetFormat = [style](TExtStringGrid*, int col, TSortStyle& s, std::string&, std::string&) {
        if (col == 1) s = style;
    };
    for (auto _ : state) {
        state.PauseTiming();
        for (int r = 1; r <= kSortRows; ++r) {
            grid.SetCells(1, r, texts[static_cast<std::size_t>(r - 1)]);
            grid.SetCells(2, r, "Zeile " + std::to_string(r));
        }
        state.ResumeTiming();
        grid.SortRows();
        benchmark::DoNotOptimize(grid.Cells(1, 1));
    }
    state.SetLabel(StyleLabel(style));
}
BENCHMARK(SortRows100k)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The baseline of SortRows100k: the same 100,000 texts parsed once by the same style, the keys
// sorted with std::stable_sort.
void SortBaseline100k(benchmark::State& state) {
    const TSortStyle style = kSortStyles[state.range(0)];
    const std::vector<std::string> texts = SortTexts(style);
    for (auto _ : state) {
        TSortKey key;
        if (style == sortAlphabetic) {
            std::vector<std::string> keys;
            keys.reserve(texts.size());
            for (const std::string& t : texts) {
                MakeSortKey(style, t, "", "", 2026, key);
                keys.push_back(std::move(key.Text));
            }
            std::stable_sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.front());
        } else {
            std::vector<double> keys;
            keys.reserve(texts.size());
            for (const std::string& t : texts) {
                MakeSortKey(style, t, "", "", 2026, key);
                keys.push_back(key.Number);
            }
            std::stable_sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.front());
        }
    }
    state.SetLabel(StyleLabel(style));
}
BENCHMARK(SortBaseline100k)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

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
