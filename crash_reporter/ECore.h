#pragma once
// Core of the crash reporter: the options object that steers every behaviour, where the log file
// lies, safe memory probes, small string and file routines and the guarded section runner through
// which each crash reporter unit starts and stops.
//
// Texts are std::string holding Windows-1252 bytes. Paths accept "\" and "/" and are returned
// with "/".

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "EConsts.h"
#include "file_names.h"

namespace crash_reporter {

// ---------------------------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------------------------

// The silent abort: raised where a failure has already been reported; never itself reported.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

// A general failure of the crash reporter (also the "Critical error at:" exception of RunSection).
class EFaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Option sets and enumerations
// ---------------------------------------------------------------------------------------------

enum TerminateAction : uint8_t { taTerminate = 0, taRestart = 1 };
enum MailSendMode : uint8_t { mmNone = 0, mmMailClient = 1, mmSmtpServer = 2, mmSmtpDirect = 3 };
enum UploadSendMode : uint8_t { umNone = 0, umHttp = 1, umHttps = 2, umFtp = 3 };

// LogFlags
inline constexpr uint8_t lgSkipDuplicates = 0x01;
inline constexpr uint8_t lgAskReproduceSteps = 0x02;
inline constexpr uint8_t lgResetOnNewVersion = 0x04;
inline constexpr uint8_t lgComputerInFileName = 0x08;
inline constexpr uint8_t lgModulesSection = 0x10;
inline constexpr uint8_t lgCpuSection = 0x20;

// SendFlags
inline constexpr uint16_t sfShowSendWindows = 0x0001;
inline constexpr uint16_t sfResultMessage = 0x0002;
inline constexpr uint16_t sfWholeLog = 0x0004;
inline constexpr uint16_t sfAttachXmlLog = 0x0008;
inline constexpr uint16_t sfAttachScreenshot = 0x0010;
inline constexpr uint16_t sfActiveWindowShot = 0x0020;
inline constexpr uint16_t sfAttachLastPage = 0x0040;
inline constexpr uint16_t sfSendInThread = 0x0080;
inline constexpr uint16_t sfStampFileNames = 0x0100;
inline constexpr uint16_t sfCompressFiles = 0x0200;

// DialogFlags
inline constexpr uint8_t dfShowDialog = 0x01;
inline constexpr uint8_t dfSendChecked = 0x02;
inline constexpr uint8_t dfScreenshotChecked = 0x04;
inline constexpr uint8_t dfCopyOption = 0x08;
inline constexpr uint8_t dfDetailsButton = 0x10;
inline constexpr uint8_t dfDetailsOpen = 0x20;
inline constexpr uint8_t dfTopMost = 0x40;
inline constexpr uint8_t dfOwnLook = 0x80;

// StackFlags
inline constexpr uint8_t skPlainExportNames = 0x01;
inline constexpr uint8_t skUnitExportNames = 0x02;
inline constexpr uint8_t skRuntimeThreads = 0x04;
inline constexpr uint8_t skWindowsThreads = 0x08;
inline constexpr uint8_t skLineOffsets = 0x10;

// BehaviourFlags
inline constexpr uint8_t bhAutoCrash = 0x01;
inline constexpr uint8_t bhPauseRuntimeThreads = 0x02;
inline constexpr uint8_t bhKeepMainThreadRunning = 0x04;
inline constexpr uint8_t bhPauseWindowsThreads = 0x08;
inline constexpr uint8_t bhMainModuleOptions = 0x10;
inline constexpr uint8_t bhCopyOnSendFailure = 0x20;
inline constexpr uint8_t bhArchiveOnSendFailure = 0x40;

// ReportFields: 40 bits, bit n = report field n (ReportFieldIds); bits 33..39 select nothing.
inline constexpr uint64_t kAllReportFields = 0xFFFFFFFFFFull;

using TCustomizedTexts = std::array<std::string, kTextCount>;

// Version of the options stream that the next LoadFromStream reads. The reader of an options
// block sets it from the block's header; it starts at the current format version.
extern uint16_t OptionsStreamVersion;

// ---------------------------------------------------------------------------------------------
// TFaultModuleOptions
// ---------------------------------------------------------------------------------------------

// The options of one module. Every setter stores its value and notifies the change (Changed);
// BeginUpdate/EndUpdate hold notifications back while several options change.
//
// The plain options, each with a getter Name() and a setter SetName(value):
//   X(type, name, default)
#define KRBSW_FAULT_OPTIONS(X)                                                    \
    X(std::string, SmtpSender, std::string("crash-report@localhost"))             \
    X(std::string, SmtpServer, std::string())                                     \
    X(std::string, SmtpUser, std::string())                                       \
    X(std::string, SmtpPass, std::string())                                       \
    X(uint16_t, SmtpServerPort, 25)                                               \
    X(uint8_t, TerminateButtonAction, taRestart)                                  \
    X(int32_t, FreezeSeconds, 60)                                                 \
    X(std::string, FreezeText, std::string("The application seems to be frozen.")) \
    X(uint64_t, ReportFields, kAllReportFields)                                   \
    X(bool, LogEnabled, false)                                                    \
    X(bool, FilterEnabled, true)                                                  \
    X(bool, ReportInMailBody, false)                                              \
    X(bool, TerminateButtonShown, true)                                           \
    X(bool, WriteLogFile, true)                                                   \
    X(uint8_t, LogFlags, 0x30)                                                    \
    X(uint16_t, SendFlags, 0x0051)                                                \
    X(uint8_t, FirstDetailsPage, 0)                                               \
    X(int32_t, ErrorsBeforeTerminateButton, 3)                                    \
    X(std::string, LogFolder, std::string())                                      \
    X(std::string, MailRecipients, std::string())                                 \
    X(std::string, MailSubject, std::string())                                    \
    X(std::string, MailBody, std::string())                                       \
    X(uint8_t, MailMode, mmNone)                                                  \
    X(uint8_t, UploadMode, umNone)                                                \
    X(std::string, ExtraFiles, std::string())                                     \
    X(uint8_t, DialogFlags, 0x1F)                                                 \
    X(int32_t, DialogCloseSeconds, 0)                                             \
    X(std::string, SupportPage, std::string())                                    \
    X(std::string, WebPageTemplate, DefaultWebPageTemplate())                     \
    X(uint8_t, CrashAction, taRestart)                                            \
    X(int32_t, CrashErrorCount, 10)                                               \
    X(int32_t, CrashMinutes, 1)                                                   \
    X(uint8_t, StackFlags, 0x0F)                                                  \
    X(uint8_t, BehaviourFlags, 0x30)                                              \
    X(std::string, UploadURL, std::string())                                      \
    X(uint32_t, UploadPort, 0)                                                    \
    X(std::string, UploadPass, std::string())                                     \
    X(std::string, UploadUser, std::string())

class TFaultModuleOptions {
public:
    // moduleName: file name of the module these options belong to; notify: whether changes are
    // passed on to OptionsChanged at all.
    TFaultModuleOptions(const std::string& moduleName, bool notify);
    virtual ~TFaultModuleOptions() = default;
    TFaultModuleOptions(const TFaultModuleOptions&) = delete;
    TFaultModuleOptions& operator=(const TFaultModuleOptions&) = delete;

    // Called after a change when notifications are due (see Changed). Does nothing here.
    virtual void OptionsChanged() {}
    // Switches the crash reporter for this module on or off.
    virtual void SetActive(bool value);
    virtual void SetFreezeCheck(bool value);
    // Copies every option of other except Enabled, OwnerModuleName and NotifyChanges, with one
    // notification at the end. Throws EFaultError for a null pointer.
    virtual void Assign(const TFaultModuleOptions* other);
    // Texts and options back to the built-in defaults; the filter lists stay.
    virtual void SetDefaultValues();
    // Appends the options in the stream format to out.
    virtual void SaveToStream(std::string& out) const;
    // Reads options of the format OptionsStreamVersion from data, starting at pos; pos ends
    // behind what was read. A stream that ends early leaves the remaining options unchanged;
    // lengths and counts are never trusted beyond the bytes left.
    virtual void LoadFromStream(std::string_view data, std::size_t& pos);
    void LoadFromStream(std::string_view data) {
        std::size_t pos = 0;
        LoadFromStream(data, pos);
    }

    void BeginUpdate() { ++UpdateDepth_; }
    void EndUpdate() { --UpdateDepth_; }
    // The change notification: OptionsChanged runs when no update is open, NotifyChanges is set
    // and OwnerModuleName names the running module (see RunningModuleFileName).
    void Changed();

    // Text 0..95; an empty text for another index.
    std::string GetText(int index) const;
    const TCustomizedTexts& Texts() const { return Texts_; }
    void SetText(int index, const std::string& text);

    bool Enabled() const { return Enabled_; }
    bool NotifyChanges() const { return NotifyChanges_; }
    int32_t UpdateDepth() const { return UpdateDepth_; }
    bool FreezeCheck() const { return FreezeCheck_; }
    const std::string& OwnerModuleName() const { return OwnerModuleName_; }
    void SetOwnerModuleName(const std::string& value);
    // At least 1: 0 and negative values are stored as 1.
    int32_t MaxLogReports() const { return MaxLogReports_; }
    void SetMaxLogReports(int32_t value);

    // Exception filter: class names and, for the same index, the message shown instead of a
    // report (empty = none). The lists may differ in length.
    const std::vector<std::string>& FilterClassNames() const { return FilterClassNames_; }
    const std::vector<std::string>& FilterMessages() const { return FilterMessages_; }
    void SetFilterClassNames(const std::vector<std::string>& value);
    void SetFilterMessages(const std::vector<std::string>& value);

    static std::string DefaultWebPageTemplate();

#define KRBSW_OPTION_ACCESSORS(type, name, def)          \
    const type& name() const { return name##_; }         \
    void Set##name(const type& value) {                  \
        name##_ = value;                                 \
        Changed();                                       \
    }
    KRBSW_FAULT_OPTIONS(KRBSW_OPTION_ACCESSORS)
#undef KRBSW_OPTION_ACCESSORS

private:
    bool NotifyChanges_;
    int32_t UpdateDepth_ = 0;
    bool FreezeCheck_ = false;
    bool Enabled_ = true;
    std::string OwnerModuleName_;
    int32_t MaxLogReports_ = 32;
    std::vector<std::string> FilterClassNames_;
    std::vector<std::string> FilterMessages_;
    TCustomizedTexts Texts_;
#define KRBSW_OPTION_FIELD(type, name, def) type name##_{};
    KRBSW_FAULT_OPTIONS(KRBSW_OPTION_FIELD)
#undef KRBSW_OPTION_FIELD
};

// File and folder names below are in the program's form (Windows-1252, file_names.h), as the
// platform file functions take them; each function converts at its system call. The exceptions
// say so.

// The file name (full path) of the module that carries the crash reporter: the running program.
std::string RunningModuleFileName();

// ---------------------------------------------------------------------------------------------
// Memory probes
// ---------------------------------------------------------------------------------------------

// The number of readable bytes from address on, as the process's memory map reports them: when
// every mapping that [address, address + wanted) touches is readable and they follow each other
// without a gap, the bytes from address to the end of the last of them (at least wanted);
// otherwise 0. Never touches the memory itself; allocates nothing.
std::size_t ReadableSize(const void* address, std::size_t wanted);
bool IsReadableMemory(const void* address, std::size_t length);

// ---------------------------------------------------------------------------------------------
// Strings, files and the environment
// ---------------------------------------------------------------------------------------------

// 1-based position of sub in text at or after start (1-based), 0 when none.
std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start);
// Every occurrence of from replaced by to, left to right, without rescanning inserted text.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Leading separators skipped, then each piece up to a separator trimmed and appended; the last
// piece only when it is not empty after trimming.
void SplitToList(std::string_view separators, std::string_view text, std::vector<std::string>& list);
// Blanks and control characters removed at both ends.
std::string Trim(std::string_view text);

// Last modification time of a file as a local date-time (days since 30 Dec 1899), 0 when missing.
// fileName as the file system holds it (a loaded module's path).
double FileModifiedTime(const platform::SystemName& fileName);
// Local time minus UTC, in minutes, now (or at the given Unix time).
int UtcOffsetMinutes();
int UtcOffsetMinutesAt(long long unixTime);
// Always false on Linux: the program is never run inside a development environment that would
// need another behaviour; a debugger is detected by DebuggerAttached instead.
bool IsRunningInIde();
// The file can be opened for reading and writing (created when missing, and removed again).
bool CanWriteFile(const std::string& fileName);
bool CanReadFile(const std::string& fileName);

// The most that a read of the crash log or of a file attached to a report takes (a screenshot, a
// log, a file the program names): far more than any of them holds.
inline constexpr std::size_t kReportFileLimit = std::size_t{256} << 20;
// The value of an environment variable, empty when unset (as the system holds it).
std::string EnvironmentValue(const std::string& name);
// $HOME, or "/" when it is empty; empty when Windows-1252 cannot hold its name.
std::string UserProfileFolder();
bool FolderExists(const std::string& path);
// When path cannot be read (readOnly) or written, it is moved into the fallback folder
// <UserProfileFolder>/FaultLog (plus /<program name> with perProgramFolder), which is created
// when missing. Returns false, leaving path unchanged, when no accessible place is found (also
// when the home folder's name cannot be held).
bool ResolveAccessiblePath(std::string& path, bool perProgramFolder, bool readOnly);
// Appends "/" unless the folder ends with one; an empty folder gives "/".
std::string WithTrailingSeparator(const std::string& folder);
// "\" turned into "/".
std::string ToSlashes(std::string path);

// Where the log file lies: LogFolder itself when its extension is ".elf" (any case); otherwise
// LogFolder, or the program folder when LogFolder is empty, followed by the file-name part of
// fileName.
std::string LogFilePath(const TFaultModuleOptions& options, const std::string& fileName);
// The computer's host name, in the program's encoding.
std::string ComputerName();
// The computer name with every character that may not stand in a file name turned into "_".
std::string ComputerNameForFile();
// name with every character that may not stand in a file name (" * / : < > ? \ |) turned into "_".
std::string FileNameSafe(const std::string& name);
// The log file of a module (empty = the options' OwnerModuleName): its name with the extension
// ".elf", placed by LogFilePath, with "_" and ComputerNameForFile before the extension when
// LogFlags has lgComputerInFileName.
std::string LogFileName(const TFaultModuleOptions& options, const std::string& moduleFileName);

// ---------------------------------------------------------------------------------------------
// Guarded sections
// ---------------------------------------------------------------------------------------------

// Receives the internal fault of a guarded section: "<section> (Address: <16 hex digits>)".
// Set by the crash reporter's start-up to ReportInternalError.
extern std::function<void(const std::string&)> InternalErrorHandler;

// Runs procedure. When it throws and InternalErrorHandler is set, the handler is called (inside
// the exception handler, so it can inspect the current exception) and EAbort is thrown instead.
// Without a handler an EFaultError "Critical error at: "<name>"\r\nError: "<message>"." is thrown.
void RunSection(const std::function<void()>& procedure, const std::string& sectionName);

}  // namespace crash_reporter
