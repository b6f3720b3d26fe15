#pragma once
// Code pages of the program's texts. Texts inside the program are Windows-1252 bytes; the user
// interface speaks UTF-16, and the devices on the bus hold their names in code page 850.

#include <string>

namespace platform {

// Windows-1252 to UTF-16. Every byte has a character: the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number
// (U+0081, U+008D, U+008F, U+0090, U+009D), so all 256 bytes come back unchanged.
std::u16string Windows1252ToUtf16(const std::string& text);
char16_t Windows1252ToUtf16(unsigned char byte);

// UTF-16 to Windows-1252. A character that Windows-1252 cannot hold becomes "?" (a surrogate pair
// counts as one character).
std::string Utf16ToWindows1252(const std::u16string& text);

// Windows-1252 to UTF-8, for text the program writes to a terminal (standard error).
std::string Windows1252ToUtf8(const std::string& text);

// UTF-8 to Windows-1252, for text the system hands over in UTF-8 (the command line, file names) that
// the program shows or checks character by character. A character that Windows-1252 cannot hold
// becomes "?"; a byte that begins no well-formed UTF-8 sequence is taken as a Windows-1252 byte.
std::string Utf8ToWindows1252(const std::string& text);

// Windows-1252 to code page 850 and back, one byte for one byte. Every character that both pages
// hold keeps its identity (ASCII and the control characters stay as they are). The characters only
// one page holds take the best fit of the table in codepages.cpp: typographic quotes and dashes
// become their plain ASCII forms, letters with caron and the ligatures their base letters, the box
// drawing characters of code page 850 "+", "-", "|" or "#"; what has no fit becomes "?".
std::string Windows1252ToCp850(const std::string& text);
std::string Cp850ToWindows1252(const std::string& text);

}  // namespace platform
