/*
 * Paints cell decorations through a TCanvas whose Pen, Brush and Font are shared with the caller.
 * Solid areas go through FillWith, which leaves its colour in pen and brush. The progress bar puts
 * back brush and font colour, the pie chart the brush, and the underline the pen. Rectangles are
 * in the canvas's own coordinates, and the canvas maps them to the device.
 */
#include "ExtUtil.h"

#include <QFontMetrics>
#include <cmath>

#include "qt_colour.h"

namespace components {

namespace {

// The pen gets the fill's colour because Rectangle also draws a border with it; a pen left from
// earlier drawing would frame the area.
void FillWith(TCanvas& canvas, TColor color, const TRect& r) {
    canvas.Brush.Color = color;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Pen.Color = color;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Rectangle(r);
}

}  // namespace

void DrawGradient(TCanvas& canvas, TColor fromColor, TColor toColor, bool horizontal, const TRect& r, int steps) {
    if (toColor == clNone) {
        FillWith(canvas, ColorToRGB(fromColor), r);
        return;
    }
    // Keeps the divisions by steps below from dividing by zero.
    if (steps <= 0) steps = 1;
    const TColor from = ColorToRGB(fromColor);
    const TColor to = ColorToRGB(toColor);
    // Kept as a fraction so that rounding does not add up from band to band. With 12 pixels and 5
    // steps a band is 2.4, and the starts round to 0, 2, 5, 7 and 10.
    const double band = (horizontal ? r.Width() : r.Height()) / static_cast<double>(steps);
    for (int i = 0; i < steps; ++i) {
        // Divides by steps, not steps - 1: from 0 to 200 in 4 steps gives 0, 50, 100 and 150, so
        // the last band stops short of the end colour.
        auto channel = [&](int a, int b) { return a + static_cast<int>(std::lround(i * (b - a) / static_cast<double>(steps))); };
        const TColor c = RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
                             channel(GetBValue(from), GetBValue(to)));
        const int start = static_cast<int>(std::lround(i * band));
        // The extra pixel closes gaps left by rounding: at 2.4 pixels a band, the one from 2 to 5
        // needs 3 pixels though 2.4 rounds to 2. Where bands overlap, the later one paints over.
        const int size = static_cast<int>(std::lround(band)) + 1;
        const TRect b = horizontal ? TRect{r.Left + start, r.Top, r.Left + start + size, r.Bottom}
                                   : TRect{r.Left, r.Top + start, r.Right, r.Top + start + size};
        FillWith(canvas, c, b);
    }
}

// Draws the text twice, centred on the whole bar both times but clipped to one part, so a digit
// that crosses the border changes colour in the middle.
void DrawProgressBar(TCanvas& canvas, const TRect& rect, TColor doneColor, TColor doneTextColor, TColor restColor,
                     TColor restTextColor, int percent, int hMargin, int vMargin) {
    const TBrush oldBrush = canvas.Brush;
    const TRect r{rect.Left + hMargin, rect.Top + vMargin, rect.Right - hMargin, rect.Bottom - vMargin};
    const int width = r.Width();
    // The done part stays on the bar whatever the percent says.
    int done = static_cast<int>(std::lround(percent * static_cast<double>(width) / 100.0));
    // std::clamp needs an upper bound not below the lower one, and margins wider than the
    // rectangle make width negative. 150 percent of 200 pixels is cut from 300 to 200, while the
    // text still reads 150%.
    done = std::clamp(done, 0, std::max(0, width));
    const std::string text = std::to_string(percent) + "%";
    const TColor oldFont = canvas.Font.Color;
    auto part = [&](const TRect& p, TColor fill, TColor ink) {
        if (p.Right <= p.Left) return;
        FillWith(canvas, fill, p);
        QPainter& painter = canvas.Painter();
        painter.save();
        // The painter knows nothing of the canvas's mirroring, so the clip must be mapped here;
        // FillWith and DrawText map for themselves.
        const TRect shown = canvas.MapRect(p);
        const QRect clip(shown.Left, shown.Top, shown.Width(), shown.Height());
        if (painter.hasClipping()) painter.setClipRect(clip, Qt::IntersectClip);
        else painter.setClipRect(clip);
        // Must follow FillWith: the canvas drops this setting as soon as its brush changes.
        canvas.SetBkMode(true);
        canvas.Font.Color = ink;
        TRect tr = r;
        canvas.DrawText(text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        painter.restore();
    };
    part({r.Left, r.Top, r.Left + done, r.Bottom}, doneColor, doneTextColor);
    part({r.Left + done, r.Top, r.Right, r.Bottom}, restColor, restTextColor);
    canvas.Font.Color = oldFont;
    // A clear brush makes Rectangle draw a border alone. The black frame lies one pixel outside
    // the bar, the next one, in the caller's brush colour, two pixels outside.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Pen.Color = clBlack;
    canvas.Rectangle(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
    canvas.Pen.Color = oldBrush.Color;
    canvas.Rectangle(r.Left - 2, r.Top - 2, r.Right + 2, r.Bottom + 2);
    canvas.Brush = oldBrush;
}

void DrawPieChart(TCanvas& canvas, const TRect& r, TColor color, double percent) {
    const int width = r.Width();
    const int height = r.Height();
    const double a = percent / 100.0 * 2 * M_PI;
    const int cx = r.Left + width / 2;
    const int cy = r.Top + height / 2;
    // The angle runs clockwise from 12 o'clock, hence sine for x and minus cosine for y. At 25
    // percent in a 100 by 100 box at 0, 0 this gives x = 51 + 50 = 101 and y = 50, at 3 o'clock.
    const int x = r.Left + static_cast<int>(std::lround(std::sin(a) * (width + 1) / 2)) + width / 2;
    const int y = r.Top - static_cast<int>(std::lround(std::cos(a) * (height + 1) / 2)) + height / 2;
    canvas.Pen.Color = clGray;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
    if (percent > 0) {
        const TBrush old = canvas.Brush;
        canvas.Brush.Color = color;
        canvas.Brush.Style = TBrushStyle::bsSolid;
        // Pie runs counter-clockwise from the first radial to the second, so it starts at the
        // percent's point and ends at the top. From 100 on, the angle has wrapped, and 125 would
        // show a quarter.
        if (percent >= 100) canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        else canvas.Pie(r.Left, r.Top, r.Right, r.Bottom, x, y, cx, r.Top);
        canvas.Brush = old;
    }
    canvas.MoveTo(cx, r.Top);
    canvas.LineTo(cx, cy);
    canvas.MoveTo(cx, cy);
    canvas.LineTo(x, y);
}

void DrawTransparentBitmap(TCanvas& canvas, const QImage& bitmap, TColor background, const TRect& r) {
    if (bitmap.isNull()) return;
    // Gives a private copy with one QRgb per pixel, which the cast of the scan lines relies on.
    QImage copy = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = copy.pixel(0, 0);
    const QRgb bg = ToQColor(ColorToRGB(background)).rgba();
    for (int j = 0; j < copy.height(); ++j) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(j));
        for (int i = 0; i < copy.width(); ++i)
            if (line[i] == key) line[i] = bg;
    }
    canvas.Draw(r.Left, r.Top, copy);
}

void DrawTransparentResourceBitmap(TCanvas& canvas, TColor background, const TRect& r, const std::string& name) {
    const QImage image(QStringLiteral(":/") + QString::fromLatin1(name.c_str()));
    DrawTransparentBitmap(canvas, image, background, r);
}

void DrawComboDropButton(TCanvas& canvas, QWidget*, const TRect& r, bool) {
    // Themes are never active here, so the classic button is drawn.
    TRect b{r.Right - 16, r.Top + 1, r.Right, r.Bottom - 1};
    b.Left -= 2;
    b.Right -= 2;
    canvas.DrawFrameControl(b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT);
}

void DrawEditRangeUnderline(TCanvas& canvas, const std::string& text, int length, int start, int vOffset,
                            const TRect& r) {
    if (length <= 0) return;
    const QFontMetrics fm(canvas.Font.ToQFont());
    const QString s = ToQString(text);
    auto xOf = [&](int index) {
        index = std::clamp(index, 0, static_cast<int>(s.size()));
        return r.Left + kEditTextMargin + fm.horizontalAdvance(s.left(index));
    };
    // start is 1-based: start 3 with length 2 measures the text before index 2 and before index 4,
    // the two edges of the third and fourth characters.
    const int x0 = xOf(start - 1);
    const int x1 = xOf(start - 1 + length);
    // A range wholly past the text collapses to one point.
    if (x1 <= x0) return;
    const TPen old = canvas.Pen;
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = TPenStyle::psSolid;
    const int base = r.Top + vOffset;
    int offset = 3;
    canvas.MoveTo(x0, base + offset);
    // Goes up and down by 3 pixels at a time; a rest shorter than 3 pixels stays without a line.
    for (int x = x0 + 3; x <= x1; x += 3) {
        offset = offset == 3 ? 0 : 3;
        canvas.LineTo(x, base + offset);
    }
    canvas.Pen = old;
}

}  // namespace components
