/*
 * Computes the least height of an edit and the rectangle of its embedded button from plain sizes.
 */
#include "ExtEdBtn.h"

#include <algorithm>

namespace components {

int EditBtnMinimumHeight(int editFontHeight, int screenFontHeight) {
    return editFontHeight + std::min(screenFontHeight, editFontHeight) / 4;
}

Rect EditButtonBounds(int width, int height, int buttonWidth, bool flat, bool border, bool ctl3D,
                      bool newStyleControls) {
    const int c = flat ? 3 : (border ? 4 : 2);
    const int a = ctl3D ? 0 : 2;
    // Flat, width 100, height 21, button 17: {80, 2, 17, 17}.
    if (newStyleControls && ctl3D) return {width - buttonWidth - c - a, flat ? 2 : 0, buttonWidth, height - c - 1};
    return {width - buttonWidth - a, 1, buttonWidth, height - 3};
}

}  // namespace components
