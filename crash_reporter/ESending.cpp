/*
 * Delivers one report by mail, by upload or by both. StartSending draws a ticket, waits for its
 * turn on a new thread or on the caller's, and runs SendReport. That writes the log copy into the
 * report's folder, has PrepareAttachments choose and pack the files, and hands the list to
 * MailStep and UploadStep. When a step fails, the files can be kept beside the log. The ticket
 * counters are guarded by one mutex; MailSettings, SendProgress and StepErrorMessageHandler are
 * globals changed without a lock, so they depend on the turn being held.
 */
#include "ESending.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "file_gate.h"
#include "ECore.h"
#include "EHandling.h"
#include "EMail.h"
#include "ETarGZip.h"
#include "EWebTools.h"
#include "ExceptionLog.h"
#include "dialog_front_end.h"
#include "file_names.h"
#include "safe_file.h"

namespace crash_reporter {

namespace {

namespace fs = std::filesystem;

// The sendings in the order of their reports: each takes a ticket when it starts and sends when
// its ticket is served, so one runs at a time and a later report waits for the earlier ones. The
// end of the process waits until every ticket is served.
std::mutex g_sendingLock;
// Threads waiting for different tickets share this one condition with WaitForSendings, so a change
// has to wake all of them. Waking only one could pick a thread whose turn has not come, while the
// right one sleeps on.
std::condition_variable g_sendingChanged;
// g_servedTicket is the ticket whose turn it is and g_nextTicket the next one to hand out, so
// equal values mean that nothing runs or waits. With 3 to hand out and 1 being served, ticket 1
// may run and ticket 2 waits.
uint64_t g_nextTicket = 0, g_servedTicket = 0;

// A drawn ticket must also be served through a SendingTurn. The turn moves on by counting up by
// one, so a ticket left out would hold up the later sendings and WaitForSendings for good.
uint64_t takeTicket() {
    std::lock_guard<std::mutex> guard(g_sendingLock);
    return g_nextTicket++;
}

// Holds the turn of a ticket while it lives.
class SendingTurn {
public:
    explicit SendingTurn(uint64_t ticket) {
        std::unique_lock<std::mutex> guard(g_sendingLock);
        g_sendingChanged.wait(guard, [ticket] { return g_servedTicket == ticket; });
    }
    // Runs on an exception too, so a failed sending still passes the turn on. The lock is released
    // before the waiters are woken, so they do not wake only to block on it.
    ~SendingTurn() {
        {
            std::lock_guard<std::mutex> guard(g_sendingLock);
            ++g_servedTicket;
        }
        g_sendingChanged.notify_all();
    }
    SendingTurn(const SendingTurn&) = delete;
    SendingTurn& operator=(const SendingTurn&) = delete;
};

// The console is one static object, so a reference to it stays valid after the request is gone. A
// reference to the request's own front end is good only as long as something holds that front end.
TDialogFrontEnd& frontEndOf(const TSendRequest& r) {
    static TConsoleFrontEnd console;
    return r.FrontEnd ? *r.FrontEnd : console;
}

// SendReport writes to this path, and BuildXmlCopy and PrepareAttachments are given it again
// later, so repeated calls must yield the same name. The stamp argument is fixed at false, so
// neither the options nor the time change it.
std::string logCopyPath(const TSendRequest& r) {
    return r.Folder + "/" + TimeStampedName(r.LogFileName.empty() ? "krbsw.elf" : r.LogFileName, false, 0);
}

bool stampNames(const TSendRequest& r) { return r.Options->SendFlags() & sfStampFileNames; }

// The step-error codes of the mail and of the upload.
TFaultLogErrorCode mailErrorCode(const TFaultModuleOptions& o) {
    return o.MailMode() == mmMailClient ? eeEmailMAPIError : eeEmailSMTPError;
}
// A mode other than HTTPS and FTP counts as HTTP, which matches the choice of the protocol name in
// UploadStep.
TFaultLogErrorCode uploadErrorCode(const TFaultModuleOptions& o) {
    return o.UploadMode() == umHttps ? eeWebHTTPSError : o.UploadMode() == umFtp ? eeWebFTPError : eeWebHTTPError;
}

constexpr const char* kNothingToSend = "Nothing of the report could be attached; nothing was sent.";

// Gives one name for each file in the same order. UploadStep passes both lists side by side, so an
// entry dropped here would shift the names against the files.
std::vector<std::string> stampedNames(const TSendRequest& r, const std::vector<std::string>& files) {
    std::vector<std::string> names;
    for (const std::string& f : files) names.push_back(TimeStampedName(f, stampNames(r), r.HandlingTime));
    return names;
}

// The progress window of one step: opened when the options want it and a window can show; the
// mail routines and the uploads report to it while it is open.
class ProgressWindow {
public:
    // The callbacks hold this object's address, so they must not outlive it; Close clears them
    // before the object goes. When no window opens, SendProgress is left untouched and Close does
    // nothing.
    explicit ProgressWindow(const TSendRequest& r) : frontEnd_(frontEndOf(r)) {
        if (!(r.Options->SendFlags() & sfShowSendWindows) || !frontEnd_.ShowsWindows()) return;
        // The front end waits a bounded time for the window; without it the sending goes on
        // with no progress shown.
        open_ = frontEnd_.OpenProgress(*r.Options);
        if (!open_) return;
        SetSendProgressDialogOpen(true);
        SendProgress.ShowStep = [this](const std::string& text) { frontEnd_.ProgressText(text); };
        SendProgress.SetProgress = [this](int percent) { frontEnd_.ProgressPosition(percent); };
        SendProgress.StepDone = [this] { Close(); };
    }
    ~ProgressWindow() { Close(); }
    bool Open() const { return open_; }
    TDialogFrontEnd& FrontEnd() { return frontEnd_; }
    // May be called more than once: by StepDone, by UploadStep and by the destructor. open_ is
    // cleared first, so only the first call does the work. The callbacks go before the window, so
    // no progress is sent to a window already closed.
    void Close() {
        if (!open_) return;
        open_ = false;
        SendProgress = {};
        SetSendProgressDialogOpen(false);
        frontEnd_.CloseProgress();
    }

private:
    TDialogFrontEnd& frontEnd_;
    bool open_ = false;
};

// Moves a file: renamed, or copied and deleted across file systems.
bool moveFile(const std::string& from, const std::string& to) {
    if (platform::RenameName(from, to) == 0) return true;
    const std::string data = ReadTextFile(from);
    // The source is removed only after the copy has been written, so a failed write leaves it
    // where it was.
    if (platform::WriteFileSafely(to, data) != 0) return false;
    platform::RemoveName(from);
    return true;
}

// Body of the detached thread. It catches whatever the sending throws, since an exception leaving
// a thread's function would end the process.
void sendInThread(std::shared_ptr<TSendRequest> request, uint64_t ticket) {
    bool ending = false;
    {
        SendingTurn turn(ticket);
        try {
            SendReport(*request);
            if (request->ProgramGoesOn) {
                CheckAutoCrash(*request->Options);
                ending = TerminationRequested();
            }
        } catch (...) {
            ReportInternalError("SendThread");
        }
        // Drops this thread's hold on the request while the turn still lasts, so WaitForSendings
        // does not return while this thread may still be destroying it.
        request.reset();
    }
    // Comes only after the turn has been given back. The end of the process waits for every
    // ticket, so ending it from inside the block would wait for this thread's own ticket and never
    // finish.
    if (ending) TerminateIfRequested();
}

}  // namespace

// The pattern is handed to MakePrivateFolder and read again afterwards, so the name returned is
// the one the call left in it, not the template. A name that cannot be converted back is returned
// in its shown form.
std::string MakeReportFolder() {
    const std::string name = AttachmentFolder() + "/report-XXXXXX";
    platform::SystemName pattern = platform::NativeName(name);
    if (platform::MakePrivateFolder(pattern) != 0) throw std::runtime_error("Cannot create the report's folder " + name);
    return platform::NameFromNative(pattern).value_or(platform::ShownNativeName(pattern));
}

// The ticket is drawn here, on the caller's thread and before a new thread starts, so reports go
// out in the order of the draws however the threads are scheduled. Options must be set. Without a
// thread the caller first waits for the earlier sendings and then does its own.
bool StartSending(TSendRequest request) {
    auto shared = std::make_shared<TSendRequest>(std::move(request));
    const uint64_t ticket = takeTicket();
    if (shared->Options->SendFlags() & sfSendInThread) {
        try {
            // The thread gets its own copy of the shared pointer. When it cannot be started, the
            // request and its unused ticket are still here for the sending below.
            std::thread(sendInThread, shared, ticket).detach();
            return true;
        } catch (...) {
            // No thread: the sending runs here.
        }
    }
    SendingTurn turn(ticket);
    try {
        SendReport(*shared);
    } catch (...) {
        ReportInternalError("SendReport");
    }
    return false;
}

// The condition reads both counters anew at each wake-up, so tickets drawn during the wait are
// waited for as well. A thread that holds a turn must not call this, as its own ticket would never
// be served.
void WaitForSendings() {
    std::unique_lock<std::mutex> guard(g_sendingLock);
    g_sendingChanged.wait(guard, [] { return g_servedTicket == g_nextTicket; });
}

// The inner catch takes the failure of a single file, the outer one a failure of the archive
// itself, from opening the writer to Finish. With three files and one refused, packed ends at 2
// and the result is true if Finish succeeds. refused stays filled even when the result is false,
// and PrepareAttachments relies on that.
bool PackAttachments(const std::string& archivePath, const std::vector<std::string>& files, bool stamp,
                     double handlingTime, TFaultLogErrorCode code, std::vector<std::string>* refused) {
    // The mail and the upload pack to the same path, so the archive of an earlier step has to go
    // first.
    platform::RemoveName(archivePath);
    int packed = 0;
    try {
        {
            // The writer lives only in this inner block, so its destructor has run before the path
            // is removed below.
            TTGZWriter writer(archivePath);
            for (const std::string& f : files) {
                // One file the archive refuses costs only that file.
                try {
                    writer.AddFile(f, TimeStampedName(f, stamp, handlingTime));
                    ++packed;
                } catch (...) {
                    ReportSectionError(code, "Compress");
                    if (refused) refused->push_back(f);
                }
            }
            if (packed > 0) writer.Finish();
        }
        // A writer that packed nothing still leaves an empty archive when it goes.
        if (packed == 0) platform::RemoveName(archivePath);
        return packed > 0;
    } catch (...) {
        ReportSectionError(code, "Compress");
        platform::RemoveName(archivePath);
        return false;
    }
}

// Files are checked for existence here, so the log copy, the last page and the XML copy must be in
// the folder before the call. A listed file that is absent is dropped without an error.
std::vector<std::string> PrepareAttachments(const TSendRequest& r, bool forMail,
                                            const std::vector<std::string>& requestedFiles) {
    const TFaultModuleOptions& o = *r.Options;
    std::vector<std::string> list =
        BuildAttachmentList(r.Folder, o.ExtraFiles(), logCopyPath(r), o.SendFlags(), forMail, o.ReportInMailBody(),
                            r.ScreenshotTaken, !r.LastHtmlPage.empty(), requestedFiles);
    std::error_code error;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& f) { return !platform::IsRegularFile(platform::NativeName(f)); }),
               list.end());
    if (o.SendFlags() & sfCompressFiles) {
        const std::string archive = r.Folder + "/" + kCompressFilesName;
        std::vector<std::string> refused;
        const TFaultLogErrorCode code = forMail ? mailErrorCode(o) : uploadErrorCode(o);
        // If one of three files is refused and Finish then fails, the other two go unpacked. If
        // the archive could not even be opened, refused is empty and all three stay in the list.
        if (PackAttachments(archive, list, stampNames(r), r.HandlingTime, code, &refused)) {
            list = {archive};
        } else {
            // Nothing packed: what the archive did not refuse goes unpacked (nothing, when it
            // refused every file).
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const std::string& f) {
                                          return std::find(refused.begin(), refused.end(), f) != refused.end();
                                      }),
                       list.end());
        }
    }
    return list;
}

// Without a stamp, "/var/log/app.log" gives "/var/log/CompressFiles.tgz", and "app.log", which has
// no folder, gives "./CompressFiles.tgz".
std::string FailureArchivePath(const std::string& logFileName, bool stamp, double handlingTime) {
    const std::size_t slash = logFileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : logFileName.substr(0, slash);
    return folder + "/" + TimeStampedName(kCompressFilesName, stamp, handlingTime);
}

bool IsFailureArchiveName(const std::string& name) {
    if (name == kCompressFilesName) return true;
    const std::string prefix = "CompressFiles_", suffix = ".tgz";
    // The prefix has 14 characters, the stamp 14 and the suffix 4, together 32. The length is
    // settled first, so the comparisons and the digit range below stay inside the name.
    if (name.size() != prefix.size() + 14 + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - 4, 4, suffix) != 0) return false;
    return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end() - 4,
                       [](unsigned char c) { return c >= '0' && c <= '9'; });
}

void TrimFailureArchives(const std::string& programFolder) {
    // The folder listed and its entries removed as every name is walked: no link of another user
    // followed. The archives' names are ASCII, the same in both forms.
    std::vector<platform::SystemName> entries;
    if (platform::ListFolder(programFolder, entries) != 0) return;
    std::vector<std::string> names;
    for (const platform::SystemName& e : entries) {
        const std::string path = programFolder + "/" + e.str();
        if (IsFailureArchiveName(e.str()) && platform::CheckRegularFile(path) == 0) names.push_back(e.str());
    }
    // The stamps have a fixed width, so sorting by name puts the lowest stamp first. The unstamped
    // name sorts ahead of the stamped ones, since '.' is lower than '_', and is therefore the
    // first to go.
    std::sort(names.begin(), names.end());
    // Signed, because with fewer archives than the limit the difference is negative and the loop
    // then removes nothing. With 12 archives and a limit of 10, the first two go.
    const int surplus = static_cast<int>(names.size()) - kKeptFailureArchives;
    for (int i = 0; i < surplus; ++i) platform::RemoveName(programFolder + "/" + names[i]);
}

// Repeats the sending as long as NotifyError sets retry after a failure; nothing here limits the
// rounds. A mail called off before it starts returns false like one that failed, and SendReport
// treats both alike.
bool MailStep(const TSendRequest& r, const std::vector<std::string>& attachments) {
    const TFaultModuleOptions& o = *r.Options;
    bool goOn = true;
    NotifyAction(r.Record, faBeforeMail, goOn);
    bool sent = false;
    // A mail that would carry nothing of the report is not sent, and the step fails.
    if (goOn && attachments.empty() && !o.ReportInMailBody()) {
        ReportStepError(mailErrorCode(o), kNothingToSend);
        goOn = false;
    }
    if (goOn) {
        bool retry = false;
        do {
            std::string body = o.MailBody();
            if (o.ReportInMailBody()) body += "\r\n\r\n\r\n" + r.TextToSend;
            if (o.MailMode() == mmSmtpServer || o.MailMode() == mmSmtpDirect) {
                // Lives only inside this block, so the window is closed before NotifyError is
                // called.
                ProgressWindow progress(r);
                sent = SendSmtpMail(o.MailMode() == mmSmtpDirect, o.SmtpSender(), o.SmtpServer(), attachments, {},
                                    body, o.MailSubject(), o.MailRecipients(), o.SmtpPass(), o.SmtpUser(),
                                    o.SmtpServerPort());
            } else {
                sent = SendMapiMail(o.MailRecipients(), o.MailSubject(), body, attachments, {});
                // The fallback gets the plain mail body, without the attachments and without the
                // report text that was added to body.
                if (!sent) sent = SendMailtoCommand(o.MailRecipients(), o.MailSubject(), o.MailBody());
            }
            retry = false;
            if (!sent) NotifyError(r.Record, faAfterMail, retry);
        } while (!sent && retry);
    }
    // The receivers get a copy, so what they set in it does not change the result of the step.
    bool after = sent;
    NotifyAction(r.Record, faAfterMail, after);
    return sent;
}

// Works like MailStep, but with a result code: 0 is success, -1 a missing upload library, and
// other values go into the error text. Another round parses the address and requests the custom
// fields again, yet sends the same attachments.
bool UploadStep(const TSendRequest& r, const std::vector<std::string>& attachments) {
    const TFaultModuleOptions& o = *r.Options;
    bool goOn = true;
    NotifyAction(r.Record, faBeforeUpload, goOn);
    bool sent = false;
    // An upload that would carry nothing is not made, and the step fails.
    if (goOn && attachments.empty()) {
        ReportStepError(uploadErrorCode(o), kNothingToSend);
        goOn = false;
    }
    if (goOn) {
        const uint8_t mode = o.UploadMode();
        const char* protocol = mode == umHttps ? "HTTPS" : mode == umFtp ? "FTP" : "HTTP";
        const TFaultLogErrorCode code = uploadErrorCode(o);
        bool retry = false;
        do {
            int result = 0;
            std::string errorText;
            {
                ProgressWindow progress(r);
                // Stages other than 0 and 1 move the bar: 512 of 2048 bytes gives 25, and a total
                // of 0 gives 100 instead of a division by zero. progress is captured by reference,
                // so the function is good only inside this block.
                const TUploadProgress onProgress = [&progress, &o](int stage, int64_t total, int64_t done) {
                    if (!progress.Open()) return;
                    if (stage == 0) {
                        progress.FrontEnd().ProgressPosition(0);
                        progress.FrontEnd().ProgressText(o.GetText(78));
                    } else if (stage == 1) {
                        progress.FrontEnd().ProgressText(o.GetText(79));
                    } else {
                        progress.FrontEnd().ProgressText(o.GetText(80));
                        progress.FrontEnd().ProgressPosition(
                            total > 0 ? static_cast<int>(std::lround(static_cast<double>(done) * 100.0 / total)) : 100);
                    }
                };
                std::string scheme, user, path, host, password;
                int port = 0;
                // An address that cannot be parsed counts as a failed upload, so it passes through
                // the same error report and the same question of a retry.
                if (!ParseUploadURL(o.UploadURL(), scheme, user, port, path, host, password)) {
                    result = 12005;
                    errorText = WebErrorText(result);
                } else {
                    // The options' values replace the address's only where they are set.
                    if (o.UploadPort() != 0) port = static_cast<int>(o.UploadPort());
                    if (!o.UploadUser().empty()) user = o.UploadUser();
                    if (!o.UploadPass().empty()) password = o.UploadPass();
                    const std::vector<std::string> names = stampedNames(r, attachments);
                    if (mode == umFtp) {
                        result = FtpUpload(host, path, user, errorText, onProgress, names, attachments, port, password);
                    } else {
                        std::vector<std::string> fieldNames, fieldValues;
                        RequestCustomFields(r.Record, fieldNames, fieldValues);
                        result = HttpUpload(host, path, user, errorText, onProgress, fieldValues, fieldNames, names,
                                            attachments, mode == umHttps, port, password);
                    }
                }
                progress.Close();
            }
            sent = result == 0;
            if (!sent) {
                char head[64];
                std::snprintf(head, sizeof head, "%s error code: %d", protocol, result);
                std::string message = head;
                if (result == -1) message += std::string(" - Cannot find the \"") + kUploadLibraryName + "\" library.";
                else if (!errorText.empty()) message += " (" + errorText + ")";
                ReportStepError(code, message);
            }
            retry = false;
            if (!sent) NotifyError(r.Record, faAfterUpload, retry);
        } while (!sent && retry);
    }
    bool after = sent;
    NotifyAction(r.Record, faAfterUpload, after);
    return sent;
}

// Takes no turn itself: StartSending and sendInThread hold one around the call, and the globals
// replaced below need it.
bool SendReport(const TSendRequest& r) {
    const TFaultModuleOptions& o = *r.Options;
    TDialogFrontEnd& windows = frontEndOf(r);
    // The mail routines and the step-error box serve this report while it sends (sendings never
    // overlap, and only a sending reads them).
    const TMailSettings savedMail = MailSettings;
    const auto savedStepBox = StepErrorMessageHandler;
    MailSettings.Options = &o;
    MailSettings.HandlingTime = r.HandlingTime;
    MailSettings.ReportText = r.ReportText;
    // The handler refers to the request's front end, so the saved handler has to be put back
    // before the request goes.
    if (r.FrontEnd)
        StepErrorMessageHandler = [&windows](const std::string& caption, const std::string& text) {
            windows.MessageBox(caption, text, mkError);
        };
    bool ok = true;
    std::vector<std::string> attachments;
    try {
        // 1 and 2: the log copy, ending in three line breaks.
        ClearStepError();
        std::string text = r.TextToSend;
        // The length is tested first, since text.size() - 6 would wrap round for a shorter text. A
        // text with fewer breaks at its end gets three more, so one break becomes four.
        if (text.size() < 6 || text.compare(text.size() - 6, 6, "\r\n\r\n\r\n") != 0) text += "\r\n\r\n\r\n";
        platform::WriteFileSafely(logCopyPath(r), text);
        // 3: the last page and the XML copy.
        if (!r.LastHtmlPage.empty()) SaveLastHtmlPage(r.Folder, r.LastHtmlPage, o.SendFlags());
        BuildXmlCopy(r.Folder, logCopyPath(r), o.SendFlags(), r.TextToSend);
        // The files the receivers of the attached-files event add to this report.
        std::vector<std::string> requested;
        if (o.MailMode() != mmNone || o.UploadMode() != umNone) RequestAttachedFiles(r.Record, requested);
        // 4 and 5: mail, then upload.
        bool mailed = false;
        if (o.MailMode() != mmNone) {
            attachments = PrepareAttachments(r, true, requested);
            // The step stands left of &&, so it runs whatever ok holds. With the upload written
            // the same way, a failed mail does not stop it, and ok still ends as false.
            ok = MailStep(r, attachments) && ok;
            mailed = true;
        }
        if (o.UploadMode() != umNone) {
            // The upload takes over the mail's list, which saves packing twice, unless the report
            // went into the mail's body; then the list is built anew for the upload.
            if (!mailed || o.ReportInMailBody()) attachments = PrepareAttachments(r, false, requested);
            ok = UploadStep(r, attachments) && ok;
        }
        // 6 and 7: the clipboard and the result message.
        if (!ok && (o.BehaviourFlags() & bhCopyOnSendFailure)) windows.CopyToClipboard(r.ReportText);
        if (o.SendFlags() & sfResultMessage)
            windows.MessageBox(o.GetText(0), o.GetText(ok ? 94 : 95), ok ? mkInformation : mkError);
        // 8: the failure archive beside the log.
        if (!ok && (o.BehaviourFlags() & bhArchiveOnSendFailure)) {
            const std::string target = FailureArchivePath(r.LogFileName, stampNames(r), r.HandlingTime);
            const std::string packed = r.Folder + "/" + kCompressFilesName;
            // With compression on, the archive already made is moved. Otherwise, or when packing
            // failed, the files of the last step are packed now. This must come before the
            // report's folder is removed, since the packed archive lies in it.
            if ((o.SendFlags() & sfCompressFiles) && platform::Exists(platform::NativeName(packed))) moveFile(packed, target);
            else PackAttachments(target, attachments, stampNames(r), r.HandlingTime, eeLogError);
            TrimFailureArchives(fs::path(target).parent_path().string());
        }
    } catch (...) {
        // An exception leaves out the steps still to come, but it stops here, so the folder is
        // removed and the globals are put back all the same.
        ReportSectionError(eeNone, "Sending");
        ok = false;
    }
    // 9: the report's folder goes, whatever happened (the mail client's copies lie elsewhere).
    platform::RemoveFolderTree(r.Folder);
    MailSettings = savedMail;
    StepErrorMessageHandler = savedStepBox;
    return ok;
}

}  // namespace crash_reporter
