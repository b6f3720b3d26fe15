// The whole handling, seen from outside: a helper program faults in every way a process can, and
// each run must end with exit status 1, within a bounded time, leaving exactly one report in the
// log file that names the faulting function and its source line.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ECore.h"
#include "EHandling.h"
#include "ELogManager.h"
#include "ExceptionLog.h"
#include "EWebOutput.h"
#include "child_process.h"
#include "file_names.h"
#include "web_peers.h"
#include "test_support.h"


namespace {

// The longest a helper run may take; a run that takes longer is killed and fails the test.
constexpr auto kRunLimit = std::chrono::seconds(20);

struct HelperRun {
    bool exited = false;
    int status = -1;
    bool timedOut = false;
    std::string out, err, log;
    int reports = 0;
    std::vector<std::string> reportTexts;
    std::string folder;
};

// inFolder: the program folder to run in (an earlier run's, or one of the test's; empty: a new one).
HelperRun runHelper(const std::string& mode, const std::string& watchdogMs = "8000",
                    const std::vector<std::pair<std::string, std::string>>& extra = {},
                    const std::vector<std::string>& moreArguments = {}, const std::string& inFolder = {},
                    const std::string& program = CRASH_HELPER,
                    const std::function<void(pid_t, const std::string& outPath)>& meanwhile = {}) {
    static int counter = 0;
    HelperRun run;
    const std::string folder =
        !inFolder.empty() ? inFolder
                          : (krbsw_test::programFolder() / ("run" + std::to_string(++counter) + "_" + mode)).string();
    std::filesystem::create_directories(folder);
    run.folder = folder;
    const std::string outPath = folder + "/out.txt", errPath = folder + "/err.txt";
    std::vector<std::pair<std::string, std::string>> variables{{"KRBSW_HOME", folder},
                                                               {"CRASH_HELPER_WATCHDOG_MS", watchdogMs}};
    variables.insert(variables.end(), extra.begin(), extra.end());
    std::vector<std::string> arguments{mode};
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    krbsw_test::ChildSettings settings{arguments, variables, {}, krbsw_test::ToFile(outPath), krbsw_test::ToFile(errPath)};
    krbsw_test::ChildProcess helper(program, settings);
    EXPECT_TRUE(helper.started()) << helper.startError();
    if (meanwhile && helper.started()) meanwhile(helper.pid(), outPath);
    const std::optional<int> status = helper.wait(kRunLimit);
    run.timedOut = !status;
    run.status = status ? *status : helper.stop(SIGKILL);
    run.exited = run.status >= 0;
    auto text = [](const std::string& path) {
        const auto bytes = krbsw_test::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    run.out = text(outPath);
    run.err = text(errPath);
    const std::string logPath = folder + "/crash_helper.elf";
    if (std::filesystem::exists(logPath)) {
        run.log = text(logPath);
        // The log file by the program's form of its name.
        crash_reporter::TLogFile log(
            platform::NameFromNative(platform::SystemName::FromPath(std::filesystem::path(logPath))).value_or(logPath), true);
        run.reports = log.ReportCount();
        run.reportTexts = log.Reports;
    }
    return run;
}

// The cells of every call-stack row: address, module, unit, class, procedure, line.
std::vector<std::vector<std::string>> stackRows(const std::string& report) {
    std::vector<std::vector<std::string>> rows;
    std::size_t pos = 0;
    while ((pos = report.find("\r\n|", pos)) != std::string::npos) {
        pos += 2;
        const auto end = report.find("\r\n", pos);
        const std::string line = report.substr(pos, end - pos);
        std::vector<std::string> cells;
        std::size_t start = 1;
        for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
            std::string cell = line.substr(start, bar - start);
            while (!cell.empty() && cell.back() == ' ') cell.pop_back();
            cells.push_back(cell);
        }
        if (cells.size() == 6) rows.push_back(cells);
    }
    return rows;
}

// True when a row names the function in crash_helper.cpp at the line (offset suffix allowed).
bool namesFunctionAndLine(const std::string& report, const std::string& function, const std::string& line) {
    for (const auto& r : stackRows(report)) {
        if (r[2] != "crash_helper.cpp" || r[4].find(function) == std::string::npos) continue;
        if (r[5] == line || r[5].rfind(line + "[", 0) == 0) return true;
    }
    return false;
}

struct FaultCase {
    const char* mode;
    const char* type;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.mode; }

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, EndsWithOneReportNamingTheFaultingLine) {
    const FaultCase& c = GetParam();
    const HelperRun run = runHelper(c.mode);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_TRUE(run.exited) << "signal " << -run.status << "\n" << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.reports, 1) << run.log << run.err;
    const std::string& report = run.reportTexts[0];
    const std::string function = krbsw_test::ValueAfter(run.out, "FUNCTION"), line = krbsw_test::ValueAfter(run.out, "LINE");
    ASSERT_FALSE(function.empty());
    EXPECT_TRUE(namesFunctionAndLine(report, function, line)) << function << ":" << line << "\n" << report;
    EXPECT_NE(report.find("2.4 Type   : " + std::string(c.type)), std::string::npos) << report;
    // The report also went to standard error.
    EXPECT_NE(run.err.find("Call Stack Information:"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFaultKind, FaultMatrix,
    ::testing::Values(FaultCase{"segv", "SIGSEGV"}, FaultCase{"bus", "SIGBUS"}, FaultCase{"fpe", "SIGFPE"},
                      FaultCase{"ill", "SIGILL"}, FaultCase{"abort", "SIGABRT"},
                      FaultCase{"throw-main", "runtime_error"}, FaultCase{"throw-thread", "runtime_error"},
                      FaultCase{"throw-pthread", "runtime_error"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.mode;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

TEST(FaultHandling, ReportHoldsMessageModuleActiveControlsAndOtherThreads) {
    const HelperRun run = runHelper("segv-with-threads");
    ASSERT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.reports, 1) << run.err;
    const std::string& report = run.reportTexts[0];
    EXPECT_NE(report.find("Access violation at address "), std::string::npos);
    EXPECT_NE(report.find(" in module 'crash_helper'. Write of address 0000000000000010."), std::string::npos) << report;
    EXPECT_NE(report.find("2.3 Module : crash_helper"), std::string::npos);
    EXPECT_NE(report.find("Control Text : ******"), std::string::npos) << report;
    EXPECT_EQ(report.find("secret"), std::string::npos);
    EXPECT_NE(report.find("| Exception Thread: ID="), std::string::npos);
    // Both waiting threads are listed with their own stacks.
    std::size_t running = 0;
    for (std::size_t at = 0; (at = report.find("| Running Thread: ID=", at)) != std::string::npos; ++at) ++running;
    EXPECT_EQ(running, 2u) << report;
    EXPECT_NE(report.find("Modules Information:"), std::string::npos);
    EXPECT_NE(report.find("RIP: "), std::string::npos);
}

// The general lines that come from the program's file and the system: the build time, the
// locale's language, the network's addresses in the report's form.
TEST(FaultHandling, ReportHoldsBuildTimeLanguageAndNetworkValues) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* language;
    } cases[] = {{"", "fr_FR.UTF-8", "French"}, {"de_CH.UTF-8", "en_GB.UTF-8", "German"}, {"", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const HelperRun run = runHelper("segv", "8000", {{"LC_ALL", c.lcAll}, {"LC_MESSAGES", ""}, {"LANG", c.lang}});
        ASSERT_EQ(run.reports, 1) << run.err;
        const crash_reporter::TLogFile log(run.folder + "/crash_helper.elf", true);
        EXPECT_EQ(log.FieldValue("1.5", 0),
                  crash_reporter::MailDateText(crash_reporter::FileModifiedTime(platform::SystemName::Given(CRASH_HELPER))));
        EXPECT_EQ(log.FieldValue("5.4", 0), c.language);
        for (const char* field : {"6.4", "6.5"}) {
            const std::string value = log.FieldValue(field, 0);
            EXPECT_EQ(value.size(), 15u) << field << " " << value;
            for (std::size_t i = 0; i < value.size(); ++i)
                EXPECT_TRUE(i % 4 == 3 ? value[i] == '.' : std::isdigit(static_cast<unsigned char>(value[i]))) << value;
        }
        // One DHCP part per address, each saying whether the system leased it.
        const std::string ip = log.FieldValue("6.1", 0), dhcp = log.FieldValue("6.6", 0);
        std::istringstream words(dhcp), addresses(ip);
        int parts = 0, count = 0;
        for (std::string word; words >> word;) {
            if (word == "-") continue;
            EXPECT_TRUE(word == "ON" || word == "OFF" || word == "????") << dhcp;
            ++parts;
        }
        for (std::string word; addresses >> word;) count += word != "-";
        EXPECT_EQ(parts, count) << ip << " / " << dhcp;
        EXPECT_EQ(dhcp.empty(), ip.empty());
    }
}

// The program names its version after the crash reporter has started (as krbsw does): the report
// names it, in the general section and in the program's row of the modules, and a new version
// starts a new log.
TEST(FaultHandling, ReportNamesTheVersionTheProgramGaveAfterTheStart) {
    const HelperRun first = runHelper("segv", "8000", {{"CRASH_HELPER_VERSION", "2.53.3.0"}});
    ASSERT_EQ(first.reports, 1) << first.err;
    const crash_reporter::TLogFile log(first.folder + "/crash_helper.elf", true);
    EXPECT_EQ(log.FieldValue("1.2", 0), "Program that faults on request");
    EXPECT_EQ(log.FieldValue("1.3", 0), "2.53.3.0");
    const std::string& report = first.reportTexts[0];
    const auto row = report.find("|crash_helper ", report.find("Modules Information:"));
    ASSERT_NE(row, std::string::npos) << report;
    const std::string line = report.substr(row, report.find("\r\n", row) - row);
    EXPECT_NE(line.find("|Program that faults on request|"), std::string::npos) << line;
    EXPECT_NE(line.find("|2.53.3.0|"), std::string::npos) << line;
    struct Case {
        const char* version;
        int reports;   // in the log afterwards
    } cases[] = {{"2.53.3.0", 2}, {"2.54.0.0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const HelperRun run = runHelper("segv", "8000",
                                        {{"CRASH_HELPER_VERSION", c.version}, {"CRASH_HELPER_RESET_ON_NEW_VERSION", "1"}},
                                        {}, first.folder);
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_EQ(run.reports, c.reports) << run.log;
        EXPECT_EQ(crash_reporter::TLogFile(first.folder + "/crash_helper.elf", true).FieldValue("1.3", c.reports - 1),
                  c.version);
    }
}

// Debug information kept in a file of its own, named by the program's debug link, is read beside
// the program and in its ".debug" folder (the crash reporter asks no server for it).
TEST(FaultHandling, DebugInformationBesideTheProgramNamesTheLine) {
    krbsw_test::TempDir dir;
    struct Case {
        const char* debugFolder;   // relative to the program's folder; null: no debug file
        bool named;
    } cases[] = {{"", true}, {".debug", true}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debugFolder ? c.debugFolder : "none");
        const std::filesystem::path folder = dir.path() / (c.debugFolder ? (std::string("with") + c.debugFolder) : "without");
        std::filesystem::create_directories(folder);
        const std::string program = (folder / "crash_helper").string(), debug = (folder / "crash_helper.debug").string();
        std::filesystem::copy_file(CRASH_HELPER, program);
        ASSERT_EQ(std::system(("objcopy --only-keep-debug '" + program + "' '" + debug + "' && objcopy --strip-debug " +
                               "--add-gnu-debuglink='" + debug + "' '" + program + "'")
                                  .c_str()),
                  0);
        if (c.debugFolder && *c.debugFolder) {
            std::filesystem::create_directories(folder / c.debugFolder);
            std::filesystem::rename(debug, folder / c.debugFolder / "crash_helper.debug");
        } else if (!c.debugFolder) {
            std::filesystem::remove(debug);
        }
        const HelperRun run = runHelper("segv", "8000", {}, {}, {}, program);
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_EQ(run.reports, 1) << run.err;
        const std::string function = krbsw_test::ValueAfter(run.out, "FUNCTION"), line = krbsw_test::ValueAfter(run.out, "LINE");
        EXPECT_EQ(namesFunctionAndLine(run.reportTexts[0], function, line), c.named) << run.reportTexts[0];
    }
}

// A fatal signal that another process sent (kill) is reported as such, with the sender's process
// id, never as an access at an address.
TEST(FaultHandling, ASignalSentByAnotherProcessNamesItsSender) {
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        const std::string name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGBUS ? "SIGBUS" : sig == SIGFPE ? "SIGFPE"
                                 : sig == SIGILL ? "SIGILL" : "SIGABRT";
        SCOPED_TRACE(name);
        const HelperRun run = runHelper("wait", "8000", {}, {}, {}, CRASH_HELPER, [sig](pid_t pid, const std::string& out) {
            const auto until = std::chrono::steady_clock::now() + kRunLimit;
            for (;;) {
                const auto bytes = krbsw_test::readFile(out);
                if (std::string(bytes.begin(), bytes.end()).find("READY") != std::string::npos) break;
                if (std::chrono::steady_clock::now() > until) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            kill(pid, sig);
        });
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_EQ(run.reports, 1) << run.err;
        const crash_reporter::TLogFile log(run.folder + "/crash_helper.elf", true);
        EXPECT_EQ(log.FieldValue("2.4", 0), name);
        EXPECT_EQ(log.FieldValue("2.5", 0), "Signal " + name + " sent by process " + std::to_string(getpid()) + ".");
        EXPECT_EQ(run.reportTexts[0].find("of address"), std::string::npos) << run.reportTexts[0];
    }
}

// A program folder and a temporary folder whose names hold an umlaut (as the file system holds
// them, in UTF-8): the report lies in the program folder, also the minimal report of a fault inside
// the handling, nothing falls back to the home folder, and the mailed report carries the log.
TEST(FaultHandling, FoldersWithAnUmlautHoldTheReport) {
    for (const std::string mode : {"send-mail", "fault-in-handling"}) {
        SCOPED_TRACE(mode);
        krbsw_test::TempDir home;
        const std::string temporary = home.file("Tempor\xC3\xA4r");
        std::filesystem::create_directories(temporary);
        mail_test::SmtpPeer smtp;
        smtp.Start();
        const std::string folder = (krbsw_test::programFolder() / ("S\xC3\xBC" "d " + mode)).string();
        std::filesystem::remove_all(folder);
        const HelperRun run = runHelper(mode, "8000",
                                        {{"HOME", home.path().string()},
                                         {"TMPDIR", temporary},
                                         {"CRASH_HELPER_SMTP_PORT", std::to_string(smtp.port())}},
                                        {}, folder);
        smtp.Stop();
        EXPECT_EQ(run.status, 1) << run.err;
        ASSERT_EQ(run.reports, 1) << run.err;
        EXPECT_NE(run.reportTexts[0].find("SIGSEGV"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(home.path() / "FaultLog"));
        // Nothing under the name's Windows-1252 bytes.
        EXPECT_FALSE(std::filesystem::exists(krbsw_test::programFolder() / ("S\xFC" "d " + mode)));
        if (mode == "send-mail") {
            const auto sessions = smtp.sessions();
            ASSERT_EQ(sessions.size(), 1u) << run.err;
            EXPECT_NE(sessions[0].message.find("filename=\"crash_helper.elf\""), std::string::npos);
        }
    }
}

TEST(FaultHandling, FaultInsideTheHandlingStillLeavesTheMinimalReport) {
    const HelperRun run = runHelper("fault-in-handling");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.reports, 1) << run.log;
    const std::string& report = run.reportTexts[0];
    EXPECT_NE(report.find("Type   : SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("Step   : 706 (fault 11 inside the handling)"), std::string::npos) << report;
    EXPECT_NE(report.find("Access violation at address "), std::string::npos);
    EXPECT_NE(run.err.find("Step   : 706"), std::string::npos);
}

// A fault at once after the start, while the handling thread still reads the program's debug
// information (which a loaded machine slows down; here a pause of 8 s at its end stands in for one):
// the watchdog counts from the end of that preparation, so a watchdog shorter than it still leaves the
// whole report, not the minimal one.
TEST(FaultHandling, AFaultBeforeTheDebugInformationIsReadGetsTheWholeReport) {
    const HelperRun run = runHelper("segv", "5000", {{"CRASH_HELPER_PREPARATION_PAUSE_MS", "8000"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.reports, 1) << run.log;
    const std::string& report = run.reportTexts[0];
    EXPECT_EQ(report.find("Step   : "), std::string::npos) << report;
    EXPECT_NE(report.find("Call Stack Information:"), std::string::npos) << report;
}

TEST(FaultHandling, ReceiverThatThrowsDoesNotStopTheReport) {
    const HelperRun run = runHelper("throw-in-handling");
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.reports, 1);
    EXPECT_NE(run.reportTexts[0].find("Modules Information:"), std::string::npos);
}

TEST(FaultHandling, FaultWhileTheAllocatorLockIsHeldEnds) {
    const auto start = std::chrono::steady_clock::now();
    const HelperRun run = runHelper("allocator-lock", "1500");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.reports, 1) << run.log;
    EXPECT_NE(run.log.find("SIGSEGV"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(FaultHandling, TwoThreadsFaultingAtOnceNeverDeadlock) {
    const HelperRun run = runHelper("two-threads", "3000");
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_GE(run.reports, 1) << run.log;
    EXPECT_LE(run.reports, 2) << run.log;
    for (const std::string& r : run.reportTexts) EXPECT_NE(r.find("SIGSEGV"), std::string::npos);
}

TEST(FaultHandling, CaughtExceptionIsReportedAndTheProgramGoesOn) {
    const HelperRun run = runHelper("caught");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "GOON"), "0");
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "THREADS"), "1");
    ASSERT_EQ(run.reports, 1);
    EXPECT_NE(run.reportTexts[0].find("Type   : EConvertError"), std::string::npos);
    EXPECT_NE(run.reportTexts[0].find("Message: Not a number."), std::string::npos);
}

TEST(FaultHandling, RepeatedErrorsEndTheProgram) {
    const HelperRun run = runHelper("autocrash");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.reports, 2);
    EXPECT_EQ(run.out.find("ERROR 3"), std::string::npos) << run.out;
}

TEST(FaultHandling, AutomaticCrashNeverFiresWithACountBelowOne) {
    const HelperRun run = runHelper("autocrash-zero");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.reports, 3);
    EXPECT_NE(run.out.find("ERROR 3"), std::string::npos) << run.out;
}

TEST(FaultSending, FatalFaultIsMailedBeforeTheProcessEnds) {
    mail_test::SmtpPeer smtp;
    smtp.Start();
    const HelperRun run = runHelper("send-mail", "8000", {{"CRASH_HELPER_SMTP_PORT", std::to_string(smtp.port())}});
    smtp.Stop();
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.reports, 1);
    const auto sessions = smtp.sessions();
    ASSERT_EQ(sessions.size(), 1u) << run.err;
    EXPECT_TRUE(sessions[0].messageComplete);
    EXPECT_NE(sessions[0].message.find("Subject: Crash report"), std::string::npos);
    EXPECT_NE(sessions[0].message.find("filename=\"crash_helper.elf\""), std::string::npos) << sessions[0].message.substr(0, 2000);
}

TEST(FaultSending, SendingThreadAppliesTheAutomaticCrash) {
    web_test::HttpPeer http;
    const HelperRun run =
        runHelper("autocrash-send-thread", "8000", {{"CRASH_HELPER_HTTP_PORT", std::to_string(http.port())}});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.reports, 2);
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "GOON"), "0");
    EXPECT_NE(run.out.find("ERROR 2"), std::string::npos);
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST(FaultHandling, BatchRunWritesANegativeResultAndNeverRestarts) {
    const HelperRun run = runHelper("batch");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.reports, 1);
    const auto bytes = krbsw_test::readFile(run.folder + "/krbsw.ERG");
    const std::string result(bytes.begin(), bytes.end());
    EXPECT_EQ(result.rfind("-1\r\nFEHLER: SIGSEGV: Access violation", 0), 0u) << result;
}

TEST(FaultHandling, RestartStartsTheProgramAgainInItsFolderWithItsArgumentsAndNothingElse) {
    const HelperRun run = runHelper("restart", "8000", {}, {"with blank", "/LOAD:FILE=a b.KRB,WRITEKRB=YES"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.reports, 1);
    // The restarted instance is no child of the test: it writes what it got, then ends.
    const std::string report = run.folder + "/restarted.txt";
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    while (!std::filesystem::exists(report) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto bytes = krbsw_test::readFile(report);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_FALSE(text.empty()) << run.out << run.err;
    EXPECT_EQ(krbsw_test::ValueAfter(text, "FOLDER"), krbsw_test::ValueAfter(run.out, "START"));
    EXPECT_EQ(krbsw_test::ValueAfter(text, "ARGUMENTS"), "[restart] [with blank] [/LOAD:FILE=a b.KRB,WRITEKRB=YES]");
    // Nothing of the old instance: neither its own descriptors nor anything else beyond the
    // standard three, and no signal blocked.
    EXPECT_FALSE(krbsw_test::ValueAfter(run.out, "OWN").empty());
    std::istringstream descriptors(krbsw_test::ValueAfter(text, "DESCRIPTORS"));
    int count = 0;
    for (int fd; descriptors >> fd; ++count) EXPECT_LE(fd, 2) << text;
    EXPECT_GT(count, 0) << text;
    EXPECT_EQ(krbsw_test::ValueAfter(text, "BLOCKED"), "0000000000000000") << text;
}

TEST(FaultHandling, CallersThatGaveUpFreeTheirSlots) {
    // The fifth report must end within the watchdog's time on a loaded machine too.
    const HelperRun run = runHelper("abandoned-callers", "2000");
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("GAVEUP 1"), std::string::npos);
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "GOON"), "0");   // the fifth was reported
    EXPECT_EQ(run.reports, 6) << run.log;           // four, the fifth and the fatal signal
    EXPECT_NE(run.reportTexts.back().find("SIGSEGV"), std::string::npos);
}

// A root run in a program folder of another user (nobody), who has put dangling links where a fault
// writes its files (the log, its lock, the internal errors' log, the batch result), each pointing to
// a name in a folder only root may enter; and a root run whose program folder is reached through
// that user's link in a folder part. The fall-back log folder under HOME is that user's link too.
// For a whole report, the minimal one and a batch run's result: the run ends as a fault ends, and
// nothing is made, written or read behind the links.
TEST(FaultHandling, ARootRunWritesNoCrashFileThroughAnotherUsersLink) {
    if (!krbsw_test::runningAsRoot()) GTEST_SKIP() << "only root can give a link to another user";
    namespace fs = std::filesystem;
    const auto besitzer = [](const fs::path& p) { ASSERT_EQ(::lchown(p.c_str(), krbsw_test::kNobody, krbsw_test::kNobody), 0) << p; };
    // What is in the folder, but the test's own captures of the run's output (written by the test,
    // not by the run, into the program folder).
    const auto inhalt = [](const fs::path& p) {
        std::string namen;
        for (const auto& e : fs::directory_iterator(p))
            if (e.path().filename() != "out.txt" && e.path().filename() != "err.txt") namen += e.path().string() + " ";
        return namen;
    };
    int nr = 0;
    for (const char* mode : {"segv", "fault-in-handling", "batch"}) {
        for (const bool ordnerTeil : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (ordnerTeil ? ", the folder through a link" : ", the files as links"));
            const fs::path basis = krbsw_test::programFolder() / ("fremd" + std::to_string(++nr));
            const fs::path ziel = basis / "nur-root", benutzer = basis / "benutzer", heim = basis / "heim";
            for (const fs::path& p : {ziel, benutzer, heim}) fs::create_directories(p);
            fs::permissions(ziel, fs::perms::owner_all);
            fs::create_symlink(ziel, heim / "FaultLog");
            fs::path ordner = benutzer;
            std::vector<fs::path> links{heim / "FaultLog"};
            if (ordnerTeil) {
                ordner = benutzer / "krb";
                fs::create_symlink(ziel, ordner);
                links.push_back(ordner);
            } else {
                for (const char* name : {"crash_helper.elf", "crash_helper.elf.lock", "crash_helper.internal.log", "krbsw.ERG"}) {
                    fs::create_symlink(ziel / name, benutzer / name);
                    links.push_back(benutzer / name);
                }
            }
            for (const fs::path& l : links) besitzer(l);
            for (const fs::path& p : {benutzer, heim}) besitzer(p);
            const HelperRun run = runHelper(mode, "8000", {{"HOME", heim.string()}}, {}, ordner.string());
            ASSERT_FALSE(run.timedOut) << run.err;
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(inhalt(ziel), "");
            for (const fs::path& l : links) EXPECT_TRUE(fs::is_symlink(l)) << l;
            // The report still went to standard error.
            EXPECT_NE(run.err.find(std::string(mode) == "fault-in-handling" ? "Step   : 706" : "SIGSEGV"), std::string::npos)
                << run.err;
        }
    }
}

TEST(FaultHandling, FilteredExceptionAfterAReportedOneAnswersGoOn) {
    const HelperRun run = runHelper("filtered");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "FIRST"), "0");
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "SECOND"), "1");
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "THIRD"), "1");   // a descendant of a filtered class
    EXPECT_EQ(run.reports, 1);
}

TEST(FaultOutcome, RestartOnlyWhenRequestedAndNeverInBatchMode) {
    using crash_reporter::RestartAfterReport;
    EXPECT_FALSE(RestartAfterReport(false, crash_reporter::taRestart, false));
    EXPECT_TRUE(RestartAfterReport(true, crash_reporter::taRestart, false));
    EXPECT_FALSE(RestartAfterReport(true, crash_reporter::taRestart, true));
    EXPECT_FALSE(RestartAfterReport(true, crash_reporter::taTerminate, false));
}

TEST(FaultOutcome, InactiveReporterAnswersGoOnAndHasNoOptions) {
    EXPECT_FALSE(crash_reporter::IsReporterActive());
    EXPECT_TRUE(crash_reporter::HandleCaughtException("EConvertError", "x", 0));
    EXPECT_THROW(crash_reporter::CurrentFaultLogOptions(), crash_reporter::EFaultError);
}

}  // namespace

namespace {

TEST(WebOutput, CgiProgramAnswersTheRequestWithTheErrorPage) {
    const HelperRun run = runHelper("cgi", "8000", {{"REQUEST_METHOD", "GET"}});
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.reports, 1) << run.log;
    ASSERT_EQ(run.out.rfind("Status: 200 Error\r\n", 0), 0u) << run.out;
    const auto body = run.out.find("Content:\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << run.out;
    const std::string page = run.out.substr(body + std::string("Content:\r\n\r\n").size());
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "Content-Length:"), std::to_string(page.size()) + "\r");
    EXPECT_NE(page.find("Value &lt;b&gt; &amp; &quot;quoted&quot; is wrong"), std::string::npos) << page;
    EXPECT_NE(page.find("<!-- FaultLog ID: "), std::string::npos);
    EXPECT_NE(page.find("history.go(-1)"), std::string::npos);
    // Any web client can make the page appear: it holds the message line and nothing of the
    // report's sections. The report goes to standard error (the server's error log) and the log.
    const crash_reporter::TFaultModuleOptions texts("test", false);
    const std::string sections[] = {"FaultLog 5.1.11", texts.GetText(22) + ":", texts.GetText(34) + ":",
                                    texts.GetText(39) + ":", texts.GetText(49) + ":", texts.GetText(54) + ":",
                                    texts.GetText(7) + ":", texts.GetText(9) + ":", texts.GetText(91) + ":",
                                    "runtime_error"};
    for (const std::string& section : sections) {
        EXPECT_EQ(page.find(section), std::string::npos) << section << "\n" << page;
        EXPECT_NE(run.err.find(section), std::string::npos) << section << "\n" << run.err;
        EXPECT_NE(run.reportTexts.at(0).find(section), std::string::npos) << section;
    }
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const passwd* user = getpwuid(geteuid());
    for (const std::string& value : {std::string(host), std::string(user ? user->pw_name : "")}) {
        if (value.size() < 3) continue;
        EXPECT_EQ(page.find(value), std::string::npos) << value;
        EXPECT_NE(run.reportTexts.at(0).find(value), std::string::npos) << value;
    }
}

TEST(WebOutput, WithoutRequestMethodTheSameFaultWritesNoPage) {
    const HelperRun run = runHelper("cgi");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.reports, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is wrong"), std::string::npos);
}

TEST(WebOutput, ErrorPageFromTheTemplate) {
    struct Case {
        const char* layout;
        const char* expectedStart;   // the page before the id comment
    };
    const Case cases[] = {
        {"<html><title>T</title><body></body></html>", "<html><title>T</title><body></body></html>"},
        {"<html><title>T</title><%html_tag%></html>", "<html><title>T</title>a &lt; b</html>"},
        {"<body><%HTML_TAG%></body>", "<title>%TITLE%</title><body>a &lt; b</body>"},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        crash_reporter::TFaultModuleOptions options("test", false);
        options.SetWebPageTemplate(c.layout);
        const std::string page = crash_reporter::BuildErrorPage(options, "a < b", false);
        const std::string comment = crash_reporter::CurrentPageIdComment();
        ASSERT_EQ(comment.size(), std::string("<!-- FaultLog ID: 01234567 -->").size()) << comment;
        ASSERT_GE(page.size(), comment.size());
        EXPECT_EQ(page.substr(page.size() - comment.size()), comment) << c.layout;
        const std::string before = page.substr(0, page.size() - comment.size());
        if (c.expectedStart) {
            std::string expected = c.expectedStart;
            if (const auto at = expected.find("%TITLE%"); at != std::string::npos)
                expected.replace(at, 7, options.GetText(2));
            EXPECT_EQ(before, expected) << c.layout;
        } else {
            // An empty layout: the default template, with the text in place of the placeholder.
            EXPECT_NE(before.find("a &lt; b"), std::string::npos);
            EXPECT_EQ(before.find("<%HTML_TAG%>"), std::string::npos);
            EXPECT_EQ(before.rfind("<title>" + options.GetText(2) + "</title>", 0), 0u) << before;
        }
    }
    // Every page gets an id of its own.
    crash_reporter::TFaultModuleOptions options("test", false);
    crash_reporter::BuildErrorPage(options, "x", false);
    const std::string first = crash_reporter::CurrentPageIdComment();
    crash_reporter::BuildErrorPage(options, "x", false);
    EXPECT_NE(crash_reporter::CurrentPageIdComment(), first);
}

TEST(WebOutput, OutputChoiceByModeAndKindOfProgram) {
    using namespace crash_reporter;
    struct Case {
        uint8_t mode;
        bool gui, web;
        TOutputChoice choice;
    };
    const Case cases[] = {
        {0, false, true, ocWebPage},  {2, true, false, ocWebPage},  {2, false, false, ocWebPage},
        {0, false, false, ocConsole}, {1, false, true, ocConsole},  {1, false, false, ocConsole},
        {0, true, false, ocDialog},   {1, true, false, ocDialog},   {3, false, false, ocDialog},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseOutput(c.mode, c.gui, c.web), c.choice) << int(c.mode) << c.gui << c.web;
}

TEST(WebOutput, ProgramWithoutWindowsIsAConsoleProgram) {
    EXPECT_FALSE(crash_reporter::IsGuiApplication());
    EXPECT_FALSE(crash_reporter::IsCgiApplication());
    setenv("REQUEST_METHOD", "POST", 1);
    EXPECT_TRUE(crash_reporter::IsCgiApplication());
    EXPECT_TRUE(crash_reporter::IsWebApplication());
    unsetenv("REQUEST_METHOD");
}

}  // namespace

namespace {

TEST(SwitchedOff, NothingIsReportedAndAnUncaughtExceptionAbortsAfterTheBatchResult) {
    const HelperRun run = runHelper("disabled-batch");
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, -SIGABRT) << run.err;
    EXPECT_EQ(run.reports, 0) << run.log;
    EXPECT_EQ(krbsw_test::ValueAfter(run.out, "GOON"), "1");
    const auto bytes = krbsw_test::readFile(run.folder + "/krbsw.ERG");
    const std::string result(bytes.begin(), bytes.end());
    EXPECT_EQ(result.rfind("-1\r\nFEHLER: runtime_error: Nobody catches this", 0), 0u) << result;
}

}  // namespace
