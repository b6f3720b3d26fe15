// The printf-style Format helper.

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "regional.h"
#include "swtools10.h"

namespace {

// One conversion of a pattern, parsed.
struct Conversion {
    // Kept in pattern order, repeats included; FormatList also adds "-" here for a negative "*"
    // width.
    std::string flags;
    // -1 means not given, for the width as for the precision. A precision of 0 is a real value, so
    // test with >= 0 and not for nonzero.
    int width = -1;
    int precision = -1;
    // Stays 0 when the pattern ends before a conversion letter; FormatList then writes the piece
    // back as it stands.
    char type = 0;
};

// The conversion must name exactly the type of value, since snprintf cannot check it: the callers
// pair "ll" with the 64-bit integers and an empty length with double. The first call also
// measures, so only a result of 128 characters or more needs the second one.
std::string Printf(const std::string& conversion, auto value) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    // One more character for the terminator snprintf writes; the resize below drops it again.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), conversion.c_str(), value);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Rebuilds the conversion with the length that suits the stored argument instead of the one in the
// pattern: flags "-", width 8, precision 3 and type d with length "ll" give "%-8.3lld".
std::string ConversionText(const Conversion& c, const char* length) {
    std::string text(1, '%');
    text += c.flags;
    if (c.width >= 0) text += std::to_string(c.width);
    if (c.precision >= 0) {
        text += '.';
        text += std::to_string(c.precision);
    }
    text += length;
    text += c.type;
    return text;
}

// The decimal point snprintf wrote (that of the C locale in force) replaced by the regional one.
std::string RegionalDecimal(std::string text) {
    const char* point = std::localeconv()->decimal_point;
    const std::string localePoint = point && *point ? point : ".";
    // A number holds at most one decimal point, so the first match is enough; a text without one,
    // as from "%.0f", stays unchanged.
    const std::size_t at = text.find(localePoint);
    if (at != std::string::npos) text.replace(at, localePoint.size(), 1, platform::regional::DecimalSeparator);
    return text;
}

// Stands in for snprintf's padding for %s and %c, and fills with blanks only: "ab" with width 5
// becomes "   ab", with the flag "-" "ab   ". A longer text is never cut.
std::string Pad(std::string text, const Conversion& c) {
    if (c.width > 0 && text.size() < static_cast<std::size_t>(c.width)) {
        const std::size_t fill = static_cast<std::size_t>(c.width) - text.size();
        if (c.flags.find('-') != std::string::npos) text.append(fill, ' ');
        else text.insert(0, fill, ' ');
    }
    return text;
}

// The conversion written with its argument; false when the argument does not fit the conversion.
bool Convert(const Conversion& c, const FormatArg& arg, std::string& out) {
    using Kind = FormatArg::Kind;
    switch (c.type) {
    case 'd':
    case 'i':
        if (arg.kind() != Kind::Signed && arg.kind() != Kind::Unsigned) return false;
        out = Printf(ConversionText(c, "ll"), arg.asSigned());
        return true;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        if (arg.kind() != Kind::Signed && arg.kind() != Kind::Unsigned) return false;
        out = Printf(ConversionText(c, "ll"), arg.asUnsigned());
        return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
        double value = 0;
        // Whole numbers are accepted as well, so "%.1f" with 3 gives 3.0, written with the
        // regional separator.
        if (arg.kind() == Kind::Floating) value = arg.asFloating();
        else if (arg.kind() == Kind::Signed) value = static_cast<double>(arg.asSigned());
        else if (arg.kind() == Kind::Unsigned) value = static_cast<double>(arg.asUnsigned());
        else return false;
        out = RegionalDecimal(Printf(ConversionText(c, ""), value));
        return true;
    }
    case 's': {
        if (arg.kind() != Kind::Text) return false;
        std::string text(arg.asText());
        // Cut first, pad afterwards: "%5.2s" with "abc" gives "   ab".
        if (c.precision >= 0 && text.size() > static_cast<std::size_t>(c.precision)) text.resize(c.precision);
        out = Pad(std::move(text), c);
        return true;
    }
    // A text gives its first character, an empty one only the padding; a whole number gives the
    // character with that code, 65 an "A".
    case 'c':
        if (arg.kind() == Kind::Text)
            out = Pad(std::string(arg.asText().substr(0, 1)), c);
        else if (arg.kind() == Kind::Signed || arg.kind() == Kind::Unsigned)
            out = Pad(std::string(1, static_cast<char>(arg.asSigned())), c);
        else return false;
        return true;
    default:
        // Letters not listed above, such as n and p, end here and so never reach snprintf.
        return false;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FormatList(std::string_view pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    // Room for the pattern and the arguments as they are written, and a little more.
    std::size_t platz = pattern.size() + 16;
    // 24 is an estimate for a number, not a limit: a wide conversion simply makes the string grow.
    for (const FormatArg& arg : args) platz += arg.kind() == FormatArg::Kind::Text ? arg.asText().size() : 24;
    out.reserve(platz);
    auto next = args.begin();
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '%') {
            // find gives npos when no "%" follows; the minimum turns that into the end of the
            // pattern.
            const std::size_t prozent = std::min(pattern.find('%', i), pattern.size());
            out.append(pattern.substr(i, prozent - i));
            i = prozent;
            continue;
        }
        // Remembered so that a conversion that cannot be carried out can be copied back unchanged.
        const std::size_t start = i++;
        if (i < pattern.size() && pattern[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Conversion c;
        bool ok = true;
        while (i < pattern.size() && std::strchr("-+ #0", pattern[i])) c.flags += pattern[i++];
        auto starArgument = [&](int& target) {
            if (next == args.end() || (next->kind() != FormatArg::Kind::Signed &&
                                       next->kind() != FormatArg::Kind::Unsigned)) {
                ok = false;
                return;
            }
            const long long v = (next++)->asSigned();
            // Limited before the cast to int, which also keeps the negation of a width below from
            // overflowing.
            target = static_cast<int>(v < -1000 ? -1000 : (v > 1000 ? 1000 : v));
        };
        if (i < pattern.size() && pattern[i] == '*') {
            ++i;
            starArgument(c.width);
            // As in printf, a negative "*" width means left-justified: -8 becomes the flag "-" and
            // width 8.
            if (c.width < 0) {
                c.flags += '-';
                c.width = -c.width;
            }
        } else if (i < pattern.size() && IsDigit(pattern[i])) {
            // Counting has to start from 0, not from the -1 of "not given". The limit applies
            // after each digit, so a long run of digits stays at 1000 and cannot overflow.
            c.width = 0;
            while (i < pattern.size() && IsDigit(pattern[i])) c.width = std::min(c.width * 10 + (pattern[i++] - '0'), 1000);
        }
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            // A point without digits means precision 0, as in printf.
            c.precision = 0;
            if (i < pattern.size() && pattern[i] == '*') {
                ++i;
                starArgument(c.precision);
                // A negative "*" precision counts as not given.
                if (c.precision < 0) c.precision = -1;
            } else {
                while (i < pattern.size() && IsDigit(pattern[i]))
                    c.precision = std::min(c.precision * 10 + (pattern[i++] - '0'), 1000);
            }
        }
        while (i < pattern.size() && std::strchr("hlLqjzt", pattern[i])) ++i;
        if (i < pattern.size()) c.type = pattern[i++];
        // The plain conversions of texts and whole numbers go straight into the result.
        if (ok && next != args.end() && c.flags.empty() && c.width < 0 && c.precision < 0) {
            if (c.type == 's' && next->kind() == FormatArg::Kind::Text) {
                out.append((next++)->asText());
                continue;
            }
            if ((c.type == 'd' || c.type == 'i') &&
                (next->kind() == FormatArg::Kind::Signed || next->kind() == FormatArg::Kind::Unsigned)) {
                char digits[24];
                // A 64-bit number needs at most 20 characters with its sign, so to_chars cannot
                // run out of room; it writes no terminator, and ptr marks the end.
                out.append(digits, std::to_chars(digits, digits + sizeof digits, (next++)->asSigned()).ptr);
                continue;
            }
        }
        // An argument that does not fit its conversion is used up all the same, so that the
        // conversions behind it keep their arguments.
        std::string converted;
        // The order of the tests matters: next moves on only when an argument is there, and then
        // even if Convert refuses it. "%d %s" with the texts "a" and "b" gives "%d b".
        if (ok && c.type != 0 && next != args.end() && Convert(c, *next++, converted)) {
            out += converted;
        } else {
            out.append(pattern.substr(start, i - start));
        }
    }
    // Arguments left over are ignored.
    return out;
}
