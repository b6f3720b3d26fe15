/*
 * Splits a program colour into the red, green and blue Qt expects.
 */
#include "qt_colour.h"

namespace components {

QColor ToQColor(TColor color) {
    if (color == clNone) return {};
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

}  // namespace components
