/*
 * Maps Windows-1252 letters to upper case byte by byte through fixed ranges and a few single
 * cases, and leaves lower case to the platform's folding.
 */
#include "text1252.h"

#include "case_fold.h"

namespace components {

unsigned char UpperChar1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    // 0xF7 is the division sign, not a letter: 32 less would make it the multiplication sign 0xD7.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
        case 0x9A: return 0x8A;  // s caron
        case 0x9C: return 0x8C;  // oe
        case 0x9E: return 0x8E;  // z caron
        case 0xFF: return 0x9F;  // y diaeresis
        default: return c;
    }
}

std::string UpperCase1252(std::string text) {
    for (char& c : text) c = static_cast<char>(UpperChar1252(static_cast<unsigned char>(c)));
    return text;
}

std::string LowerCase1252(std::string text) { return platform::FoldedCase1252(text); }

}  // namespace components
