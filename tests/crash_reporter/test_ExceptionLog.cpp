// General routines, step errors and the internal error reporter.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ECore.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "test_support.h"

using namespace crash_reporter;

namespace {
// Exercises the reporter's general helpers, the record of the last step error and the reporter of
// its own internal faults. Much of the code under test keeps process-wide state: the cache, the
// last step error and replaceable handlers for output, message boxes, the clipboard and
// visibility. Tests therefore capture output by installing lambdas over local variables, and reset
// those handlers before the locals go out of scope. The exception types here exist for their
// ancestry, because the class checks work on type information and base class names.
struct EMine : EAbort {};
struct EFaultSocketError : std::runtime_error {
    EFaultSocketError() : std::runtime_error("socket") {}
};
struct EDerivedSocket : EFaultSocketError {};
struct EPlain : std::runtime_error {
    EPlain() : std::runtime_error("plain") {}
};
}  // namespace

TEST(CrashGeneral, ClassesByName) {
    EXPECT_EQ(ClassNameOf(&typeid(EAbort)), "EAbort");
    // Names match through the base classes, ignoring case and surrounding spaces.
    EXPECT_TRUE(ClassInheritsFromName(&typeid(EMine), "  eabort "));
    EXPECT_TRUE(ClassInheritsFromName(&typeid(EMine), "exception"));
    EXPECT_FALSE(ClassInheritsFromName(&typeid(EPlain), "EAbort"));
    EXPECT_FALSE(ClassInheritsFromName(nullptr, "EAbort"));
    EXPECT_TRUE(InheritsFromAnyName(&typeid(EPlain), {"EOther", "runtime_error"}));
    EXPECT_FALSE(IsReportableException(&typeid(EMine)));
    EXPECT_TRUE(IsReportableException(&typeid(EPlain)));
    EXPECT_FALSE(IsReportableException(nullptr));
    try {
        throw EMine();
    } catch (...) {
        // The class is available only while the handler runs; after it, the same call gives null.
        EXPECT_EQ(CurrentExceptionClass(), &typeid(EMine));
        EXPECT_TRUE(ObjectInheritsFromName(std::current_exception(), "EAbort"));
    }
    EXPECT_EQ(CurrentExceptionClass(), nullptr);
}

TEST(CrashGeneral, HandledCheckCacheKeepsTheLastTen) {
    CacheClear();
    TCacheValues v;
    // Eleven entries with keys 0 to 10 go into a cache that keeps ten, so storing 10 pushes out 0.
    for (int i = 0; i < 11; ++i) {
        v.value2 = static_cast<uint32_t>(i);
        CacheStore(&typeid(EPlain), static_cast<uintptr_t>(i), 7, v);
    }
    TCacheValues out;
    EXPECT_FALSE(CacheLookup(&typeid(EPlain), 0, 7, out));   // the oldest went
    ASSERT_TRUE(CacheLookup(&typeid(EPlain), 10, 7, out));
    EXPECT_EQ(out.value2, 10u);
    // The class is part of the key: the same address and number under another type find nothing.
    EXPECT_FALSE(CacheLookup(&typeid(EMine), 10, 7, out));
    EXPECT_FALSE(CacheLookup(nullptr, 10, 7, out));
    CacheClear();
}

TEST(CrashGeneral, Texts) {
    EXPECT_EQ(SingleLine("one\r\n\r\ntwo\tthree"), "one two three");
    EXPECT_EQ(PadRight("ab", 4), "ab  ");
    EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
    EXPECT_EQ(IfText(true, "a", "b"), "a");
    // Dates are days with the time as a fraction: 14:05:09 is 50709 seconds, divided by 86400.
    const double date = platform::DaysFromCivil(2007, 3, 9) + (14 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ(MailDateText(date, 60), "Fri, 9 Mar 2007 14:05:09 +0100");
    EXPECT_EQ(MailDateText(date, 330), "Fri, 9 Mar 2007 14:05:09 +0530");
    EXPECT_EQ(MailDateText(date, -300), "Fri, 9 Mar 2007 14:05:09 -0500");
    // 210 minutes are 3 hours 30, so the minus sign has to cover both parts: -0330, not -0430.
    EXPECT_EQ(MailDateText(date, -210), "Fri, 9 Mar 2007 14:05:09 -0330");
    {
        krbsw_test::ScopedEnv tz("TZ", "Asia/Kolkata");
        tzset();
        EXPECT_EQ(MailDateText(date), "Fri, 9 Mar 2007 14:05:09 +0530");
        EXPECT_EQ(UtcOffsetMinutes(), 330);
    }
    // Once the scope has put TZ back, tzset makes the C library follow it, so later tests don't
    // run on Indian time.
    tzset();
    EXPECT_FALSE(WindowsName().empty());
}

TEST(CrashGeneral, ProcessFacts) {
    EXPECT_FALSE(DebuggerAttached());
    EXPECT_FALSE(IsRunningInIde());
    EXPECT_TRUE(IsThreadRunning(static_cast<int>(gettid())));
    EXPECT_FALSE(IsThreadRunning(-1));
    // Either will do, since a test runner may have closed one of the standard descriptors.
    EXPECT_TRUE(IsValidHandle(0) || IsValidHandle(1));
    EXPECT_FALSE(IsValidHandle(-1));
    int local = 0;
    // The stack grows downwards, so its top lies above a local variable's address.
    EXPECT_GT(ThreadStackTop(), static_cast<const void*>(&local));
    EXPECT_GT(ThreadStackTop(), StackAddress());
    const platform::SystemName self = ModuleFileNameLong(reinterpret_cast<const void*>(&DebuggerAttached));
    // The address belongs to a function linked into the test program, so the module is the program
    // itself; getpid further down lies in the C library.
    EXPECT_EQ(self.path().filename(), "crash_reporter_tests");
    EXPECT_EQ(RunningModuleFileName(), self.str());
    EXPECT_TRUE(ModuleFileNameLong(nullptr).empty());
    EXPECT_NE(ModuleBaseOf(reinterpret_cast<const void*>(&DebuggerAttached)), nullptr);
    const std::string libc = ModuleFileNameLong(reinterpret_cast<const void*>(&::getpid)).str();
    EXPECT_NE(libc.find("libc"), std::string::npos);
}

TEST(CrashGeneral, PrivateFolderAndClipboardHook) {
    krbsw_test::TempDir tmp;
    krbsw_test::ScopedEnv env("TMPDIR", tmp.path().string());
    const std::string folder = CreatePrivateFolder();
    EXPECT_EQ(folder.rfind(tmp.path().string() + "/krbsw-", 0), 0u);
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::string clip;
    CopyTextToClipboard("nothing installed");
    ClipboardTextHandler = [&clip](const std::string& t) { clip = t; };
    CopyTextToClipboard("report");
    ClipboardTextHandler = nullptr;
    EXPECT_EQ(clip, "report");
}

TEST(CrashGeneral, TerminateEndsWithStatusOne) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child does not get past this call if it ends as it should, so only the parent reaches
    // waitpid.
    if (pid == 0) RestartOrTerminate(false);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(CrashStepErrors, RecordAndWarn) {
    std::vector<std::string> lines;
    std::vector<std::string> boxes;
    DebugOutputHandler = [&lines](const std::string& l) { lines.push_back(l); };
    StepErrorMessageHandler = [&boxes](const std::string& caption, const std::string& text) {
        boxes.push_back(caption + "|" + text);
    };
    ClearStepError();
    EXPECT_EQ(LastStepError(), eeNone);
    // A box needs both an open send dialog and a send error; the log error below stays silent, and
    // so does the web error after the dialog is closed.
    SetSendProgressDialogOpen(true);
    ReportStepError(eeLogError, "disk full");
    EXPECT_EQ(LastStepError(), eeLogError);
    EXPECT_EQ(LastStepErrorMessage(), "disk full");
    EXPECT_TRUE(boxes.empty());   // a log error never shows a box
    ReportStepError(eeEmailSMTPError, "no server");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error.|no server"}));
    SetSendProgressDialogOpen(false);
    ReportStepError(eeWebHTTPError, "refused");
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("[WARNING] - Code: eeLogError - Address: ", 0), 0u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 23), " - Message: \"disk full\"");

    try {
        throw std::runtime_error("bad");
    } catch (...) {
        ReportSectionError(eeLogError, "Log");
    }
    EXPECT_EQ(LastStepErrorMessage(), "[Log] bad");
    try {
        // An int carries no message, so the general text with the section name is used.
        throw 1;
    } catch (...) {
        ReportSectionError(eeShowError, "Dialog");
    }
    EXPECT_EQ(LastStepErrorMessage(), "General 'Dialog' error.");
    ClearStepError();
    DebugOutputHandler = nullptr;
    StepErrorMessageHandler = nullptr;
}

TEST(CrashInternalErrors, SilentUnlessADeveloperWatches) {
    const std::string file = InternalErrorFileName();
    std::filesystem::remove(file);
    // ReportInternalError is called inside the catch block because it takes only the section name
    // and must find the exception as the current one.
    auto fault = [](auto exception) {
        try {
            throw exception;
        } catch (...) {
            ReportInternalError("Section 1");
        }
    };
    // No debugger: silent.
    fault(EPlain());
    EXPECT_FALSE(std::filesystem::exists(file));

    const auto saved = InternalErrorsVisible;
    InternalErrorsVisible = [] { return true; };
    std::vector<std::string> lines;
    DebugOutputHandler = [&lines](const std::string& l) { lines.push_back(l); };
    // Even with reporting visible, descendants of EAbort and EFaultSocketError leave neither a
    // file nor an output line.
    fault(EMine());
    fault(EDerivedSocket());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(lines.empty());

    // Inside a guarded section, as the start-up installs it.
    InternalErrorHandler = [](const std::string& section) { ReportInternalError(section); };
    // RunSection hands the section name to the handler while EPlain is still current, and its
    // caller then gets EAbort, a class that is not reportable.
    EXPECT_THROW(RunSection([] { throw EPlain(); }, "EHook.Init"), EAbort);
    InternalErrorHandler = nullptr;
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto bytes = krbsw_test::readFile(file);
    const std::string report(bytes.begin(), bytes.end());
    EXPECT_EQ(report.rfind("Version   : 5.1.11\r\nDate      : ", 0), 0u);
    EXPECT_NE(report.find("\r\nSection   : EHook.Init (Address: "), std::string::npos);
    EXPECT_NE(report.find("\r\nException : EPlain\r\nMessage   : plain\r\nCall Stack: 00 $"), std::string::npos);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[ERROR] - Section: EHook.Init", 0), 0u);

    // The dump shows the bytes at a readable address.
    static const unsigned char code[32] = {0x55, 0x48, 0x89, 0xE5};
    // Only four bytes are given; the language zeroes the other 28, hence $00 as the fifth.
    const std::string text = InternalErrorReportText("S", "m", "C", code);
    EXPECT_NE(text.find("Dump      : $55 $48 $89 $E5 $00 "), std::string::npos);

    InternalErrorsVisible = saved;
    DebugOutputHandler = nullptr;
    std::filesystem::remove(file);
}
