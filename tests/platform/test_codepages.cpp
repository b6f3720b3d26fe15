// Code pages: Windows-1252 with UTF-16 and with code page 850.

#include <gtest/gtest.h>

#include <iconv.h>

#include "codepages.h"

namespace {

using platform::Cp850ToWindows1252;
using platform::Utf16ToWindows1252;
using platform::Windows1252ToCp850;
using platform::Windows1252ToUtf16;

// Byte n stands at index n, so a test can index the converted text by byte value. The zero byte is
// part of it.
std::string AllBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// One byte converted by the C library's converter; -1 when it has no such character.
int Iconv(const char* to, const char* from, unsigned char byte, bool twoBytes) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as -1 cast to its handle type, not as null. The -2 is negative
    // like the -1 below, and the callers test only the sign.
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    // iconv moves these pointers on and counts the lengths down, so it gets copies; `out` itself
    // still marks the first byte written.
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return -1;
    // UTF-16LE puts the low byte first: 0x80 gives AC 20, read here as 0xAC | 0x20 << 8 = 0x20AC.
    return twoBytes ? out[0] | (out[1] << 8) : out[0];
}

TEST(Windows1252Utf16, AllBytesRoundTrip) {
    const std::string bytes = AllBytes();
    const std::u16string wide = Windows1252ToUtf16(bytes);
    // Fatal, because the lookups below index up to 0x9F and 0xE4.
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(Utf16ToWindows1252(wide), bytes);
    // An undefined byte becomes the code unit of the same number (0x81 to U+0081), which is what
    // lets all 256 bytes come back unchanged.
    for (const unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        EXPECT_EQ(wide[undefined], char16_t{undefined});
    }
    EXPECT_EQ(wide[0x80], u'\u20AC');
    EXPECT_EQ(wide[0x9F], u'\u0178');
    EXPECT_EQ(wide[0xE4], u'\u00E4');
}

TEST(Windows1252Utf16, AgreesWithTheCLibrary) {
    for (int b = 0; b < 256; ++b) {
        const int expected = Iconv("UTF-16LE", "CP1252", static_cast<unsigned char>(b), true);
        if (expected < 0) continue;  // the five undefined bytes
        EXPECT_EQ(Windows1252ToUtf16(static_cast<unsigned char>(b)), expected) << b;
    }
}

TEST(Windows1252Utf16, CharactersOutsideBecomeQuestionMarks) {
    EXPECT_EQ(Utf16ToWindows1252(u"A\u20ACz\u4E2D"), "A\x80z?");
    EXPECT_EQ(Utf16ToWindows1252(u"x\U0001F600y"), "x?y");  // a surrogate pair is one character
    // Half a surrogate pair, with no partner after it, still yields one question mark.
    EXPECT_EQ(Utf16ToWindows1252(std::u16string(1, char16_t{0xD800})), "?");
}

TEST(Windows1252Utf8, OneAndTwoAndThreeByteCharacters) {
    // ASCII, a Latin-1 letter, the euro sign and a byte Windows-1252 leaves undefined.
    EXPECT_EQ(platform::Windows1252ToUtf8("L\xE4ufe \x80 \x81"), "L\xC3\xA4ufe \xE2\x82\xAC \xC2\x81");
    // Back from UTF-8: what Windows-1252 holds, "?" for the rest, stray bytes taken as they are.
    EXPECT_EQ(platform::Utf8ToWindows1252("L\xC3\xA4ufe \xE2\x82\xAC \xC2\x81"), "L\xE4ufe \x80 \x81");
    // One question mark per character, not per byte: the omega has two bytes, the emoji four.
    EXPECT_EQ(platform::Utf8ToWindows1252("\xCE\xA9 \xF0\x9F\x98\x80 x"), "? ? x");
    EXPECT_EQ(platform::Utf8ToWindows1252("\xE4rger \xC3"), "\xE4rger \xC3");
    // An overlong slash and an encoded surrogate are not valid UTF-8, so their bytes pass through
    // unchanged.
    EXPECT_EQ(platform::Utf8ToWindows1252("\xC0\xAF \xED\xA0\x80"), "\xC0\xAF \xED\xA0\x80");
}

TEST(Windows1252Cp850, SharedCharactersRoundTrip) {
    int shared1252 = 0, shared850 = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        // Bytes of either page whose character the other page holds, by the C library.
        if (Iconv("IBM850", "CP1252", static_cast<unsigned char>(b), false) >= 0) {
            ++shared1252;
            EXPECT_EQ(Cp850ToWindows1252(Windows1252ToCp850(one)), one) << b;
            // The round trip alone would also pass if both directions were wrong in matching ways,
            // so the byte itself is compared with the library's.
            EXPECT_EQ(static_cast<unsigned char>(Windows1252ToCp850(one)[0]),
                      Iconv("IBM850", "CP1252", static_cast<unsigned char>(b), false)) << b;
        }
        if (Iconv("CP1252", "IBM850", static_cast<unsigned char>(b), false) >= 0) {
            ++shared850;
            EXPECT_EQ(Windows1252ToCp850(Cp850ToWindows1252(one)), one) << b;
        }
    }
    EXPECT_EQ(shared1252, 256 - 31);  // all but 0x80..0x9F, of which only the florin sign is shared
    // A shared character has one byte in either page, so both counts must be 225.
    EXPECT_EQ(shared850, 256 - 31);
}

TEST(Windows1252Cp850, BestFitTable) {
    // The 31 bytes of 0x80..0x9F without 0x83, the florin sign. Each gives exactly one byte, so
    // the length stays: the ellipsis 0x85 becomes a single full stop.
    const std::pair<unsigned char, char> to850[] = {
        {0x80, 'E'}, {0x81, '?'}, {0x82, ','}, {0x84, '"'}, {0x85, '.'}, {0x86, '+'}, {0x87, '+'},
        {0x88, '^'}, {0x89, '%'}, {0x8A, 'S'}, {0x8B, '<'}, {0x8C, 'O'}, {0x8D, '?'}, {0x8E, 'Z'},
        {0x8F, '?'}, {0x90, '?'}, {0x91, '\''}, {0x92, '\''}, {0x93, '"'}, {0x94, '"'}, {0x95, '\xFA'},
        {0x96, '-'}, {0x97, '-'}, {0x98, '~'}, {0x99, 'T'}, {0x9A, 's'}, {0x9B, '>'}, {0x9C, 'o'},
        {0x9D, '?'}, {0x9E, 'z'}, {0x9F, 'Y'},
    };
    for (const auto& [from, to] : to850) {
        EXPECT_EQ(Windows1252ToCp850(std::string(1, static_cast<char>(from))), std::string(1, to)) << int(from);
    }
    // The 31 bytes of page 850 that have no counterpart: shades and blocks become "#", lines "|"
    // or "-", corners and crossings "+".
    const std::pair<unsigned char, char> to1252[] = {
        {0xB0, '#'}, {0xB1, '#'}, {0xB2, '#'}, {0xDB, '#'}, {0xDC, '#'}, {0xDF, '#'}, {0xFE, '#'},
        {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xB4, '+'}, {0xB9, '+'}, {0xBB, '+'},
        {0xBC, '+'}, {0xBF, '+'}, {0xC0, '+'}, {0xC1, '+'}, {0xC2, '+'}, {0xC3, '+'}, {0xC5, '+'},
        {0xC8, '+'}, {0xC9, '+'}, {0xCA, '+'}, {0xCB, '+'}, {0xCC, '+'}, {0xCE, '+'}, {0xD9, '+'},
        {0xDA, '+'}, {0xD5, 'i'}, {0xF2, '_'},
    };
    for (const auto& [from, to] : to1252) {
        EXPECT_EQ(Cp850ToWindows1252(std::string(1, static_cast<char>(from))), std::string(1, to)) << int(from);
    }
}

TEST(Windows1252Cp850, Texts) {
    // The literals are split before the "e" because it is a hex digit and would be read as part of
    // the escape.
    EXPECT_EQ(Windows1252ToCp850("Stra\xDF" "e \xC4\xD6\xDC\xE4\xF6\xFC"), "Stra\xE1" "e \x8E\x99\x9A\x84\x94\x81");
    EXPECT_EQ(Cp850ToWindows1252("Stra\xE1" "e \x8E\x99\x9A\x84\x94\x81"), "Stra\xDF" "e \xC4\xD6\xDC\xE4\xF6\xFC");
    // The explicit length keeps the zero byte and what follows it; a plain literal would end at
    // "a".
    EXPECT_EQ(Windows1252ToCp850(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(Windows1252ToCp850(""), "");
}

}  // namespace
