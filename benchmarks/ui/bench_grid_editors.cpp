// The grid's editors: showing the combo editor with AutoComboDropSize over 10,000 items (every
// item measured for the drop-down width), and one AdvanceAfterEdit from the first cell of a
// 100,000 x 10 grid whose only editable cell is the last. Goals: under 50 ms and 200 ms.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "ExtGrid.h"
#include "offscreen_app.h"

namespace {

using namespace components;

using krbsw_bench::App;

void ShowComboOverTenThousandItems(benchmark::State& state) {
    App();
    QWidget window;
    window.resize(600, 400);
    auto* grid = new TExtStringGrid(&window);
    grid->setGeometry(0, 0, 600, 400);
    grid->SetColCount(3);
    grid->SetRowCount(5);
    grid->SetOptions(grid->Options() | goEditing);
    grid->Navigation().AutoComboDropSize = true;
    grid->OnGetEditorType = [](TExtStringGrid*, int, int, TEditorType& e) { e = TEditorType::edComboEdit; };
    char buf[40];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(buf, sizeof buf, "Eintrag Nummer %05d", i);
        grid->ComboEditor()->AddItem(buf);
    }
    window.show();
    grid->FocusCell(1, 1, true);
    for (auto _ : state) {
        grid->ShowEditor();
        state.PauseTiming();
        grid->HideInplaceEditor();
        state.ResumeTiming();
    }
}
BENCHMARK(ShowComboOverTenThousandItems)->Unit(benchmark::kMillisecond);

void AdvanceOverAHundredThousandRows(benchmark::State& state) {
    App();
    TExtStringGrid grid;
    grid.SetColCount(10);
    grid.SetRowCount(100000);
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetOptions(grid.Options() | goEditing);
    grid.Navigation().AdvanceOnEnter = true;
    const int lastCol = 9, lastRow = 99999;
    grid.OnCanEditCell = [&](TExtStringGrid*, int row, int col, bool& can) { can = col == lastCol && row == lastRow; };
    for (auto _ : state) {
        state.PauseTiming();
        grid.FocusCell(1, 1, true);
        state.ResumeTiming();
        grid.AdvanceAfterEdit(1, 1, false, true, false, false);
        if (grid.Row() != lastRow) state.SkipWithError("the advance missed the editable cell");
    }
}
BENCHMARK(AdvanceOverAHundredThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace
