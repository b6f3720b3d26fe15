#pragma once
// The plain-text error report: the general section under its banner, the call-stack table, the
// modules table and the processor section. Every label is one of the options' 96 texts and every
// general line can be switched off by its bit of ReportFields. The 64-bit forms (addresses,
// registers, dump lines) follow report_layout.h.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ECallStack.h"
#include "ECore.h"
#include "report_layout.h"

namespace crash_reporter {

inline constexpr const char* kReportBanner = "FaultLog 5.1.11";

// What the report is made of. The general values are given ready as texts, in the order of the
// report fields (ReportFieldIds): the handling collects them (CollectGeneralValues); a test gives
// fixed ones.
struct TReportInput {
    std::array<std::string, kReportFieldCount> Values;
    TFaultStackList Stack;
    std::vector<TFaultModuleInfo> Modules;
    // The registers in the order of the layout's register pairs (left, right, left, right, ...);
    // a register without a value is not known.
    std::array<uint64_t, 2 * layout::kRegisterLineCount> Registers{};
    std::array<bool, 2 * layout::kRegisterLineCount> RegisterKnown{};
    // The bytes at the stack position and at the exception address, as far as they could be read.
    uint64_t StackPosition = 0;
    std::string StackBytes;
    uint64_t CodeAddress = 0;
    std::string CodeBytes;
};

struct TReportText {
    std::string ConsolePrefix;      // text 3 and an empty line
    std::string GeneralSection;     // banner and the general lines
    std::string StackAndModules;    // call-stack table and modules table
    std::string ProcessorSection;
    std::string ReportText;         // general + CR LF + stack and modules + processor
    // The exception's module, address, type and message (the log's duplicate check).
    std::string Module, Address, Type, Message;
};

TReportText BuildReportText(const TFaultModuleOptions& options, const TReportInput& input);

// The header of a thread's group in the call-stack table and on the dialog's call-stack page.
std::string ThreadHeaderText(const TFaultModuleOptions& options, bool firstGroup, const TFaultDebugInfo& entry,
                             bool leadingBlank);

// The Line cell of a call-stack row: empty for line 0, else the line, with skLineOffsets followed
// by "[offset]".
std::string LineCellText(const TFaultDebugInfo& entry, bool offsets);
// "yyyy-mm-dd hh:nn:ss" of a local date-time; empty for none.
std::string ModifiedDateText(double dateTime);

// Walks the entries the options show: group() before each thread's group (a change of thread or
// of the running flag; first for the first group), then entry() for each entry.
void WalkCallStackGroups(const TFaultModuleOptions& options, const TFaultStackList& stack,
                         const std::function<void(const TFaultDebugInfo&, bool first)>& group,
                         const std::function<void(const TFaultDebugInfo&)>& entry);

// Whether the options show entries of this kind in the report and on the call-stack page.
bool StackKindShown(const TFaultModuleOptions& options, uint8_t kind);

// A message as the report keeps it: a final "." added when missing, every character other than
// LF, CR and 32..255 turned into a blank.
std::string NormalizeMessage(std::string message);

// "1 day, 5 minutes, 0 second": the time since the system started, from whole seconds.
std::string UpTimeText(uint64_t seconds);

// The values that describe the computer, the operating system and the network (report fields
// 14 to 32), as far as the system tells them. Display mode comes from the program (see
// ActiveControls in EHandling.h), so it is left empty here.
void CollectSystemValues(std::array<std::string, kReportFieldCount>& values);

// The report's form of an IPv4 address: every number padded with zeros to three digits;
// "000.000.000.000" for none (an empty or unreadable address).
std::string ReportAddress(std::string_view dotted);
// The DNS lines (fields 30 and 31): the first and second name server of a resolv.conf text, each
// in the report's form of an address.
void DnsReportValues(std::string_view resolvConfText, std::string& dns1, std::string& dns2);
// One adapter's part of the DHCP line: "ON" (its address was leased: it has a lifetime), "OFF" (it
// is permanent) or, where the system does not tell, "????", padded with blanks to 16 characters and
// followed by "- ". state: 1, 0 or -1.
std::string DhcpReportPart(int state);
// The English name of a locale's language ("fr_FR.UTF-8" gives "French"); the language code itself
// when it is not in the table; empty for "C", "POSIX" and an empty locale, which name no language.
std::string LanguageNameOfLocale(std::string_view locale);
// The system's locale: LC_ALL, else LC_MESSAGES, else LANG (the first set and not empty).
std::string SystemLocale();

// The register array of TReportInput from a saved processor state.
void RegistersFromContext(const void* ucontext, TReportInput& input);

}  // namespace crash_reporter
