// The report as the dialog shows it: the RTF of the general and processor sections against
// stored documents, and what the reader makes of them.

#include <gtest/gtest.h>

#include "ERendering.h"
#include "fixture_files.h"
#include "report_layout.h"
#include "rtf_reader.h"

using namespace crash_reporter;
using crash_test::fixture;

namespace {

// The general and processor sections of the reference report.
std::string generalSection() {
    // Everything before the line break that precedes the call stack heading, so the section
    // carries no trailing CRLF. Without that heading, find gives npos and substr would return the
    // whole report.
    const std::string report = fixture("report64.txt");
    return report.substr(0, report.find("\r\nCall Stack Information:"));
}
std::string processorSection() {
    const std::string report = fixture("report64.txt");
    // Runs from the heading to the end of the report. A fixture lacking it would make substr throw
    // std::out_of_range, as npos lies past the end.
    return report.substr(report.find("Registers:"));
}

const TRtfFont kFont{"DejaVu Sans Mono", 8};
// 15 twips per pixel is 1440 twips per inch at 96 dpi, so the stop lies at 37 * 7 * 15 = 3885
// twips.
constexpr int kTabTwips = layout::kStackColumnWidth * 7 * 15;   // 37 characters of 7 pixels

platform::RtfDocument read(const std::string& rtf) {
    platform::RtfDocument doc;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
    // read the caller still gets a document, so the tests check the paragraph count before
    // indexing.
    EXPECT_TRUE(platform::ReadRtf(rtf, doc, error)) << error;
    return doc;
}

// The run of a paragraph that holds the text.
const platform::RtfRun* runWith(const platform::RtfParagraph& p, const std::string& text) {
    // The first matching run wins, and text split across two runs is not found. The pointer refers
    // into the paragraph, so the document must outlive it.
    for (const auto& r : p.runs)
        if (r.text.find(text) != std::string::npos) return &r;
    return nullptr;
}

const platform::RtfColor kBlack{0, 0, 0}, kBlue{0, 0, 160}, kGrey{40, 40, 40}, kTeal{0, 100, 100};

}  // namespace

TEST(ReportRendering, GeneralAndProcessorSectionsMatchTheStoredDocuments) {
    EXPECT_EQ(GeneralSectionRtf(generalSection(), kFont), fixture("general64.rtf"));
    EXPECT_EQ(CpuSectionRtf(processorSection(), kFont, kTabTwips), fixture("cpu64.rtf"));
}

TEST(ReportRendering, EmptyGeneralSectionIsHeadFontLineAndBrace) {
    // The head leaves the outer group open, so the closing brace belongs to the section. RTF font
    // sizes count half points, which turns size 8 into \fs16.
    EXPECT_EQ(GeneralSectionRtf("", kFont), RtfHead(kFont) + "\\f0\\fs16\r\n}");
    EXPECT_EQ(RtfHead(TRtfFont{"Mono", 10}),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Mono;}}\r\n"
              "{\\colortbl ;\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
              "\\red0\\green0\\blue160;}\r\n");
}

// Done as successive replacements, the backslash must come before the braces, or "\{" would become
// "\\{". Likewise & must precede the entities, or "&lt;" would end as "&amp;lt;". Single spaces
// stay as they are, while the run of four becomes four &nbsp;.
TEST(ReportRendering, EscapesInTheirOrder) {
    struct Case {
        const char* text;
        const char* rtf;
        const char* html;
    } cases[] = {
        {"a\\b", "a\\\\b", "a\\b"},
        {"{x}", "\\{x\\}", "{x}"},
        {"one\r\ntwo", "one\\par\r\ntwo", "one<br>\r\ntwo"},
        {"a    b", "a    b", "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
        {"\"q\" 'a' <b> & c", "\"q\" 'a' <b> & c", "&quot;q&quot; &#039;a&#039; &lt;b&gt; &amp; c"},
        {"&nbsp;", "&nbsp;", "&amp;nbsp;"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RtfEscape(c.text), c.rtf) << c.text;
        EXPECT_EQ(HtmlEscape(c.text), c.html) << c.text;
    }
}

TEST(ReportRendering, ReaderShowsBracesAsTextAndLabelsAndValuesInTheirColours) {
    const std::string general = "FaultLog 5.1.11\r\n\r\nException:\r\n----------\r\n  2.5 Message: a {brace} and \\ here\r\n";
    const platform::RtfDocument doc = read(GeneralSectionRtf(general, kFont));
    EXPECT_EQ(doc.fontName, "DejaVu Sans Mono");
    EXPECT_EQ(doc.charset, 0);
    // The blank line counts as a paragraph, but the final CRLF adds no sixth one.
    ASSERT_EQ(doc.paragraphs.size(), 5u);
    EXPECT_EQ(doc.paragraphs[0].Text(), "FaultLog 5.1.11");
    EXPECT_EQ(doc.paragraphs[0].runs[0].color, kTeal);
    EXPECT_TRUE(doc.paragraphs[0].runs[0].bold);
    EXPECT_EQ(doc.paragraphs[0].runs[0].halfPoints, 16);
    EXPECT_EQ(doc.paragraphs[2].Text(), "Exception:");
    EXPECT_EQ(doc.paragraphs[2].runs[0].color, kGrey);
    EXPECT_TRUE(doc.paragraphs[2].runs[0].bold);
    EXPECT_FALSE(doc.paragraphs[3].runs[0].bold);
    const platform::RtfParagraph& line = doc.paragraphs[4];
    EXPECT_EQ(line.Text(), "  2.5 Message: a {brace} and \\ here");
    ASSERT_NE(runWith(line, "Message:"), nullptr);
    EXPECT_EQ(runWith(line, "Message:")->color, kBlack);
    ASSERT_NE(runWith(line, "{brace}"), nullptr);
    EXPECT_EQ(runWith(line, "{brace}")->color, kBlue);
}

TEST(ReportRendering, ReaderSplitsStackAndDumpAtTheTabStop) {
    const platform::RtfDocument doc = read(CpuSectionRtf(processorSection(), kFont, kTabTwips));
    ASSERT_GE(doc.paragraphs.size(), static_cast<std::size_t>(layout::kFirstDumpLine));
    // The layout constants count lines from 1, the paragraph vector from 0.
    const auto& title = doc.paragraphs[layout::kTableTitleLine - 1];
    EXPECT_EQ(title.Text(), "Stack:\tMemory Dump:");
    EXPECT_EQ(title.tabStops, std::vector<int>{kTabTwips});
    const auto& dump = doc.paragraphs[layout::kFirstDumpLine - 1];
    EXPECT_EQ(dump.tabStops, std::vector<int>{kTabTwips});   // kept by the following paragraphs
    EXPECT_EQ(dump.Text(),
              "00007FFFFFFFE000: 0000000000001000\t0000555555554ABC: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  "
              "................");
    EXPECT_EQ(runWith(dump, "0000000000001000")->color, kBlue);
    EXPECT_EQ(runWith(dump, "00007FFFFFFFE000")->color, kBlack);
    const auto& rax = doc.paragraphs[layout::kFirstRegisterLine - 1];
    EXPECT_EQ(rax.Text(), "RAX: 1111111111111111   R8 : 0202020202020202");
    EXPECT_EQ(runWith(rax, "R8")->color, kBlack);
    EXPECT_EQ(runWith(rax, "0202020202020202")->color, kBlue);
    // Two paragraphs above the RAX line.
    EXPECT_TRUE(doc.paragraphs[layout::kFirstRegisterLine - 3].runs[0].bold);
}

TEST(ReportRendering, ReaderTurnsHighBytesAndHexEscapesIntoWindows1252) {
    // The raw byte FC passes through unchanged and \'80 becomes the single byte 80. The escape
    // takes exactly two hex digits, so the space after it is text. The \* group vanishes whole,
    // and the last paragraph counts without a closing \par.
    const platform::RtfDocument doc = read("{\\rtf1{\\fonttbl{\\f0 X;}}f\xFCr \\'80 {\\*\\unknown skipped}x}");
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    EXPECT_EQ(doc.paragraphs[0].Text(), "f\xFCr \x80 x");
}

TEST(ReportRendering, ReaderRejectsWhatIsNoDocument) {
    // In turn: no RTF header, a group left open, one closing brace too many, and empty input. Each
    // must also fill in the error text.
    for (const char* bad : {"plain text", "{\\rtf1 open", "{\\rtf1 x}}", ""}) {
        platform::RtfDocument doc;
        std::string error;
        EXPECT_FALSE(platform::ReadRtf(bad, doc, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}
