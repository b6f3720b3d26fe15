#pragma once
// Integers in files and table cells, and the text of a number in table cells, the same on every
// machine whatever its locale. (Decimal numbers are read with ZahlLesen.)

#include <cstdint>
#include <string>
#include <string_view>

namespace number_text {

// A decimal integer: optional sign, at least one digit, nothing else (no blanks). False when the
// text is not such a number or does not fit 64 bits.
bool ParseInteger(std::string_view text, int64_t& value);

// The shortest decimal text that reads back as value, with "." as separator ("12.5", "3", "1E-7").
std::string FormatNumber(double value);

}  // namespace number_text
