/*
 * Delivers crash events to their receivers, prepares the files that accompany a report, and
 * exports the events to the shared libraries of the process. The Notify and Request functions pass
 * their arguments by reference through deliver, so each receiver sees what earlier ones changed
 * and the caller gets the final value. The attachment functions share one folder and one open log
 * under g_logLock, and agree on the file names inside the folder. The extern "C" functions convert
 * C texts and flags, call the same Notify and Request functions, and let no exception out to the
 * calling library.
 */
#include "EEvents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "ECore.h"
#include "EHandling.h"
#include "ELogManager.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "file_names.h"
#include "text_file.h"
#include "safe_file.h"

namespace crash_reporter {

// One slot per event, run after the registered handlers, so its receiver has the last word on a
// flag, text or list. An empty slot is skipped.
TExceptionNotifyEvent ExceptionNotify;
TActionNotifyEvent ExceptionActionNotify;
TErrorNotifyEvent ExceptionErrorNotify;
TCustomDataRequestEvent CustomDataRequest;
TAttachedFilesRequestEvent AttachedFilesRequest;
TCustomFieldsRequestEvent CustomFieldsRequest;

namespace {

// Guards g_handlers only while the list is changed or copied; it is not held while receivers run.
std::mutex g_handlersLock;
std::vector<std::shared_ptr<TFaultEventHandler>> g_handlers;

// Returns a copy, so a receiver may add or remove handlers without deadlocking on g_handlersLock
// or disturbing the loop. The shared pointers keep a handler alive until the delivery ends, even
// if it is removed meanwhile; a change to the list takes effect from the next event.
std::vector<std::shared_ptr<TFaultEventHandler>> handlersLastFirst() {
    std::lock_guard<std::mutex> guard(g_handlersLock);
    return std::vector<std::shared_ptr<TFaultEventHandler>>(g_handlers.rbegin(), g_handlers.rend());
}

// Runs every receiver of one event: the registered objects (last first), then the global
// variable. A receiver that throws is recorded and the next one still runs.
template <typename Member, typename Global, typename... Args>
void deliver(Member member, const Global& global, const char* section, Args&... args) {
    for (const auto& handler : handlersLastFirst()) {
        const auto& event = (*handler).*member;
        // A handler need not fill in all its events; an empty one is passed over.
        if (!event) continue;
        try {
            event(args...);
        } catch (...) {
            // Changes that the receiver made to the arguments before it threw are kept and reach
            // the next one.
            ReportSectionError(eeNone, section);
        }
    }
    if (!global) return;
    try {
        global(args...);
    } catch (...) {
        ReportSectionError(eeNone, section);
    }
}

// Guards both g_log and g_attachmentFolder. It is not recursive, so code that holds it must not
// call AttachmentFolder, OpenLogFile or CloseLogFile.
std::mutex g_logLock;
std::unique_ptr<TLogFile> g_log;
std::string g_attachmentFolder;

}  // namespace

void AddEventHandler(const std::shared_ptr<TFaultEventHandler>& handler) {
    if (!handler) return;
    std::lock_guard<std::mutex> guard(g_handlersLock);
    // Duplicates are not filtered: a handler added twice runs twice per event.
    g_handlers.push_back(handler);
}

void RemoveEventHandler(const std::shared_ptr<TFaultEventHandler>& handler) {
    std::lock_guard<std::mutex> guard(g_handlersLock);
    // Removes every entry of this handler, so one call undoes repeated additions. An unknown or
    // null handler changes nothing.
    g_handlers.erase(std::remove(g_handlers.begin(), g_handlers.end(), handler), g_handlers.end());
}

void NotifyException(const TFaultExceptionRecord& record, bool& goOn) {
    deliver(&TFaultEventHandler::OnExceptionNotify, ExceptionNotify, "ExceptionNotify", record, goOn);
}

void NotifyAction(const TFaultExceptionRecord& record, TFaultAction action, bool& succeeded) {
    // The receivers get a copy taken before the first one runs, so all of them see the same record
    // even if the caller's record changes during the delivery.
    const TFaultExceptionRecord copy = record;
    deliver(&TFaultEventHandler::OnActionNotify, ExceptionActionNotify, "ActionNotify", copy, action, succeeded);
}

void NotifyError(const TFaultExceptionRecord& record, TFaultAction action, bool& retry) {
    const TFaultExceptionRecord copy = record;
    deliver(&TFaultEventHandler::OnErrorNotify, ExceptionErrorNotify, "ErrorNotify", copy, action, retry);
}

void RequestCustomData(const TFaultExceptionRecord& record, std::string& data) {
    deliver(&TFaultEventHandler::OnCustomDataRequest, CustomDataRequest, "CustomData", record, data);
}

void RequestAttachedFiles(const TFaultExceptionRecord& record, std::vector<std::string>& files) {
    deliver(&TFaultEventHandler::OnAttachedFilesRequest, AttachedFilesRequest, "AttachedFiles", record, files);
}

void RequestCustomFields(const TFaultExceptionRecord& record, std::vector<std::string>& names,
                         std::vector<std::string>& values) {
    deliver(&TFaultEventHandler::OnCustomFieldsRequest, CustomFieldsRequest, "CustomFields", record, names, values);
}

// ---------------------------------------------------------------------------------------------
// Attachments and the log
// ---------------------------------------------------------------------------------------------

std::string AttachmentFolder() {
    std::lock_guard<std::mutex> guard(g_logLock);
    // Created on first use and then reused, so all attachments of the process land in one folder.
    // The lock keeps two threads from creating one each. An empty result is not remembered: the
    // next call tries again.
    if (g_attachmentFolder.empty()) g_attachmentFolder = CreatePrivateFolder();
    return g_attachmentFolder;
}

// The log stays owned by g_log: the reference is valid until CloseLogFile or a call with another
// file name, so callers should not keep it across either.
TLogFile& OpenLogFile(const std::string& fileName) {
    std::lock_guard<std::mutex> guard(g_logLock);
    // The name is compared in its slashed form. The old log is dropped before the new one is
    // built, so if that throws, none is open and the next call starts afresh.
    if (g_log && g_log->FileName != ToSlashes(fileName)) g_log.reset();
    if (!g_log) g_log = std::make_unique<TLogFile>(fileName, false);
    return *g_log;
}

void CloseLogFile() {
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log.reset();
}

bool CheckDuplicate(const std::string& logFileName, uint8_t logFlags, const std::string& module,
                    const std::string& address, const std::string& type, const std::string& message) {
    // Without the flag every report counts as new and the log is not read at all.
    if (!(logFlags & lgSkipDuplicates)) return false;
    try {
        const TLogFile log(logFileName, true);
        // The values are listed as address, module, type, message, to match the order of the field
        // numbers; the parameters have module before address.
        return log.FindReport({"2.2", "2.3", "2.4", "2.5"}, {address, module, type, message});
    } catch (...) {
        // A log that cannot be read or searched gives the same answer as one without a match.
        return false;
    }
}

// Each character of separators splits by itself. With ";," the text "a.txt;;b.txt," gives "a.txt"
// and "b.txt": the empty pieces between the semicolons and after the comma are dropped.
std::vector<std::string> SplitList(const std::string& text, const std::string& separators) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // start may equal the size after a trailing separator; substr accepts that position and yields
    // an empty item, and the search then ends the loop.
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(separators, start);
        const std::string item = Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!item.empty()) items.push_back(item);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

// Returns the bare file name without its folder: "logs/app.log" gives "app.log". With stamp set,
// the date and time go before the last extension, as in "app_20240309010205.log". Without it
// handlingTime is ignored, which is why other functions here pass 0.
std::string TimeStampedName(const std::string& fileName, bool stamp, double handlingTime) {
    const std::string path = ToSlashes(fileName);
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!stamp) return name;
    long days = 0, seconds = 0;
    platform::DateTimeParts(handlingTime, days, seconds);
    int year = 0;
    unsigned month = 0, day = 0;
    platform::CivilFromDays(days, year, month, day);
    char text[64];
    // seconds counts from midnight: 3725 gives 1 hour, 62 % 60 = 2 minutes and 5 seconds, printed
    // as 010205. The fixed widths make names of the same log sort by time.
    std::snprintf(text, sizeof text, "_%04d%02u%02u%02ld%02ld%02ld", year, month, day, seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    const auto dot = name.find_last_of('.');
    // A name without a dot, or with only a leading one such as ".log", has no extension to keep in
    // place, so the stamp goes at the end.
    if (dot == std::string::npos || dot == 0) return name + text;
    return name.substr(0, dot) + text + name.substr(dot);
}

// Saving the page is optional: a failed write is swallowed so that it cannot stop the handling of
// the report.
void SaveLastHtmlPage(const std::string& folder, const std::string& text, uint16_t sendFlags) {
    if (!(sendFlags & sfAttachLastPage)) return;
    try {
        platform::WriteFileSafely(folder + "/LastHTMLPage.html", text);
    } catch (...) {
    }
}

std::string ReadTextFile(const std::string& fileName) {
    // Read as every file of the program is: no link of another user followed, a regular file only.
    std::string text;
    // A non-zero result discards whatever was read, so callers get the full text or an empty one;
    // an unreadable file looks the same as an empty file.
    if (platform::ReadFileBytes(fileName, text, platform::kConfigurationFileLimit) != 0) text.clear();
    return text;
}

// Returns the path of the written XML file, or an empty text if the flag is off or a step failed.
// A failure is recorded under "XML" and does not reach the caller.
std::string BuildXmlCopy(const std::string& folder, const std::string& logFileName, uint16_t sendFlags,
                         const std::string& currentReport) {
    if (!(sendFlags & sfAttachXmlLog)) return std::string();
    try {
        TLogFile log(logFileName, true);
        // If the log holds no report, the current one is added in memory so that the XML still
        // contains it.
        if (log.ReportCount() == 0 && !currentReport.empty()) log.Reports.push_back(currentReport);
        std::string name = TimeStampedName(logFileName, false, 0);
        const auto dot = name.find_last_of('.');
        // Only the last extension is replaced: "app.log" becomes "app.xml", and a name without a
        // dot just gains ".xml".
        name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".xml";
        const std::string path = folder + "/" + name;
        log.SaveXml(path);
        return path;
    } catch (...) {
        ReportSectionError(eeNone, "XML");
        return std::string();
    }
}

std::vector<std::string> BuildAttachmentList(const std::string& folder, const std::string& extraFiles,
                                             const std::string& logFileName,
                                             uint16_t sendFlags, bool inMailBody, bool reportInMailBody,
                                             bool screenshotTaken, bool lastPageTaken,
                                             const std::vector<std::string>& requestedFiles) {
    // The configured names are split at semicolons and commas and trimmed, so such a name cannot
    // contain either character. The requested files are appended exactly as the receivers gave
    // them.
    std::vector<std::string> list = SplitList(extraFiles, ";,");
    list.insert(list.end(), requestedFiles.begin(), requestedFiles.end());
    // The log is left out only when both flags are set, that is when the mail body already carries
    // the report, or when there is no log name.
    if (!(inMailBody && reportInMailBody) && !logFileName.empty()) list.push_back(logFileName);
    if ((sendFlags & sfAttachScreenshot) && screenshotTaken) list.push_back(folder + "/Screenshot.png");
    // The name has to match the one that SaveLastHtmlPage writes.
    if ((sendFlags & sfAttachLastPage) && lastPageTaken) list.push_back(folder + "/LastHTMLPage.html");
    if (sendFlags & sfAttachXmlLog) {
        // Derives the path by the same rule as BuildXmlCopy; change both together, or the list
        // will name a file that was never written.
        std::string name = TimeStampedName(logFileName, false, 0);
        const auto dot = name.find_last_of('.');
        list.push_back(folder + "/" + (dot == std::string::npos ? name : name.substr(0, dot)) + ".xml");
    }
    return list;
}

}  // namespace crash_reporter

namespace {
// The exception as another module hands it over.
crash_reporter::TFaultExceptionRecord recordOf(const char* className, const char* message, const void* address) {
    // Null texts become empty ones, because a std::string must not be built from a null pointer.
    return {className ? className : "", message ? message : "", reinterpret_cast<uintptr_t>(address), 0};
}

// The exported requests pass lists as texts whose items are separated by LF (an empty text: none).
std::vector<std::string> splitLines(const std::string& text) {
    // Unlike SplitList this keeps empty items and blanks, so that names and values stay paired by
    // position: "a\n\nb" gives "a", "" and "b".
    std::vector<std::string> items;
    if (text.empty()) return items;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        items.push_back(text.substr(start, end - start));
    items.push_back(text.substr(start));
    return items;
}

// The reverse of splitLines, with LF between items and none at the end. Two cases do not survive
// the round trip: a single empty item comes back as no items, and an item that contains LF comes
// back as several.
std::string joinedLines(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "\n" : "") + items[i];
    return text;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points exported from the program (it links with -rdynamic), for the shared libraries of
// the process. Texts are zero-terminated Windows-1252.
// ---------------------------------------------------------------------------------------------

extern "C" {

// Hands an exception that the caller caught to the crash reporter; mode says where the report goes
// (0 = by the program's type, 1 = the application's handling, 2 = web page). Returns 1 (go on with
// the caller's own handling) or 0 (reported).
unsigned char ExceptionManager(const char* className, const char* message, const void* address,
                               unsigned char mode) {
    try {
        return crash_reporter::HandleCaughtException(className ? className : "", message ? message : "",
                                                     reinterpret_cast<uintptr_t>(address), mode)
                   ? 1
                   : 0;
    } catch (...) {
        // No exception may cross the C interface. If the handling itself fails, the caller is told
        // to go on with its own.
        return 1;
    }
}

// The receiving side of the events: the program's own receivers run with the caller's record.
void FaultLog_ExceptionNotifyEvent(const char* className, const char* message, const void* address,
                                   unsigned char* goOn) {
    try {
        const crash_reporter::TFaultExceptionRecord r = recordOf(className, message, address);
        // A null goOn counts as true: the receivers still run, and their answer is dropped. Any
        // non-zero byte is read as true, and exactly 0 or 1 is written back.
        bool value = !goOn || *goOn != 0;
        crash_reporter::NotifyException(r, value);
        if (goOn) *goOn = value ? 1 : 0;
    } catch (...) {
    }
}

void FaultLog_ExceptionActionNotifyEvent(const char* className, const char* message, const void* address,
                                         unsigned char action, unsigned char* succeeded) {
    try {
        const crash_reporter::TFaultExceptionRecord r = recordOf(className, message, address);
        bool value = !succeeded || *succeeded != 0;
        crash_reporter::NotifyAction(r, static_cast<crash_reporter::TFaultAction>(action), value);
        if (succeeded) *succeeded = value ? 1 : 0;
    } catch (...) {
    }
}

void FaultLog_ExceptionErrorNotifyEvent(const char* className, const char* message, const void* address,
                                        unsigned char action, unsigned char* retry) {
    try {
        const crash_reporter::TFaultExceptionRecord r = recordOf(className, message, address);
        // Here a null pointer counts as false, unlike in the two notifications above: without a
        // caller to ask for it, no retry is assumed.
        bool value = retry && *retry != 0;
        crash_reporter::NotifyError(r, static_cast<crash_reporter::TFaultAction>(action), value);
        if (retry) *retry = value ? 1 : 0;
    } catch (...) {
    }
}

// The three requests: texts in and out. A text handed back stays valid until the next call of the
// same entry point on the same thread. Lists are texts whose items are separated by LF.

// The custom data of the report: *data (may be null) goes to the receivers, their text comes back.
void FaultLog_CustomDataRequestEvent(const char* className, const char* message, const void* address,
                                     const char** data) {
    try {
        thread_local std::string answer;
        const crash_reporter::TFaultExceptionRecord r = recordOf(className, message, address);
        // The incoming text is copied before answer changes, so the caller may pass in the pointer
        // it got from its previous call.
        std::string value = data && *data ? *data : "";
        crash_reporter::RequestCustomData(r, value);
        answer = value;
        if (data) *data = answer.c_str();
    } catch (...) {
    }
}

// The files to attach to the report: *files (one name per line, may be null) in and out.
void FaultLog_AttachedFilesRequestEvent(const char* className, const char* message, const void* address,
                                        const char** files) {
    try {
        thread_local std::string answer;
        const crash_reporter::TFaultExceptionRecord r = recordOf(className, message, address);
        // The list starts with the caller's files, and receivers may add, change or remove
        // entries; a null or empty text starts with none.
        std::vector<std::string> list = splitLines(files && *files ? *files : "");
        crash_reporter::RequestAttachedFiles(r, list);
        answer = joinedLines(list);
        if (files) *files = answer.c_str();
    } catch (...) {
    }
}

// The custom fields of an upload: *names and *values (one per line, may be null) in and out.
void FaultLog_CustomFieldsRequestEvent(const char* className, const char* message, const void* address,
                                       const char** names, const char** values) {
    try {
        // Two separate buffers, because both texts have to stay valid together after the return.
        thread_local std::string namesAnswer, valuesAnswer;
        const crash_reporter::TFaultExceptionRecord r = recordOf(className, message, address);
        std::vector<std::string> nameList = splitLines(names && *names ? *names : "");
        std::vector<std::string> valueList = splitLines(values && *values ? *values : "");
        crash_reporter::RequestCustomFields(r, nameList, valueList);
        namesAnswer = joinedLines(nameList);
        valuesAnswer = joinedLines(valueList);
        // The pointers are set only after both texts are complete, so if a step above throws, the
        // caller keeps its own pair.
        if (names) *names = namesAnswer.c_str();
        if (values) *values = valuesAnswer.c_str();
    } catch (...) {
    }
}

}  // extern "C"
