// The log file, its report sections and the XML export.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "ECore.h"
#include "ELogManager.h"
#include "fixture_files.h"
#include "test_support.h"

using namespace crash_reporter;
using crash_test::fixture;

namespace {

// A small report with the given exception message (one line per report, recognisable).
std::string smallReport(const std::string& message) {
    // The message is the first line of the first group, so the tests find it again as field 1.1.
    TLogItem item(0);
    item.AddGroup("Exception");
    item.AddLine("Message", message, true);
    return "FaultLog 5.1.11\r\n\r\n" + item.LayoutText() +
           "\r\nCall Stack Information:\r\n----\r\n|Address|\r\n----\r\n";
}

// Drops each CR wherever it stands, which turns CR LF text into LF text.
std::string withoutCr(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    return out;
}

}  // namespace

// Builds the general section field by field and compares it with a stored report, so numbering,
// alignment and hidden entries are all checked on the same text.
TEST(CrashLogItem, AlignmentAndHiddenFields) {
    TLogItem item(0);
    item.AddGroup("Application");
    item.AddLine("Start Date", "Fri, 9 Mar 2007 14:05:09 +0100", true);
    item.AddLine("Name/Description", "KRB-SW f\xFC" "r \x80" " 5", true);
    item.AddLine("Version Number", "2.50", true);
    item.AddLine("Parameters", "\"/BATCH\"", true);
    // A hidden field with an empty value, standing last in its group, leaves no trace in the text.
    item.AddLine("Compilation Date", "", false);
    item.AddGroup("Exception");
    item.AddLine("Date", "Fri, 9 Mar 2007 14:05:10 +0100", true);
    item.AddLine("Address", "0000555555554ABC", true);
    item.AddLine("Module", "krbsw", true);
    item.AddLine("Type", "runtime_error", true);
    item.AddLine("Message", "Bad value: see below.\r\nSecond line.", true);
    item.AddGroup("Active Controls");   // every field hidden: the group disappears
    item.AddLine("Form Class", "TForm", false);
    // The hidden group before this one keeps its number 3, so these fields are numbered 4.1, 4.2
    // and 4.3.
    item.AddGroup("Computer");
    item.AddLine("Name", "PC1", true);
    item.AddLine("User", "hidden", false);   // keeps its number: the next line is 4.3
    item.AddLine("Total Memory", "16000 Mb", true);

    const std::string text = item.LayoutText();
    EXPECT_NE(text.find("  1.1 Start Date      : Fri"), std::string::npos);   // six blanks inserted
    // Exactly the general section of the stored fixture report.
    const std::string report = fixture("report64.txt");
    // The comparison stops before the line break that precedes the call stack heading, because
    // LayoutText covers just the general section.
    EXPECT_EQ("FaultLog 5.1.11\r\n\r\n" + text, report.substr(0, report.find("\r\nCall Stack")));
}

TEST(CrashLogItem, EscapesValuesWithLineBreaksOnly) {
    TLogItem item(0);
    item.AddGroup("G");
    item.AddLine("One", "a: b", true);
    item.AddLine("Two", "a: b\r\n\r\nc", true);
    // A one-line value stays as it is. In a value with line breaks, ": " becomes ":_",
    // continuation lines start with a blank and an empty line becomes " .", so no part of the
    // value can be taken for a new field or the end of a section.
    EXPECT_EQ(item.SectionText, "G:\r\n-\r\n  1.1 One: a: b\r\n  1.2 Two: a:_b\r\n .\r\n c");
}

TEST(CrashLogFile, LoadsSectionsAndFields) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.elf");
    krbsw_test::writeFile(path, fixture("report64.txt") + "\r\n\r\n\r\nno table here\r\n\r\n\r\n\r\n");
    TLogFile log(path, true);
    // The text after the report has no report structure and must not be counted as a second one.
    ASSERT_EQ(log.ReportCount(), 1);
    EXPECT_EQ(log.ReportVersion(0), "5.1.11");
    EXPECT_EQ(log.FieldValue("2.5", 0), "Bad value: see below.\r\nSecond line.");
    EXPECT_EQ(log.FieldValue("4.3", 0), "16000 Mb");
    // Field 3.1 belongs to the hidden group and index 5 is past the last report; both give an
    // empty text instead of an error.
    EXPECT_EQ(log.FieldValue("3.1", 0), "");
    EXPECT_EQ(log.FieldValue("1.1", 5), "");

    const std::string general = log.GeneralText(0);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for the beginning of the text.
    EXPECT_EQ(general.rfind("FaultLog 5.1.11\r\n\r\nApplication:", 0), 0u);
    // The last 26 characters are exactly this field, so the section comes without a trailing line
    // break.
    EXPECT_EQ(general.substr(general.size() - 26), "4.3 Total Memory: 16000 Mb");
    const std::string stack = log.CallStackText(0);
    EXPECT_EQ(stack.rfind("-----", 0), 0u);
    EXPECT_NE(stack.find("| Running Thread: ID=4243"), std::string::npos);
    EXPECT_EQ(stack.substr(stack.size() - 3), "---");
    const std::string modules = log.ModulesText(0);
    EXPECT_NE(modules.find("|0000555555554000|krbsw"), std::string::npos);
    // The module section has to stop before the registers, which CpuText returns on its own.
    EXPECT_EQ(modules.find("Registers"), std::string::npos);
    const std::string cpu = log.CpuText(0);
    EXPECT_EQ(cpu.rfind("Registers:\r\n", 0), 0u);
    EXPECT_NE(cpu.find("RIP: 0000000000000011"), std::string::npos);
    EXPECT_EQ(log.ReproduceText(0), "");
}

TEST(CrashLogFile, LfOnlyFilesReadAlike) {
    krbsw_test::TempDir dir;
    krbsw_test::writeFile(dir.file("crlf.elf"), fixture("report64.txt") + "\r\n\r\n\r\n\r\n" + fixture("report64.txt"));
    krbsw_test::writeFile(dir.file("lf.elf"), withoutCr(fixture("report64.txt") + "\r\n\r\n\r\n\r\n" + fixture("report64.txt")));
    TLogFile crlf(dir.file("crlf.elf"), true);
    TLogFile lf(dir.file("lf.elf"), true);
    EXPECT_EQ(crlf.ReportCount(), 2);
    // Comparing the stored texts, not just their number, shows that line ends are brought to one
    // form while loading.
    EXPECT_EQ(lf.Reports, crlf.Reports);
}

// Each stored report ends with exactly three line breaks, also the last one of a file that ends
// with exactly those (as a written-back log does) or with none (a log cut short): loading, writing
// back and loading again gives the same reports.
TEST(CrashLogFile, EveryReportEndsAlikeWhateverTheFileEndsWith) {
    krbsw_test::TempDir dir;
    const std::string report = fixture("report64.txt");
    // Removes the line breaks at the end of the fixture, so that the endings below are the sole
    // difference between the runs.
    std::string bare = report;
    while (bare.size() >= 2 && bare.compare(bare.size() - 2, 2, "\r\n") == 0) bare.resize(bare.size() - 2);
    for (const std::string& ende : {std::string(), std::string("\r\n\r\n\r\n"), std::string("\r\n\r\n\r\n\r\n\r\n")}) {
        const std::string path = dir.file("krbsw.elf");
        // Four line breaks stand between the reports, yet each loaded report keeps three.
        krbsw_test::writeFile(path, bare + "\r\n\r\n\r\n\r\n" + bare + ende);
        std::vector<std::string> first;
        {
            // The writing log lives in its own block: while it is open it holds the lock, and
            // opening the path again would fail.
            TLogFile log(path, false);
            ASSERT_EQ(log.ReportCount(), 2);
            for (const auto& r : log.Reports) EXPECT_EQ(r, bare + "\r\n\r\n\r\n") << ende.size();
            first = log.Reports;
            log.WriteBack();
        }
        TLogFile again(path, true);
        EXPECT_EQ(again.Reports, first) << ende.size();
    }
}

TEST(CrashLogFile, TrimsWritesBackAndKeepsWholeValues) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.elf");
    {
        // A file that does not exist yet opens as an empty log.
        TLogFile log(path, false);
        EXPECT_EQ(log.ReportCount(), 0);
        for (const char* m : {"first", "second", "third"}) log.AddReport(smallReport(m), 3);
        log.WriteBack();
    }
    {
        TLogFile log(path, false);
        ASSERT_EQ(log.ReportCount(), 3);
        // With a limit of 3 the oldest report makes room: "first" goes, "second" moves to index 0
        // and "fourth" takes index 2.
        log.AddReport(smallReport("fourth"), 3);
        ASSERT_EQ(log.ReportCount(), 3);
        EXPECT_EQ(log.FieldValue("1.1", 0), "second");
        EXPECT_EQ(log.FieldValue("1.1", 2), "fourth");
        log.WriteBack();
    }
    TLogFile log(path, true);
    ASSERT_EQ(log.ReportCount(), 3);
    EXPECT_EQ(log.AllReportsText().rfind("FaultLog 5.1.11\r\n", 0), 0u);

    // Whole values only: a new message that is the start of an older one is no duplicate.
    EXPECT_TRUE(log.FindReport({"1.1"}, {"second"}));
    EXPECT_FALSE(log.FindReport({"1.1"}, {"sec"}));
    EXPECT_FALSE(log.FindReport({"1.1"}, {"second and more"}));
    // A field number that no report has finds nothing.
    EXPECT_FALSE(log.FindReport({"9.9"}, {"second"}));

    // A limit of 0 or less still keeps the new report.
    TLogFile other(dir.file("other.elf"), false);
    other.AddReport(smallReport("a"), 5);
    other.AddReport(smallReport("b"), 0);
    ASSERT_EQ(other.ReportCount(), 1);
    EXPECT_EQ(other.FieldValue("1.1", 0), "b");
}

TEST(CrashLogFile, FindReportMatchesMultiLineValues) {
    krbsw_test::TempDir dir;
    krbsw_test::writeFile(dir.file("krbsw.elf"), fixture("report64.txt"));
    TLogFile log(dir.file("krbsw.elf"), true);
    // Numbers and values are paired by position, and all pairs have to match. A value of several
    // lines has to be given in full; its first line alone is no match.
    EXPECT_TRUE(log.FindReport({"2.3", "2.5"}, {"krbsw", "Bad value: see below.\r\nSecond line."}));
    EXPECT_FALSE(log.FindReport({"2.3", "2.5"}, {"krbsw", "Bad value: see below."}));
    EXPECT_FALSE(log.FindReport({"2.3"}, {"krb"}));
}

TEST(CrashLogFile, LockKeepsOtherWritersOut) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.elf");
    // The timeout is shared by all logs in the program, so it is put back at the end. The short
    // value keeps the two refused openings from holding up the test.
    const int saved = TLogFile::LockTimeoutMilliseconds;
    TLogFile::LockTimeoutMilliseconds = 50;
    {
        TLogFile first(path, false);
        // An open writing log shuts out readers as well as writers. The end of the block releases
        // the lock, and the next opening succeeds.
        EXPECT_THROW(TLogFile(path, false), ELogFileError);
        EXPECT_THROW(TLogFile(path, true), ELogFileError);
        first.AddReport(smallReport("kept"), 3);
        first.WriteBack();
    }
    TLogFile second(path, false);
    EXPECT_EQ(second.ReportCount(), 1);
    TLogFile::LockTimeoutMilliseconds = saved;
}

TEST(CrashLogFile, FailedWriteKeepsTheOldFile) {
    krbsw_test::TempDir dir;
    const std::string path = dir.file("krbsw.elf");
    krbsw_test::writeFile(path, fixture("report64.txt"));
    TLogFile log(path, false);
    log.AddReport(smallReport("new"), 3);
    {
        // The limit is far below the size of the report, so writing must fail. It ends with the
        // block, before the file is read again.
        krbsw_test::FileSizeLimit limit(64);
        EXPECT_THROW(log.WriteBack(), ELogFileError);
    }
    EXPECT_EQ(krbsw_test::readFile(path).size(), fixture("report64.txt").size());
}

// Parts compare as numbers: 5.10 is above 5.9 because 10 is above 9, where a text comparison would
// say the opposite. A part that is not there counts as 0.
TEST(CrashLogFile, Versions) {
    EXPECT_GT(TLogFile::CompareVersions("5.10", "5.9"), 0);
    EXPECT_LT(TLogFile::CompareVersions("4.2.8", "5.0.0"), 0);
    EXPECT_EQ(TLogFile::CompareVersions("5.1", "5.1.0"), 0);
    EXPECT_GT(TLogFile::CompareVersions("5.1.11", "5.0.0"), 0);
}

TEST(CrashLogFile, XmlExportOfTheFixtureReport) {
    krbsw_test::TempDir dir;
    krbsw_test::writeFile(dir.file("krbsw.elf"), fixture("report64.txt"));
    TLogFile log(dir.file("krbsw.elf"), true);
    // The fixture file ends with a line break that ReportXml does not add.
    EXPECT_EQ(log.ReportXml(0) + "\r\n", fixture("report64.xml"));
    log.SaveXml(dir.file("log.xml"));
    const auto saved = krbsw_test::readFile(dir.file("log.xml"));
    const std::string doc(saved.begin(), saved.end());
    EXPECT_EQ(doc.rfind("<Doc>\r\n  <Log Version=\"5.1.11\">\r\n    <General>", 0), 0u);
    EXPECT_EQ(doc.substr(doc.size() - 18), "  </Log>\r\n</Doc>\r\n");
    // The loop variable is unsigned on purpose: where char is signed, a byte such as 0xFC would be
    // negative and pass the check.
    for (unsigned char c : doc) EXPECT_LT(c, 0x80);   // everything beyond ASCII as references
}
