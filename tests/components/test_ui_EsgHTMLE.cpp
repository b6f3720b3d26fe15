// The markup renderer on a QImage: extents against QFontMetrics of the same font, hits, focus and
// hover rectangles, pictures and form controls, and random markup.

#include <gtest/gtest.h>

#include <QBuffer>
#include <random>

#include "EsgHTMLE.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Runs RenderMarkupText on small markup strings and checks both the values it writes back into
// TMarkupRender and the pixels it leaves on a white image. Render prepares the canvas and the
// request, lets an optional callback adjust the request, and returns the result with the request
// and image for inspection. Expected positions come from the metrics of the same test font:
// left-aligned text starts at x = 1, and line n, counted from 0, starts at n * LineH() when the
// lines are of plain height. The last test feeds truncated and random markup and needs only that
// each call returns with a sensible height.
struct Rendered {
    bool result = false;
    TMarkupRender m;
    QImage image;
};

// Renders markup into a white image of the layout's size plus a margin, with the test font.
Rendered Render(const std::string& markup, TRect layout, const std::function<void(TMarkupRender&)>& setup = {}) {
    Rendered out;
    // The floor of 1 keeps the image valid for a layout far to the negative side; the margin of 20
    // makes drawing outside the layout visible to the tests.
    out.image = WhiteImage(std::max(1, layout.Right + 20), std::max(1, layout.Bottom + 20));
    TCanvas c(&out.image);
    c.Font = TestFont();
    c.Brush.Color = clWhite;
    out.m.Markup = markup;
    out.m.LayoutRect = layout;
    // Runs after the defaults are set, so a test can override any of them, the layout included.
    if (setup) setup(out.m);
    out.result = RenderMarkupText(c, out.m);
    return out;
}

// Whole-pixel advances are rounded, so the sum of several pieces can differ slightly from the
// drawn width; comparisons therefore allow a pixel or two.
int Adv(const std::string& s) { return Metrics(TestFont()).horizontalAdvance(QString::fromLatin1(s.c_str())); }
int LineH() { return Metrics(TestFont()).height(); }

// The order given is the index order: the first colour is picture 0, the one that "IDX:0" names.
TImageList ColourList(std::initializer_list<Qt::GlobalColor> colours) {
    TImageList list(10, 10);
    for (Qt::GlobalColor c : colours) {
        QImage i(10, 10, QImage::Format_RGB32);
        i.fill(c);
        list.Add(i);
    }
    return list;
}

}  // namespace

TEST(MarkupRenderer, EmptyAndPlainText) {
    const Rendered empty = Render("", {0, 0, 200, 50});
    EXPECT_FALSE(empty.result);
    EXPECT_EQ(empty.m.ExtentX, 0);
    // Empty markup still measures one line high, though it has no width.
    EXPECT_EQ(empty.m.ExtentY, LineH());
    const Rendered plain = Render("Hello", {0, 0, 200, 50});
    EXPECT_NEAR(plain.m.ExtentX, Adv("Hello"), 1);
    EXPECT_EQ(plain.m.ExtentY, LineH());
    EXPECT_EQ(plain.m.PlainText, "Hello");
    EXPECT_GT(InkIn(plain.image, 1, 0, 1 + Adv("Hello"), LineH()), 0);
}

TEST(MarkupRenderer, BreaksAndEntities) {
    const Rendered br = Render("a<BR>b", {0, 0, 200, 50});
    const Rendered crlf = Render("a\r\nb", {0, 0, 200, 50});
    EXPECT_EQ(br.m.ExtentY, 2 * LineH());
    EXPECT_EQ(crlf.m.ExtentY, br.m.ExtentY);
    EXPECT_EQ(crlf.m.ExtentX, br.m.ExtentX);
    EXPECT_EQ(crlf.m.PlainText, br.m.PlainText);
    // Either kind of break enters the plain text as a single "\r", so the "\n" of a CR LF pair is
    // not kept.
    EXPECT_EQ(br.m.PlainText, "a\rb");
    // An escaped ampersand shows as one, and an escaped entity as written.
    const Rendered amp = Render("a &amp; b", {0, 0, 200, 50}, [](TMarkupRender& m) { m.WordWrap = false; });
    EXPECT_EQ(amp.m.PlainText, "a & b");
    EXPECT_NEAR(amp.m.ExtentX, Adv("a & b"), 1);
    // Entities are decoded once: "&amp;" turns into "&", and the "&lt;" this forms is not decoded
    // again.
    EXPECT_EQ(Render("&amp;lt;", {0, 0, 200, 50}).m.PlainText, "&lt;");
    // A non-breaking space comes out as an ordinary blank and is kept at the end of the text.
    EXPECT_EQ(Render("x&lt;y&gt;&nbsp;", {0, 0, 200, 50}).m.PlainText, "x<y> ");
}

TEST(MarkupRenderer, PlainTextIsTheSameForEveryKindOfCall) {
    const std::string markup = "<B>one</B> two<BR><A HREF=\"x\">three</A>";
    const Rendered drawn = Render(markup, {0, 0, 300, 100});
    const Rendered measured = Render(markup, {0, 0, 300, 100}, [](TMarkupRender& m) { m.MeasureOnly = true; });
    const Rendered hit = Render(markup, {0, 0, 300, 100}, [](TMarkupRender& m) { m.HitTestOnly = true; });
    // The plain text leaves out the tags and is filled in whether the call draws, measures or
    // hit-tests.
    EXPECT_EQ(measured.m.PlainText, "one two\rthree");
    EXPECT_EQ(drawn.m.PlainText, measured.m.PlainText);
    EXPECT_EQ(hit.m.PlainText, measured.m.PlainText);
}

TEST(MarkupRenderer, WordWrap) {
    // Wide enough for "aaa bb" but not for the final "b", so the line must break at the blank and
    // move the whole word down.
    const int width = Adv("aaa bb") + 1;
    const Rendered wrapped = Render("aaa bbb", {0, 0, width, 100});
    EXPECT_EQ(wrapped.m.ExtentY, 2 * LineH());
    // The width is that of the widest line, without the blank at the break.
    EXPECT_NEAR(wrapped.m.ExtentX, std::max(Adv("aaa"), Adv("bbb")), 1);
    EXPECT_GT(InkIn(wrapped.image, 0, LineH(), width, 2 * LineH()), 0);  // bbb on the second line
    // A single word has no blank to break at, so it stays on one line and the extent grows past
    // the 20 pixel layout.
    const Rendered longWord = Render("abcdefghijkl", {0, 0, 20, 100});
    EXPECT_EQ(longWord.m.ExtentY, LineH());
    EXPECT_NEAR(longWord.m.ExtentX, Adv("abcdefghijkl"), 1);
}

TEST(MarkupRenderer, EllipsisAndDroppedRestWithoutWordWrap) {
    const int width = Adv("xxxx") + 2;
    auto noWrap = [](TMarkupRender& m) { m.WordWrap = false; };
    // The first run of a line is cut with an ellipsis at the right edge.
    const Rendered first = Render("xxxxxxxxxxxxxxxx", {0, 0, width, 100}, noWrap);
    EXPECT_GT(InkIn(first.image, 0, 0, width, LineH()), 0);
    // The image is 20 pixels wider than the layout, so a run that was not cut would leave ink
    // here.
    EXPECT_EQ(InkIn(first.image, width, 0, first.image.width(), first.image.height()), 0);
    // A later run that overflows after a blank ends the text: the second line is not drawn.
    const Rendered later = Render("xx <B>yyy</B><BR>zzz", {0, 0, width, 100}, noWrap);
    // "xx " fits, but "yyy" does not. The text ends there, so the break after it adds no second
    // line to the height.
    EXPECT_EQ(later.m.ExtentY, LineH());
    EXPECT_EQ(InkIn(later.image, 0, LineH() + 1, later.image.width(), later.image.height()), 0);
}

TEST(MarkupRenderer, CutOffAtTheBottom) {
    const std::string five = "1<BR>2<BR>3<BR>4<BR>5";
    // Two lines fit with 2 pixels to spare; a third would need a whole line height more.
    const TRect twoLines{0, 0, 100, 2 * LineH() + 2};
    const Rendered drawn = Render(five, twoLines);
    EXPECT_EQ(drawn.m.ExtentY, 2 * LineH());
    EXPECT_EQ(InkIn(drawn.image, 0, 2 * LineH() + 1, 100, drawn.image.height()), 0);
    const Rendered measured = Render(five, twoLines, [](TMarkupRender& m) { m.MeasureOnly = true; });
    // Measuring ignores the bottom edge, so a caller can learn the full height before choosing a
    // layout.
    EXPECT_EQ(measured.m.ExtentY, 5 * LineH());
}

TEST(MarkupRenderer, SecondAnchorUnderTheMouse) {
    const std::string markup = "<A HREF=\"one\">first</A> <A HREF=\"a?x=1&amp;y=2\">second</A>";
    // One pixel of left inset, the first link with its blank, then three letters: a point inside
    // "second".
    const int x = 1 + Adv("first ") + Adv("sec");
    const Rendered r = Render(markup, {0, 0, 300, 40}, [&](TMarkupRender& m) {
        m.MouseX = x;
        m.MouseY = LineH() / 2;
    });
    EXPECT_TRUE(r.result);
    // The HREF value is entity-decoded before it is reported.
    EXPECT_EQ(r.m.HitAnchor, "a?x=1&y=2");
    // Anchors under the mouse are counted from 1, with -1 for none.
    EXPECT_EQ(r.m.AnchorUnderMouse, 2);
    EXPECT_EQ(r.m.AnchorCount, 2);
    EXPECT_NEAR(r.m.AnchorUnderMouseRect.Left, 1 + Adv("first "), 1);
    EXPECT_NEAR(r.m.AnchorUnderMouseRect.Right, 1 + Adv("first second"), 2);
    EXPECT_EQ(r.m.AnchorUnderMouseRect.Top, 0);
    const Rendered miss = Render(markup, {0, 0, 300, 40}, [&](TMarkupRender& m) {
        m.MouseX = 250;
        m.MouseY = LineH() / 2;
        m.HitAnchor = "kept";
    });
    EXPECT_FALSE(miss.result);
    // HitAnchor is written only on a hit. A caller must look at the result first, or it may read a
    // value left from before.
    EXPECT_EQ(miss.m.HitAnchor, "kept");
    EXPECT_EQ(miss.m.AnchorUnderMouse, -1);
}

// A link in a right-aligned, centred or indented paragraph, of text or a picture, is hit where it
// is drawn, and only there, whether the call draws or only hit-tests.
TEST(MarkupRenderer, AnchorsAreHitWhereTheyAreDrawn) {
    const TImageList list = ColourList({Qt::red});  // 10 x 10
    const int w = Adv("link");
    struct Case {
        // Used only to tell the cases apart in failure messages.
        const char* name;
        std::string markup;
        int line;       // the line the anchor stands on
        int on, off;    // a point on the anchor, and where it would stand in a left-aligned paragraph
        int left;       // where the anchor's text begins; -1 for a picture
        std::string anchor;
    };
    // With a link 40 pixels wide, the right-aligned case expects it from 260 to 300: 280 hits it,
    // while 21, its place if left-aligned, must miss. Centred, it starts at 1 + (299 - 40) / 2 =
    // 130; with an indent of 80, at 81. The right-aligned picture covers the last 10 pixels, so
    // 295 is its middle.
    const std::vector<Case> cases = {
        {"right", "<P ALIGN=\"RIGHT\"><A HREF=\"x\">link</A></P>", 0, 300 - w / 2, 1 + w / 2, 300 - w, "x"},
        {"centre", "<P ALIGN=\"CENTER\"><A HREF=\"x\">link</A></P>", 0, 150, 1 + w / 2, 1 + (299 - w) / 2, "x"},
        {"indent", "<P INDENT=\"80\"><A HREF=\"x\">link</A></P>", 0, 81 + w / 2, 1 + w / 2, 81, "x"},
        {"right after a left line", "left<BR><P ALIGN=\"RIGHT\"><A HREF=\"x\">link</A></P>", 1, 300 - w / 2,
         1 + w / 2, 300 - w, "x"},
        {"picture after text", "ab<A HREF=\"p\"><IMG SRC=\"IDX:0\"></A>", 0, 1 + Adv("ab") + 5, 3, -1, "p"},
        {"right-aligned picture", "<P ALIGN=\"RIGHT\"><A HREF=\"p\"><IMG SRC=\"IDX:0\"></A></P>", 0, 295, 6, -1, "p"},
    };
    for (const Case& c : cases) {
        for (bool hitTestOnly : {false, true}) {
            auto at = [&](int x) {
                return Render(c.markup, {0, 0, 300, 40}, [&](TMarkupRender& m) {
                    // The request holds a pointer, so the list has to stay alive during the call.
                    m.ImageList = &list;
                    m.MouseX = x;
                    // Five pixels below the line's top falls within both the text and the 10 pixel
                    // picture.
                    m.MouseY = c.line * LineH() + 5;
                    m.HitTestOnly = hitTestOnly;
                    // A marker value, so that a miss can be told from a hit that reported some
                    // other anchor.
                    m.HitAnchor = "none";
                });
            };
            const Rendered on = at(c.on);
            EXPECT_TRUE(on.result) << c.name << " " << hitTestOnly;
            EXPECT_EQ(on.m.HitAnchor, c.anchor) << c.name << " " << hitTestOnly;
            // The rectangle is checked only for text links in calls that draw; pictures are left
            // out by their -1.
            if (c.left >= 0 && !hitTestOnly) {
                EXPECT_NEAR(on.m.AnchorUnderMouseRect.Left, c.left, 2) << c.name;
                EXPECT_NEAR(on.m.AnchorUnderMouseRect.Right, c.left + w, 2) << c.name;
            }
            const Rendered off = at(c.off);
            EXPECT_FALSE(off.result) << c.name << " " << hitTestOnly;
            EXPECT_EQ(off.m.HitAnchor, "none") << c.name << " " << hitTestOnly;
        }
    }
}

TEST(MarkupRenderer, FocusFrameOfTheFirstAnchor) {
    const Rendered r = Render("<A HREF=\"one\">first</A> <A HREF=\"two\">x</A>", {0, 0, 300, 40},
                              [](TMarkupRender& m) { m.FocusAnchor = 0; });
    // The focus index counts from 0, unlike AnchorUnderMouse and HoverAnchor, which count from 1.
    // The focused link's HREF comes back here.
    EXPECT_EQ(r.m.FocusAnchorValue, "one");
    // The dotted frame starts one pixel left of the anchor's text, at the top of a line of "gh".
    EXPECT_EQ(At(r.image, 0, 0), QColor(Qt::black));
    // White because it is the gap between two dots of the frame; a solid line would be black here
    // too.
    EXPECT_EQ(At(r.image, 1, 0), QColor(Qt::white));
}

TEST(MarkupRenderer, PicturesFromTheImageList) {
    // Valid indexes are 0 to 2, so 3 tests the first one past the end and -1 the one below the
    // start.
    const TImageList list = ColourList({Qt::red, Qt::blue, Qt::green});
    auto with = [&](TMarkupRender& m) { m.ImageList = &list; };
    const Rendered three = Render("a<IMG SRC=\"IDX:3\">b", {0, 0, 200, 40}, with);
    // A picture that cannot be found takes no room, so "a" and "b" stand side by side.
    EXPECT_NEAR(three.m.ExtentX, Adv("ab"), 1);
    const Rendered minus = Render("a<IMG SRC=\"IDX:-1\">b", {0, 0, 200, 40}, with);
    EXPECT_NEAR(minus.m.ExtentX, Adv("ab"), 1);
    const Rendered two = Render("a<IMG SRC=\"IDX:2\">b", {0, 0, 200, 40}, with);
    EXPECT_NEAR(two.m.ExtentX, Adv("ab") + 10, 1);
    // The middle of the picture, which starts right after the "a".
    EXPECT_EQ(At(two.image, 1 + Adv("a") + 5, 5), QColor(Qt::green));
    // Neither bad index may fall back to the last picture, the green one.
    for (const Rendered* none : {&three, &minus})
        for (int x = 0; x < 40; ++x) ASSERT_NE(At(none->image, x, 5), QColor(Qt::green));
}

TEST(MarkupRenderer, AltPictureUnderTheMouse) {
    const TImageList list = ColourList({Qt::red, Qt::blue});
    const Rendered r = Render("<A HREF=\"p\"><IMG SRC=\"IDX:0\" ALT=\"IDX:1\"></A>", {0, 0, 100, 40}, [&](TMarkupRender& m) {
        m.ImageList = &list;
        m.MouseX = 5;
        m.MouseY = 5;
    });
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.m.HitAnchor, "p");
    // ALT replaces the normal picture only while the mouse is over it; the second call leaves the
    // mouse position unset and shows the red one.
    EXPECT_EQ(At(r.image, 5, 5), QColor(Qt::blue));
    const Rendered away = Render("<A HREF=\"p\"><IMG SRC=\"IDX:0\" ALT=\"IDX:1\"></A>", {0, 0, 100, 40},
                                 [&](TMarkupRender& m) { m.ImageList = &list; });
    EXPECT_FALSE(away.result);
    EXPECT_EQ(At(away.image, 5, 5), QColor(Qt::red));
}

TEST(MarkupRenderer, FormControls) {
    const std::string markup = "x <CONTROL TYPE=\"EDIT\" ID=\"e1\" VALUE=\"R&amp;D\" WIDTH=\"40\">";
    // A hit test with a preset ControlID finds the control by that ID, even though the mouse is
    // far outside the image. This is how a caller can fetch a control's rectangle, type and value.
    const Rendered hit = Render(markup, {0, 0, 300, 40}, [](TMarkupRender& m) {
        m.HitTestOnly = true;
        m.ControlID = "e1";
        m.MouseX = m.MouseY = -100;
    });
    EXPECT_TRUE(hit.result);
    // A control reports the fixed word "ctrl" as its anchor, which tells it from a link.
    EXPECT_EQ(hit.m.HitAnchor, "ctrl");
    EXPECT_EQ(hit.m.ControlType, "EDIT");
    EXPECT_EQ(hit.m.ControlValue, "R&D");
    EXPECT_EQ(hit.m.ControlID, "e1");
    const int left = 1 + Adv("x ");
    EXPECT_NEAR(hit.m.ControlRect.Left, left, 1);
    EXPECT_EQ(hit.m.ControlRect.Width(), 40);
    // The height follows the font, with 6 pixels added around the text.
    EXPECT_EQ(hit.m.ControlRect.Height(), LineH() + 6);
    // Without HitTestOnly the incoming ID is cleared and nothing is hit away from the control.
    const Rendered drawn = Render(markup, {0, 0, 300, 40}, [](TMarkupRender& m) { m.ControlID = "e1"; });
    EXPECT_FALSE(drawn.result);
    EXPECT_EQ(drawn.m.ControlID, "");

    const Rendered check = Render("<CONTROL TYPE=\"CHECK\" ID=\"c\" VALUE=\"true\" WIDTH=\"100\">", {0, 0, 300, 40});
    // A check box takes 16 pixels, whatever WIDTH says.
    EXPECT_EQ(check.m.ExtentX, 16);
    const Rendered unticked = Render("<CONTROL TYPE=\"CHECK\" ID=\"c\" VALUE=\"false\" WIDTH=\"100\">", {0, 0, 300, 40});
    // The line is at least as tall as the 16 pixel box, which sits at its bottom. With a text
    // height of 14, bottom is 16 and the box's inside is searched from row 3 to row 13. The tick
    // must add more than 5 pixels, so stray differences do not count.
    const int bottom = std::max(16, LineH());
    EXPECT_GT(InkIn(check.image, 4, bottom - 13, 14, bottom - 2), InkIn(unticked.image, 4, bottom - 13, 14, bottom - 2) + 5);
    // A control whose width is no whole number takes no room and draws nothing.
    const Rendered odd = Render("a<CONTROL TYPE=\"EDIT\" ID=\"e\" VALUE=\"v\" WIDTH=\"4x\">b", {0, 0, 300, 40});
    EXPECT_NEAR(odd.m.ExtentX, Adv("ab"), 1);
}

TEST(MarkupRenderer, ControlValuesShowTheirAmpersands) {
    // Values are drawn without prefix processing: two ampersands show as two.
    const Rendered two = Render("<CONTROL TYPE=\"EDIT\" ID=\"e\" VALUE=\"&amp;&amp;\" WIDTH=\"60\">", {0, 0, 100, 40});
    const Rendered one = Render("<CONTROL TYPE=\"EDIT\" ID=\"e\" VALUE=\"&amp;\" WIDTH=\"60\">", {0, 0, 100, 40});
    // The ink of an empty control is its frame alone; subtracting it leaves only the ink of the
    // value.
    const int frame = InkIn(Render("<CONTROL TYPE=\"EDIT\" ID=\"e\" VALUE=\"\" WIDTH=\"60\">", {0, 0, 100, 40}).image, 0, 0, 100, 40);
    const int inkTwo = InkIn(two.image, 0, 0, 100, 40) - frame;
    const int inkOne = InkIn(one.image, 0, 0, 100, 40) - frame;
    EXPECT_GT(inkOne, 0);
    // Two ampersands should give about twice the ink of one, while a collapsed pair would give the
    // same. The limit lies between: if one leaves 20 pixels, two must leave more than 30.
    EXPECT_GT(inkTwo, inkOne * 3 / 2);
}

TEST(MarkupRenderer, AnchorColoursHoverAndSelection) {
    // Each match adds 1, because the predicate's bool converts to a number.
    auto count = [](const QImage& image, auto pred) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += pred(QColor(image.pixel(x, y)));
        return n;
    };
    // Loose limits rather than exact colours, as smoothed glyph edges blend with the background.
    auto blue = [](const QColor& c) { return c.blue() > 180 && c.red() < 100 && c.green() < 100; };
    auto yellow = [](const QColor& c) { return c.red() > 240 && c.green() > 240 && c.blue() < 40; };
    const Rendered link = Render("<A HREF=\"x\">link</A>", {0, 0, 100, 30});
    EXPECT_GT(count(link.image, blue), 5);
    const Rendered selected = Render("<A HREF=\"x\">link</A>", {0, 0, 100, 30}, [](TMarkupRender& m) { m.Selected = true; });
    // Selection takes away the link colour, so no blue may remain.
    EXPECT_EQ(count(selected.image, blue), 0);
    const Rendered hovered = Render("<A HREF=\"x\">link</A> <A HREF=\"y\">more</A>", {0, 0, 150, 30}, [](TMarkupRender& m) {
        // The second link is chosen by its number, without any mouse position; only its background
        // may turn yellow.
        m.HoverBackColor = clYellow;
        m.HoverOnly = true;
        m.HoverAnchor = 2;
    });
    EXPECT_EQ(count(hovered.image.copy(0, 0, 1 + Adv("link"), 30), yellow), 0);
    EXPECT_GT(count(hovered.image.copy(1 + Adv("link "), 0, Adv("more"), 30), yellow), 20);
}

TEST(MarkupRenderer, NestedListsStartNewLines) {
    const Rendered r = Render("<UL><LI>a<LI>b<UL><LI>c</UL></UL>", {0, 0, 300, 200});
    EXPECT_EQ(r.m.PlainText, "abc");
    EXPECT_EQ(r.m.ExtentY, 4 * LineH());  // the list opening, a, b, then the nested list opening c
    // Finds the first column with ink inside one line's band, or -1 when the line is blank.
    auto leftmostInk = [&](int line) {
        for (int x = 0; x < 300; ++x)
            if (InkIn(r.image, x, line * LineH(), x + 1, (line + 1) * LineH()) > 0) return x;
        return -1;
    };
    const int a = leftmostInk(1);
    const int b = leftmostInk(2);
    const int c = leftmostInk(3);
    // Rules out -1 first; otherwise two blank lines would compare as equally indented.
    EXPECT_GE(a, 0);
    EXPECT_NEAR(a, b, 2);
    EXPECT_GT(c, b + 8);  // one level deeper
}

TEST(MarkupRenderer, ColoursAndFonts) {
    // Covers both ways to write a colour, by name and as hex digits.
    const Rendered r = Render("<FONT COLOR=\"clred\">RRRR</FONT><FONT COLOR=\"#0000FF\">BBBB</FONT>", {0, 0, 300, 40},
                              [](TMarkupRender& m) { m.WordWrap = false; });
    int red = 0;
    int blue = 0;
    for (int y = 0; y < LineH(); ++y)
        for (int x = 0; x < 300; ++x) {
            const QColor c = At(r.image, x, y);
            red += c.red() > 200 && c.blue() < 80 && c.green() < 80;
            blue += c.blue() > 200 && c.red() < 80 && c.green() < 80;
        }
    EXPECT_GT(red, 5);
    EXPECT_GT(blue, 5);
    const Rendered big = Render("<FONT SIZE=\"7\">X</FONT>", {0, 0, 300, 60}, [](TMarkupRender& m) { m.MeasureOnly = true; });
    TFont seven = TestFont();
    seven.SetSize(7);
    // A line is never lower than the base font, so a smaller size leaves its height unchanged.
    EXPECT_EQ(big.m.ExtentY, std::max(LineH(), Metrics(seven).height()));
    const Rendered body = Render("<BODY BGCOLOR=\"clyellow\">x", {0, 0, 50, 30});
    // The body colour fills the layout, here 50 by 30, even where there is no text; x = 55 lies in
    // the margin and stays white.
    EXPECT_EQ(At(body.image, 40, 20), QColor(Qt::yellow));
    EXPECT_EQ(At(body.image, 55, 20), QColor(Qt::white));
}

TEST(MarkupRenderer, HiddenBlinkRuleAndUnknownTags) {
    const Rendered hidden = Render("<Z>secret</Z>x<Q>y", {0, 0, 200, 40});
    // Text inside Z is hidden and takes no width, yet it stays in the plain text. The unknown tag
    // Q is skipped without a trace.
    EXPECT_EQ(hidden.m.PlainText, "secretxy");
    EXPECT_NEAR(hidden.m.ExtentX, Adv("xy"), 1);
    const Rendered blinkOff = Render("<BLINK>HHHH</BLINK>", {0, 0, 200, 40});
    // Blinking text is drawn only while BlinkOn is set, and it is off here.
    EXPECT_EQ(InkIn(blinkOff.image, 0, 0, 200, 40), 0);
    const Rendered blinkOn = Render("<BLINK>HHHH</BLINK>", {0, 0, 200, 40}, [](TMarkupRender& m) { m.BlinkOn = true; });
    EXPECT_GT(InkIn(blinkOn.image, 0, 0, 200, 40), 0);
    const Rendered rule = Render("a<HR>b", {0, 0, 100, 60});
    // The rule ends the line of "a" but adds no height of its own: "b" follows on the second line.
    EXPECT_EQ(rule.m.ExtentY, 2 * LineH());
    // The rule lies just below the top of the second line and runs to the layout's right edge, so
    // column 99 is black and column 100 is not.
    EXPECT_EQ(At(rule.image, 50, LineH() + 1), QColor(Qt::black));
    EXPECT_EQ(At(rule.image, 99, LineH() + 1), QColor(Qt::black));
    EXPECT_EQ(At(rule.image, 100, LineH() + 1), QColor(Qt::white));
    // A sub- or superscript makes the line taller by a quarter of the text height.
    const Rendered sub = Render("a<SUB>1</SUB>", {0, 0, 100, 60}, [](TMarkupRender& m) { m.MeasureOnly = true; });
    // The quarter is a whole-number division: a text height of 15 gives 15 + 3 = 18.
    EXPECT_EQ(sub.m.ExtentY, LineH() + LineH() / 4);
    // The shadow copy is drawn in its colour, offset right and down.
    const Rendered shadow = Render("<SH>H</SH>", {0, 0, 100, 40}, [](TMarkupRender& m) {
        m.ShadowColor = clRed;
        m.ShadowOffset = 3;
    });
    int red = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor c = At(shadow.image, x, y);
            red += c.red() > 200 && c.green() < 80;
        }
    EXPECT_GT(red, 3);
}

TEST(MarkupRenderer, RotatedRunsRiseFromTheirLine) {
    // Turned by 90 degrees, the run goes up from its line and is not cut to the line's box.
    const Rendered r = Render("<BR><BR><BR><BR>x<R a=\"90\">HHHH</R>", {0, 0, 100, 100});
    const int lineTop = 4 * LineH();
    EXPECT_GT(InkIn(r.image, 0, 0, 100, lineTop - 2), 0);
    // Turned upright, the run is about one line height wide, so nothing may appear further right
    // than that plus a small allowance.
    EXPECT_EQ(InkIn(r.image, Adv("x") + LineH() + 4, 0, 100, 100), 0);
    const Rendered plain = Render("<BR><BR><BR><BR>xHHHH", {0, 0, 100, 100});
    // The same text without rotation leaves the upper lines empty, which shows that the ink above
    // came from the turn.
    EXPECT_EQ(InkIn(plain.image, 0, 0, 100, lineTop - 2), 0);
}

TEST(MarkupRenderer, TiledBodyBackgroundAndShellIcons) {
    App();
    TPictureContainer pictures;
    QImage tile(4, 4, QImage::Format_RGB32);
    tile.fill(Qt::red);
    QByteArray bytes;
    // The picture item is given encoded image data, so the tile is first written as a PNG into
    // memory. The buffer must be open for writing before the save.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    TPictureItem* item = pictures.Items().Add();
    item->Name = "tile";
    item->Picture().ReadData(TPictureBytes(bytes.begin(), bytes.end()));
    // BACKGROUND is looked up by name in the container. Three 4 pixel tiles cover 12 pixels, but
    // the layout ends at 10, so the third is cut.
    const Rendered body = Render("<BODY BACKGROUND=\"tile\">", {0, 0, 10, 10}, [&](TMarkupRender& m) { m.Pictures = &pictures; });
    EXPECT_EQ(At(body.image, 9, 9), QColor(Qt::red));
    EXPECT_EQ(At(body.image, 10, 9), QColor(Qt::white));  // tiled under the layout's clip
    EXPECT_EQ(At(body.image, 9, 10), QColor(Qt::white));
    // Shell icons come from the icon provider; a number outside its icons gives no picture.
    EXPECT_NEAR(Render("a<IMG SRC=\"SSYS:99\">b", {0, 0, 200, 40}).m.ExtentX, Adv("ab"), 1);
    const int small = Render("a<IMG SRC=\"SSYS:5\">b", {0, 0, 200, 60}).m.ExtentX - Adv("ab");
    // Whether the system supplies an icon varies, so two outcomes pass: no added width, or the 16
    // pixels of a small icon. Large icons below are held to 0 or 32.
    EXPECT_TRUE(std::abs(small) <= 1 || std::abs(small - 16) <= 1) << small;
    const int large = Render("a<IMG SRC=\"LSYS:/tmp\">b", {0, 0, 200, 60}).m.ExtentX - Adv("ab");
    EXPECT_TRUE(std::abs(large) <= 1 || std::abs(large - 32) <= 1) << large;
}

TEST(MarkupRenderer, RandomMarkupEnds) {
    QImage image = WhiteImage(120, 40);
    TCanvas c(&image);
    c.Font = TestFont();
    const TImageList list = ColourList({Qt::red});
    // The cache and the container are shared by all inputs, so state left by one call is met by
    // the next.
    THTMLPictureCache cache;
    TPictureContainer pictures;
    // One piece of markup that uses many tags. Its last lines set widths, indents and angles to
    // 2147483647, the largest 32-bit int, where adding even 1 in plain int arithmetic would
    // overflow.
    const std::string sample =
        "<P ALIGN=\"RIGHT\" INDENT=\"3\" BGCOLOR=\"#FF0000\"><B>a</B> &amp;lt; <FONT FACE=\"x\" COLOR=\"clred\" SIZE=\"3\" "
        "BGCOLOR=\"#00FF00\">f</FONT><A HREF=\"u\">l<IMG SRC=\"IDX:0\" ALIGN=\"TOP\"></A><#x><HI>h</H><E>e</E><SH>s</SH>"
        "<CONTROL TYPE=\"COMBO\" ID=\"i\" VALUE=\"&quot;v\" WIDTH=\"30\"><CONTROL TYPE=\"BUTTON\" ID=\"b\" VALUE=\"&\" WIDTH=\"30\">"
        "<SUB>1</SUB><SUP>2</SUP><Z>z</Z><IN x=\"50\"><R a=\"90\">r</R><UL><LI>i</UL><HR><BLINK>b</BLINK></P>"
        "<IMG SRC=\"http://x/y.png\"><IMG SRC=\"name\"><IMG SRC=\"SSYS:1\">\r\n"
        "<IN x=\"2147483647\"><IMG SRC=\"IDX:0\" WIDTH=\"2147483647\" HEIGHT=\"2147483647\"><P INDENT=\"2147483647\">"
        "<CONTROL TYPE=\"EDIT\" ID=\"q\" WIDTH=\"2147483647\"><R a=\"2147483647\">r</R><FONT SIZE=\"2147483647\">f";
    std::vector<std::string> inputs;
    // Prefixes of length 0, 3, 6 and so on cut the sample in the middle of tags, quoted values and
    // entities.
    for (std::size_t n = 0; n <= sample.size(); n += 3) inputs.push_back(sample.substr(0, n));
    // The seed is fixed, so a failing input turns up again on the next run.
    std::mt19937 rng(117);
    // Brackets, quotes, digits and pieces of entities and tag names, so that random strings often
    // come close to real markup.
    const char alphabet[] = "<>/\"&;#=ABCDEFHILMNOPRSTUVZabx lt;gt;amp;IDX:0CONTROL TYPE=\"CHECK\"\r\n ";
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        // Builds 0 to 49 characters; the - 1 leaves out the terminating zero of the array.
        for (int k = rng() % 50; k > 0; --k) s += alphabet[rng() % (sizeof alphabet - 1)];
        inputs.push_back(s);
    }
    for (const std::string& s : inputs) {
        for (bool wrap : {true, false}) {
            TMarkupRender m;
            m.Markup = s;
            // The right edge ranges from -20 to 119, so empty and negative layouts occur as well.
            // The cast comes before the subtraction, which would otherwise wrap around in unsigned
            // arithmetic.
            m.LayoutRect = {0, 0, static_cast<int>(rng() % 140) - 20, 40};
            m.ImageList = &list;
            m.WordWrap = wrap;
            m.MouseX = static_cast<int>(rng() % 120);
            m.MouseY = static_cast<int>(rng() % 40);
            m.FocusAnchor = 0;
            m.PictureCache = &cache;
            m.Pictures = &pictures;
            // Drawn independently of MeasureOnly, so about one call in sixteen has both set.
            m.HitTestOnly = rng() % 4 == 0;
            m.MeasureOnly = rng() % 4 == 0;
            (void)RenderMarkupText(c, m);
            // The main check is that the call returned at all; beyond that, the height may not go
            // negative.
            ASSERT_GE(m.ExtentY, 0);
        }
    }
}
