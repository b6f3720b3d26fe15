// The helpers on the hot paths of the file readers: field splitting, number texts, date texts.

#include <benchmark/benchmark.h>

#include "swtools10.h"

namespace {

// A line of a description file: twenty fields, some quoted with the delimiter inside.
const std::string kLine =
    "12;\"Kanal; Licht Halle 3\";253;0;1;2;\"EIN\";\"AUS\";0,5;100;65535;-32768;WORD;\"%s:8:2\";"
    "x;y;z;\"a;b;c\";42;Ende";

void BM_FeldAbtrennenLine(benchmark::State& state) {
    const bool quoteAware = state.range(0) != 0;
    for (auto _ : state) {
        // FeldAbtrennen takes the field off the text it is given, so each iteration needs a fresh
        // copy; the loop ends when nothing is left. The copy is part of the measured time.
        std::string text = kLine;
        int fields = 0;
        while (!text.empty()) {
            benchmark::DoNotOptimize(FeldAbtrennen(text, ';', quoteAware));
            ++fields;
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kLine.size()));
}
// The line has 22 semicolons, three of them inside quotes: a split that honours quotes gives 20
// fields, a plain one 23.
BENCHMARK(BM_FeldAbtrennenLine)->Arg(0)->Arg(1);

void BM_WertNachSchluessel(benchmark::State& state) {
    const std::string text = "/CONNECTION:NAME=PLANT,BUSADR=2 /LOAD:FILE=/home/x/anlage.krb,SERNO=1234,WRITEKRB=YES";
    // DoNotOptimize makes the result count as used, so the compiler cannot drop the call.
    for (auto _ : state) benchmark::DoNotOptimize(WertNachSchluessel(text, 1, "SERNO=", true, true, ",\xA6 "));
}
BENCHMARK(BM_WertNachSchluessel);

void BM_GleitkommaText(benchmark::State& state) {
    double v = 0.125;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GleitkommaText(v, 8, 0.000001));
        // The value moves on each time (0.125, 1.625, 3.125), so the calls do not all convert the
        // same number.
        v += 1.5;
    }
}
BENCHMARK(BM_GleitkommaText);

void BM_Format(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Format("[%.3d:%s] %s", 17, "Kanal", "Licht Halle 3"));
}
BENCHMARK(BM_Format);

void BM_DatumZeitText(benchmark::State& state) {
    double t = 46000.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DatumZeitText(3, t));
        t += 0.001;
    }
}
BENCHMARK(BM_DatumZeitText);

}  // namespace
