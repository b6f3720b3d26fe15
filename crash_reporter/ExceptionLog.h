#pragma once
// Shared routines of the crash reporter's handling, dialogs, report and sending code, and the
// reporting of its own failures:
//  - exception class tests by name (through the C++ runtime's type information), the handled-check
//    cache, module file names, stack bounds, debugger detection, thread and descriptor tests;
//  - text helpers, the mail date format, the operating system's name;
//  - restart or termination of the program, the clipboard hook;
//  - the last step error (TFaultLogErrorCode) and the internal error reporter.
//
// Nothing here opens a window. Where the user interface must be reached (clipboard, a message
// box for a failed send, the internal error reporter's question), the program installs a handler;
// without one (batch mode, tests) the step is skipped.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "file_names.h"

namespace crash_reporter {

// ---------------------------------------------------------------------------------------------
// Handled-check cache: the last answers, keyed by an exception's class and two keys (its address
// and the innermost handler frame). A full cache drops its oldest entry.
// ---------------------------------------------------------------------------------------------

inline constexpr int kCacheEntries = 10;

struct TCacheValues {
    uint8_t value1 = 0;
    uint32_t value2 = 0;
    uint8_t value3 = 0;
    uint8_t value4 = 0;
};

// False (and values untouched) when the class is null or no entry matches.
bool CacheLookup(const std::type_info* cls, uintptr_t key1, uintptr_t key2, TCacheValues& values);
// Does nothing for a null class.
void CacheStore(const std::type_info* cls, uintptr_t key1, uintptr_t key2, const TCacheValues& values);
void CacheClear();

// ---------------------------------------------------------------------------------------------
// Exception classes by name
// ---------------------------------------------------------------------------------------------

// The class name without namespaces ("EAbort" for crash_reporter::EAbort); empty for null.
std::string ClassNameOf(const std::type_info* cls);
// The class or one of its base classes has the name, compared without case after trimming the
// name. Classes of other libraries match by name as well.
bool ClassInheritsFromName(const std::type_info* cls, std::string_view name);
// Two class names are the same, compared without case after trimming (a class known by its name
// only).
bool SameClassName(std::string_view className, std::string_view name);
bool InheritsFromAnyName(const std::type_info* cls, const std::vector<std::string>& names);
// The class of the exception being handled (inside a catch block), null outside one.
const std::type_info* CurrentExceptionClass();
// The class of a stored exception, null for an empty pointer.
const std::type_info* ExceptionClass(const std::exception_ptr& exception);
bool ObjectInheritsFromName(const std::exception_ptr& exception, std::string_view name);
// A real exception that is no EAbort and does not descend from one.
bool IsReportableException(const std::type_info* cls);

// ---------------------------------------------------------------------------------------------
// Modules, stacks, threads
// ---------------------------------------------------------------------------------------------

// The path of the module (program or shared library) that contains address (a module's base
// works as its handle); empty when no module contains it. A report shows it with
// platform::ShownNativeName.
platform::SystemName ModuleFileNameLong(const void* address);
bool HasModuleFileName(const void* address);
// The base address of the module containing address, null when none.
const void* ModuleBaseOf(const void* address);

// The current stack position and the top (highest address) of the calling thread's stack.
const void* StackAddress();
const void* ThreadStackTop();

// True when a debugger traces the process (the TracerPid of /proc/self/status is not 0).
bool DebuggerAttached();
// The thread of the process with this id still runs (it exists and is no zombie).
bool IsThreadRunning(int threadId);
// The file descriptor is open.
bool IsValidHandle(int fd);

// ---------------------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------------------

inline const std::string& IfText(bool condition, const std::string& yes, const std::string& no) {
    return condition ? yes : no;
}
// Every run of characters below 32 becomes one blank.
std::string SingleLine(std::string_view text);
// Blanks appended up to width.
std::string PadRight(std::string text, std::size_t width);
// "Fri, 9 Mar 2007 14:05:09 +0100": the date-time (days since 30 Dec 1899, local time) with the
// zone given in minutes east of UTC, or the system's zone at that time.
std::string MailDateText(double dateTime, int utcOffsetMinutes);
std::string MailDateText(double dateTime);
// The operating system's name: PRETTY_NAME of /etc/os-release, else "<sysname> <release>".
std::string WindowsName();
// The folder for temporary files ($TMPDIR or /tmp), with a trailing "/".
std::string TempFolder();
// A new private folder (mode 0700, mkdtemp) in TempFolder, for files that must not lie under
// fixed names in the shared temporary folder. Throws std::runtime_error when none can be made.
std::string CreatePrivateFolder();

// ---------------------------------------------------------------------------------------------
// Program and user interface
// ---------------------------------------------------------------------------------------------

// Installed by the windowed program: puts text on the clipboard. Not set: nothing happens.
extern std::function<void(const std::string&)> ClipboardTextHandler;
void CopyTextToClipboard(const std::string& text);

// With restart, starts the program again with its own arguments in the folder it started in;
// then, in every case, ends the process with exit status 1. Does not return.
[[noreturn]] void RestartOrTerminate(bool restart);
// Ends the process with this exit status through the system call itself, whatever any thread
// holds: a library's wrapper of it may first take a lock of its own (a sanitizer's runtime does),
// which a thread stopped by the fault may be holding.
[[noreturn]] void EndProcessAtOnce(int status);

// ---------------------------------------------------------------------------------------------
// Step errors and internal errors
// ---------------------------------------------------------------------------------------------

enum TFaultLogErrorCode : uint8_t {
    eeNone,
    eeShowError,
    eeLogError,
    eeEmailMAPIError,
    eeEmailShellError,
    eeEmailSMTPError,
    eeWebHTTPError,
    eeWebHTTPSError,
    eeWebFTPError,
};
const char* ErrorCodeName(TFaultLogErrorCode code);

// Receives the crash reporter's diagnostic lines ("[WARNING] - ...", "[ERROR] - ..."). The
// default writes them to standard error, and only while a debugger is attached.
extern std::function<void(const std::string&)> DebugOutputHandler;
// Installed by the windowed program: shows a send failure while the send-progress dialog is open
// (caption, text). Never installed in batch mode.
extern std::function<void(const std::string&, const std::string&)> StepErrorMessageHandler;
// Set by the sending code while its progress dialog is open.
void SetSendProgressDialogOpen(bool open);

void ClearStepError();
// Records the result of a handling step and writes the warning line; a mail or upload failure is
// also shown through StepErrorMessageHandler while the send-progress dialog is open.
void ReportStepError(TFaultLogErrorCode code, const std::string& message);
// Inside a catch block: records the current exception as the failure of the named step,
// "[<section>] <message>" (or "General '<section>' error." for a non-standard exception).
void ReportSectionError(TFaultLogErrorCode code, const std::string& section);
TFaultLogErrorCode LastStepError();
std::string LastStepErrorMessage();

// The class name of the last exception the crash reporter handled (shown in internal reports).
void SetLastHandledExceptionClass(const std::string& className);

// Decides whether internal faults are reported: by default when a debugger is attached (or
// IsRunningInIde). Internal faults are meant for developers only.
extern std::function<bool()> InternalErrorsVisible;

// The file that receives internal error reports: "<program folder>/krbsw.internal.log".
std::string InternalErrorFileName();

// Installed with the windows of the windowed program: shows the internal error reporter's question
// (question: yes and no; the answer is true for yes) or information box (caption, text). Not set,
// or no window could ask: nothing is asked and nothing is sent.
extern std::function<bool(const std::string& caption, const std::string& text, bool question)> InternalErrorBoxHandler;
// The addresses an internal error report is mailed to (the crash reports' recipients); empty: the
// mail client asks for them.
extern std::function<std::string()> InternalErrorRecipients;
// The subject and text of that mail.
inline constexpr const char* kInternalErrorMailSubject = "FaultLog 5.1.11 critical bug.";

// Inside a catch block: reports a fault of the crash reporter's own code. Silent for EAbort and
// EFaultSocketError (and their descendants) and when InternalErrorsVisible is false; otherwise
// writes the "[ERROR] - ..." line and the internal error report file (in the fallback folder when
// the program folder is not writable), then asks (InternalErrorBoxHandler) whether the report
// should be mailed: on yes the mail client gets it (the file attached, to InternalErrorRecipients),
// and when the mail client cannot be reached a box asks to send the file by hand. Never throws.
// address: where the fault happened, when known (its first 32 bytes are dumped).
void ReportInternalError(const std::string& section, const void* address = nullptr);

// The text of the internal error report.
std::string InternalErrorReportText(const std::string& section, const std::string& message,
                                    const std::string& className, const void* address);
// The calling thread's call stack, one line per frame, for internal error reports.
std::string InternalCallStackText();

}  // namespace crash_reporter
