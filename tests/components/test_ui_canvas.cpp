// The canvas on a QImage: shapes end before their right and bottom edges, lines before their end
// point, prefix processing of texts, clipping, rotated text, frame controls and the colours.

#include <gtest/gtest.h>

#include "ExtUtil.h"
#include "qt_colour.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

// Paints on small white QImages through TCanvas and the drawing helpers, then reads single pixels
// or ink counts back. Where a test puts the canvas in an inner block, painting has ended before
// the image is examined. Expected text sizes come from the metrics of the same font, so they do
// not depend on which font is installed. Rectangles are half open: right and bottom lie one past
// the last pixel, and the probes sit on both sides of that border.
TEST(Canvas, RectangleAndLineEdges) {
    QImage image = WhiteImage(10, 10);
    {
        TCanvas c(&image);
        c.Brush.Color = clRed;
        c.Pen.Color = clBlack;
        // Covers columns 1 to 4 and rows 1 to 3, with the pen on the outline and the brush inside.
        c.Rectangle(1, 1, 5, 4);
        c.MoveTo(0, 6);
        c.LineTo(5, 6);
        c.MoveTo(6, 0);
        // The diagonal sets (6, 0), (7, 1) and (8, 2) and stops short of (9, 3).
        c.LineTo(9, 3);
    }
    EXPECT_EQ(At(image, 1, 1), QColor(Qt::black));
    EXPECT_EQ(At(image, 4, 1), QColor(Qt::black));   // right edge at Right - 1
    EXPECT_EQ(At(image, 5, 1), QColor(Qt::white));
    EXPECT_EQ(At(image, 1, 3), QColor(Qt::black));   // bottom edge at Bottom - 1
    EXPECT_EQ(At(image, 1, 4), QColor(Qt::white));
    EXPECT_EQ(At(image, 2, 2), QColor(Qt::red));
    EXPECT_EQ(At(image, 4, 6), QColor(Qt::black));
    EXPECT_EQ(At(image, 5, 6), QColor(Qt::white));   // the end point is not drawn
    EXPECT_EQ(At(image, 8, 2), QColor(Qt::black));
    EXPECT_EQ(At(image, 9, 3), QColor(Qt::white));
}

TEST(Canvas, FillRectClipAndTransparentText) {
    QImage image = WhiteImage(20, 20);
    {
        TCanvas c(&image);
        c.SetClipRect({0, 0, 10, 20});
        c.Brush.Color = clBlue;
        // Columns 5 to 14 are asked for, but the clip ends before 10, so 9 is the last blue one.
        c.FillRect({5, 5, 15, 15});
        c.RemoveClip();
        // The clip is already removed here, so it is the clear brush alone that keeps the top rows
        // white.
        c.Brush.Style = TBrushStyle::bsClear;
        c.FillRect({0, 0, 20, 2});
    }
    EXPECT_EQ(At(image, 9, 9), QColor(Qt::blue));
    EXPECT_EQ(At(image, 10, 9), QColor(Qt::white));
    EXPECT_EQ(At(image, 1, 1), QColor(Qt::white));
}

TEST(Canvas, PrefixProcessingAndNoPrefix) {
    QImage image = WhiteImage(200, 40);
    TCanvas c(&image);
    c.Font = TestFont();
    const QFontMetrics fm = Metrics(c.Font);
    TRect r{0, 0, 200, 40};
    // DT_CALCRECT draws nothing and writes the measured size into r, which is why r is set afresh
    // before the next call. The doubled ampersand counts as one character unless DT_NOPREFIX is
    // given.
    c.DrawText("a&&b", r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.Width(), fm.horizontalAdvance("a&b"));
    r = {0, 0, 200, 40};
    c.DrawText("a&&b", r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.Width(), fm.horizontalAdvance("a&&b"));
    EXPECT_EQ(r.Height(), fm.height());
    EXPECT_EQ(c.TextWidth("abc"), fm.horizontalAdvance("abc"));
    EXPECT_EQ(c.TextHeight("gh"), fm.height());
    // "&x" underlines the x: more ink below the base line than for "x" alone.
    TRect a{0, 0, 100, 20};
    c.DrawText("&x", a, DT_SINGLELINE);
    TRect b{100, 0, 200, 20};
    c.DrawText("x", b, DT_SINGLELINE);
    // The first row below the base line. The letter x does not reach down there, so additional ink
    // must come from the underline.
    const int below = fm.ascent() + 1;
    EXPECT_GT(InkIn(image, 0, below, 100, 20), InkIn(image, 100, below, 200, 20));
}

TEST(Canvas, WordBreakEllipsisAndAlignment) {
    QImage image = WhiteImage(200, 80);
    TCanvas c(&image);
    c.Font = TestFont();
    const QFontMetrics fm = Metrics(c.Font);
    // Just wide enough for "aaa bb", so "aaa bbb" has to break at the space. DrawText returns the
    // height of both lines.
    TRect r{0, 0, fm.horizontalAdvance("aaa bb"), 80};
    EXPECT_EQ(c.DrawText("aaa bbb", r, DT_CALCRECT | DT_WORDBREAK), 2 * fm.height());
    TRect e{0, 0, 30, 20};
    c.DrawText("wwwwwwwwwwww", e, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ(InkIn(image, 30, 0, 200, 20), 0);  // clipped to the rectangle
    TRect right{100, 40, 200, 60};
    c.DrawText("x", right, DT_SINGLELINE | DT_RIGHT);
    // The ink has to lie within one advance width of the right edge, while columns 100 to 179 stay
    // empty.
    EXPECT_GT(InkIn(image, 200 - fm.horizontalAdvance("x"), 40, 200, 60), 0);
    EXPECT_EQ(InkIn(image, 100, 40, 180, 60), 0);
}

TEST(Canvas, RotatedTextRunsUpwards) {
    QImage image = WhiteImage(60, 60);
    {
        TCanvas c(&image);
        c.Font = TestFont();
        // Escapement counts tenths of a degree, so 900 is a quarter turn.
        c.Font.Escapement = 900;
        c.SetBkMode(true);
        c.TextOut(10, 50, "HHHH");
    }
    // Turned by 90 degrees counter-clockwise the text stands above its origin, not right of it.
    EXPECT_GT(InkIn(image, 0, 0, 60, 50), 0);
    // Unturned, the text would run to the right from column 10. Turned, it occupies a strip about
    // one line high, well short of column 30.
    EXPECT_EQ(InkIn(image, 30, 0, 60, 60), 0);
}

TEST(Canvas, FocusRectAndFrameControls) {
    QImage image = WhiteImage(60, 20);
    {
        TCanvas c(&image);
        c.DrawFocusRect({0, 0, 10, 10});
        // The two boxes differ in DFCS_CHECKED alone, so the difference in ink between them is the
        // tick.
        c.DrawFrameControl({20, 0, 33, 13}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED);
        c.DrawFrameControl({40, 0, 53, 13}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT);
    }
    EXPECT_EQ(At(image, 0, 0), QColor(Qt::black));  // dotted, inverting what lies below
    EXPECT_EQ(At(image, 1, 0), QColor(Qt::white));
    // Both areas are inset by 2 pixels to leave out the frames. The margin of 5 asks for a visible
    // mark, not a stray pixel.
    EXPECT_GT(InkIn(image, 22, 2, 31, 11), InkIn(image, 42, 2, 51, 11) + 5);
}

TEST(Canvas, SystemColours) {
    struct Case {
        TColor color;
        QColor expected;
    } cases[] = {
        {clInfoBk, QColor(255, 255, 225)}, {clBtnHighlight, QColor(255, 255, 255)}, {cl3DDkShadow, QColor(105, 105, 105)},
        {clBtnFace, QColor(240, 240, 240)}, {clHighlight, QColor(0, 120, 215)}, {clWindowText, QColor(0, 0, 0)},
        {clRed, QColor(255, 0, 0)}, {0x80000019, QColor(0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(ToQColor(c.color), c.expected) << std::hex << c.color;
    for (TColor i = 0; i < 25; ++i) {
        // The high bit marks a system colour and the low bits hold its index. The loop checks for
        // indexes 0 to 24 that ToQColor and ColorToRGB agree, so a change to one must be matched
        // in the other.
        const QColor q = ToQColor(0x80000000u + i);
        EXPECT_TRUE(q.isValid());
        EXPECT_EQ(RGB(q.red(), q.green(), q.blue()), ColorToRGB(0x80000000u + i));
    }
    // clNone has no RGB value and becomes an invalid QColor, which callers can test for.
    EXPECT_FALSE(ToQColor(clNone).isValid());
}

TEST(CanvasDrawing, GradientBands) {
    QImage image = WhiteImage(40, 10);
    {
        TCanvas c(&image);
        // Four bands of 10 pixels each. Band i has the colour 255 * i / 4, rounded: 0, 64, 128 and
        // 191. The end colour itself is not reached.
        DrawGradient(c, clBlack, clWhite, true, {0, 0, 40, 10}, 4);
    }
    EXPECT_EQ(At(image, 1, 5), QColor(0, 0, 0));
    EXPECT_EQ(At(image, 15, 5), QColor(64, 64, 64));
    EXPECT_EQ(At(image, 25, 5), QColor(128, 128, 128));
    EXPECT_EQ(At(image, 39, 5), QColor(191, 191, 191));
    QImage none = WhiteImage(10, 10);
    {
        TCanvas c(&none);
        // With clNone as the end colour there is nothing to blend to, and the last pixel still has
        // the start colour.
        DrawGradient(c, clBtnFace, clNone, false, {0, 0, 10, 10}, 8);
    }
    EXPECT_EQ(At(none, 9, 9), QColor(240, 240, 240));
}

TEST(CanvasDrawing, ProgressBarStaysOnTheBar) {
    struct Case {
        int percent;
        int doneUpTo;  // pixels of the bar in the done colour
    } cases[] = {{0, 0}, {50, 50}, {100, 100}, {150, 100}, {-20, 0}};
    // The bar is 100 pixels wide, so one percent is one pixel. Values outside 0 to 100 are
    // limited: 150 fills the bar and -20 leaves it unfilled.
    for (const Case& k : cases) {
        QImage image = WhiteImage(140, 20);
        {
            TCanvas c(&image);
            c.Font = TestFont(8);
            c.Brush.Color = clWhite;
            DrawProgressBar(c, {10, 2, 110, 18}, clRed, clWhite, clLime, clBlack, k.percent, 0, 0);
        }
        // Probe a row above the text.
        for (int x = 10; x < 110; ++x) {
            const QColor expected = x - 10 < k.doneUpTo ? QColor(Qt::red) : QColor(Qt::green);
            // ASSERT stops at the first wrong pixel; EXPECT could report up to a hundred for a
            // single shifted edge.
            ASSERT_EQ(At(image, x, 3), expected) << k.percent << "% at " << x;
        }
        // The frame lies just outside the given rectangle, in columns 9 and 110, so it takes no
        // pixels from the progress.
        EXPECT_EQ(At(image, 9, 3), QColor(Qt::black));    // the frame
        EXPECT_EQ(At(image, 110, 3), QColor(Qt::black));
        EXPECT_EQ(At(image, 125, 3), QColor(Qt::white));  // nothing beyond it
    }
}

TEST(CanvasDrawing, PieWedges) {
    auto filled = [](double percent, int size = 41) {
        QImage image = WhiteImage(size, size);
        {
            TCanvas c(&image);
            DrawPieChart(c, {0, 0, size, size}, clRed, percent);
        }
        return image;
    };
    const QImage p0 = filled(0);
    // Drawn larger than the others: at size 41 one percent would be about a dozen pixels, too few
    // for a stable count.
    const QImage p1 = filled(1, 201);
    const QImage p25 = filled(25);
    const QImage p100 = filled(100);
    auto red = [](const QImage& i, int x, int y) { return At(i, x, y) == QColor(Qt::red); };
    // The start and end rays of the wedge coincide at 0 percent as they do at 100. An empty chart
    // must not come out as a full circle.
    EXPECT_FALSE(red(p0, 30, 10));
    EXPECT_FALSE(red(p0, 10, 30));
    EXPECT_TRUE(red(p25, 30, 10));    // upper right quarter
    EXPECT_FALSE(red(p25, 30, 30));
    EXPECT_FALSE(red(p25, 10, 10));
    EXPECT_TRUE(red(p100, 10, 30));
    EXPECT_TRUE(red(p100, 30, 10));
    int wedge = 0;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x) wedge += red(p1, x, y);
    // The radius is about 100 pixels, so one percent of the circle is about 314 pixels. The bounds
    // leave room for the outline and rounding.
    EXPECT_GT(wedge, 100);  // a thin wedge right of 12 o'clock, about 1 % of the circle
    EXPECT_LT(wedge, 500);
    // The wedge spans 3.6 degrees clockwise from the top. This point is 3 right of and 90 above
    // the centre, about 1.9 degrees, and its mirror image on the left must stay clear.
    EXPECT_TRUE(red(p1, 103, 10));
    EXPECT_FALSE(red(p1, 97, 10));
}

TEST(CanvasDrawing, EditRangeUnderlineBeyondTheText) {
    QImage image = WhiteImage(200, 30);
    TCanvas c(&image);
    c.Font = TestFont();
    const QFontMetrics fm = Metrics(c.Font);
    // The range starts at character 2, counted from 1, so the line begins behind the "a". The 10
    // reaches past the three characters, and the line ends with the text.
    DrawEditRangeUnderline(c, "abc", 50, 2, 10, {0, 0, 200, 30});
    const int from = kEditTextMargin + fm.horizontalAdvance("a");
    const int to = kEditTextMargin + fm.horizontalAdvance("abc");
    EXPECT_GT(InkIn(image, from, 10, to + 1, 16), 0);
    EXPECT_EQ(InkIn(image, to + 3, 0, 200, 30), 0);
    // A drawn "a" would leave ink here: the function adds the underline and does not draw the text
    // itself.
    EXPECT_EQ(InkIn(image, 0, 0, from - 1, 30), 0);
}

TEST(CanvasImages, ImageListDrawsInsideItsCount) {
    QImage image = WhiteImage(30, 10);
    TImageList list(8, 8);
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    list.Add(red);
    {
        TCanvas c(&image);
        list.Draw(c, 0, 0, 0);
        // The list holds one image, so 1 is the first index past its end. That and -1 draw nothing
        // and raise no error.
        list.Draw(c, 10, 0, 1);
        list.Draw(c, 20, 0, -1);
    }
    EXPECT_EQ(At(image, 3, 3), QColor(Qt::red));
    EXPECT_EQ(At(image, 13, 3), QColor(Qt::white));
    EXPECT_EQ(At(image, 23, 3), QColor(Qt::white));
}

TEST(CanvasDrawing, TransparentBitmapAndComboButton) {
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::magenta);
    bitmap.setPixel(2, 2, qRgb(0, 0, 255));
    QImage image = WhiteImage(40, 20);
    {
        TCanvas c(&image);
        // The magenta pixels are replaced by yellow. The bitmap keeps its 4 x 4 size and covers
        // columns and rows 1 to 4, so its blue pixel (2, 2) lands on (3, 3) and (5, 5) is
        // untouched.
        DrawTransparentBitmap(c, bitmap, clYellow, {1, 1, 10, 10});
        DrawComboDropButton(c, nullptr, {0, 0, 40, 20}, false);
    }
    EXPECT_EQ(At(image, 1, 1), QColor(Qt::yellow));
    EXPECT_EQ(At(image, 3, 3), QColor(Qt::blue));
    EXPECT_EQ(At(image, 5, 5), QColor(Qt::white));
    // The drop button: 16 wide at the right edge, moved 2 pixels left, its arrow in the middle.
    EXPECT_EQ(At(image, 24, 3), QColor(240, 240, 240));
    // The button spans columns 22 to 37, so its middle is at 22 + 8 = 30.
    EXPECT_EQ(At(image, 30, 10), QColor(Qt::black));
    EXPECT_EQ(At(image, 39, 10), QColor(Qt::white));
    EXPECT_GT(InkIn(image, 22, 4, 38, 16), 0);
}
