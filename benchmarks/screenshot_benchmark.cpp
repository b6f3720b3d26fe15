// A full-HD screenshot reduced to 256 colours and encoded as PNG (goal: under 1 s in a Release
// build). The picture has the large flat areas and the many shades of a real desktop.

#include <benchmark/benchmark.h>

#include <random>

#include "EScreenshot.h"

namespace {

crash_reporter::TScreenPicture desktopLikePicture() {
    crash_reporter::TScreenPicture p;
    p.Width = 1920;
    p.Height = 1080;
    p.Pixels.resize(static_cast<std::size_t>(p.Width) * p.Height);
    std::mt19937 random(1);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            uint32_t c;
            if (y < 30) c = 0xFF000000u | ((x * 255 / p.Width) << 16) | (40 << 8) | 120;   // caption gradient
            else if ((x / 64 + y / 64) % 7 == 0) c = 0xFF000000u | (random() & 0xFFFFFF);  // photo-like
            else c = ((x / 8) % 9 == 0) ? 0xFF202020u : 0xFFF0F0F0u;                          // text and window
            p.At(x, y) = c;
        }
    return p;
}

void ScreenshotQuantiseAndEncode(benchmark::State& state) {
    const crash_reporter::TScreenPicture picture = desktopLikePicture();
    for (auto _ : state) {
        const std::string png = crash_reporter::EncodePng(crash_reporter::ToPaletteBitmap(picture));
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(ScreenshotQuantiseAndEncode)->Unit(benchmark::kMillisecond);

}  // namespace
