/*
 * Turns cell texts into numbers and a number into cell text for the string grid. The two readers
 * report success through their result and hand the number back by reference, so it means something
 * only when they return true. The float reader lets NumberTextToPlain strip the regional format
 * before the C parser runs, while the integer reader takes just an optional sign and decimal
 * digits. The writer walks the format itself, formats the number with the regional helpers and
 * falls back to the general form when it cannot follow the format.
 */
#include "grid_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ExtEdit.h"
#include "ExtUtil.h"
#include "regional.h"

namespace components {

bool CellTextToInt(const std::string& text, int64_t& value) {
    if (text.empty() || text == "-") {
        value = 0;
        return true;
    }
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return false;
    // Checked before strtoll runs, which by itself would skip leading spaces and stop quietly at
    // the first stray character.
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    // strtoll sets errno only on failure, so it is cleared first. A number beyond 64 bits, such as
    // 9223372036854775808, returns false, yet value then holds the clamped limit.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno != ERANGE && end == text.c_str() + text.size();
}

bool CellTextToFloat(const std::string& text, double& value) {
    if (text.empty() || text == "-") {
        value = 0;
        return true;
    }
    const std::string plain = NumberTextToPlain(text);
    if (plain.empty() || plain == "-" || plain == "+") return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(plain.c_str(), &end);
    // strtod also accepts words such as inf and nan, which isfinite turns away; the end check
    // refuses trailing text.
    return end == plain.c_str() + plain.size() && errno != ERANGE && std::isfinite(value);
}

std::string FormatCellFloat(const std::string& format, double value) {
    if (!std::isfinite(value)) value = 0;
    std::string out;
    bool converted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t k = i + 1;
        bool left = false;
        // Only the minus flag has an effect. The others are skipped, so "%08d" is padded with
        // spaces.
        while (k < format.size() && (format[k] == '-' || format[k] == '+' || format[k] == ' ' || format[k] == '0')) {
            left = left || format[k] == '-';
            ++k;
        }
        // A precision of -1 means none was given, and each conversion picks its own default. The
        // loop limits keep both ints from overflowing; digits left over reach the switch as an
        // unknown conversion.
        int width = 0, precision = -1;
        while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k])) && width < 1000)
            width = width * 10 + (format[k++] - '0');
        if (k < format.size() && format[k] == '.') {
            precision = 0;
            ++k;
            while (k < format.size() && std::isdigit(static_cast<unsigned char>(format[k])) && precision < 100)
                precision = precision * 10 + (format[k++] - '0');
        }
        // A format that breaks off inside a conversion, or holds a second one, loses the text
        // gathered so far.
        if (k >= format.size() || converted) return FormatGeneral(value);
        std::string piece;
        switch (format[k]) {
            case 'f':
            case 'F': piece = FormatFixed(value, precision < 0 ? 2 : precision); break;
            case 'n':
            case 'N': piece = FormatGrouped(value, precision < 0 ? 2 : precision); break;
            case 'd':
            // Cut towards zero, not rounded: -2.7 gives -2.
            case 'D': piece = FormatFixed(std::trunc(value), 0); break;
            case 'g':
            case 'G': piece = FormatGeneral(value, precision <= 0 ? 15 : precision); break;
            case 'e':
            case 'E': {
                char buffer[64];
                // The cap of 30 digits keeps sign, digits and exponent within the buffer.
                std::snprintf(buffer, sizeof buffer, "%.*E", precision < 0 ? 15 : std::min(precision, 30), value);
                piece = buffer;
                for (char& c : piece)
                    if (c == '.') c = platform::regional::DecimalSeparator;
                break;
            }
            default: return FormatGeneral(value);
        }
        // Width is a minimum: a four-character piece under "%8.2f" gets four spaces in front,
        // under "%-8.2f" behind, and a longer piece is not cut.
        if (static_cast<int>(piece.size()) < width)
            piece = left ? piece + std::string(static_cast<std::size_t>(width) - piece.size(), ' ')
                         : std::string(static_cast<std::size_t>(width) - piece.size(), ' ') + piece;
        out += piece;
        converted = true;
        i = k;
    }
    return converted ? out : FormatGeneral(value);
}

}  // namespace components
