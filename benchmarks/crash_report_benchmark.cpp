// Time from a fault to its report on disk. Each iteration starts this program again as a child
// that starts the crash reporter and faults (SIGSEGV); the child prints the monotonic clock just
// before the fault, and the iteration's time runs from there until the child has ended, by which
// time its report is in the log file.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "EHandling.h"

extern char** environ;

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
    char pattern[] = "/tmp/krbsw-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string program = selfPath();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("KRBSW_HOME=" + folder);
    env.push_back("KRBSW_BENCH_FAULT=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string outPath = folder + "/out.txt";
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("cannot start the child");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        const long long ended = monotonicNanoseconds();
        long long faulted = 0;
        if (FILE* f = std::fopen(outPath.c_str(), "r")) {
            if (std::fscanf(f, "%lld", &faulted) != 1) faulted = 0;
            std::fclose(f);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1 || faulted == 0) {
            state.SkipWithError("the child did not end with a report");
            break;
        }
        state.SetIterationTime(static_cast<double>(ended - faulted) / 1e9);
    }
    std::filesystem::remove_all(folder);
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
