/*
 * Converts text between Windows-1252 and UTF-8 one character at a time, passing through the
 * Unicode code point in both directions. SystemToAnsi decodes and checks each sequence itself,
 * then searches kHighTable for the byte; AnsiToSystem reads the same table by index and encodes
 * with appendUtf8. No state is kept between calls.
 */
#include "ELang.h"

namespace crash_reporter {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of Windows-1252 equals Latin-1.
constexpr uint16_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The Windows-1252 byte of a code point, or -1.
int ansiByteOf(uint32_t cp) {
    // Code point 0x80 passes neither this test nor the table, so it gives -1 and ends as "?",
    // while 0x81 is found at index 1 and gives 0x81 again.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == cp) return 0x80 + i;
    return -1;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        // Three bytes are enough because no table entry exceeds 0xFFFF: 0x20AC becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

int LocaleCharset() { return 0; }

uint32_t AnsiToCodePoint(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighTable[byte - 0x80];
    return byte;
}

std::string SystemToAnsi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<uint8_t>(text[i]);
        int length = 0;
        uint32_t cp = 0;
        if (b < 0x80) length = 1, cp = b;
        else if ((b & 0xE0) == 0xC0) length = 2, cp = b & 0x1F;
        else if ((b & 0xF0) == 0xE0) length = 3, cp = b & 0x0F;
        else if ((b & 0xF8) == 0xF0) length = 4, cp = b & 0x07;
        // Length 0 means a stray continuation byte or a first byte from 0xF8 up. The size test
        // keeps the loop below inside the text when a sequence is cut off.
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto c = static_cast<uint8_t>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms are not UTF-8 either.
        if (valid && ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000)))
            valid = false;
        // Only one byte is passed over, so the next ones are decoded afresh: E9 74 keeps E9, then
        // reads 74 as "t".
        if (!valid) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        const int ansi = ansiByteOf(cp);
        out.push_back(ansi < 0 ? '?' : static_cast<char>(ansi));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string AnsiToSystem(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) appendUtf8(out, AnsiToCodePoint(static_cast<uint8_t>(c)));
    return out;
}

}  // namespace crash_reporter
