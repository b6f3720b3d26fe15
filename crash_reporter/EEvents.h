#pragma once
// Event notification around the handling of an exception, the report's attachments and the
// entry points the program exports to the shared libraries of the process.
//
// Events reach, in this order, every registered event-handler object (last registered first)
// and then the event's global procedure variable. They run on the handling thread: the faulting
// thread of a fatal signal is stopped inside its signal handler and may run nothing else.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace crash_reporter {

// The exception being handled, as the events see it.
struct TFaultExceptionRecord {
    std::string ClassName;    // "SIGSEGV", "runtime_error", ...
    std::string Message;
    uintptr_t Address = 0;
    int ThreadId = 0;
};

// Actions of the action-notify and error-notify events.
enum TFaultAction : uint8_t {
    faBeforeShow = 0,
    faAfterShow = 1,
    faBeforeSave = 2,
    faAfterSave = 3,      // error notify: saving failed
    faBeforeMail = 4,
    faAfterMail = 5,
    faBeforeUpload = 6,
    faAfterUpload = 7,
    faTerminateRequest = 8,
};

using TExceptionNotifyEvent = std::function<void(const TFaultExceptionRecord&, bool& goOn)>;
using TActionNotifyEvent = std::function<void(const TFaultExceptionRecord&, TFaultAction, bool& succeeded)>;
using TErrorNotifyEvent = std::function<void(const TFaultExceptionRecord&, TFaultAction, bool& retry)>;
using TCustomDataRequestEvent = std::function<void(const TFaultExceptionRecord&, std::string& data)>;
using TAttachedFilesRequestEvent = std::function<void(const TFaultExceptionRecord&, std::vector<std::string>& files)>;
using TCustomFieldsRequestEvent = std::function<void(const TFaultExceptionRecord&, std::vector<std::string>& names,
                                                     std::vector<std::string>& values)>;

// An event-handler object: any of its events may be left empty.
struct TFaultEventHandler {
    TExceptionNotifyEvent OnExceptionNotify;
    TActionNotifyEvent OnActionNotify;
    TErrorNotifyEvent OnErrorNotify;
    TCustomDataRequestEvent OnCustomDataRequest;
    TAttachedFilesRequestEvent OnAttachedFilesRequest;
    TCustomFieldsRequestEvent OnCustomFieldsRequest;
};

// Registration of event-handler objects (the list keeps them alive until they are removed).
void AddEventHandler(const std::shared_ptr<TFaultEventHandler>& handler);
void RemoveEventHandler(const std::shared_ptr<TFaultEventHandler>& handler);

// The global procedure variables, one per event (empty at start).
extern TExceptionNotifyEvent ExceptionNotify;
extern TActionNotifyEvent ExceptionActionNotify;
extern TErrorNotifyEvent ExceptionErrorNotify;
extern TCustomDataRequestEvent CustomDataRequest;
extern TAttachedFilesRequestEvent AttachedFilesRequest;
extern TCustomFieldsRequestEvent CustomFieldsRequest;

// Delivery, used by the handling. A receiver that throws is recorded as a step error; the
// delivery goes on with the next receiver.
void NotifyException(const TFaultExceptionRecord& record, bool& goOn);
void NotifyAction(const TFaultExceptionRecord& record, TFaultAction action, bool& succeeded);
void NotifyError(const TFaultExceptionRecord& record, TFaultAction action, bool& retry);
void RequestCustomData(const TFaultExceptionRecord& record, std::string& data);
void RequestAttachedFiles(const TFaultExceptionRecord& record, std::vector<std::string>& files);
void RequestCustomFields(const TFaultExceptionRecord& record, std::vector<std::string>& names,
                         std::vector<std::string>& values);

// ---------------------------------------------------------------------------------------------
// Attachments and access to the log
// ---------------------------------------------------------------------------------------------

// The private folder of this process's attachment files (made with mkdtemp on first use).
std::string AttachmentFolder();

// The log file object of the handling: opened for the given name, reopened when the name
// changes, closed (and its lock released) by CloseLogFile.
class TLogFile;
TLogFile& OpenLogFile(const std::string& fileName);
void CloseLogFile();
// With lgSkipDuplicates: the log holds a report with the same module, address, type and message.
bool CheckDuplicate(const std::string& logFileName, uint8_t logFlags, const std::string& module,
                    const std::string& address, const std::string& type, const std::string& message);
// Trimmed items between the separators; empty items are dropped.
std::vector<std::string> SplitList(const std::string& text, const std::string& separators);
// With stamp: "<name>_<yyyymmddhhnnss><.ext>" of the handling time; otherwise the bare name.
std::string TimeStampedName(const std::string& fileName, bool stamp, double handlingTime);
// Writes the last HTML page attachment into folder (a report's own folder) when it is asked for
// (errors are ignored).
void SaveLastHtmlPage(const std::string& folder, const std::string& text, uint16_t sendFlags);
// The file's text, empty when missing or unreadable.
std::string ReadTextFile(const std::string& fileName);
// With sfAttachXmlLog: the XML copy of the log (or of the current report alone when the log has
// none) in folder (a report's own folder); returns its path, empty when not asked for or failed.
std::string BuildXmlCopy(const std::string& folder, const std::string& logFileName, uint16_t sendFlags,
                         const std::string& currentReport);
// The files to attach: the options' extra files (separated by ";" or ","), the files the
// attached-files event named, the log copy (unless inMailBody and reportInMailBody), the screenshot
// and last page when present, the XML copy when asked for; the files made for the report lie in
// folder (its own folder).
std::vector<std::string> BuildAttachmentList(const std::string& folder, const std::string& extraFiles,
                                             const std::string& logFileName,
                                             uint16_t sendFlags, bool inMailBody, bool reportInMailBody,
                                             bool screenshotTaken, bool lastPageTaken,
                                             const std::vector<std::string>& requestedFiles = {});

}  // namespace crash_reporter
