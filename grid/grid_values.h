#pragma once
// Typed cell values of the string grid without a screen: integers and floats read from cell texts,
// and a float written through the grid's float format.

#include <cstdint>
#include <string>

namespace components {

// The text as an integer; an empty text or "-" is 0. False for any other text that is no integer.
bool CellTextToInt(const std::string& text, int64_t& value);
// The text with the regional number format removed, read as a float; an empty text or "-" is 0.
// False for a text that is no number.
bool CellTextToFloat(const std::string& text, double& value);
// The value through a format holding one conversion "%[flags][width][.precision]" of f, n, e, g
// or d (the regional decimal comma; "%%" is a percent sign; text around is kept). A format
// without a conversion it knows gives the value in general form.
std::string FormatCellFloat(const std::string& format, double value);

}  // namespace components
