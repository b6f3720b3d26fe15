/*
 * Converts between text and numbers without consulting the locale: integers are accumulated digit
 * by digit in unsigned arithmetic, and doubles are formatted by std::to_chars.
 */
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace number_text {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseInteger(std::string_view text, int64_t& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return false;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return false;
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tests before multiplying, so magnitude cannot wrap: at 1844674407370955161 a further 5
        // still fits uint64_t, a 6 is refused.
        if (magnitude > (UINT64_MAX - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // The negative side reaches one further: -9223372036854775808 is accepted,
    // +9223372036854775808 is not.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) return false;
    // Negated while unsigned, because 2^63 has no positive int64_t form.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

std::string FormatNumber(double value) {
    char buffer[40];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc()) return "0";
    std::string text(buffer, end);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

}  // namespace number_text
