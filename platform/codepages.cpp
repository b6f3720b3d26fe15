#include "codepages.h"

#include <array>
#include <cstdint>

namespace platform {

namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes carry the control character of their number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code page 850 0x80..0xFF.
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Best fit for the characters that only one of the pages holds, as (character, replacement in the
// other page). The replacement is given as the character it stands for.
struct BestFit {
    char16_t from;
    char16_t to;
};

// Windows-1252 characters missing in code page 850.
constexpr BestFit kFitTo850[] = {
    {0x20AC, u'E'},   // euro sign
    {0x201A, u','},   // single low quotation mark
    {0x201E, u'"'},   // double low quotation mark
    {0x2026, u'.'},   // ellipsis
    {0x2020, u'+'},   // dagger
    {0x2021, u'+'},   // double dagger
    {0x02C6, u'^'},   // modifier circumflex
    {0x2030, u'%'},   // per mille
    {0x0160, u'S'},   // S with caron
    {0x2039, u'<'},   // single left angle quotation mark
    {0x0152, u'O'},   // ligature OE
    {0x017D, u'Z'},   // Z with caron
    {0x2018, u'\''},  // left single quotation mark
    {0x2019, u'\''},  // right single quotation mark
    {0x201C, u'"'},   // left double quotation mark
    {0x201D, u'"'},   // right double quotation mark
    {0x2022, 0x00B7}, // bullet -> middle dot
    {0x2013, u'-'},   // en dash
    {0x2014, u'-'},   // em dash
    {0x02DC, u'~'},   // small tilde
    {0x2122, u'T'},   // trade mark
    {0x0161, u's'},   // s with caron
    {0x203A, u'>'},   // single right angle quotation mark
    {0x0153, u'o'},   // ligature oe
    {0x017E, u'z'},   // z with caron
    {0x0178, u'Y'},   // Y with diaeresis
};

// Code page 850 characters missing in Windows-1252.
constexpr BestFit kFitTo1252[] = {
    {0x2591, u'#'}, {0x2592, u'#'}, {0x2593, u'#'}, {0x2588, u'#'}, {0x2584, u'#'}, {0x2580, u'#'},
    {0x25A0, u'#'},  // shades and blocks
    {0x2502, u'|'}, {0x2551, u'|'},  // vertical lines
    {0x2500, u'-'}, {0x2550, u'-'},  // horizontal lines
    {0x2524, u'+'}, {0x2563, u'+'}, {0x2557, u'+'}, {0x255D, u'+'}, {0x2510, u'+'}, {0x2514, u'+'},
    {0x2534, u'+'}, {0x252C, u'+'}, {0x251C, u'+'}, {0x253C, u'+'}, {0x255A, u'+'}, {0x2554, u'+'},
    {0x2569, u'+'}, {0x2566, u'+'}, {0x2560, u'+'}, {0x256C, u'+'}, {0x2518, u'+'}, {0x250C, u'+'},
    // corners and junctions
    {0x0131, u'i'},  // dotless i
    {0x2017, u'_'},  // double low line
};

char16_t Cp850ToUtf16(unsigned char byte) { return byte < 0x80 ? byte : kCp850High[byte - 0x80]; }

// The byte of a character in a page given by its decoder; -1 when the page lacks it.
template <typename Decode>
int Encode(char16_t ch, Decode decode) {
    for (int b = 0; b < 256; ++b) {
        if (decode(static_cast<unsigned char>(b)) == ch) return b;
    }
    return -1;
}

template <typename DecodeFrom, typename DecodeTo, std::size_t N>
std::array<unsigned char, 256> BuildTable(DecodeFrom from, DecodeTo to, const BestFit (&fits)[N]) {
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = from(static_cast<unsigned char>(b));
        int target = Encode(ch, to);
        if (target < 0) {
            target = '?';
            for (const BestFit& fit : fits) {
                if (fit.from == ch) {
                    const int fitted = Encode(fit.to, to);
                    target = fitted < 0 ? '?' : fitted;
                }
            }
        }
        table[static_cast<std::size_t>(b)] = static_cast<unsigned char>(target);
    }
    return table;
}

const std::array<unsigned char, 256>& TableTo850() {
    static const auto table = BuildTable([](unsigned char b) { return Windows1252ToUtf16(b); }, Cp850ToUtf16, kFitTo850);
    return table;
}

const std::array<unsigned char, 256>& TableTo1252() {
    static const auto table = BuildTable(Cp850ToUtf16, [](unsigned char b) { return Windows1252ToUtf16(b); }, kFitTo1252);
    return table;
}

std::string Translate(const std::string& text, const std::array<unsigned char, 256>& table) {
    std::string result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        result[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    }
    return result;
}

}  // namespace

char16_t Windows1252ToUtf16(unsigned char byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : byte;
}

std::u16string Windows1252ToUtf16(const std::string& text) {
    std::u16string result(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) result[i] = Windows1252ToUtf16(static_cast<unsigned char>(text[i]));
    return result;
}

std::string Utf16ToWindows1252(const std::u16string& text) {
    static const auto reverse = [] {
        std::array<std::pair<char16_t, unsigned char>, 32> high{};
        for (int i = 0; i < 32; ++i) high[static_cast<std::size_t>(i)] = {kCp1252High[i], static_cast<unsigned char>(0x80 + i)};
        return high;
    }();
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
            result += static_cast<char>(ch);
            continue;
        }
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
        char out = '?';
        for (const auto& [unicode, byte] : reverse) {
            if (unicode == ch) out = static_cast<char>(byte);
        }
        result += out;
    }
    return result;
}

std::string Windows1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text) {
        const char16_t c = Windows1252ToUtf16(byte);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToWindows1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto folge = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = byte(i);
        char32_t c = 0;
        std::size_t n = 0;
        if (b >= 0xC2 && b <= 0xDF && folge(i + 1)) {
            c = (b & 0x1Fu) << 6 | (byte(i + 1) & 0x3Fu);
            n = 2;
        } else if (b >= 0xE0 && b <= 0xEF && folge(i + 1) && folge(i + 2)) {
            c = (b & 0x0Fu) << 12 | (byte(i + 1) & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
            n = c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
        } else if (b >= 0xF0 && b <= 0xF4 && folge(i + 1) && folge(i + 2) && folge(i + 3)) {
            c = (b & 0x07u) << 18 | (byte(i + 1) & 0x3Fu) << 12 | (byte(i + 2) & 0x3Fu) << 6 | (byte(i + 3) & 0x3Fu);
            n = c >= 0x10000 && c <= 0x10FFFF ? 4 : 0;
        }
        if (n == 0) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        out += c > 0xFFFF ? std::string("?") : Utf16ToWindows1252(std::u16string(1, static_cast<char16_t>(c)));
        i += n;
    }
    return out;
}

std::string Windows1252ToCp850(const std::string& text) { return Translate(text, TableTo850()); }

std::string Cp850ToWindows1252(const std::string& text) { return Translate(text, TableTo1252()); }

}  // namespace platform
