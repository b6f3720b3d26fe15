#pragma once
// Comparison of Windows-1252 texts without regard to case, as the registry and INI files compare
// their key and value names: A-Z and the accented capitals of the code page fold to small letters.

#include <string>
#include <string_view>

namespace platform {

inline char FoldCase1252(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
    switch (u) {
        case 0x8A: return static_cast<char>(0x9A);
        case 0x8C: return static_cast<char>(0x9C);
        case 0x8E: return static_cast<char>(0x9E);
        case 0x9F: return static_cast<char>(0xFF);
        default: return c;
    }
}

inline std::string FoldedCase1252(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldCase1252(c);
    return out;
}

inline bool EqualsIgnoringCase1252(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase1252(a[i]) != FoldCase1252(b[i])) return false;
    return true;
}

}  // namespace platform
