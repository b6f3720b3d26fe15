// The grid's filter condition over a million cell values.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ExtUtil.h"

namespace {

void BM_MatchFilterMillionValues(benchmark::State& state) {
    std::vector<std::string> values;
    values.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        // Cycles through whole numbers, numbers with a decimal comma, distinct words starting with
        // a, and one constant word. In the first case i % 20 is 0, 4, 8, 12 or 16, so just 8
        // passes >5&<10.
        switch (i % 4) {
            case 0: values.push_back(std::to_string(i % 20)); break;
            case 1: values.push_back(std::to_string(i % 20) + ",5"); break;
            case 2: values.push_back("apple" + std::to_string(i)); break;
            default: values.push_back("banana"); break;
        }
    }
    for (auto _ : state) {
        int matches = 0;
        // The condition goes in as text for each value.
        for (const std::string& v : values) matches += components::MatchFilter(">5&<10|a*", v, true);
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_MatchFilterMillionValues)->Unit(benchmark::kMillisecond);

}  // namespace
