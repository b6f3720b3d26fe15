#pragma once
// The program's text encoding in the crash reporter. Report texts, the log file and the XML
// export hold Windows-1252 bytes, like every text of the program; strings that come from the
// system (paths, host names, error texts, all UTF-8 on Linux) are converted once, when they are
// captured.

#include <cstdint>
#include <string>
#include <string_view>

namespace crash_reporter {

// Font character set of the report's rich text: always the Western (Windows-1252) one, 0.
int LocaleCharset();

// The Unicode code point of a Windows-1252 byte. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code point of the same value.
uint32_t AnsiToCodePoint(uint8_t byte);

// UTF-8 text of the system turned into Windows-1252: characters that Windows-1252 cannot hold
// become "?"; bytes that are not valid UTF-8 are taken as Windows-1252 bytes already.
std::string SystemToAnsi(std::string_view text);

// Windows-1252 text turned into UTF-8 (for the system: file names, the terminal).
std::string AnsiToSystem(std::string_view text);

}  // namespace crash_reporter
