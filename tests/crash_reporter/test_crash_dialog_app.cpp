// The crash reporter's windows in a real windowed program (offscreen, the dialogs closing
// themselves after a few short ticks): which way each fault shows its dialog, and that every run
// leaves exactly one report.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ELogManager.h"
#include "child_process.h"
#include "test_support.h"


namespace {

// Starts a windowed program as a child process for each scenario and judges it from outside: by
// its exit status, the marker lines it prints, the report log it leaves and whether a helper was
// started. runApp prepares a fresh folder, passes the settings through environment variables,
// waits for the end or kills the program, and gathers the results in an AppRun that the tests then
// read. The scenarios cover the ways a fault opens a dialog, batch use, a missing helper, a frozen
// GUI thread and exceptions thrown from event handlers.
constexpr auto kRunLimit = std::chrono::seconds(30);

// Status is the exit code, or the negative signal number when a signal ended the program, as
// -SIGSEGV in the switched-off test. timedOut and killed tell apart the two ways runApp ends a run
// itself; both false means the program finished on its own.
struct AppRun {
    int status = -1;
    bool timedOut = false, killed = false;
    std::string out, err, log;
    int reports = 0;
    bool helperStarted = false;
    long long milliseconds = 0;
};

// Values are strings because they reach the program as environment variables. With the 50 ms tick
// that runApp sets, closeTicks 3 closes a dialog after about 150 ms, and 0 leaves it open.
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

// A missing file counts as no report, so runApp can poll before the program has written anything.
int logReports(const std::string& path) {
    if (!std::filesystem::exists(path)) return 0;
    crash_reporter::TLogFile log(path, true);
    return log.ReportCount();
}

AppRun runApp(const std::string& mode, const AppSettings& settings = {}) {
    // The number keeps each run's folder apart, so a second run in the same mode doesn't count the
    // reports of the first.
    static int counter = 0;
    AppRun run;
    const std::string folder = (krbsw_test::programFolder() / ("app" + std::to_string(++counter) + "_" + mode)).string();
    std::filesystem::create_directories(folder);
    const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt", trace = folder + "/helper.trace";
    // The helper behind a script that notes each start.
    std::string helper = settings.helper;
    if (helper.empty()) {
        helper = folder + "/helper.sh";
        // The script leaves a trace file and then becomes the real helper through exec, so process
        // id, arguments and exit status stay those of the helper.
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
    krbsw_test::ChildProcess app(CRASH_DIALOG_APP, {{mode}, variables, {}, krbsw_test::ToFile(outPath), krbsw_test::ToFile(errPath)});
    EXPECT_TRUE(app.started()) << app.startError();
    const std::string logPath = folder + "/crash_dialog_app.elf";
    while (app.running()) {
        // Killed once the report is on disk and its dialog is up.
        if (settings.killOnceReported && text(outPath).find("SHOWN") != std::string::npos && logReports(logPath) > 0) {
            // The dialog's marker alone isn't enough: the log must already hold a report, since
            // the test checks that it survives the kill.
            run.killed = true;
            break;
        }
        if (std::chrono::steady_clock::now() - started > kRunLimit) {
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached after every way out of the loop: it ends a program that still runs and gives the
    // status of one that has finished.
    run.status = app.stop(SIGKILL);
    run.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    run.out = text(outPath);
    run.err = text(errPath);
    // Only the tracing script writes this file, so the flag stays false when a test names its own
    // helper path.
    run.helperStarted = std::filesystem::exists(trace);
    if (std::filesystem::exists(logPath)) {
        run.log = text(logPath);
        run.reports = logReports(logPath);
    }
    return run;
}

// One row describes one way a dialog can open: in the program's own process or through the helper.
// onGuiThread is compared only when inProcess is true, so its value in the helper row has no
// effect.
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
        // SHOWN carries two values, the thread that showed the dialog and the GUI thread, with a
        // space between; equal halves mean the dialog ran on the GUI thread.
        const std::string thread = shown.substr(0, shown.find(' ')), gui = shown.substr(shown.find(' ') + 1);
        EXPECT_EQ(thread == gui, c.onGuiThread) << shown;
    }
    EXPECT_EQ(run.helperStarted, c.helper);
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "STEPERROR"), "0");
    if (std::string(c.mode) == "caught") {
        EXPECT_EQ(krbsw_test::ValueAfter(run.out, "GOON"), "0");
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DialogWay,
                         ::testing::Values(WayCase{"worker", true, true, false, 1},   // queued to the GUI thread
                                           WayCase{"gui", false, false, true, 1},     // the helper process
                                           WayCase{"caught", true, true, false, 0})); // run by the waiting GUI thread

TEST(DialogProcess, DialogOpenLongerThanTheWatchdogDoesNotEndTheProcessEarly) {
    AppSettings s;
    // The watchdog leaves a loaded machine time to put the report on disk; the dialog stays
    // longer than that.
    s.watchdogMs = "5000";
    s.closeTicks = "120";   // six seconds
    const AppRun run = runApp("worker", s);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    // 120 ticks of 50 ms are 6000 ms, 1000 ms past the watchdog; the lower bound of 5900 ms leaves
    // some slack for timing.
    EXPECT_GE(run.milliseconds, 5900);
    EXPECT_EQ(run.reports, 1);
    EXPECT_NE(run.log.find("Modules Information"), std::string::npos) << run.log;   // the full report, not the minimal one
}

TEST(DialogProcess, ProcessKilledWhileItsDialogIsUpLeavesItsReport) {
    AppSettings s;
    s.closeTicks = "0";   // the dialog stays
    s.killOnceReported = true;
    const AppRun run = runApp("worker", s);
    // Without this the test could pass on a program that ended by itself; killed is set only once
    // the marker and the report were both seen.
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
    // Text made only of spaces has to count as no request, so the section is left out altogether.
    s.typed = "    ";
    run = runApp("request", s);
    ASSERT_EQ(run.reports, 1);
    EXPECT_EQ(run.log.find("Request:"), std::string::npos);
}

namespace {

// Collects the rest of the line after each occurrence of the key and a space, in order. With
// "WATCHER 1" as the first line, the match is at 0 and the line ends at 9, so substr(8, 1) gives
// "1". A last line without a newline is taken to the end of the text.
std::vector<std::string> valuesAfter(const std::string& text, const std::string& key) {
    std::vector<std::string> values;
    for (std::size_t at = 0; (at = text.find(key + " ", at)) != std::string::npos; at += key.size()) {
        const auto end = text.find('\n', at);
        values.push_back(text.substr(at + key.size() + 1, end - at - key.size() - 1));
    }
    return values;
}

}  // namespace

TEST(FreezeDetection, BlockedGuiThreadGivesOneReportAndTheProgramGoesOn) {
    const AppRun run = runApp("freeze");
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "WATCHER"), "1");
    ASSERT_EQ(run.reports, 1) << run.out << run.log;
    EXPECT_NE(run.log.find("EFrozenApplication"), std::string::npos);
    EXPECT_NE(run.log.find("The application seems to be frozen."), std::string::npos);
    EXPECT_NE(run.log.find("BlockGuiThread"), std::string::npos) << run.log;
    // Its dialog comes through the helper process; the program goes on after the block.
    EXPECT_TRUE(run.helperStarted);
    EXPECT_FALSE(krbsw_test::ValueAfter(run.out, "TIMER").empty()) << run.out;
    // Saved while the block lasted (its call stack names the blocking function, above).
    EXPECT_FALSE(krbsw_test::ValueAfter(run.out, "SAVEDAT").empty()) << run.out;
}

TEST(FreezeDetection, NoReportWithoutAStallOfTheFullTime) {
    struct Case {
        const char* mode;
        const char* watcher;   // whether the watcher runs
    };
    const Case cases[] = {
        {"freeze-interrupted", "1"},   // one answer in between restarts the count
        {"freeze-zero", "0"},          // FreezeSeconds 0: no watcher
        {"freeze-no-window", "1"},     // never a shown main window
    };
    for (const Case& c : cases) {
        const AppRun run = runApp(c.mode);
        ASSERT_FALSE(run.timedOut) << c.mode << run.out << run.err;
        EXPECT_EQ(run.status, 0) << c.mode << run.err;
        EXPECT_EQ(krbsw_test::ValueAfter(run.out, "WATCHER"), c.watcher) << c.mode;
        EXPECT_EQ(run.reports, 0) << c.mode << run.log;
        // TIMER is checked in every case, so a program that never got its event loop going can't
        // pass as one without a freeze.
        EXPECT_FALSE(krbsw_test::ValueAfter(run.out, "TIMER").empty()) << c.mode << run.out;
    }
}

TEST(FreezeDetection, SwitchedOffReportsNothingAndAFaultEndsAtOnce) {
    const AppRun run = runApp("freeze-disabled");
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    // On, off; after the block on again, off again; then the fault takes its default course.
    EXPECT_EQ(valuesAfter(run.out, "WATCHER"), (std::vector<std::string>{"1", "0", "1", "0"})) << run.out;
    EXPECT_EQ(run.reports, 0) << run.log;
    // The negative number means the signal itself ended the process: with the reporter off,
    // nothing turned the fault into a report and status 1.
    EXPECT_EQ(run.status, -SIGSEGV) << run.err;
    EXPECT_FALSE(run.helperStarted);
    // 8000 ms is the default watchdog time, so a shorter run ended without waiting for it.
    EXPECT_LT(run.milliseconds, 8000);
}

TEST(EventLoopExceptions, ClickAndTimerExceptionsAreReportedOnceAndTheLoopGoesOn) {
    const AppRun run = runApp("event-loop");
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.reports, 2) << run.out << run.log;
    EXPECT_NE(run.log.find("Click failed"), std::string::npos);
    EXPECT_NE(run.log.find("Timer failed"), std::string::npos);
    // The call stacks name the throwing functions.
    EXPECT_NE(run.log.find("ThrowFromClick"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("ThrowFromTimer"), std::string::npos);
    // The first call-stack row of the first report is the throwing function.
    const auto header = run.log.find("|Address");
    ASSERT_NE(header, std::string::npos);
    std::string firstRow;
    // Takes the first row after the header whose first cell starts with a hexadecimal digit. The A
    // of Address would pass that test too, but the search starts at the header's own bar, behind
    // its line break, so that row is not found. In each match, at + 2 is the bar and at + 3 the
    // cell's first character.
    for (auto at = run.log.find("\r\n|", header); at != std::string::npos && firstRow.empty();
         at = run.log.find("\r\n|", at + 2))
        if (std::isxdigit(static_cast<unsigned char>(run.log[at + 3])))
            firstRow = run.log.substr(at + 2, run.log.find("\r\n", at + 2) - at - 2);
    EXPECT_NE(firstRow.find("ThrowFromClick"), std::string::npos) << firstRow;
    EXPECT_NE(run.log.find("runtime_error"), std::string::npos);
    // Dealt with: no message of the framework's own handling; the dialogs came in process.
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "MESSAGE"), "") << run.out;
    EXPECT_EQ(valuesAfter(run.out, "SHOWN").size(), 2u) << run.out;
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "LATERTIMER"), "1");
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "CLICKED"), "1") << run.out;
}

TEST(EventLoopExceptions, CancelledReportLeavesTheMessageToTheProgram) {
    const AppRun run = runApp("event-cancelled");
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.reports, 0) << run.log;
    // With the report cancelled the exception counts as not dealt with, so its text reaches the
    // program's own message.
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "MESSAGE"), "Timer failed") << run.out;
}

TEST(EventLoopExceptions, ExceptionWhileTheReportersDialogIsUpIsOnlyShown) {
    AppSettings settings;
    settings.closeTicks = "12";   // the dialog stays up for 600 ms
    const AppRun run = runApp("event-in-dialog", settings);
    ASSERT_FALSE(run.timedOut) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.reports, 1) << run.log;
    // SECOND guards against a run in which the second exception never came, where one report would
    // look right as well.
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "SECOND"), "1") << run.out;
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "MESSAGE"), "Second failure") << run.out;
    EXPECT_EQ(run.log.find("Second failure"), std::string::npos);
}
