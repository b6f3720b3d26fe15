// Time from a fault to its report on disk. Each iteration starts this program again as a child
// that starts the crash reporter and faults (SIGSEGV); the child prints the monotonic clock just
// before the fault, and the iteration's time runs from there until the child has ended, by which
// time its report is in the log file.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

#include "EHandling.h"
#include "child_process.h"
#include "temp_folder.h"

namespace {

long long monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

__attribute__((noinline)) void faultNow() {
    std::printf("%lld\n", monotonicNanoseconds());
    std::fflush(stdout);
    asm volatile("movl $1, (%0)" : : "r"(static_cast<uintptr_t>(0x10)) : "memory");
}

std::string selfPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void BM_FaultToReportOnDisk(benchmark::State& state) {
    krbsw_bench::TempFolder folder;
    const std::string program = selfPath();
    const std::string outPath = folder.path + "/out.txt";
    krbsw_test::ChildSettings settings;
    settings.variables = {{"KRBSW_HOME", folder.path}, {"KRBSW_BENCH_FAULT", "1"}};
    settings.out = krbsw_test::ToFile(outPath);
    settings.err = krbsw_test::ToFile("/dev/null");
    for (auto _ : state) {
        krbsw_test::ChildProcess child(program, settings);
        if (!child.started()) {
            state.SkipWithError("cannot start the child");
            break;
        }
        const std::optional<int> status = child.wait(std::chrono::seconds(60));
        const long long ended = monotonicNanoseconds();
        long long faulted = 0;
        if (FILE* f = std::fopen(outPath.c_str(), "r")) {
            if (std::fscanf(f, "%lld", &faulted) != 1) faulted = 0;
            std::fclose(f);
        }
        if (status != 1 || faulted == 0) {
            state.SkipWithError("the child did not end with a report");
            break;
        }
        state.SetIterationTime(static_cast<double>(ended - faulted) / 1e9);
    }
}
BENCHMARK(BM_FaultToReportOnDisk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// Its own main (the library's main is then not linked in): the child faults instead of
// running the benchmark.
int main(int argc, char** argv) {
    if (std::getenv("KRBSW_BENCH_FAULT")) {
        crash_reporter::ExceptionLogInit(argc, argv);
        // A fault in a running program: the crash reporter has finished starting.
        crash_reporter::WaitUntilReporterPrepared(5000);
        faultNow();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
