// The lookup completion of the combo editors and the grid's text editor over 10,000 items: the
// typed part matches only the last item (case ignored), or none. Goal: one completion under 2 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "esgcombo.h"

namespace {

components::TStringList Items() {
    components::TStringList items;
    char buf[32];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(buf, sizeof buf, "Eintrag %05d", i);
        items.Add(buf);
    }
    return items;
}

void CompleteLastOfTenThousand(benchmark::State& state) {
    const components::TStringList items = Items();
    const std::string typed = "eintrag 09999";
    for (auto _ : state) {
        auto out = components::CompleteLookup(typed, static_cast<int>(typed.size()), items, false);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(CompleteLastOfTenThousand)->Unit(benchmark::kMicrosecond);

void CompleteNoneOfTenThousand(benchmark::State& state) {
    const components::TStringList items = Items();
    const std::string typed = "eintrag x";
    for (auto _ : state) {
        auto out = components::CompleteLookup(typed, static_cast<int>(typed.size()), items, false);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(CompleteNoneOfTenThousand)->Unit(benchmark::kMicrosecond);

}  // namespace
