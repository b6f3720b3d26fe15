// The rich text of grid cells: reader and writer.

#include <gtest/gtest.h>

#include <random>

#include "rich_text.h"

using namespace components;

namespace {

// Feeds RTF texts to the reader and compares the runs, formats and plain text it yields, then
// checks the writer by reading its output back. Format builds a run without text, and the tests
// append the text to it. The rule that ties both directions together is that whatever was read
// must survive writing and reading with the same runs. Damaged input is tested as well, first with
// chosen examples and then with seeded random texts.
TRichRun Format(const std::string& font, int halfPoints, bool bold, bool italic, bool underline, bool strike,
                TColor color) {
    TRichRun r;
    r.FontName = font;
    r.HalfPoints = halfPoints;
    r.Bold = bold;
    r.Italic = italic;
    r.Underline = underline;
    r.StrikeOut = strike;
    r.Color = color;
    return r;
}

TEST(RichText, WrittenRunsReadBackTheSame) {
    TRichText rich;
    // The sample texts hold what cannot stand as it is in RTF: braces, a backslash, a tab, line
    // breaks and characters beyond ASCII. The last run has an empty font name, which must come
    // back empty.
    rich.Append(Format("Arial", 20, true, false, false, false, clNone), u"Fett {und} \\ ");
    rich.Append(Format("Arial", 20, false, true, false, false, 0x0000FF), u"kursiv rot\tTab");
    rich.Append(Format("Times New Roman", 32, false, false, true, true, 0x00FF00), u"\u00e4\u20ac \u0416\n");
    rich.Append(Format("", 24, false, false, false, false, clNone), u"Zeile\vzwei");
    const std::string rtf = WriteRichText(rich);
    EXPECT_TRUE(IsRichText(rtf));
    TRichText back;
    ASSERT_TRUE(ReadRichText(rtf, back)) << rtf;
    ASSERT_EQ(back.Runs.size(), rich.Runs.size()) << rtf;
    for (std::size_t i = 0; i < rich.Runs.size(); ++i) {
        EXPECT_TRUE(back.Runs[i].SameFormat(rich.Runs[i])) << i;
        EXPECT_EQ(back.Runs[i].Text, rich.Runs[i].Text) << i;
    }
    // The writer's text reads the same again when written twice.
    EXPECT_EQ(WriteRichText(back), rtf);
}

TEST(RichText, ReaderCases) {
    struct Case {
        const char* name;
        std::string rtf;
        std::u16string plain;
    };
    const std::vector<Case> cases = {
        {"code page character", R"({\rtf1\ansi K\'e4se})", u"K\u00e4se"},
        {"unicode with its stand-in", R"({\rtf1\ansi\uc1 \u8364?uro})", u"\u20acuro"},
        {"unicode with a code-page stand-in", R"({\rtf1 \u8364\'80!})", u"\u20ac!"},
        {"negative unicode", R"({\rtf1 \u-4064?})", u"\uf020"},
        {"two stand-ins", R"({\rtf1\uc2 \u1046??x})", u"\u0416x"},
        {"unknown optional destination", R"({\rtf1{\*\generatorx Foo;}a{\*\unknown {b}c}d})", u"ad"},
        {"skipped destinations", R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}}x{\pict\pngblip 89504e}y})", u"xy"},
        {"field result kept", R"({\rtf1{\field{\*\fldinst HYPERLINK "u"}{\fldrslt Link}}})", u"Link"},
        {"table cells as tabs", R"({\rtf1\trowd\cellx100 A\cell B\cell\row})", u"A\tB\t\n"},
        {"paragraphs, lines, tabs", R"({\rtf1 a\par b\line c\tab d})", u"a\nb\vc\td"},
        {"escapes", R"({\rtf1 \{x\}\\\~y})", u"{x}\\\u00a0y"},
        {"text after the document", R"({\rtf1 a}b)", u"a"},
    };
    for (const Case& c : cases) {
        TRichText rich;
        EXPECT_TRUE(ReadRichText(c.rtf, rich)) << c.name;
        EXPECT_EQ(rich.PlainText(), c.plain) << c.name;
    }
}

TEST(RichText, FormatsFromTheTables) {
    // \deff1 makes font 1 the default, so the text before the first \f is already in Times. The
    // \panose group nested in that font's entry must not become part of its name.
    const std::string rtf =
        R"({\rtf1\ansi\deff1{\fonttbl{\f0\fswiss Arial;}{\f1\froman{\*\panose 0}Times;}}{\colortbl;\red255\green0\blue0;\red0\green0\blue128;})"
        R"(a{\f0\fs40\b\cf1 b}{\i\ul\strike\cf2 c}\plain d{\cf9 e}\b\b0 f})";
    TRichText rich;
    ASSERT_TRUE(ReadRichText(rtf, rich));
    // The letters d, e and f come from different groups but end up with the same format, since \b0
    // takes back the \b before it. They are therefore joined into one run.
    ASSERT_EQ(rich.Runs.size(), 4u);
    EXPECT_EQ(rich.Runs[0].Text, u"a");
    EXPECT_EQ(rich.Runs[0].FontName, "Times");
    EXPECT_EQ(rich.Runs[1].FontName, "Arial");
    EXPECT_EQ(rich.Runs[1].HalfPoints, 40);
    EXPECT_TRUE(rich.Runs[1].Bold);
    // A TColor keeps red in its lowest byte, so full red is 0x0000FF and a blue of 128 is
    // 0x800000.
    EXPECT_EQ(rich.Runs[1].Color, static_cast<TColor>(0x0000FF));
    EXPECT_TRUE(rich.Runs[2].Italic && rich.Runs[2].Underline && rich.Runs[2].StrikeOut);
    EXPECT_EQ(rich.Runs[2].Color, static_cast<TColor>(0x800000));
    // \plain goes back to the default font and format; a colour beyond the table is automatic.
    EXPECT_EQ(rich.Runs[3].Text, u"def");
    EXPECT_EQ(rich.Runs[3].FontName, "Times");
    EXPECT_EQ(rich.Runs[3].Color, clNone);
    EXPECT_FALSE(rich.Runs[3].Bold);
}

TEST(RichText, BreaksInsideTheFontTableAreNoPartOfAName) {
    // A paragraph mark or tab inside a font name would be written out as a raw line break, which a
    // reader passes over: the name, and with it the run's format, would change on the way back.
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Ar\\par i\\tab al;}}\\f0 x}";
    TRichText rich;
    ASSERT_TRUE(ReadRichText(rtf, rich));
    ASSERT_EQ(rich.Runs.size(), 1u);
    EXPECT_EQ(rich.Runs[0].FontName, "Arial");
    TRichText back;
    ASSERT_TRUE(ReadRichText(WriteRichText(rich), back));
    ASSERT_EQ(back.Runs.size(), 1u);
    EXPECT_TRUE(back.Runs[0].SameFormat(rich.Runs[0]));
}

TEST(RichText, DamagedTextsAreRefusedAndReadAsTheirCharacters) {
    // The samples are an open group, a backslash at the end, half a hex escape, an escape with
    // wrong digits, a text without the header and groups nested 5000 deep. The last one requires
    // the reader to limit the depth it follows.
    for (const std::string& bad : std::vector<std::string>{"{\\rtf1 open", "{\\rtf1 a\\", "{\\rtf1 \\'4", "{\\rtf1 \\'zz}", "plain",
                                  std::string(5000, '{') + "\\rtf1"}) {
        TRichText rich;
        EXPECT_FALSE(ReadRichText(bad, rich)) << bad.substr(0, 20);
    }
    // A refused text is shown with its raw characters, so a cell that merely looks like RTF does
    // not turn up empty.
    EXPECT_EQ(RichTextToPlain("{\\rtf1 open"), u"{\\rtf1 open");
    EXPECT_EQ(RichTextToPlain("{\\rtf1 K\\'e4se}"), u"K\u00e4se");
}

TEST(RichText, SeededRandomInputsReadWithinTheirBounds) {
    // The fixed seed gives the same 4000 texts on each run, so a failure can be repeated.
    std::mt19937 random(20050112);
    const std::string pieces[] = {"{", "}", "\\", "\\'", "\\u", "-", "1", "9", "a", "b", "\\par ", "\\*", "\\fonttbl",
                                  "\\colortbl", ";", "\\red", "\\f", "\\fs", "\\uc", "?", "\\'e4", " ", "\xff", "\n",
                                  "\\b", "\\cf", "\\{", "\\'0d", "\\deff"};
    for (int n = 0; n < 4000; ++n) {
        std::string text = "{\\rtf1";
        const int length = static_cast<int>(random() % 40);
        for (int k = 0; k < length; ++k) text += pieces[random() % std::size(pieces)];
        // Cut the text at a random place: its end must not be read past.
        text.resize(random() % (text.size() + 1));
        // After the cut, the old buffer may still hold the removed characters. The copy contains
        // just the shortened text, so a read past the end cannot quietly find them.
        const std::string exact(text.begin(), text.end());
        TRichText rich;
        // The result is not checked, because many of these texts are damaged and may be refused.
        // The runs left in rich must keep the rules below in either case.
        ReadRichText(std::string_view(exact.data(), exact.size()), rich);
        // A format change without text after it must not leave an empty run behind.
        for (const TRichRun& run : rich.Runs) EXPECT_FALSE(run.Text.empty());
        // Whatever was read writes to a text that reads back the same.
        TRichText again;
        // Holds for an empty result too: the writer must produce a readable document even without
        // runs.
        ASSERT_TRUE(ReadRichText(WriteRichText(rich), again)) << exact;
        ASSERT_EQ(again.Runs.size(), rich.Runs.size()) << exact;
        for (std::size_t i = 0; i < rich.Runs.size(); ++i) {
            EXPECT_EQ(again.Runs[i].Text, rich.Runs[i].Text) << exact;
            EXPECT_TRUE(again.Runs[i].SameFormat(rich.Runs[i])) << exact;
        }
    }
}

}  // namespace
