// The markup renderer on a typical cell: one measuring call and one drawing call onto a QImage.

#include <benchmark/benchmark.h>

#include <QImage>

#include "EsgHTMLE.h"
#include "offscreen_app.h"

namespace {

using namespace components;

// One string mixes bold, a font colour, a link and an image, so a single call meets all four tags.
const char* const kCell =
    "<B>Name</B> <FONT COLOR=\"clred\">12,5 %</FONT> <A HREF=\"x\">link</A> <IMG SRC=\"IDX:1\">";

using krbsw_bench::App;

struct Cell {
    QImage image{120, 40, QImage::Format_RGB32};
    TImageList images{16, 16};
    Cell() {
        App();
        image.fill(Qt::white);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        images.Add(picture);
        // The second picture gives IDX:1 an entry whether the index counts from 0 or from 1.
        images.Add(picture);
    }
};

void Run(benchmark::State& state, bool measureOnly) {
    // Declared before the canvas that paints on its image, so it is destroyed after it.
    Cell cell;
    TCanvas canvas(&cell.image);
    canvas.Font.Name = "DejaVu Sans";
    canvas.Font.SetHeight(-13);
    for (auto _ : state) {
        // A new object for each pass, so no extent carries over. The image is not cleared, so
        // drawing passes paint over each other.
        TMarkupRender m;
        m.Markup = kCell;
        m.LayoutRect = {0, 0, 120, 40};
        m.ImageList = &cell.images;
        m.MeasureOnly = measureOnly;
        benchmark::DoNotOptimize(RenderMarkupText(canvas, m));
        benchmark::DoNotOptimize(m.ExtentX);
    }
}

void BM_RenderMarkupMeasure(benchmark::State& state) { Run(state, true); }
void BM_RenderMarkupDraw(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_RenderMarkupMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderMarkupDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
