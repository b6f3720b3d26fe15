#pragma once
// The grid's edit-with-button editors without their windows: the split of a cell text into number
// and unit, the character filters of the numeric and floating-point editors, and the geometry of
// the edit, its button part and its unit text.

#include <string>

#include "ExtSpin.h"

namespace components {

// A cell text as the unit editor shows it: the number is the leading run of digits, ",", "-" and
// ".", the unit the rest as it stands, so number + unit gives the text back.
struct UnitText {
    std::string number;
    std::string unit;
};
UnitText SplitUnitText(const std::string& text);

// What a character filter does with a typed character.
enum class CharVerdict { Accept, Drop, Beep };

// Integers: Backspace, Tab, Enter, Esc and the digits pass; "-" only at the caret position 0 of a
// text without one; anything else beeps.
CharVerdict NumericCharFilter(unsigned char ch, const std::string& text, int selStart, int selLength);
// Numbers: Backspace, Tab, Enter, Esc, the digits, ",", "-" and "." pass a first test (anything else
// is dropped); a second decimal separator is dropped unless the selection covers the first, the
// thousand separator is dropped; "-" away from position 0 or beside another "-" passes only when the
// selection covers a "-", else it beeps.
CharVerdict FloatCharFilter(unsigned char ch, const std::string& text, int selStart, int selLength);

// The narrowest button part.
inline constexpr int kEsgButtonMinWidth = 15;
// The minimum height is EditBtnMinimumHeight and the button part's place SpinButtonBounds.
// The text area: left and top 1 with a border, 2 without; right the client width less the button
// width, 3 and the unit space; bottom the client height + 1.
Rect EsgEditTextRect(int clientWidth, int clientHeight, int buttonWidth, int unitSpace, bool border);
// Where the unit is drawn: left of the button, unit space wide, from y 2 to the client height.
Rect EsgUnitRect(int clientWidth, int clientHeight, int buttonWidth, int unitSpace);

}  // namespace components
