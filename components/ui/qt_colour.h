#pragma once
// The program's colour encoding as Qt colours; texts cross the Qt boundary through the platform's
// ToQString/FromQString.

#include <QColor>

#include "../graphics_types.h"
#include "qt_text.h"

namespace components {

// 0x00BBGGRR or a system colour (0x80000000 + index, through ColorToRGB); invalid for clNone.
QColor ToQColor(TColor color);

}  // namespace components
