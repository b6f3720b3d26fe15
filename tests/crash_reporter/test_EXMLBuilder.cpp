// The XML tree builder and the program's text encoding in the crash reporter.

#include <gtest/gtest.h>

#include "ELang.h"
#include "EXMLBuilder.h"

using namespace crash_reporter;

// Pins the exact text the XML builder writes and the conversions between UTF-8 and Windows-1252.
// Trees grow through the child pointers AddChild returns and are compared whole through the root's
// GetXml; the other two tests feed strings directly to the escaping and conversion functions.
TEST(CrashXml, ElementsAndIndentation) {
    TXMLItem empty("Name");
    EXPECT_EQ(empty.GetXml(), "<Name/>\r\n");

    TXMLItem root("Log");
    root.AddAttribute("Version", "5.1.11");
    TXMLItem* child = root.AddChild("General");
    EXPECT_EQ(child->Parent(), &root);
    child->AddChild("Line")->AddAttribute("Value", "a<b");
    root.AddChild("Text")->SetText("plain");
    EXPECT_EQ(root.GetXml(),
              "<Log Version=\"5.1.11\">\r\n"
              "  <General>\r\n"
              "    <Line Value=\"a&#060;b\"/>\r\n"
              "  </General>\r\n"
              "  <Text>plain</Text>\r\n"
              "</Log>\r\n");
}

TEST(CrashXml, EscapingGivesWellFormedReferences) {
    // Inputs are Windows-1252 bytes but the references carry Unicode numbers, so byte 0x80, the
    // euro sign, becomes 8364 and not 128. The nul case passes length 9 because its literal holds
    // an embedded zero.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a<b", "a&#060;b"},
        {"\"&'>", "&#034;&#038;&#039;&#062;"},
        {"tab\there", "tab&#009;here"},
        {"line\r\nbreak", "line&#013;&#010;break"},
        {std::string("nul\0bell\a", 9), "nul?bell?"},
        {"f\xFC" "r", "f&#252;r"},
        {"\x80 5", "&#8364; 5"},
        {"\x7F", "&#127;"},
        {"plain text 1.2", "plain text 1.2"},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeXml(c.in), c.out) << c.in;
}

TEST(CrashEncoding, SystemTextBecomesWindows1252) {
    EXPECT_EQ(SystemToAnsi("f\xC3\xBC" "r \xE2\x82\xAC"), "f\xFC" "r \x80");
    EXPECT_EQ(SystemToAnsi("\xE4\xB8\xAD"), "?");            // not in Windows-1252
    EXPECT_EQ(SystemToAnsi("raw \xFC"), "raw \xFC");          // not UTF-8: kept
    EXPECT_EQ(SystemToAnsi("\xC0\xAF"), "\xC0\xAF");          // overlong: not UTF-8
    EXPECT_EQ(AnsiToSystem("f\xFC" "r \x80"), "f\xC3\xBC" "r \xE2\x82\xAC");
    // 0x81 has no character in Windows-1252 and keeps its own value, while 0x9F maps to U+0178.
    EXPECT_EQ(AnsiToCodePoint(0x9F), 0x0178u);
    EXPECT_EQ(AnsiToCodePoint(0x81), 0x81u);
    EXPECT_EQ(LocaleCharset(), 0);
}
