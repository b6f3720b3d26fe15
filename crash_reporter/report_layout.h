#pragma once
// The 64-bit forms of the report text, decided in this one place: address width, the x86-64
// registers of the processor section and the character columns of that section. The report
// writer, the log reader (TLogFile section cuts) and the XML export all read them from here, so a
// report written by one is always read correctly by the others.
//
// Processor section layout (lines counted from 1, columns counted from 0):
//
//   1  Registers:
//   2  ---------------------------------------------          (kRegisterLineWidth dashes)
//   3  RAX: 0000000000000000   R8 : 0000000000000000       (one line per kRegisterLines entry)
//   ...
//  11  RIP: 0000000000000000   EFL: 0000000000000000
//  12                                                       (blank line)
//  13  Stack:                               Memory Dump:    (stack title padded to kStackColumnWidth)
//  14  ----------------------------------   -------------...
//  15  <stack address>: <slot value>   <code address>: <16 bytes as "XX "> <16 characters>
//  ...                                                      (kDumpLineCount lines)
//
// A register without a known value shows kUnknownRegister.

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace crash_reporter::layout {

// Addresses, handles and register values: upper-case hexadecimal, zero-padded to this width.
inline constexpr int kAddressDigits = 16;

inline std::string FormatAddress(uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%016" PRIX64, value);
    return buffer;
}

// The register pairs of the processor section, one pair per line, left and right column. Names
// are padded with blanks to kRegisterNameWidth.
struct RegisterPair {
    const char* left;
    const char* right;
};
inline constexpr RegisterPair kRegisterLines[] = {
    {"RAX", "R8"}, {"RBX", "R9"}, {"RCX", "R10"}, {"RDX", "R11"}, {"RSI", "R12"},
    {"RDI", "R13"}, {"RBP", "R14"}, {"RSP", "R15"}, {"RIP", "EFL"},
};
inline constexpr int kRegisterLineCount = sizeof(kRegisterLines) / sizeof(kRegisterLines[0]);
inline constexpr int kRegisterNameWidth = 3;

// "RAX: " value "   " "R8 : " value
inline constexpr int kLeftValueColumn = kRegisterNameWidth + 2;                       // 5
inline constexpr int kRightNameColumn = kLeftValueColumn + kAddressDigits + 3;        // 24
inline constexpr int kRightValueColumn = kRightNameColumn + kRegisterNameWidth + 2;   // 29
inline constexpr int kRegisterLineWidth = kRightValueColumn + kAddressDigits;         // 45

// Value text of a register whose value is not known.
inline const std::string kUnknownRegister = "????" + std::string(kAddressDigits - 4, ' ');

// The processor section is recognised by the name of its first register.
inline constexpr const char* kCpuSectionMarker = "RAX";

// Line numbers inside the processor section (1-based).
inline constexpr int kFirstRegisterLine = 3;
inline constexpr int kTableTitleLine = kFirstRegisterLine + kRegisterLineCount + 1;   // 13
inline constexpr int kFirstDumpLine = kTableTitleLine + 2;                            // 15
inline constexpr int kDumpLineCount = 16;

// Stack and memory dump lines.
inline constexpr int kStackSlotBytes = 8;        // one stack slot per line
inline constexpr int kDumpBytesPerLine = 16;     // memory bytes per line
inline constexpr int kStackAddressColumn = 0;
inline constexpr int kStackValueColumn = kAddressDigits + 2;                          // 18
inline constexpr int kStackColumnWidth = kStackValueColumn + kAddressDigits + 3;      // 37 incl. gap
inline constexpr int kDumpAddressColumn = kStackColumnWidth;                          // 37
inline constexpr int kDumpBytesColumn = kDumpAddressColumn + kAddressDigits + 2;      // 55
inline constexpr int kDumpBytesWidth = kDumpBytesPerLine * 3 - 1;                     // 47
inline constexpr int kDumpCharsColumn = kDumpBytesColumn + kDumpBytesPerLine * 3 + 1; // 104
inline constexpr int kDumpLineWidth = kDumpCharsColumn + kDumpBytesPerLine;           // 120

// Dash rows under the table titles: the stack part and the memory part, three blanks between.
inline constexpr int kStackDashes = kStackColumnWidth - 3;                            // 34
inline constexpr int kDumpDashes = kDumpLineWidth - kDumpAddressColumn;               // 83

// The call stack table's Address column and the modules table's Handle column are at least
// this wide.
inline constexpr int kMinAddressColumnWidth = kAddressDigits;

}  // namespace crash_reporter::layout
