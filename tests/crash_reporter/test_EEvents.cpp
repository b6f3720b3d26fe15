// Event delivery, attachments and access to the log.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "ECore.h"
#include "EEvents.h"
#include "ELogManager.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "test_support.h"

using namespace crash_reporter;

namespace {

// Receivers are process-wide state that outlives a test, so each test here that registers a
// handler or sets a global notify variable undoes it at its end. The appended digits and the G
// record the order in which the receivers ran.
TEST(Events, RegisteredHandlersLastFirstThenTheGlobalVariable) {
    std::string order;
    auto first = std::make_shared<TFaultEventHandler>();
    first->OnExceptionNotify = [&](const TFaultExceptionRecord&, bool&) { order += "1"; };
    auto second = std::make_shared<TFaultEventHandler>();
    second->OnExceptionNotify = [&](const TFaultExceptionRecord&, bool& goOn) {
        order += "2";
        // The flag is shared by reference along the whole chain. Only this receiver writes it, so
        // the false set here must survive the two receivers that run after it.
        goOn = false;
    };
    AddEventHandler(first);
    AddEventHandler(second);
    ExceptionNotify = [&](const TFaultExceptionRecord& r, bool&) { order += "G" + r.ClassName; };
    bool goOn = true;
    NotifyException(TFaultExceptionRecord{"SIGSEGV", "m", 0, 1}, goOn);
    EXPECT_EQ(order, "21GSIGSEGV");
    EXPECT_FALSE(goOn);
    // The lambdas hold references to this test's local string. Left registered, they would write
    // to a dead object on the next notification.
    RemoveEventHandler(first);
    RemoveEventHandler(second);
    ExceptionNotify = nullptr;
}

TEST(Events, ReceiverThatThrowsIsSkipped) {
    auto failing = std::make_shared<TFaultEventHandler>();
    failing->OnErrorNotify = [](const TFaultExceptionRecord&, TFaultAction, bool&) {
        // The registered handler runs before the global variable, so retry can only become true if
        // NotifyError catches this exception and carries on.
        throw std::runtime_error("broken");
    };
    AddEventHandler(failing);
    bool retry = false;
    ExceptionErrorNotify = [](const TFaultExceptionRecord&, TFaultAction action, bool& r) { r = action == faAfterSave; };
    NotifyError(TFaultExceptionRecord{}, faAfterSave, retry);
    EXPECT_TRUE(retry);
    RemoveEventHandler(failing);
    ExceptionErrorNotify = nullptr;
}

// The requests another module of the process makes through the program's exports, found as it
// finds them.
TEST(Events, RequestEntryPointsRunTheProgramsReceivers) {
    using Text = void (*)(const char*, const char*, const void*, const char**);
    using Fields = void (*)(const char*, const char*, const void*, const char**, const char**);
    // The lookup by name works only while the functions are exported dynamically. The compiler
    // can't check the casts, so the aliases above must match the exported signatures by hand.
    const auto customData = reinterpret_cast<Text>(dlsym(RTLD_DEFAULT, "FaultLog_CustomDataRequestEvent"));
    const auto attachedFiles = reinterpret_cast<Text>(dlsym(RTLD_DEFAULT, "FaultLog_AttachedFilesRequestEvent"));
    const auto customFields = reinterpret_cast<Fields>(dlsym(RTLD_DEFAULT, "FaultLog_CustomFieldsRequestEvent"));
    ASSERT_TRUE(customData && attachedFiles && customFields);

    auto handler = std::make_shared<TFaultEventHandler>();
    std::string seenClass;
    handler->OnCustomDataRequest = [&](const TFaultExceptionRecord& r, std::string& data) {
        seenClass = r.ClassName;
        data += " and more";
    };
    handler->OnAttachedFilesRequest = [](const TFaultExceptionRecord&, std::vector<std::string>& files) {
        files.push_back("/tmp/added.txt");
    };
    handler->OnCustomFieldsRequest = [](const TFaultExceptionRecord&, std::vector<std::string>& names,
                                        std::vector<std::string>& values) {
        // Names and values are matched by position, so a receiver adds to both lists, even when
        // the value is empty.
        names.push_back("station");
        values.push_back("");
    };
    AddEventHandler(handler);
    const char* data = "given";
    // The call swaps the pointer for one to the new text and leaves the literal alone.
    customData("EConvertError", "m", nullptr, &data);
    EXPECT_STREQ(data, "given and more");
    EXPECT_EQ(seenClass, "EConvertError");
    const char* files = "/a.txt\n/b.txt";
    attachedFiles("EConvertError", "m", nullptr, &files);
    EXPECT_STREQ(files, "/a.txt\n/b.txt\n/tmp/added.txt");
    const char* names = "user\nempty";
    const char* values = "me\n";
    // "me\n" stands for two values, "me" and an empty one, matching the two names. The receiver's
    // empty value adds one more line break, giving "me\n\n".
    customFields("EConvertError", "m", nullptr, &names, &values);
    EXPECT_STREQ(names, "user\nempty\nstation");
    EXPECT_STREQ(values, "me\n\n");   // empty values keep their places
    // Null texts are no lists; a null place is left alone.
    files = nullptr;
    // The list starts out empty, so the added file stands alone with no line break before it.
    attachedFiles(nullptr, nullptr, nullptr, &files);
    EXPECT_STREQ(files, "/tmp/added.txt");
    // There is nowhere to put a result, so the check is simply that the call returns.
    attachedFiles(nullptr, nullptr, nullptr, nullptr);
    RemoveEventHandler(handler);
}

TEST(Attachments, SplitListDropsBlanksAndEmptyItems) {
    // Splitting gives " a.txt ", " b.log" and an empty item after the last semicolon. The first
    // two are trimmed and the third is dropped.
    EXPECT_EQ(SplitList(" a.txt ; b.log;", ";"), (std::vector<std::string>{"a.txt", "b.log"}));
    EXPECT_TRUE(SplitList("", ";").empty());
}

TEST(Attachments, TimeStampedNamesCarryTheHandlingTime) {
    // Whole days plus the time of day as a fraction: 13:04:05 is 47045 s, about 0.5445 of a day.
    // The fraction is inexact in binary, so seconds that are cut off rather than rounded could
    // come out one too low.
    const double t = static_cast<double>(platform::DaysFromCivil(2024, 2, 29)) + (13 * 3600 + 4 * 60 + 5) / 86400.0;
    EXPECT_EQ(TimeStampedName("/x/y/krbsw.elf", true, t), "krbsw_20240229130405.elf");
    // A backslash also ends a folder part, and without the stamp only the bare file name is left.
    EXPECT_EQ(TimeStampedName("C:\\logs\\Screenshot.png", false, t), "Screenshot.png");
    EXPECT_EQ(TimeStampedName("noext", true, t), "noext_20240229130405");
}

TEST(Attachments, ListFollowsTheSendFlags) {
    // Semicolons and commas both separate the extra files, which come before the log.
    const auto plain = BuildAttachmentList("/r", "extra.txt; b.txt,c.txt;", "/p/krbsw.elf", 0, false, false, true, false);
    EXPECT_EQ(plain, (std::vector<std::string>{"extra.txt", "b.txt", "c.txt", "/p/krbsw.elf"}));
    const auto all = BuildAttachmentList("/r", "", "/p/krbsw.elf", sfAttachScreenshot | sfAttachLastPage | sfAttachXmlLog,
                                         true, true, true, false);
    ASSERT_EQ(all.size(), 2u);   // no log copy (report in the mail body), no last page captured
    EXPECT_EQ(all[0], "/r/Screenshot.png");   // in the report's own folder
    // The XML copy takes the log's base name but lies in the report's folder, not in /p.
    EXPECT_EQ(all[1], "/r/krbsw.xml");
}

TEST(Attachments, DuplicateCheckAndLogAccess) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.elf");
    const std::string report =
        "FaultLog 5.1.11\r\n\r\nException:\r\n----------------\r\n  2.2 Address: 01\r\n  2.3 Module : m\r\n"
        "  2.4 Type   : T\r\n  2.5 Message: x.\r\n\r\nCall Stack Information:\r\n--\r\n|A|\r\n--\r\n";
    {
        TLogFile& log = OpenLogFile(path);
        log.AddReport(report, 5);
        // The checks below read the file by its path, so the report has to be on disk before the
        // log is closed. The reference isn't used after that.
        log.WriteBack();
        CloseLogFile();
    }
    // The arguments repeat fields 2.3, 2.2, 2.4 and 2.5 of the stored report. The next check
    // changes only the address, which is enough to make it a different fault.
    EXPECT_TRUE(CheckDuplicate(path, lgSkipDuplicates, "m", "01", "T", "x."));
    EXPECT_FALSE(CheckDuplicate(path, lgSkipDuplicates, "m", "02", "T", "x."));
    EXPECT_FALSE(CheckDuplicate(path, 0, "m", "01", "T", "x."));
    // A missing file reads as empty text rather than raising an error.
    EXPECT_EQ(ReadTextFile(dir.file("missing")), "");
    EXPECT_NE(ReadTextFile(path).find("2.4 Type   : T"), std::string::npos);
    // The result is the path of the written copy, or empty when the flag is not set.
    const std::string xml = BuildXmlCopy(dir.path().string(), path, sfAttachXmlLog, "");
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(ReadTextFile(xml).find("<"), std::string::npos);
    EXPECT_EQ(BuildXmlCopy(dir.path().string(), path, 0, ""), "");
}

}  // namespace
