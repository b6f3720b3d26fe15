/*
 * Paints classic edges as up to two nested one-pixel borders, the outer before the inner. Both go
 * through one helper that shrinks the rectangle it is given, so the second border and the middle
 * fill land inside what is already drawn.
 */
#include "draw_edge.h"

#include "qt_colour.h"

namespace components {

namespace {

// One border: top and left in one colour, bottom and right in the other.
void Border(QPainter& painter, TRect& r, TColor topLeft, TColor bottomRight, unsigned sides) {
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    const QColor tl = ToQColor(topLeft), br = ToQColor(bottomRight);
    // Bottom and right are painted last, so their colour takes the top-right and bottom-left
    // corner pixels.
    if (sides & BF_TOP) painter.fillRect(QRect(r.Left, r.Top, r.Width(), 1), tl);
    if (sides & BF_LEFT) painter.fillRect(QRect(r.Left, r.Top, 1, r.Height()), tl);
    if (sides & BF_BOTTOM) painter.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), br);
    if (sides & BF_RIGHT) painter.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), br);
    // Shrinks only after all strips are drawn, and only on drawn sides; a one-pixel-wide rectangle
    // ends with Right below Left.
    if (sides & BF_LEFT) ++r.Left;
    if (sides & BF_TOP) ++r.Top;
    if (sides & BF_RIGHT) --r.Right;
    if (sides & BF_BOTTOM) --r.Bottom;
}

}  // namespace

void DrawEdge(QPainter& painter, TRect& r, unsigned edge, unsigned flags) {
    TRect inner = r;
    const unsigned sides = flags & BF_RECT;
    const bool flat = flags & BF_FLAT;
    const unsigned outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    const unsigned innerEdge = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    if (outer) {
        // Flat overrides raised or sunken, and raised wins if both bits are set.
        if (flat) Border(painter, inner, clBtnShadow, clBtnShadow, sides);
        else if (outer & BDR_RAISEDOUTER) Border(painter, inner, cl3DLight, cl3DDkShadow, sides);
        else Border(painter, inner, clBtnShadow, clBtnHighlight, sides);
    }
    if (innerEdge) {
        if (flat) Border(painter, inner, clBtnFace, clBtnFace, sides);
        else if (innerEdge & BDR_RAISEDINNER) Border(painter, inner, clBtnHighlight, clBtnShadow, sides);
        else Border(painter, inner, cl3DDkShadow, cl3DLight, sides);
    }
    if ((flags & BF_MIDDLE) && inner.Right > inner.Left && inner.Bottom > inner.Top)
        painter.fillRect(QRect(inner.Left, inner.Top, inner.Width(), inner.Height()), ToQColor(clBtnFace));
    // With both borders on all sides, (0, 0, 10, 10) becomes (2, 2, 8, 8).
    if (flags & BF_ADJUST) r = inner;
}

void FrameRect(QPainter& painter, const TRect& r, TColor color) {
    // Border shrinks its argument, hence the copy.
    TRect copy = r;
    Border(painter, copy, color, color, BF_RECT);
}

}  // namespace components
