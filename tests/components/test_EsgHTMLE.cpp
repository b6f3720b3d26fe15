// The markup as a text format: colours, entities, plain text, escaping and form-control tags.

#include <gtest/gtest.h>

#include <random>

#include "EsgHTMLE.h"

using namespace components;

TEST(MarkupColours, HexAndNames) {
    // TColor holds red in its lowest byte and blue in its third, so the byte order is the reverse
    // of the hex text: "#00FF80" becomes 0x80FF00.
    EXPECT_EQ(ColorFromHex("#FF0000"), 0x0000FFu);
    EXPECT_EQ(ColorFromHex("#00FF80"), 0x80FF00u);
    EXPECT_NE(ColorFromHex("#ff0000"), 0x0000FFu);
    EXPECT_EQ(ColorFromName("clred"), 0x0000FFu);
    EXPECT_EQ(ColorFromName("CLRED"), 0u);
    EXPECT_EQ(ColorFromName("clinfobk"), 0x80000018u);
    // ColorFromHex wants capital digits and ColorFromName wants small letters. MarkupColor accepts
    // either case for both forms, so it is the one that fits text written by hand.
    EXPECT_EQ(MarkupColor("CLRED"), 0x0000FFu);
    EXPECT_EQ(MarkupColor("#ff0000"), 0x0000FFu);
    // Characters that are no hexadecimal digits stay within their own channel.
    for (const char* odd : {"#ZZZZZZ", "#!!!!!!", "#\xFF\xFF\xFF\xFF\xFF\xFF", "#", "#1"}) {
        const TColor c = ColorFromHex(odd);
        EXPECT_EQ(c & 0xFF000000u, 0u) << odd;
    }
    EXPECT_EQ(HexByteValue("FF"), 255);
    // Two digits are needed; a single one counts as 0 and not as 15.
    EXPECT_EQ(HexByteValue("F"), 0);
}

TEST(MarkupNumbers, LeadingIntegerAndFontSize) {
    // Leading blanks are skipped, a sign is taken and reading ends at the first character that is
    // no digit. A number too large for an int is held at 2147483647 instead of wrapping round.
    EXPECT_EQ(LeadingInteger("  -12px"), -12);
    EXPECT_EQ(LeadingInteger("x1"), 0);
    EXPECT_EQ(LeadingInteger("99999999999999999999"), 2147483647);
    struct Size {
        const char* tag;
        int points;
    } sizes[] = {{"<FONT SIZE=\"3\">", 12}, {"<FONT SIZE=\"7\">", 7}, {"<FONT SIZE=\"0\">", 0},
                 {"<FONT SIZE=1>", 8}, {"<FONT SIZE=\"5\">", 16}};
    // Sizes 1, 3 and 5 become 8, 12 and 16 points, while 0 and 7 come back unchanged. The quotes
    // may be missing. Because 0 is a possible result, the found flag is what tells that the
    // attribute is there.
    for (const Size& s : sizes) {
        bool found = false;
        EXPECT_EQ(FontSizeAttribute(s.tag, found), s.points) << s.tag;
        EXPECT_TRUE(found);
    }
}

TEST(MarkupText, PlainTextEscapesAndBreaks) {
    EXPECT_EQ(MarkupToPlainText("a<B>b</B><BR>c"), "ab\r\nc");
    // A "<" that no ">" closes is ordinary text and must not swallow the rest of the string.
    EXPECT_EQ(MarkupToPlainText("x<y"), "x<y");
    // Only tags are turned into text here; entities stay as they are written.
    EXPECT_EQ(MarkupToPlainText("a<hr>b&amp;"), "a\r\nb&amp;");
    EXPECT_EQ(EscapeMarkupChars("a&b<c"), "a&amp;b&lt;c");
    EXPECT_EQ(EscapeMarkupChars("\">"), "&quot;&gt;");
    EXPECT_EQ(UnescapeAngleEntities("&lt;b&gt;"), "<b>");
    EXPECT_EQ(UnwrapHashTags("a<#b>c"), "a#bc");
    // Only the brackets round a "#" word go, also when such words are nested. The next case shows
    // that an unclosed "<#" loses its bracket too.
    EXPECT_EQ(UnwrapHashTags("<<#x>#y>"), "#x#y");
    EXPECT_EQ(UnwrapHashTags("a<#b<#c"), "a#b#c");
    EXPECT_EQ(LineBreaksToMarkup("a\r\nb", true), "a<BR>b");
    EXPECT_EQ(LineBreaksToMarkup("a\r\nb", false), "ab");
    EXPECT_EQ(PasswordMask("abc"), "***");
    std::string t = "x&AMP;y";
    EXPECT_TRUE(ReplaceFirstNoCase("&amp;", "&", t));
    EXPECT_EQ(t, "x&y");
    // Positions count from 1, so "b" in "ABC" is at 2.
    EXPECT_EQ(PosNoCase("b", "ABC"), 2);
}

TEST(MarkupText, EntitiesBeforeLayoutAndPerRun) {
    // The entities become single Windows-1252 bytes, 0x80 for the euro and 0xA7 for the section
    // sign, and the line break becomes a tag that the layout can see.
    EXPECT_EQ(PrepareMarkupText("&quot;&EURO;&sect;\r\n"), "\"\x80\xA7<BR>");
    // "&amp;" waits for the run, so an escaped entity shows as written.
    EXPECT_EQ(PrepareMarkupText("a &amp; b"), "a &amp; b");
    EXPECT_EQ(DecodeRunEntities("a &amp; b"), "a & b");
    // What one replacement produces is not decoded again: "&amp;lt;" must end as "&lt;" and not as
    // "<".
    EXPECT_EQ(DecodeRunEntities("&amp;lt;"), "&lt;");
    EXPECT_EQ(DecodeRunEntities("&AMP;&nbsp;&lt;&gt;"), "& <>");
    EXPECT_EQ(DecodeRunEntities(PrepareMarkupText("&amp;quot;")), "&quot;");
    // Control tags keep their escapes for their own decoding.
    EXPECT_EQ(PrepareMarkupText("<CONTROL VALUE=\"&quot;\">&quot;"), "<CONTROL VALUE=\"&quot;\">\"");
    EXPECT_EQ(FirstQuotedValue("<A HREF=\"a?x=1&amp;y=2\">"), "a?x=1&y=2");
}

TEST(MarkupTags, Identification) {
    using T = TMarkupTag;
    struct Case {
        const char* text;
        T tag;
    } cases[] = {
        {"<B>", T::Bold}, {"</B>", T::BoldEnd}, {"<BR>", T::Break}, {"<BLINK>", T::Blink}, {"</BLINK>", T::BlinkEnd},
        {"</BODY>", T::BlinkEnd}, {"<BODY BGCOLOR=\"clred\">", T::Body}, {"<A HREF=\"x\">", T::Anchor},
        {"<AB>", T::Anchor}, {"</A>", T::AnchorEnd}, {"<CONTROL>", T::Control}, {"<E>", T::Error},
        {"</E>", T::ErrorEnd}, {"<FX>", T::Font}, {"</FONT>", T::FontEnd}, {"<HI>", T::Highlight},
        {"</H>", T::HighlightEnd}, {"<HR>", T::Rule}, {"<I>", T::Italic}, {"</I>", T::ItalicEnd},
        {"<IN x=\"5\">", T::Indent}, {"<IMG SRC=\"a\">", T::Image}, {"<LI>", T::ListItem}, {"</LI>", T::ListItemEnd},
        {"<P>", T::Paragraph}, {"</P>", T::ParagraphEnd}, {"<R a=\"9\">", T::Rotate}, {"</R>", T::RotateEnd},
        {"<S>", T::Strike}, {"</S>", T::StrikeEnd}, {"<SH>", T::Shadow}, {"</SH>", T::ShadowEnd},
        {"<sub>", T::Sub}, {"<SUP>", T::Sup}, {"</SUB>", T::SubSupEnd}, {"<U>", T::Underline},
        {"</U>", T::UnderlineEnd}, {"<UL>", T::List}, {"</UL>", T::ListEnd}, {"<Z>", T::Hidden},
        {"</Z>", T::HiddenEnd}, {"<Q>", T::Unknown}, {"<BX>", T::Unknown}, {"<SX>", T::Unknown}, {"<>", T::Unknown},
    };
    // For A and F the first letter is enough, so "<AB>" is an anchor and "<FX>" a font tag, but
    // "<BX>" and "<SX>" are unknown. The 0 is the position of the "<" in the text.
    for (const Case& c : cases) EXPECT_EQ(IdentifyTag(c.text, 0), c.tag) << c.text;
}

TEST(MarkupControls, RoundTripsAndRewrittenOrder) {
    std::string text = "x<CONTROL TYPE=\"edit\" WIDTH=\"40\" ID=\"e1\" VALUE=\"old\" PROP=\"p\">y"
                       "<CONTROL TYPE=\"CHECK\" ID=\"c1\" VALUE=\"TRUE\">"
                       "<CONTROL ID=\"e2\" TYPE=\"COMBO\" VALUE=\"\" WIDTH=\"60\">";
    EXPECT_TRUE(HasControlTag(text));
    const std::string before = text;
    EXPECT_FALSE(WriteControlValue(text, "nope", "v"));
    // An ID that is not found leaves the text untouched.
    EXPECT_EQ(text, before);
    // These values contain what could break the tag: a ">" that would end it early, quotes,
    // finished entities and text that looks like attributes. Each must come back exactly after
    // being written and parsed, and each round works on the text left by the round before.
    for (const std::string value : {"a<b>c", "R&D", "say \"hi\"", "&lt;literal&gt;", "&amp;", "ID=\"z\" TYPE=\"X\"", ""}) {
        ASSERT_TRUE(WriteControlValue(text, "e1", value));
        // Writing rebuilds the tag in a fixed order, ID, VALUE, WIDTH, TYPE, PROP, with the type
        // in capitals. The text on both sides of the tag stays.
        EXPECT_TRUE(text.starts_with("x<CONTROL ID=\"e1\" VALUE=\"" + EscapeMarkupChars(value) +
                                     "\" WIDTH=\"40\" TYPE=\"EDIT\" PROP=\"p\">y"))
            << text;
        const std::size_t b = text.find("<CONTROL");
        std::string type, id, v, width, prop;
        // The first ">" is the end of the tag only because the value is stored escaped.
        ParseControlTag(text.substr(b, text.find('>', b) - b + 1), type, id, v, width, prop);
        EXPECT_EQ(v, value);
        EXPECT_EQ(id, "e1");
        EXPECT_EQ(type, "EDIT");
        EXPECT_EQ(width, "40");
        EXPECT_EQ(prop, "p");
    }
    EXPECT_EQ(ControlPropByID(text, "e1"), "p");
    EXPECT_EQ(ControlPropByID(text, "E1"), "");
    EXPECT_EQ(NextEditableControlID(text, ""), "e1");
    // The search goes on in text order and passes over the check box c1. After the last control,
    // or after an ID that is not there, the result is empty.
    EXPECT_EQ(NextEditableControlID(text, "e1"), "e2");
    EXPECT_EQ(NextEditableControlID(text, "e2"), "");
    EXPECT_EQ(NextEditableControlID(text, "unknown"), "");
}

TEST(MarkupRobustness, TruncatedAndRandomInputs) {
    const std::string sample =
        "<B>a</B> &amp;lt; <FONT COLOR=\"#FF00FF\" SIZE=\"3\">f</FONT><A HREF=\"u\">l</A><#x>"
        "<CONTROL TYPE=\"EDIT\" ID=\"i\" VALUE=\"&quot;v\" WIDTH=\"30\"><IMG SRC=\"IDX:1\" ALIGN=\"TOP\">\r\n<R a=\"90\">";
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 rng(116);
    std::vector<std::string> inputs;
    // Every prefix from the empty string to the whole sample is tried, which cuts tags, quotes and
    // entities at each possible place.
    for (std::size_t n = 0; n <= sample.size(); ++n) inputs.push_back(sample.substr(0, n));
    const char alphabet[] = "<>/\"&;#=ABCDEFHILMNOPRSTUVZabc lt;gt;amp;CONTROL \r\n";
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        // Up to 39 characters are drawn from the alphabet; sizeof counts the terminating zero,
        // hence the - 1.
        for (int k = rng() % 40; k > 0; --k) s += alphabet[rng() % (sizeof alphabet - 1)];
        inputs.push_back(s);
    }
    // The results are ignored: the test is that each call returns on damaged markup. IdentifyTag
    // is called just at a "<".
    for (const std::string& s : inputs) {
        (void)MarkupToPlainText(s);
        (void)UnwrapHashTags(s);
        (void)DecodeRunEntities(PrepareMarkupText(s));
        (void)NextEditableControlID(s, "i");
        std::string copy = s;
        (void)WriteControlValue(copy, "i", s);
        for (std::size_t p = 0; p < s.size(); ++p)
            if (s[p] == '<') (void)IdentifyTag(s, p);
        std::string type, id, v, width, prop;
        ParseControlTag(s, type, id, v, width, prop);
        (void)ColorFromHex(s);
        bool found = false;
        (void)FontSizeAttribute(s, found);
        (void)QuotedValueAfterLetter(s, 'a');
        (void)TagAttribute(s, "SRC");
    }
}
