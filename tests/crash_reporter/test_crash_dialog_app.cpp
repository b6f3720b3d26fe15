// The crash reporter's windows in a real windowed program (offscreen, the dialogs closing
// themselves after a few short ticks): which way each fault shows its dialog, and that every run
// leaves exactly one report.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ELogManager.h"
#include "child_process.h"
#include "test_support.h"


namespace {

constexpr auto kRunLimit = std::chrono::seconds(30);

struct AppRun {
    int status = -1;
    bool timedOut = false, killed = false;
    std::string out, err, log;
    int reports = 0;
    bool helperStarted = false;
    long long milliseconds = 0;
};

struct AppSettings {
    std::string watchdogMs = "8000";
    std::string closeTicks = "3";
    std::string helper;         // empty: the real helper behind a tracing script
    std::string typed;
    bool batch = false;
    bool killOnceReported = false;
};

std::string text(const std::string& path) {
    const auto bytes = krbsw_test::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

int logReports(const std::string& path) {
    if (!std::filesystem::exists(path)) return 0;
    crash_reporter::TLogFile log(path, true);
    return log.ReportCount();
}

AppRun runApp(const std::string& mode, const AppSettings& settings = {}) {
    static int counter = 0;
    AppRun run;
    const std::string folder = (krbsw_test::programFolder() / ("app" + std::to_string(++counter) + "_" + mode)).string();
    std::filesystem::create_directories(folder);
    const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt", trace = folder + "/helper.trace";
    // The helper behind a script that notes each start.
    std::string helper = settings.helper;
    if (helper.empty()) {
        helper = folder + "/helper.sh";
        krbsw_test::writeFile(helper, "#!/bin/sh\necho started >> '" + trace + "'\nexec '" +
                                          (krbsw_test::buildBinFolder() / "krbsw-crash-dialog").string() + "' \"$@\"\n");
        chmod(helper.c_str(), 0700);
    }
    std::vector<std::pair<std::string, std::string>> variables{
        {"KRBSW_HOME", folder},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"KRBSW_CRASH_DIALOG_TICK_MS", "50"},
        {"CRASH_APP_WATCHDOG_MS", settings.watchdogMs},
        {"CRASH_APP_CLOSE_TICKS", settings.closeTicks},
        {"CRASH_APP_DIALOG", helper},
        {"CRASH_APP_TYPED", settings.typed},
        {"CRASH_APP_BATCH", settings.batch ? "1" : ""},
    };
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = krbsw_test::SpawnWithOutput(CRASH_DIALOG_APP, {mode}, variables, outPath, errPath);
    EXPECT_GT(pid, 0);
    const std::string logPath = folder + "/crash_dialog_app.elf";
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        // Killed once the report is on disk and its dialog is up.
        if (settings.killOnceReported && text(outPath).find("SHOWN") != std::string::npos && logReports(logPath) > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.killed = true;
            break;
        }
        if (std::chrono::steady_clock::now() - started > kRunLimit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.out = text(outPath);
    run.err = text(errPath);
    run.helperStarted = std::filesystem::exists(trace);
    if (std::filesystem::exists(logPath)) {
        run.log = text(logPath);
        run.reports = logReports(logPath);
    }
    return run;
}

struct WayCase {
    const char* mode;
    bool inProcess, onGuiThread, helper;
    int status;
};

void PrintTo(const WayCase& c, std::ostream* os) { *os << c.mode; }

class DialogWay : public ::testing::TestWithParam<WayCase> {};

}  // namespace

TEST_P(DialogWay, ShowsTheDialogAndLeavesOneReport) {
    const WayCase c = GetParam();
    const AppRun run = runApp(c.mode);
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.reports, 1) << run.log;
    const std::string shown = krbsw_test::ValueAfter(run.out, "SHOWN");
    EXPECT_EQ(!shown.empty(), c.inProcess) << run.out;
    if (c.inProcess) {
        const std::string thread = shown.substr(0, shown.find(' ')), gui = shown.substr(shown.find(' ') + 1);
        EXPECT_EQ(thread == gui, c.onGuiThread) << shown;
    }
    EXPECT_EQ(run.helperStarted, c.helper);
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "STEPERROR"), "0");
    if (std::string(c.mode) == "caught") EXPECT_EQ(krbsw_test::ValueAfter(run.out, "GOON"), "0");
}

INSTANTIATE_TEST_SUITE_P(Faults, DialogWay,
                         ::testing::Values(WayCase{"worker", true, true, false, 1},   // queued to the GUI thread
                                           WayCase{"gui", false, false, true, 1},     // the helper process
                                           WayCase{"caught", true, true, false, 0})); // run by the waiting GUI thread

TEST(DialogProcess, DialogOpenLongerThanTheWatchdogDoesNotEndTheProcessEarly) {
    AppSettings s;
    // The watchdog leaves a loaded machine time to put the report on disk; the dialog stays
    // longer than that.
    s.watchdogMs = "2000";
    s.closeTicks = "60";   // three seconds
    const AppRun run = runApp("worker", s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_GE(run.milliseconds, 2900);
    EXPECT_EQ(run.reports, 1);
    EXPECT_NE(run.log.find("Modules Information"), std::string::npos);   // the full report, not the minimal one
}

TEST(DialogProcess, ProcessKilledWhileItsDialogIsUpLeavesItsReport) {
    AppSettings s;
    s.closeTicks = "0";   // the dialog stays
    s.killOnceReported = true;
    const AppRun run = runApp("worker", s);
    ASSERT_TRUE(run.killed) << run.out << run.err;
    EXPECT_EQ(run.reports, 1);
    EXPECT_NE(krbsw_test::ValueAfter(run.out, "SHOWN"), "");
}

TEST(DialogProcess, BatchModeAndNoFrontEndOpenNoWindowAndStartNoHelper) {
    AppSettings batch;
    batch.batch = true;
    for (const auto& [mode, settings] : {std::pair<std::string, AppSettings>{"batch", batch}, {"no-front-end", {}}}) {
        const AppRun run = runApp(mode, settings);
        EXPECT_EQ(run.status, 1) << mode;
        EXPECT_EQ(run.reports, 1) << mode;
        EXPECT_EQ(krbsw_test::ValueAfter(run.out, "SHOWN"), "") << mode;
        EXPECT_FALSE(run.helperStarted) << mode;
        EXPECT_NE(run.err.find("SIGSEGV"), std::string::npos) << mode;   // the report on standard error
        EXPECT_EQ(krbsw_test::ValueAfter(run.out, "STEPERROR"), "0") << mode;
    }
}

TEST(DialogProcess, MissingHelperGivesTheShowErrorAndTheReportIsStored) {
    AppSettings s;
    s.helper = "/nonexistent/krbsw-crash-dialog";
    const AppRun run = runApp("gui", s);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.reports, 1);
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "STEPERROR"), "1");   // eeShowError
}

TEST(DialogProcess, RequestTextArrivesWholeInTheStoredReport) {
    AppSettings s;
    s.typed = "Clicked Save";
    AppRun run = runApp("request", s);
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "GOON"), "0");
    ASSERT_EQ(run.reports, 1);
    EXPECT_NE(run.log.find("Request:\r\n--------\r\nClicked Save\r\n"), std::string::npos) << run.log;
    s.typed = "    ";
    run = runApp("request", s);
    ASSERT_EQ(run.reports, 1);
    EXPECT_EQ(run.log.find("Request:"), std::string::npos);
}
