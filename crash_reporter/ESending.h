#pragma once
// The sending of a report after the handling decided to send it: the attachments are gathered in
// the report's own folder, the report is mailed and uploaded as the options say, the user learns
// the outcome, a copy is kept beside the log when sending failed, and the report's folder goes.
//
// Sendings never overlap: each runs under the one sending lock, so a second report's sending
// waits for the first. With sfSendInThread a sending runs on a thread of its own and the handling
// returns at once; that thread then applies the automatic-crash rule and a requested end. The
// windows (progress, result message, step-error box, clipboard) are the report's front end; in
// batch mode and without one no window opens and the texts go to standard error.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EEvents.h"
#include "ExceptionLog.h"

namespace crash_reporter {

class TFaultModuleOptions;
class TDialogFrontEnd;

// Everything a sending needs, owned by it (a sending on its own thread outlives the handling).
struct TSendRequest {
    std::shared_ptr<const TFaultModuleOptions> Options;
    TFaultExceptionRecord Record;
    std::string ReportText;    // the report (the clipboard copy, the mailto address)
    std::string TextToSend;    // the log copy's text and the mail body's report (sfWholeLog: the whole log)
    std::string LogFileName;   // the log file: the log copy takes its name, the failure archive its folder
    std::string Folder;        // the report's own folder; removed when the sending ends
    double HandlingTime = 0;   // for time-stamped names
    bool ScreenshotTaken = false;   // Folder holds "Screenshot.png"
    std::string LastHtmlPage;  // a captured last page, attached with sfAttachLastPage
    std::shared_ptr<TDialogFrontEnd> FrontEnd;   // null: no windows
    bool ProgramGoesOn = false;   // the program goes on after this report (the thread ends it when asked)
};

// The name of the packed attachments and of the failure archives.
inline constexpr const char* kCompressFilesName = "CompressFiles.tgz";
// How many failure archives are kept beside the log.
inline constexpr int kKeptFailureArchives = 10;

// A new folder of a report inside the private attachment folder.
std::string MakeReportFolder();

// Runs the sending: with sfSendInThread on a thread of its own, else at once on the caller's.
// Returns true when the sending went to a thread.
bool StartSending(TSendRequest request);
// The whole sequence under the sending lock; true when every step that ran succeeded.
bool SendReport(const TSendRequest& request);
// Waits until no sending is running or waiting (the end of the process waits so).
void WaitForSendings();

// The attachments of the mail (forMail) or of the upload: the existing files of the list (the
// files the attached-files event named come after the options' extra files), packed into
// kCompressFilesName in the report's folder with sfCompressFiles. A file the archive refuses is
// left out (a step error with the step's code names it); when the archive itself cannot be
// written, the files go unpacked.
std::vector<std::string> PrepareAttachments(const TSendRequest& request, bool forMail,
                                            const std::vector<std::string>& requestedFiles = {});
// Packs the files under their time-stamped names into a new archive. A file the archive refuses
// (it cannot be read, or its name is too long for the archive) is left out, named in a step error
// with code and added to refused; the others are packed. False, and no archive, when nothing could
// be packed (an empty list makes none) or the archive could not be written.
bool PackAttachments(const std::string& archivePath, const std::vector<std::string>& files, bool stamp,
                     double handlingTime, TFaultLogErrorCode code, std::vector<std::string>* refused = nullptr);
// Beside the log file: kCompressFilesName, time-stamped with sfStampFileNames.
std::string FailureArchivePath(const std::string& logFileName, bool stamp, double handlingTime);
// Keeps the kKeptFailureArchives newest failure archives in folder ("CompressFiles.tgz" and
// "CompressFiles_<14 digits>.tgz", by name); other files stay.
void TrimFailureArchives(const std::string& folder);
bool IsFailureArchiveName(const std::string& name);

bool MailStep(const TSendRequest& request, const std::vector<std::string>& attachments);
bool UploadStep(const TSendRequest& request, const std::vector<std::string>& attachments);

}  // namespace crash_reporter
