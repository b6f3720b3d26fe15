// Options, texts, paths and the small routines of the crash reporter's core.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include "ECore.h"
#include "ExceptionLog.h"
#include "program_folder.h"
#include "test_support.h"

using namespace crash_reporter;

namespace {

// Counts the change notifications that reach OptionsChanged.
class CountingOptions : public TFaultModuleOptions {
public:
    using TFaultModuleOptions::TFaultModuleOptions;
    // Calls made while the base constructor runs don't get here, since virtual dispatch stops at
    // the base class until it has finished.
    void OptionsChanged() override { ++notifications; }
    int notifications = 0;
};

// Gives the saved form as bytes, so tests can patch it at an offset or compare two option sets
// with a single string comparison.
std::string streamOf(const TFaultModuleOptions& o) {
    std::string s;
    o.SaveToStream(s);
    return s;
}

// Each char passes through uint8_t because a negative char would spread its sign bits over the
// higher bytes. The top byte is widened to uint32_t before the shift, as a value from 0x80 up
// would not fit an int. Bytes 04 03 02 01 give 0x01020304. The caller must make sure that at + 3
// lies inside s.
uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 | static_cast<uint8_t>(s[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

}  // namespace

TEST(CrashTexts, EveryTextHasADefaultAndEqualWordingsStaySeparate) {
    for (int i = 0; i < kTextCount; ++i) EXPECT_STRNE(DefaultTexts[i], "") << i;
    EXPECT_STREQ(DefaultTexts[14], "&OK");
    EXPECT_STREQ(DefaultTexts[83], "&OK");
    EXPECT_STREQ(DefaultTexts[54], "Network");
    EXPECT_STREQ(DefaultTexts[3],
                 "An error has occurred during program execution.\r\nPlease read the following information for "
                 "further details.");
    EXPECT_STREQ(ReportFieldIds[0], "Application|Start Date");
    EXPECT_STREQ(ReportFieldIds[32], "Network|DHCP");
    TFaultModuleOptions o("x", false);
    // Texts are addressed by index and not by wording: changing 30 must leave 62 alone. Index 96,
    // one behind the last text the stream tests use, reads as an empty string.
    o.SetText(30, "Adresse");
    EXPECT_EQ(o.GetText(30), "Adresse");
    EXPECT_EQ(o.GetText(62), "Address");
    EXPECT_EQ(o.GetText(96), "");
}

TEST(CrashOptions, Defaults) {
    TFaultModuleOptions o("krbsw", false);
    EXPECT_EQ(o.SmtpServerPort(), 25);
    EXPECT_EQ(o.TerminateButtonAction(), taRestart);
    EXPECT_EQ(o.FreezeSeconds(), 60);
    EXPECT_EQ(o.FreezeText(), "The application seems to be frozen.");
    // Ten F digits are forty set bits, so report fields 0 to 39 are on by default.
    EXPECT_EQ(o.ReportFields(), 0xFFFFFFFFFFull);
    EXPECT_TRUE(o.FilterEnabled());
    EXPECT_TRUE(o.WriteLogFile());
    EXPECT_EQ(o.LogFlags(), 0x30);
    EXPECT_EQ(o.SendFlags(), 0x0051);
    EXPECT_EQ(o.DialogFlags(), 0x1F);
    EXPECT_EQ(o.MaxLogReports(), 32);
    EXPECT_EQ(o.ErrorsBeforeTerminateButton(), 3);
    EXPECT_EQ(o.CrashErrorCount(), 10);
    EXPECT_EQ(o.StackFlags(), 0x0F);
    EXPECT_EQ(o.BehaviourFlags(), 0x30);
    EXPECT_TRUE(o.Enabled());
    EXPECT_FALSE(o.FreezeCheck());
    EXPECT_EQ(o.GetText(2), "Error.");
    EXPECT_EQ(o.WebPageTemplate().substr(0, 16), "<html>\r\n  <head>");
    EXPECT_EQ(o.WebPageTemplate().substr(o.WebPageTemplate().size() - 9), "\r\n</html>");
}

TEST(CrashOptions, MaxLogReportsIsAtLeastOneOnEveryPath) {
    // The lower limit has to hold in the setter and in the loader alike, because loading a stream
    // need not go through the setter.
    TFaultModuleOptions o("krbsw", false);
    o.SetMaxLogReports(0);
    EXPECT_EQ(o.MaxLogReports(), 1);
    o.SetMaxLogReports(-5);
    EXPECT_EQ(o.MaxLogReports(), 1);

    // A stream carrying 0.
    TFaultModuleOptions source("krbsw", false);
    std::string s = streamOf(source);
    // The sum is 92: seven single bytes, FreezeSeconds, the 35 characters of the default
    // FreezeText and the 22 of the default sender with their 4-byte lengths, then the fields up to
    // MaxLogReports. A default text of another length moves the offset.
    const std::size_t at = 7 + 4 + 4 + 35 + 4 + 22 + 4 + 0 + 2 + 4 + 4 + 2;   // offset of MaxLogReports
    // Stops the test if the layout or a default has changed; otherwise the next line would patch
    // some other field.
    ASSERT_EQ(le32(s, at), 32u);
    // Clearing the lowest byte is enough, since 32 fits in it and the other three are already 0.
    s[at] = 0;
    TFaultModuleOptions target("krbsw", false);
    target.LoadFromStream(s);
    EXPECT_EQ(target.MaxLogReports(), 1);
}

TEST(CrashOptions, WriteOrderAndStringRules) {
    TFaultModuleOptions o("krbsw", false);
    o.SetFreezeText("abc\r\n");       // a final CR LF is dropped
    o.SetSmtpSender("a\r\nb\r\n");    // a CR LF in the middle keeps the text whole
    o.SetFreezeSeconds(0x01020304);
    // The offsets below follow from the strings set above: FreezeText has its length at 11 and its
    // 3 characters at 15, so the sender's length is at 18. The sender keeps all 6 characters, its
    // final CR LF included.
    const std::string s = streamOf(o);
    EXPECT_EQ(static_cast<uint8_t>(s[0]), 0);      // LogEnabled
    EXPECT_EQ(static_cast<uint8_t>(s[1]), 1);      // FilterEnabled
    EXPECT_EQ(static_cast<uint8_t>(s[2]), 0x30);   // LogFlags
    EXPECT_EQ(le32(s, 7), 0x01020304u);            // FreezeSeconds
    EXPECT_EQ(le32(s, 11), 3u);                    // FreezeText length
    EXPECT_NE(s.substr(15, 3), "abc");             // scrambled
    EXPECT_EQ(le32(s, 18), 6u);                    // SmtpSender whole
}

TEST(CrashOptions, RoundTripWithUnevenFilterLists) {
    // Three class names meet a single message. The stream holds them as pairs, so the missing
    // messages come back as empty strings and the loaded lists have equal length.
    TFaultModuleOptions o("krbsw", false);
    o.SetFilterClassNames({"EAbort", "EMine", "EOther"});
    o.SetFilterMessages({"shown"});
    o.SetMailBody("body");
    o.SetUploadPort(8080);
    o.SetReportFields(0x1234567890ull);
    o.SetText(95, "Schade.");
    o.SetFreezeCheck(true);
    const std::string s = streamOf(o);

    TFaultModuleOptions back("krbsw", false);
    back.LoadFromStream(s);
    EXPECT_EQ(back.FilterClassNames(), (std::vector<std::string>{"EAbort", "EMine", "EOther"}));
    EXPECT_EQ(back.FilterMessages(), (std::vector<std::string>{"shown", "", ""}));
    EXPECT_EQ(back.MailBody(), "body");
    EXPECT_EQ(back.UploadPort(), 8080u);
    EXPECT_EQ(back.ReportFields(), 0x1234567890ull);
    EXPECT_EQ(back.GetText(95), "Schade.");
    EXPECT_TRUE(back.FreezeCheck());
    // Saving again must give the same bytes, even though the message list has grown from one entry
    // to three: the padding reads and writes like the missing entries.
    EXPECT_EQ(streamOf(back), s);
}

TEST(CrashOptions, TruncatedAndLyingStreamsAreBounded) {
    TFaultModuleOptions o("krbsw", false);
    o.SetFreezeText("frozen");
    const std::string s = streamOf(o);
    // Every prefix loads without harm; the fields behind the end keep their values.
    const std::size_t lastText = s.size() - 4 - o.GetText(95).size();
    // lastText is where the length of text 95 starts, so no prefix tried here contains any part of
    // that text and "keep" must survive. Steps of 7 make the cuts fall at varying places within
    // the 4-byte fields.
    for (std::size_t n = 0; n <= lastText; n += 7) {
        TFaultModuleOptions t("krbsw", false);
        t.SetText(95, "keep");
        t.LoadFromStream(std::string_view(s).substr(0, n));
        EXPECT_EQ(t.GetText(95), "keep") << n;
    }
    // A string length and a filter count far beyond the data.
    std::string lying = s.substr(0, 11) + std::string("\xFF\xFF\xFF\x7F", 4) + "xy";
    TFaultModuleOptions t("krbsw", false);
    t.LoadFromStream(lying);
    // The length claims 0x7FFFFFFF characters, but only "xy" follows the first 11 bytes; the text
    // is cut to what is there.
    EXPECT_EQ(t.FreezeText().size(), 2u);
    TFaultModuleOptions u("krbsw", false);
    TFaultModuleOptions empty("krbsw", false);
    const std::string head = streamOf(empty);
    // Cut the stream at the filter count and put a huge one there.
    std::string huge;
    {
        // The position of the filter count is found by comparison, not computed: with one filter
        // instead of none, the low byte of the count is the first to differ, 1 against 0.
        TFaultModuleOptions probe("krbsw", false);
        probe.SetFilterClassNames({"Q"});
        const std::string withOne = streamOf(probe);
        // First difference between the two streams is the filter count.
        std::size_t d = 0;
        while (d < head.size() && head[d] == withOne[d]) ++d;
        // Bytes d to d + 3 are the old count; they are replaced and the rest of the stream is
        // kept, so only the count lies.
        huge = head.substr(0, d) + std::string("\xFF\xFF\xFF\xFF", 4) + head.substr(d + 1 + 3);
    }
    u.LoadFromStream(huge);
    // A filter needs at least the two 4-byte lengths of its strings, so the data can't hold more
    // than one for every 8 bytes, whatever the count says.
    EXPECT_LE(u.FilterClassNames().size(), huge.size() / 8);
}

TEST(CrashOptions, OldVersions) {
    // OptionsStreamVersion is shared by the whole process. The destructor puts it back on every
    // way out of the test, so later tests load the current format again.
    struct Restore {
        ~Restore() { OptionsStreamVersion = kOptionsFormatVersion; }
    } restore;
    // Version 421: FreezeSeconds in milliseconds, one legacy show-dialog byte, 4-byte field set.
    auto str = [](std::string& out, const std::string& v) {
        // Builds a string as the stream stores it: a plain 4-byte length, then each character
        // XORed with 0xA7, so 'a' (0x61) becomes 0xC6.
        const uint32_t n = static_cast<uint32_t>(v.size());
        out.append(reinterpret_cast<const char*>(&n), 4);
        for (char c : v) out += static_cast<char>(c ^ 0xA7);
    };
    std::string s;
    s += '\1';           // LogEnabled
    s += '\1';           // FilterEnabled
    s += '\x01';         // LogFlags
    s += '\1';           // legacy byte (below 450 inverted: 1 -> 0, dialog off)
    s += '\1';           // ReportInMailBody
    s += '\0';           // WriteLogFile
    s += '\2';           // FirstDetailsPage
    s += '\1';           // dfOwnLook
    s += '\1';           // FreezeCheck
    const int32_t ms = 60000;
    s.append(reinterpret_cast<const char*>(&ms), 4);
    str(s, "still");     // FreezeText
    str(s, "smtp.example");   // SmtpServer (no sender below 450)
    str(s, "user");
    str(s, "pass");
    s += '\0';           // TerminateButtonAction
    s += '\0';           // TerminateButtonShown
    const int32_t most = 7, errors = 2;
    s.append(reinterpret_cast<const char*>(&most), 4);
    s.append(reinterpret_cast<const char*>(&errors), 4);
    str(s, "a@b");
    str(s, "subject");
    s += '\1';           // MailMode 1 with a server -> 2
    // The stream replaces only the low four bytes of the field set. The fifth keeps its default
    // 0xFF, which ends up in bits 23 to 30 as 0x7F800000; together with the remaining 0x0F this
    // makes the 0x7F80000F expected below.
    const uint32_t fields = 0x1F;   // old bits 0..4
    s.append(reinterpret_cast<const char*>(&fields), 4);
    s += '\0';           // skipped byte
    str(s, "/logs");

    // Must be set before loading: the stream built above has no version number in it, so the
    // loader relies on this variable to interpret the bytes.
    OptionsStreamVersion = 421;
    TFaultModuleOptions o("krbsw", false);
    o.LoadFromStream(s);
    EXPECT_TRUE(o.LogEnabled());
    EXPECT_EQ(o.DialogFlags() & dfShowDialog, 0);
    EXPECT_NE(o.DialogFlags() & dfOwnLook, 0);
    EXPECT_TRUE(o.ReportInMailBody());
    EXPECT_FALSE(o.WriteLogFile());
    EXPECT_TRUE(o.FreezeCheck());
    EXPECT_EQ(o.FreezeSeconds(), 60);
    EXPECT_EQ(o.FreezeText(), "still");
    EXPECT_EQ(o.SmtpSender(), "crash-report@localhost");
    EXPECT_EQ(o.SmtpServer(), "smtp.example");
    EXPECT_EQ(o.SmtpUser(), "user");
    EXPECT_EQ(o.MaxLogReports(), 7);
    EXPECT_EQ(o.MailMode(), mmSmtpServer);
    // Old bits 0..4: bit 4 was deleted, so 0..3 remain; the fifth byte kept its bits (32..39),
    // which move to 23..30.
    EXPECT_EQ(o.ReportFields(), 0x7F80000Full);
    EXPECT_EQ(o.LogFolder(), "/logs");
    EXPECT_EQ(o.SmtpServerPort(), 25);   // not in this version

    // Version 422 carries seconds.
    std::string s422 = s;
    OptionsStreamVersion = 422;
    TFaultModuleOptions p("krbsw", false);
    p.LoadFromStream(s422);
    // The same 60000 that version 421 turned into 60 is now taken as it stands.
    EXPECT_EQ(p.FreezeSeconds(), 60000);
}

TEST(CrashOptions, NotificationsAndAssign) {
    CountingOptions a(RunningModuleFileName(), true);
    a.notifications = 0;
    a.SetMailSubject("x");
    EXPECT_EQ(a.notifications, 1);

    // A notification needs both conditions: the options belong to the running module and the
    // constructor's second argument is true. Each of these two objects misses one of them.
    CountingOptions other("libother.so", true);
    other.notifications = 0;
    other.SetMailSubject("x");
    CountingOptions silent(RunningModuleFileName(), false);
    silent.SetMailSubject("x");
    EXPECT_EQ(other.notifications + silent.notifications, 0);

    TFaultModuleOptions source("krbsw", false);
    source.SetMailSubject("copied");
    source.SetMaxLogReports(5);
    source.SetFilterClassNames({"E1"});
    source.SetText(0, "Info");
    // Set to show what Assign leaves out: the target stays enabled and keeps its own module name,
    // while the other settings are taken over.
    source.SetActive(false);
    a.notifications = 0;
    a.Assign(&source);
    // Several settings change at once, yet the assignment notifies once and not per field.
    EXPECT_EQ(a.notifications, 1);
    EXPECT_EQ(a.MailSubject(), "copied");
    EXPECT_EQ(a.MaxLogReports(), 5);
    EXPECT_EQ(a.FilterClassNames().size(), 1u);
    EXPECT_EQ(a.GetText(0), "Info");
    EXPECT_TRUE(a.Enabled());
    EXPECT_EQ(a.OwnerModuleName(), RunningModuleFileName());
    EXPECT_THROW(a.Assign(nullptr), EFaultError);
}

TEST(CrashPaths, LogFileNameRules) {
    krbsw_test::ScopedEnv home("KRBSW_HOME", "/app");
    TFaultModuleOptions o("/opt/krbsw/krbsw", false);
    // An empty module name falls back to the module of the options. Only its base name counts;
    // without a log folder the directory comes from KRBSW_HOME, not from /opt/krbsw.
    EXPECT_EQ(LogFileName(o, ""), "/app/krbsw.elf");
    // The documented example: module C:\App\Tool.exe, no folder set, computer name in the name.
    o.SetLogFlags(o.LogFlags() | lgComputerInFileName);
    EXPECT_EQ(LogFileName(o, "C:\\App\\Tool.exe"), "/app/Tool_" + ComputerNameForFile() + ".elf");
    o.SetLogFlags(0);
    o.SetLogFolder("/var/log/krb");
    EXPECT_EQ(LogFileName(o, "Tool.exe"), "/var/log/krb/Tool.elf");
    // A log folder that ends in .elf, in either case, is taken as the complete file name, so the
    // module name has no effect. Backslashes become slashes.
    o.SetLogFolder("D:\\Logs\\my.ELF");
    EXPECT_EQ(LogFileName(o, "whatever"), "D:/Logs/my.ELF");
    EXPECT_EQ(FileNameSafe("PC:1*?"), "PC_1__");
}

TEST(CrashPaths, ResolveAccessiblePathFallsBackToTheProfile) {
    krbsw_test::TempDir home;
    krbsw_test::ScopedEnv env("HOME", home.path().string());
    std::string ok = home.file("here.elf");
    // The path is passed by reference and may be rewritten. Here it is usable as it is and must
    // stay unchanged.
    EXPECT_TRUE(ResolveAccessiblePath(ok, true, false));
    EXPECT_EQ(ok, home.file("here.elf"));
    EXPECT_FALSE(std::filesystem::exists(ok));   // the probe leaves no file

    // Nothing can be created under /proc, even by root, so the first choice fails on any account
    // and the file name moves to the FaultLog folder below HOME.
    std::string bad = "/proc/no-such-folder/log.elf";
    EXPECT_TRUE(ResolveAccessiblePath(bad, false, false));
    EXPECT_EQ(bad, home.path().string() + "/FaultLog/log.elf");
    std::string missing = "/proc/no-such-folder/other.elf";
    EXPECT_FALSE(ResolveAccessiblePath(missing, false, true));   // nothing to read anywhere
    EXPECT_EQ(missing, "/proc/no-such-folder/other.elf");
}

TEST(CrashUtilities, Strings) {
    // Replaced text is not scanned again: the two pairs give "aa", where a second pass would leave
    // "a".
    EXPECT_EQ(ReplaceAll("aaaa", "aa", "a"), "aa");
    // Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4u);
    EXPECT_EQ(PosFrom("x", "abcb", 1), 0u);
    std::vector<std::string> list;
    SplitToList(";", "a;;b;", list);
    // An empty item between two separators is kept, but the final separator adds none, and neither
    // does a leading one in the next case.
    EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b"}));
    list.clear();
    SplitToList(";", ";a", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a"}));
    EXPECT_EQ(WithTrailingSeparator(""), "/");
    EXPECT_EQ(WithTrailingSeparator("a\\b"), "a/b/");
}

TEST(CrashUtilities, ReadableSize) {
    const long page = sysconf(_SC_PAGESIZE);
    char* region = static_cast<char*>(mmap(nullptr, static_cast<std::size_t>(3 * page), PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // Leaves two readable pages followed by one without access, so a range can be tested that
    // begins well and runs into forbidden memory.
    ASSERT_EQ(mprotect(region + 2 * page, static_cast<std::size_t>(page), PROT_NONE), 0);
    EXPECT_TRUE(IsReadableMemory(region, 16));
    // The result counts the readable bytes from the address on, not just the 16 asked for: with
    // 4096-byte pages at least 8182.
    EXPECT_GE(ReadableSize(region + 10, 16), static_cast<std::size_t>(2 * page - 10));
    // The first of the two pages is readable, yet the answer is 0 and not one page: a range that
    // can't be read in full counts as unreadable.
    EXPECT_EQ(ReadableSize(region + page, static_cast<std::size_t>(2 * page)), 0u);   // into no-access
    EXPECT_EQ(ReadableSize(region + 2 * page, 1), 0u);
    munmap(region, static_cast<std::size_t>(3 * page));
    EXPECT_EQ(ReadableSize(region, 1), 0u);   // freed
    EXPECT_EQ(ReadableSize(nullptr, 4), 0u);
}

TEST(CrashSections, RunSection) {
    // The handler is global and decides how RunSection reports. Without one, the section name and
    // the error text travel in an EFaultError.
    InternalErrorHandler = nullptr;
    try {
        RunSection([] { throw std::runtime_error("boom"); }, "ECore.Init");
        FAIL();
    } catch (const EFaultError& e) {
        EXPECT_STREQ(e.what(), "Critical error at: \"ECore.Init\"\r\nError: \"boom\".");
    }
    try {
        // An int carries no message, so a general text stands in for it. That text ends with its
        // own full stop, hence the two in the expected string.
        RunSection([] { throw 42; }, "X");
        FAIL();
    } catch (const EFaultError& e) {
        EXPECT_STREQ(e.what(), "Critical error at: \"X\"\r\nError: \"General internal error.\".");
    }
    std::string seen;
    InternalErrorHandler = [&seen](const std::string& s) { seen = s; };
    // With a handler set, the details go to it and the caller gets an EAbort instead of the
    // EFaultError.
    EXPECT_THROW(RunSection([] { throw std::runtime_error("boom"); }, "EHook.Init"), EAbort);
    EXPECT_EQ(seen.rfind("EHook.Init (Address: ", 0), 0u);
    // Leaves exactly 16 characters for the address between the fixed parts, enough for 64 bits in
    // hexadecimal, and no room for anything more.
    EXPECT_EQ(seen.size(), std::string("EHook.Init (Address: )").size() + 16);
    // The handler refers to the local variable seen, so it must be removed before the test
    // returns.
    InternalErrorHandler = nullptr;
    RunSection([] {}, "ok");
}
