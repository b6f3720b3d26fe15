// The grid's clipboard through QClipboard: 10,000 cells (100 x 100 texts) pasted with the smart
// fill on, and copied with the cell stream form (with properties) and pasted into another grid.

#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QMimeData>

#include "ExtGrid.h"
#include "offscreen_app.h"

namespace {

using namespace components;

using krbsw_bench::App;

// Cells are numbered from 0, so the last one reads "Zelle 99/99"; PasteTextSmart looks for that
// text at grid cell (100, 100).
std::string Block() {
    std::string text;
    for (int r = 0; r < 100; ++r) {
        for (int c = 0; c < 100; ++c) {
            if (c) text += '\t';
            text += "Zelle " + std::to_string(r) + "/" + std::to_string(c);
        }
        // Every row ends with a line break, the last one included.
        text += "\r\n";
    }
    return text;
}

// A grid of 100 x 100 body cells that takes pastes.
void Editable(TExtStringGrid& grid) {
    grid.SetColCount(101);
    grid.SetRowCount(101);
    grid.SetOptions(grid.Options() | goEditing);
}

void PasteTextSmart(benchmark::State& state) {
    App();
    const std::string text = Block();
    for (auto _ : state) {
        state.PauseTiming();
        TExtStringGrid grid;
        Editable(grid);
        grid.Navigation().AllowSmartClipboard = true;
        // The selection has exactly the size of the pasted block, 100 x 100 cells from (1, 1).
        grid.SetSelection({1, 1, 100, 100});
        auto* mime = new QMimeData;
        mime->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        // The clipboard takes ownership of the mime object, so it is not deleted here. Filling it
        // belongs to the untimed part.
        QGuiApplication::clipboard()->setMimeData(mime);
        state.ResumeTiming();
        grid.PasteSelectionFromClipboard();
        // The last cell stands for the whole block: if it arrived, the paste reached the far
        // corner.
        if (grid.Cells(100, 100) != "Zelle 99/99") state.SkipWithError("paste incomplete");
    }
}
BENCHMARK(PasteTextSmart)->Unit(benchmark::kMillisecond);

void CopyAndPasteStream(benchmark::State& state) {
    App();
    TExtStringGrid source;
    source.SetColCount(101);
    source.SetRowCount(101);
    for (int r = 1; r <= 100; ++r)
        for (int c = 1; c <= 100; ++c) {
            source.SetCellText(c, r, "Zelle " + std::to_string(r));
            // Every cell gets a colour of its own, so that the copy has properties to carry
            // besides the texts.
            source.GetCellProperties(c, r)->SetBrushColor(clYellow);
        }
    source.Navigation().AllowFmtClipboard = true;
    source.SetSelection({1, 1, 100, 100});
    for (auto _ : state) {
        source.CopySelectionToClipboard();
        // A new target per iteration keeps each paste from meeting the cells of the one before;
        // its construction is part of the measured time.
        TExtStringGrid target;
        Editable(target);
        target.Navigation().AllowFmtClipboard = true;
        benchmark::DoNotOptimize(target.PasteFromClipboardAt(1, 1));
    }
}
BENCHMARK(CopyAndPasteStream)->Unit(benchmark::kMillisecond);

}  // namespace

// The BENCHMARK lines register during static initialisation, before this main runs them.
BENCHMARK_MAIN();
