#pragma once
// The crash reporter's vocabulary: the 96 customisable texts with their default English wording,
// the identifiers of the 33 general report fields and the version of the options stream format.
//
// Every part of the crash reporter names a text by its fixed index (dialogs, report, log file,
// sending); the options object copies the defaults into its own text array and hands them out
// through TFaultModuleOptions::GetText.

#include <cstdint>

namespace crash_reporter {

inline constexpr int kTextCount = 96;
inline constexpr int kReportFieldCount = 33;

// Version of the current options stream format (see TFaultModuleOptions::LoadFromStream). A data
// block of a higher version is refused by its reader.
inline constexpr uint16_t kOptionsFormatVersion = 5111;

// Default texts, index 0..95. CR LF marks a line break inside a text.
extern const char* const DefaultTexts[kTextCount];

// Report field identifiers, index 0..32: "<section>|<field>". Bit n of the options' ReportFields
// selects field n.
extern const char* const ReportFieldIds[kReportFieldCount];

// A few indexes that other code names often.
enum TextIndex : int {
    txInformationCaption = 0,
    txQuestionCaption = 1,
    txDialogCaption = 2,
    txErrorMessage = 3,
    txCallStackHeader = 7,
    txModulesHeader = 9,
    txApplicationHeader = 22,
    txRegisters = 91,
    txStack = 92,
    txMemoryDump = 93,
    txSendSuccess = 94,
    txSendFailure = 95,
};

}  // namespace crash_reporter
