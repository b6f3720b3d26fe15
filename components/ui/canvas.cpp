/*
 * Gives QPainter the manners of a Windows drawing canvas. Pen, Brush and Font are plain fields
 * read when something is drawn, so a change needs no call. Callers pass left-to-right coordinates,
 * which are mapped to the device once per shape, by mirroring or, inside a TUnmirrored, by a fixed
 * shift. Text passes through DrawText or TextOut to DrawTextLine, which uses a cached font and
 * metrics. Right and bottom edges of rectangles are exclusive, which explains the many corrections
 * by one pixel. TImageList draws through the same canvas.
 */
#include "canvas.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPolygon>
#include <QTextOption>
#include <QTransform>
#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>

#include "qt_colour.h"

namespace components {

namespace {

// Multiplies as double, so the product cannot overflow an int, and rounds to the nearest. A font
// height of 11 at 96 dots per inch gives 11 * 72 / 96 = 8.25, that is 8 points.
int MulDiv(int a, int b, int c) { return c == 0 ? -1 : static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

// Built from width and height because QRect counts its right and bottom as the last pixel inside,
// TRect as the first one outside.
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

Qt::PenStyle QtPenStyle(TPenStyle s) {
    switch (s) {
        case TPenStyle::psDash: return Qt::DashLine;
        case TPenStyle::psDot: return Qt::DotLine;
        case TPenStyle::psDashDot: return Qt::DashDotLine;
        case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
        case TPenStyle::psClear: return Qt::NoPen;
        default: return Qt::SolidLine;
    }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
    switch (s) {
        case TBrushStyle::bsClear: return Qt::NoBrush;
        case TBrushStyle::bsHorizontal: return Qt::HorPattern;
        case TBrushStyle::bsVertical: return Qt::VerPattern;
        case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
        case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
        case TBrushStyle::bsCross: return Qt::CrossPattern;
        case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
        default: return Qt::SolidPattern;
    }
}

// The text as shown and the index of the character to underline (-1 for none): "&&" is one "&",
// "&x" an underlined x.
QString WithoutPrefixes(const QString& text, int& underline) {
    // "&Save && Exit" comes out as "Save & Exit" with index 0. With several marked characters the
    // last one wins.
    underline = -1;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            // Taken before the character is appended, so it is the index in the shown text, not in
            // the source.
            if (text[i] != QLatin1Char('&')) underline = static_cast<int>(out.size());
        } else if (text[i] == QLatin1Char('&')) {
            // A single "&" at the very end marks nothing and is dropped.
            continue;
        }
        out += text[i];
    }
    return out;
}

QString ExpandTabs(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('\t')) {
            // Adds at least one space, then fills up to a multiple of 8: after "ab" a tab gives 6
            // spaces, after 8 characters it gives 8.
            do out += QLatin1Char(' ');
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// ---- Font ------------------------------------------------------------------------------------

int TFont::Size() const { return height_ < 0 ? MulDiv(-height_, 72, PixelsPerInch) : MulDiv(height_, 72, PixelsPerInch); }

void TFont::SetSize(int points) {
    // A negative height means character height, as in Windows fonts. 8 points at 96 dots per inch
    // are 10.67 pixels, stored as -11, and Size turns that back into 8. The clamp comes before the
    // cast so that a huge size cannot overflow the int.
    height_ = -static_cast<int>(std::clamp<long long>(std::llround(static_cast<double>(points) * PixelsPerInch / 72), -0xFFFF, 0xFFFF));
}

// Escapement has no place in a QFont; DrawTextLine turns the painter for it.
QFont TFont::ToQFont() const {
    QFont f(QString::fromLatin1(Name.c_str()));
    // Qt takes pixel sizes above zero only, so the sign is dropped and 0 becomes 1.
    f.setPixelSize(std::clamp(std::abs(height_), 1, 0xFFFF));
    f.setBold(Style & fsBold);
    f.setItalic(Style & fsItalic);
    f.setUnderline(Style & fsUnderline);
    f.setStrikeOut(Style & fsStrikeOut);
    // Without kerning a character's advance does not depend on its neighbour, which suits
    // positions found by measuring the text before them.
    f.setKerning(false);
    return f;
}

// ---- Canvas ----------------------------------------------------------------------------------

TCanvas::TCanvas(QPaintDevice* device) : own_(std::make_unique<QPainter>(device)), painter_(own_.get()) { Init(); }

// The painter is borrowed: the caller keeps it alive as long as the canvas. With a device, the
// canvas owns its painter through own_.
TCanvas::TCanvas(QPainter* painter) : painter_(painter) { Init(); }

void TCanvas::Init() {
    if (QPaintDevice* device = painter_->device()) {
        dpiX_ = device->logicalDpiX();
        dpiY_ = device->logicalDpiY();
    }
    // Must come before SetSize, which computes the pixel height from it.
    Font.PixelsPerInch = dpiY_;
    Font.SetSize(8);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    // Makes Transparent see no change of brush until the caller makes one.
    bkBrush_ = Brush;
}

TCanvas::~TCanvas() = default;

void TCanvas::UsePen() {
    if (Pen.Style == TPenStyle::psClear) {
        painter_->setPen(Qt::NoPen);
        return;
    }
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation.
    QPen pen(ToQColor(Pen.Color), Pen.Width <= 1 ? 0 : Pen.Width, QtPenStyle(Pen.Style), Qt::FlatCap, Qt::MiterJoin);
    painter_->setPen(pen);
}

void TCanvas::UseBrush() {
    if (Brush.Style == TBrushStyle::bsClear || Brush.Color == clNone) painter_->setBrush(Qt::NoBrush);
    else painter_->setBrush(QBrush(ToQColor(Brush.Color), QtBrushStyle(Brush.Style)));
}

void TCanvas::SetBkMode(bool transparent) {
    // Holds until the brush differs from the one remembered here, so set the brush first and the
    // mode after it.
    transparent_ = transparent;
    bkBrush_ = Brush;
}

// Asking can change the state: after a change of brush the mode follows the new brush, opaque for
// a solid colour and transparent for another style or clNone.
bool TCanvas::Transparent() {
    if (!(Brush == bkBrush_)) {
        transparent_ = Brush.Style != TBrushStyle::bsSolid || Brush.Color == clNone;
        bkBrush_ = Brush;
    }
    return transparent_;
}

// ---- Mirroring -------------------------------------------------------------------------------

void TCanvas::SetMirrorWidth(int width) {
    // Zero or less switches mirroring off. A shift in force is dropped as well.
    mirrorWidth_ = std::max(0, width);
    shifting_ = false;
    shift_ = 0;
}

// With a mirror width of 200, the span 10 to 30 becomes 170 to 190; Left and Right change roles so
// that the result still runs left to right. A shift replaces mirroring and is not added to it.
TRect TCanvas::MapRect(const TRect& r) const {
    if (shifting_) return {r.Left + shift_, r.Top, r.Right + shift_, r.Bottom};
    if (mirrorWidth_ > 0) return {mirrorWidth_ - r.Right, r.Top, mirrorWidth_ - r.Left, r.Bottom};
    return r;
}

int TCanvas::MapX(int x) const {
    if (shifting_) return x + shift_;
    // Maps a pixel, not an edge, hence the 1: at width 200 pixel 10 becomes 189, the last pixel of
    // the span 170 to 190 that MapRect gives for 10 to 30.
    if (mirrorWidth_ > 0) return mirrorWidth_ - 1 - x;
    return x;
}

TRect TCanvas::UnmapRect(const TRect& r) const {
    if (shifting_) return {r.Left - shift_, r.Top, r.Right - shift_, r.Bottom};
    // Mirroring twice gives the original, so MapRect is its own inverse.
    return MapRect(r);
}

// The distance that brings a box to its mirrored place without flipping what is in it. With width
// 200 the box 10 to 30 needs 200 - 30 - 10 = 160 and lands on 170 to 190.
int TCanvas::ContentShift(int left, int right) const {
    if (shifting_) return shift_;
    if (mirrorWidth_ > 0) return mirrorWidth_ - right - left;
    return 0;
}

// While this object lives, drawing keeps its left-to-right layout and moves as one block, so that
// box lands on its mirrored place. Inside another such object it changes nothing: the outer shift
// stays in force.
TCanvas::TUnmirrored::TUnmirrored(TCanvas& canvas, const TRect& box)
    : canvas_(canvas), savedShift_(canvas.shift_), savedShifting_(canvas.shifting_) {
    if (!canvas.shifting_ && canvas.mirrorWidth_ > 0) {
        // Must be computed before shifting_ is set; after that ContentShift would just return the
        // old shift_.
        canvas.shift_ = canvas.ContentShift(box.Left, box.Right);
        canvas.shifting_ = true;
    }
}

TCanvas::TUnmirrored::~TUnmirrored() {
    // Puts back both saved values, so objects nested in scopes unwind in reverse order to the
    // state before them.
    canvas_.shift_ = savedShift_;
    canvas_.shifting_ = savedShifting_;
}

// ---- Shapes ----------------------------------------------------------------------------------

void TCanvas::FillRect(const TRect& rect) {
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
    if (Brush.Style == TBrushStyle::bsClear || Brush.Color == clNone) return;
    painter_->fillRect(ToQRect(MapRect(rect)), QBrush(ToQColor(Brush.Color), QtBrushStyle(Brush.Style)));
}

// Uses the brush's colour, not the pen's, and ignores the brush's style. Four filled strips give
// an exact one-pixel frame inside the rectangle.
void TCanvas::FrameRect(const TRect& rect) {
    const TRect r = MapRect(rect);
    if (r.Right <= r.Left || r.Bottom <= r.Top || Brush.Color == clNone) return;
    const QColor c = ToQColor(Brush.Color);
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    painter_->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    painter_->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    if (x2 <= x1 || y2 <= y1) return;
    // Gets the unmapped corners because FillRect maps them itself; mapped ones would be mirrored
    // twice. The border is painted afterwards, over the edge of the fill.
    FillRect({x1, y1, x2, y2});
    const TRect m = MapRect({x1, y1, x2, y2});
    const int left = m.Left, top = m.Top, right = m.Right, bottom = m.Bottom;
    if (Pen.Style == TPenStyle::psClear || Pen.Color == clNone) return;
    // Thin solid borders are filled strips, so they cover exact pixels and leave the painter's pen
    // alone.
    if (Pen.Style == TPenStyle::psSolid && Pen.Width <= 1) {
        const QColor c = ToQColor(Pen.Color);
        painter_->fillRect(QRect(left, top, right - left, 1), c);
        painter_->fillRect(QRect(left, bottom - 1, right - left, 1), c);
        painter_->fillRect(QRect(left, top, 1, bottom - top), c);
        painter_->fillRect(QRect(right - 1, top, 1, bottom - top), c);
        return;
    }
    UsePen();
    painter_->setBrush(Qt::NoBrush);
    // drawRect's outline covers one pixel more than the size given, so width and height are
    // reduced by 1. A wide pen is centred on this outline.
    painter_->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// Takes device coordinates, already mapped by the caller. A line of no length draws nothing.
void TCanvas::PixelLine(int x0, int y0, int x1, int y1, const QColor& colour) {
    // Straight lines as one-pixel rectangles, others by Bresenham; never the end point.
    if (y0 == y1 && x0 != x1) {
        // Going left, the excluded end is the smaller x: from 10 to 6 the strip starts at 7 and
        // covers 7 to 10.
        const int left = x0 < x1 ? x0 : x1 + 1;
        painter_->fillRect(QRect(left, y0, std::abs(x1 - x0), 1), colour);
        return;
    }
    if (x0 == x1 && y0 != y1) {
        const int top = y0 < y1 ? y0 : y1 + 1;
        painter_->fillRect(QRect(x0, top, 1, std::abs(y1 - y0)), colour);
        return;
    }
    QPolygon points;
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    // err starts as dx plus the negative dy. From (0, 0) to (4, 2) it starts at 4 - 2 = 2, and the
    // loop collects (0, 0), (1, 1), (2, 1) and (3, 2), then stops on reaching the end.
    int err = dx + dy;
    int x = x0;
    int y = y0;
    while (x != x1 || y != y1) {
        points << QPoint(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    painter_->setPen(QPen(colour, 0));
    painter_->drawPoints(points);
}

void TCanvas::LineTo(int x, int y) {
    const TPoint from = PenPos;
    // Moves even when the pen draws nothing, so a chain of LineTo calls goes on from the right
    // place.
    PenPos = {x, y};
    if (Pen.Style == TPenStyle::psClear || Pen.Color == clNone) return;
    if (Pen.Style == TPenStyle::psSolid && Pen.Width <= 1) {
        // The two ends are mapped as pixels, not as edges, so after mirroring the same end is left
        // out.
        PixelLine(MapX(from.X), from.Y, MapX(x), y, ToQColor(Pen.Color));
        return;
    }
    UsePen();
    // A wide pen is centred on its coordinates: they mirror as edges do.
    auto edge = [&](int v) { return shifting_ ? v + shift_ : mirrorWidth_ > 0 ? mirrorWidth_ - v : v; };
    painter_->drawLine(edge(from.X), from.Y, edge(x), y);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    QPolygon polygon;
    // A shift goes straight into the points. Mirroring does not, since flipped points could round
    // to other pixels than the unmirrored shape.
    for (const TPoint& p : points) polygon << QPoint(shifting_ ? p.X + shift_ : p.X, p.Y);
    UsePen();
    UseBrush();
    if (shifting_ || mirrorWidth_ <= 0) {
        painter_->drawPolygon(polygon, Qt::WindingFill);
        return;
    }
    // Mirrored pixel for pixel: drawn as it would be left to right, then flipped into place.
    const int reach = std::max(1, Pen.Width) + 1;
    // The bounding box holds the points, not the stroke around them, so it grows by the pen width
    // and one pixel more; a thin pen gives 2 on each side.
    const QRect bounds = polygon.boundingRect().adjusted(-reach, -reach, reach, reach);
    QImage piece(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels outside the shape stay transparent, so what is already on the canvas shows through.
    piece.fill(Qt::transparent);
    {
        // Lives in its own block because painting on piece must end before piece is mirrored and
        // drawn. Pen and brush were set on the main painter above and are copied from there.
        QPainter p(&piece);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(painter_->pen());
        p.setBrush(painter_->brush());
        p.translate(-bounds.left(), -bounds.top());
        p.drawPolygon(polygon, Qt::WindingFill);
    }
    // The exclusive right edge. With a mirror width of 200, bounds from 10 to 30 are drawn at 170.
    const int right = bounds.left() + bounds.width();
    painter_->drawImage(QPoint(mirrorWidth_ - right, bounds.top()), piece.mirrored(true, false));
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    MoveTo(points[0].X, points[0].Y);
    // PenPos ends on the last point. With a thin solid pen that point's own pixel stays undrawn,
    // as LineTo leaves out its end.
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    const TRect m = MapRect({x1, y1, x2, y2});
    UsePen();
    UseBrush();
    // The outline adds a pixel to the size given, so 1 is taken off to stay inside the box. The
    // brush fills the inside.
    painter_->drawEllipse(QRect(m.Left, m.Top, m.Right - m.Left - 1, m.Bottom - m.Top - 1));
}

// (x3, y3) and (x4, y4) need not lie on the ellipse: they just give directions from its centre.
// The wedge runs counter-clockwise from the first to the second.
void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    const TRect m = MapRect({x1, y1, x2, y2});
    const int left = m.Left, top = m.Top, right = m.Right, bottom = m.Bottom;
    if (shifting_) {
        x3 += shift_;
        x4 += shift_;
    } else if (mirrorWidth_ > 0) {
        // Mirrored, the counter-clockwise wedge runs from the second radial to the first.
        const int mx3 = MapX(x3), mx4 = MapX(x4);
        x3 = mx4;
        x4 = mx3;
        std::swap(y3, y4);
    }
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    // y is negated because it grows downwards on the device while angles grow counter-clockwise.
    // In a 100 by 100 box at 0, 0 the points (101, 50) and (50, 0) give 0 and 90 degrees, a span
    // of 90.
    const double a1 = std::atan2(-(y3 - cy), x3 - cx) * 180.0 / M_PI;
    const double a2 = std::atan2(-(y4 - cy), x4 - cx) * 180.0 / M_PI;
    // Zero or negative spans are raised by full turns: from 90 to 0 is -90 and becomes 270, and
    // two equal directions become 360, the whole ellipse.
    double span = a2 - a1;
    while (span <= 0) span += 360.0;
    UsePen();
    UseBrush();
    const QRect r(left, top, right - left - 1, bottom - top - 1);
    // A full turn is drawn as an ellipse because a pie would also show a radius line. drawPie
    // takes sixteenths of a degree, so 90 becomes 1440.
    if (std::abs(span - 360.0) < 1e-9) painter_->drawEllipse(r);
    else painter_->drawPie(r, static_cast<int>(std::lround(a1 * 16)), static_cast<int>(std::lround(span * 16)));
}

// ---- Text ------------------------------------------------------------------------------------

void TCanvas::DrawTextLine(int x, int top, const QString& text, int underlineIndex, bool rightToLeft) {
    const QFont font = QtFont();
    const QFontMetrics& fm = QtMetrics();
    painter_->setFont(font);
    // Saved after setFont, so restore takes back the translation, rotation and pen but leaves the
    // font set.
    painter_->save();
    const int advance = fm.horizontalAdvance(text);
    if (mirrorWidth_ > 0 || shifting_) {
        // The line keeps its look; its box (rotated with the font) moves to its place.
        int low = 0, high = advance;
        if (Font.Escapement != 0) {
            QTransform turn;
            turn.rotate(-Font.Escapement / 10.0);
            const QRect box = turn.mapRect(QRect(0, 0, advance, fm.height()));
            low = box.left();
            high = box.left() + box.width();
        }
        x += ContentShift(x + low, x + high);
    }
    // From here on the line's top-left corner is the origin, and a rotation turns about it.
    painter_->translate(x, top);
    if (Font.Escapement != 0) painter_->rotate(-Font.Escapement / 10.0);
    // The opaque background must be painted before the characters, and it turns with them.
    if (!Transparent()) painter_->fillRect(QRect(0, 0, advance, fm.height()), ToQColor(Brush.Color));
    const QColor colour = Font.Color == clNone ? QColor(Qt::black) : ToQColor(Font.Color);
    painter_->setPen(QPen(colour, 0));
    if (rightToLeft) {
        // Right-to-left reading order inside the line's own box.
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop);
        option.setTextDirection(Qt::RightToLeft);
        option.setWrapMode(QTextOption::NoWrap);
        painter_->drawText(QRectF(0, 0, advance, fm.height()), text, option);
    } else {
        // drawText expects the baseline, which lies the ascent below the line's top.
        painter_->drawText(QPoint(0, fm.ascent()), text);
    }
    if (underlineIndex >= 0 && underlineIndex < text.size()) {
        // The underline starts after the width of the text before its character and is filled as a
        // rectangle at least one pixel high, so it does not depend on the font's own underline.
        const int ux = fm.horizontalAdvance(text.left(underlineIndex));
        const int uw = fm.horizontalAdvance(text.mid(underlineIndex, 1));
        painter_->fillRect(QRect(ux, fm.ascent() + std::max(1, fm.underlinePos()), uw, std::max(1, fm.lineWidth())), colour);
    }
    painter_->restore();
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    const QString s = ToQString(text);
    DrawTextLine(x, y, s, -1);
    // Moves the pen position to the end of the text in the caller's coordinates, before any
    // mirroring.
    PenPos = {x + TextWidth(text), y};
}

int TCanvas::TextWidth(const std::string& text) {
    return QtMetrics().horizontalAdvance(ToQString(text));
}

// The height depends on the font alone; line breaks in the text do not count.
int TCanvas::TextHeight(const std::string&) { return QtMetrics().height(); }

const QFont& TCanvas::QtFont() {
    // Font is a field that can change unnoticed, so it is compared with the copy the cache was
    // built from. The returned reference shows the new font after the next rebuild.
    if (!cachedMetrics_ || !(cachedFor_ == Font)) {
        cachedFor_ = Font;
        cachedFont_ = Font.ToQFont();
        cachedMetrics_ = std::make_unique<QFontMetrics>(cachedFont_);
    }
    return cachedFont_;
}

const QFontMetrics& TCanvas::QtMetrics() {
    // Called for its effect: it rebuilds the metrics when Font has changed. Such a rebuild ends
    // references returned earlier.
    QtFont();
    return *cachedMetrics_;
}

// Works in passes: split into lines, strip prefixes and measure, then either report the size or
// draw. The result is the height of the lines together, and r changes just for DT_CALCRECT.
int TCanvas::DrawText(const std::string& text, TRect& r, unsigned format) {
    const QFont font = QtFont();
    const QFontMetrics& fm = QtMetrics();
    const int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    QString s = ToQString(text);
    if (format & DT_EXPANDTABS) s = ExpandTabs(s);

    // Lines: one for a single line (breaks shown as nothing), else split at breaks and, with
    // DT_WORDBREAK, between words that do not fit.
    QStringList lines;
    if (format & DT_SINGLELINE) {
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        lines << s;
    } else {
        // Pairs are replaced first; otherwise "\r\n" would become two breaks.
        s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList paragraphs = s.split(QLatin1Char('\n'));
        const int width = r.Width();
        for (const QString& paragraph : paragraphs) {
            if (!(format & DT_WORDBREAK)) {
                lines << paragraph;
                continue;
            }
            QString line;
            int start = 0;
            // Takes a word with the spaces after it at a time. Where 7 characters fit, "one two
            // three" gives "one two " and "three".
            while (start < paragraph.size()) {
                int end = start;
                while (end < paragraph.size() && paragraph[end] != QLatin1Char(' ')) ++end;
                while (end < paragraph.size() && paragraph[end] == QLatin1Char(' ')) ++end;
                const QString word = paragraph.mid(start, end - start);
                int dummy = -1;
                const QString candidate = line + word;
                // Measured as it will be shown, so prefix marks and blanks at the ends do not
                // force a break.
                const QString shown = (format & DT_NOPREFIX) ? candidate.trimmed() : WithoutPrefixes(candidate, dummy).trimmed();
                // The test for an empty line lets a word wider than the rectangle stand on a line
                // of its own instead of leaving an empty one before it.
                if (!line.isEmpty() && fm.horizontalAdvance(shown) > width) {
                    lines << line;
                    line = word;
                } else {
                    line = candidate;
                }
                start = end;
            }
            // Stores the rest of the paragraph; an empty paragraph becomes an empty line and keeps
            // its height.
            lines << line;
        }
    }

    std::vector<QString> shown;
    std::vector<int> underline;
    int widest = 0;
    for (const QString& line : lines) {
        int u = -1;
        QString t = (format & DT_NOPREFIX) ? line : WithoutPrefixes(line, u);
        // Spaces kept at a break would push centred and right-aligned lines out of place.
        if (format & DT_WORDBREAK) {
            while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        }
        widest = std::max(widest, fm.horizontalAdvance(t));
        shown.push_back(t);
        underline.push_back(u);
    }
    const int height = lineHeight * static_cast<int>(shown.size());
    // Measures without drawing: Left and Top stay, Right and Bottom are set to fit the text.
    if (format & DT_CALCRECT) {
        r.Right = r.Left + widest;
        r.Bottom = r.Top + height;
        return height;
    }

    const bool clip = !(format & DT_NOCLIP);
    painter_->save();
    if (clip) {
        const QRect device = ToQRect(MapRect(r));
        // Narrows the caller's clip instead of replacing it; the restore at the end brings it
        // back.
        if (painter_->hasClipping()) painter_->setClipRect(device, Qt::IntersectClip);
        else painter_->setClipRect(device);
    }
    int top = r.Top;
    if (format & DT_SINGLELINE) {
        // Vertical placement applies to single lines alone: 14 pixels of line in a height of 20
        // start 3 below the top. A line higher than r starts above it.
        if (format & DT_VCENTER) top = r.Top + (r.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM) top = r.Bottom - lineHeight;
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QString t = shown[i];
        int u = underline[i];
        if ((format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && fm.horizontalAdvance(t) > r.Width()) {
            // The three ellipsis flags have the same effect here: the end of the line is cut.
            t = fm.elidedText(t, Qt::ElideRight, std::max(0, r.Width()));
            // The last character is now the ellipsis, so a mark on it or beyond has lost its
            // character.
            if (u >= t.size() - 1) u = -1;
        }
        // Measured again because the ellipsis may have changed the width, and the alignment below
        // depends on it.
        const int w = fm.horizontalAdvance(t);
        int x = r.Left;
        if (format & DT_CENTER) x = r.Left + (r.Width() - w) / 2;
        else if (format & DT_RIGHT) x = r.Right - w;
        DrawTextLine(x, top, t, u, (format & DT_RTLREADING) != 0);
        top += lineHeight;
    }
    painter_->restore();
    return height;
}

// ---- Clipping --------------------------------------------------------------------------------

void TCanvas::SetClipRect(const TRect& r) { painter_->setClipRect(ToQRect(MapRect(r))); }

void TCanvas::SetClipRegion(const QRegion& region) {
    if (mirrorWidth_ <= 0 && !shifting_) {
        painter_->setClipRegion(region);
        return;
    }
    QRegion device;
    // A region has no mirror operation of its own here, so its rectangles are mapped one by one
    // and joined. Width and height are added because right() and bottom() of a QRect lie inside
    // it.
    for (const QRect& q : region) device += ToQRect(MapRect({q.left(), q.top(), q.left() + q.width(), q.top() + q.height()}));
    painter_->setClipRegion(device);
}

void TCanvas::RemoveClip() { painter_->setClipping(false); }
bool TCanvas::HasClip() const { return painter_->hasClipping(); }

TRect TCanvas::ClipRect() const {
    // Without a clip Qt returns an empty rectangle, so HasClip must tell the two cases apart.
    // Fractions are rounded outwards, then the result goes back to the caller's coordinates.
    const QRect c = painter_->clipBoundingRect().toAlignedRect();
    return UnmapRect({c.left(), c.top(), c.left() + c.width(), c.top() + c.height()});
}

// ---- Focus rectangle and frame controls ------------------------------------------------------

void TCanvas::DrawFocusRect(const TRect& rect) {
    const TRect r = MapRect(rect);
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    QPolygon dots;
    int k = 0;
    auto dot = [&](int x, int y) {
        // k runs on around the corners, so the pattern of every second pixel does not restart on
        // each side.
        if (k++ % 2 == 0) dots << QPoint(x, y);
    };
    for (int x = r.Left; x < r.Right; ++x) dot(x, r.Top);
    for (int y = r.Top + 1; y < r.Bottom; ++y) dot(r.Right - 1, y);
    // The second condition keeps a rectangle one pixel high from getting its single row twice; the
    // loop below does the same for one column.
    for (int x = r.Right - 2; x >= r.Left && r.Bottom - 1 > r.Top; --x) dot(x, r.Bottom - 1);
    for (int y = r.Bottom - 2; y > r.Top && r.Right - 1 > r.Left; --y) dot(r.Left, y);
    painter_->save();
    // White combined by exclusive or inverts the pixels, so drawing the same rectangle again
    // removes it.
    painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_->setPen(QPen(Qt::white, 0));
    painter_->drawPoints(dots);
    painter_->restore();
}

// Takes device coordinates. The top and left strips stop one pixel short, so the top-right and
// bottom-left corners belong to the second colour.
void TCanvas::Bevel(const TRect& r, TColor topLeft, TColor bottomRight) {
    const QColor tl = ToQColor(topLeft);
    const QColor br = ToQColor(bottomRight);
    painter_->fillRect(QRect(r.Left, r.Top, r.Width() - 1, 1), tl);
    painter_->fillRect(QRect(r.Left, r.Top, 1, r.Height() - 1), tl);
    painter_->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), br);
    painter_->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), br);
}

void TCanvas::DrawFrameControl(const TRect& rect, unsigned kind, unsigned state) {
    // The control keeps its look at its rectangle's place.
    const TRect r = MapRect(rect);
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    const bool flat = state & DFCS_FLAT;
    const bool pushed = state & DFCS_PUSHED;
    const bool inactive = state & DFCS_INACTIVE;
    const QColor ink = ToQColor(inactive ? clGrayText : clWindowText);
    // A raised face has two nested bevels, a flat or pushed one a single line in the shadow
    // colour. Flat is tested first and wins over pushed.
    auto face = [&](const TRect& f) {
        painter_->fillRect(ToQRect(f), ToQColor(clBtnFace));
        if (flat) {
            const TColor edge = clBtnShadow;
            Bevel(f, edge, edge);
        } else if (pushed) {
            Bevel(f, clBtnShadow, clBtnShadow);
        } else {
            Bevel(f, clBtnHighlight, cl3DDkShadow);
            Bevel({f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1}, cl3DLight, clBtnShadow);
        }
    };
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    if (kind == DFC_BUTTON) {
        // The low five bits hold the control's type; the flags tested above lie outside them.
        const unsigned type = state & 0x1F;
        if (type == DFCS_BUTTONPUSH) {
            face(r);
        } else if (type == DFCS_BUTTONRADIO) {
            const QRect box(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
            painter_->setBrush(ToQColor(inactive || pushed ? clBtnFace : clWindow));
            painter_->setPen(QPen(ToQColor(flat ? clBtnShadow : cl3DDkShadow), 0));
            painter_->drawEllipse(box);
            if (state & DFCS_CHECKED) {
                // A third of the width, but at least 2: a width of 13 gives a dot of 4, placed 4
                // pixels in.
                const int d = std::max(2, r.Width() / 3);
                painter_->setBrush(ink);
                painter_->setPen(Qt::NoPen);
                painter_->drawEllipse(QRect(r.Left + (r.Width() - d) / 2, r.Top + (r.Height() - d) / 2, d, d));
            }
        } else {
            // Types other than push button and radio button are drawn as a check box.
            painter_->fillRect(ToQRect(r), ToQColor(inactive || pushed ? clBtnFace : clWindow));
            if (flat) {
                Bevel(r, clBtnShadow, clBtnShadow);
            } else {
                Bevel(r, clBtnShadow, clBtnHighlight);
                Bevel({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, cl3DDkShadow, cl3DLight);
            }
            if (state & DFCS_CHECKED) {
                // A tick of three-pixel strokes: down to the lower third, then up to the right.
                const int w = r.Width();
                const int h = r.Height();
                // In a 13 by 13 box at 0, 0 the tick runs from (3, 5) down to (5, 8) and up
                // towards (9, 3).
                const int x0 = r.Left + w / 4;
                const int y0 = r.Top + h / 2 - 1;
                const int xm = r.Left + w / 2 - 1;
                const int ym = r.Top + h * 2 / 3;
                const int x1 = r.Right - w / 4 - 1;
                const int y1 = r.Top + h / 4;
                for (int k = 0; k < 3; ++k) {
                    PixelLine(x0, y0 + k, xm, ym + k, ink);
                    // Starts on the pixel that the first stroke leaves out, so the two join. It
                    // aims one step past the tip because PixelLine does not draw its end.
                    PixelLine(xm, ym + k, x1 + 1, y1 + k - 1, ink);
                }
            }
        }
    } else if (kind == DFC_SCROLL) {
        face(r);
        const unsigned type = state & 0x1F;
        // In a box 16 wide and 18 high the size is 5 and the centre (8, 9), so the default arrow
        // has its corners at (3, 7), (13, 7) and (8, 12).
        const int size = std::max(2, std::min(r.Width(), r.Height()) / 3);
        // A pushed button moves its arrow one pixel right and down.
        const int cx = r.Left + r.Width() / 2 + (pushed ? 1 : 0);
        const int cy = r.Top + r.Height() / 2 + (pushed ? 1 : 0);
        QPolygon arrow;
        switch (type) {
            case DFCS_SCROLLUP: arrow << QPoint(cx - size, cy + size / 2) << QPoint(cx + size, cy + size / 2) << QPoint(cx, cy - size / 2 - 1); break;
            case DFCS_SCROLLLEFT: arrow << QPoint(cx + size / 2, cy - size) << QPoint(cx + size / 2, cy + size) << QPoint(cx - size / 2 - 1, cy); break;
            case DFCS_SCROLLRIGHT: arrow << QPoint(cx - size / 2, cy - size) << QPoint(cx - size / 2, cy + size) << QPoint(cx + size / 2 + 1, cy); break;
            // Serves the down arrow and the combo box button alike.
            default: arrow << QPoint(cx - size, cy - size / 2) << QPoint(cx + size, cy - size / 2) << QPoint(cx, cy + size / 2 + 1); break;
        }
        painter_->setPen(QPen(ink, 0));
        painter_->setBrush(ink);
        painter_->drawPolygon(arrow);
    }
    painter_->restore();
}

// ---- Pictures --------------------------------------------------------------------------------

void TCanvas::Draw(int x, int y, const QImage& image) {
    // The picture is moved to its mirrored place but not flipped.
    painter_->drawImage(QPoint(x + ContentShift(x, x + image.width()), y), image);
}

void TCanvas::StretchDraw(const TRect& r, const QImage& image) { painter_->drawImage(ToQRect(MapRect(r)), image); }

int TImageList::Add(const QImage& image) {
    // Stored images share the list's size, so drawing needs no scaling; another size is stretched
    // without keeping its proportions.
    images_.push_back(image.size() == QSize(width_, height_)
                          ? image
                          : image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return Count() - 1;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
    // An index outside the list, such as -1, draws nothing.
    if (index < 0 || index >= Count()) return;
    if (enabled) {
        canvas.Draw(x, y, Image(index));
        return;
    }
    // Works on a copy, so the stored image keeps its colours. Alpha is carried over, and
    // transparent parts stay transparent in the grey picture.
    QImage grey = Image(index).convertToFormat(QImage::Format_ARGB32);
    for (int j = 0; j < grey.height(); ++j)
        for (int i = 0; i < grey.width(); ++i) {
            const QRgb p = grey.pixel(i, j);
            const int g = qGray(p);
            grey.setPixel(i, j, qRgba(g, g, g, qAlpha(p)));
        }
    canvas.Draw(x, y, grey);
}

}  // namespace components
