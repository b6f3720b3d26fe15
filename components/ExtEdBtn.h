#pragma once
// Geometry of the edit with an embedded button, without its window.

#include "ExtSpin.h"

namespace components {

// Minimum height: edit font height + min(screen font, edit font height) / 4.
int EditBtnMinimumHeight(int editFontHeight, int screenFontHeight);

// Bounds of the button part inside an edit of the given size.
Rect EditButtonBounds(int width, int height, int buttonWidth, bool flat, bool border, bool ctl3D,
                      bool newStyleControls);

}  // namespace components
