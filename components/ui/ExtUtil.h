#pragma once
// The grid's drawing routines for cell decorations: gradient, progress bar, pie, transparent
// bitmaps, the combo drop button and the error underline of an edit range.

#include <QImage>
#include <string>

#include "../ExtUtil.h"
#include "canvas.h"

class QWidget;

namespace components {

// Bands from one colour to the other (steps, 0 counting as 1); the rectangle in the from colour
// when the to colour is clNone.
void DrawGradient(TCanvas& canvas, TColor fromColor, TColor toColor, bool horizontal, const TRect& r, int steps);
// A bar with the done part (clamped to the bar) and the rest, the percent as text centred on it.
void DrawProgressBar(TCanvas& canvas, const TRect& r, TColor doneColor, TColor doneTextColor, TColor restColor,
                     TColor restTextColor, int percent, int hMargin, int vMargin);
// The rectangle's ellipse in grey with the wedge from 12 o'clock clockwise filled in the colour:
// nothing at 0 % or less, the whole circle at 100 % or more.
void DrawPieChart(TCanvas& canvas, const TRect& r, TColor color, double percent);
// The bitmap at the rectangle's top-left corner with the colour of its top-left pixel replaced by
// the background colour.
void DrawTransparentBitmap(TCanvas& canvas, const QImage& bitmap, TColor background, const TRect& r);
// The same for the program's resource picture of that name (nothing when there is none).
void DrawTransparentResourceBitmap(TCanvas& canvas, TColor background, const TRect& r, const std::string& name);
// A combo drop button 16 pixels wide at the right edge of r.
void DrawComboDropButton(TCanvas& canvas, QWidget* window, const TRect& r, bool themed);
// Margin of a single-line edit before its text, in pixels.
inline constexpr int kEditTextMargin = 2;
// A red zigzag under characters start to start + length - 1 (1-based) of text as a single-line
// edit of r's size shows it in the canvas font; positions beyond the text count as its end.
void DrawEditRangeUnderline(TCanvas& canvas, const std::string& text, int length, int start, int vOffset,
                            const TRect& r);

}  // namespace components
