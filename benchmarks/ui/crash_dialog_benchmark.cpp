// Times from a fault to the report on disk and to the error dialog being up, with the dialog
// configured, in a windowed program (offscreen): a fault on a worker thread (the dialog in
// process) and one on the GUI thread (the dialog through the helper process krbsw-crash-dialog).
// Each iteration starts this program again as a child that faults; the child prints the monotonic
// clock at the fault ("F"), when its log file first holds the report ("D", a watcher polling every
// 0.2 ms) and when the dialog is up ("U"); the dialog closes itself.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EDialogs.h"
#include "child_process.h"
#include "EHandling.h"


namespace {

long long monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void mark(char what) {
    std::printf("%c %lld\n", what, monotonicNanoseconds());
    std::fflush(stdout);
}

__attribute__((noinline)) void faultNow() {
    mark('F');
    asm volatile("movl $1, (%0)" : : "r"(static_cast<uintptr_t>(0x10)) : "memory");
}

std::string selfPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

int child(int argc, char** argv, bool onGuiThread) {
    using namespace crash_reporter;
    ExceptionLogInit(argc, argv);
    WaitUntilReporterPrepared(5000);
    auto& options = CurrentFaultLogOptions();
    options.SetDialogCloseSeconds(1);
    AutoCloseTickMilliseconds = 1;
    CrashDialogProgram =
        platform::SystemName::FromPath(std::filesystem::path(selfPath()).parent_path().parent_path() / "bin/krbsw-crash-dialog");
    QApplication app(argc, argv);
    InstallInProcessDialogs();
    DialogUpNotify = [] { mark('U'); };
    const std::string log = CurrentLogFileName();
    std::thread([log] {
        struct stat st {};
        while (stat(log.c_str(), &st) != 0 || st.st_size == 0) usleep(200);
        mark('D');
    }).detach();
    QTimer::singleShot(50, [onGuiThread] {
        if (onGuiThread) faultNow();
        else std::thread(faultNow).detach();
    });
    return app.exec();
}

void faultToDialog(benchmark::State& state, const char* mode) {
    char pattern[] = "/tmp/krbsw-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string program = selfPath();
    const std::vector<std::pair<std::string, std::string>> variables{{"KRBSW_HOME", folder},
                                                                     {"KRBSW_BENCH_DIALOG", mode},
                                                                     {"QT_QPA_PLATFORM", "offscreen"},
                                                                     {"KRBSW_CRASH_DIALOG_TICK_MS", "1"}};
    const std::string outPath = folder + "/out.txt";
    double onDisk = 0;
    for (auto _ : state) {
        std::filesystem::remove(folder + "/crash_dialog_benchmark.elf");
        krbsw_test::ChildProcess child(program, {{}, variables, {}, krbsw_test::ToFile(outPath), krbsw_test::ToFile("/dev/null")});
        if (!child.started()) {
            state.SkipWithError("cannot start the child");
            break;
        }
        child.wait(std::chrono::minutes(5));
        long long faulted = 0, disk = 0, up = 0;
        if (FILE* f = std::fopen(outPath.c_str(), "r")) {
            char what = 0;
            long long when = 0;
            while (std::fscanf(f, " %c %lld", &what, &when) == 2) {
                if (what == 'F') faulted = when;
                if (what == 'D' && !disk) disk = when;
                if (what == 'U' && !up) up = when;
            }
            std::fclose(f);
        }
        if (!faulted || !disk || !up) {
            state.SkipWithError("the child did not show its dialog");
            break;
        }
        state.SetIterationTime(static_cast<double>(up - faulted) / 1e9);
        onDisk += static_cast<double>(disk - faulted) / 1e6;
    }
    state.counters["on_disk_ms"] = benchmark::Counter(onDisk, benchmark::Counter::kAvgIterations);
    std::filesystem::remove_all(folder);
}

void BM_FaultToDialogInProcess(benchmark::State& state) { faultToDialog(state, "worker"); }
void BM_FaultToDialogThroughHelper(benchmark::State& state) { faultToDialog(state, "gui"); }
BENCHMARK(BM_FaultToDialogInProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FaultToDialogThroughHelper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

// Its own main: the child faults instead of running the benchmark.
int main(int argc, char** argv) {
    if (const char* mode = std::getenv("KRBSW_BENCH_DIALOG")) return child(argc, argv, std::string(mode) == "gui");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
