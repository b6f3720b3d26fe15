// The sending of reports, through a recording front end, against SMTP, HTTP and FTP peers of the
// tests on 127.0.0.1: option sets, the failure archive and its trimming, packed attachments,
// sending on a thread of its own and the clean-up of each report's folder.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "ECore.h"
#include "EMail.h"
#include "ESending.h"
#include "ESockets.h"
#include "EWebTools.h"
#include "ExceptionLog.h"
#include "dialog_front_end.h"
#include "child_process.h"
#include "clock.h"
#include "test_support.h"
#include "web_peers.h"

using namespace crash_reporter;
namespace fs = std::filesystem;

namespace {

// A front end that shows nothing and writes down what it was asked.
class RecordingFrontEnd : public TDialogFrontEnd {
public:
    bool ErrorDialog(const TFaultModuleOptions&, const TDialogReport&, TErrorDialogAnswer&) override { return false; }
    bool RequestDialog(const TFaultModuleOptions&, std::string&) override { return false; }
    // Writes caption, text and kind into one string, so a test can compare the whole box at once.
    // Any kind other than mkError is noted as information.
    bool MessageBox(const std::string& caption, const std::string& text, TMessageKind kind) override {
        add("box " + caption + ": " + text + (kind == mkError ? " (error)" : " (information)"));
        return true;
    }
    bool OpenProgress(const TFaultModuleOptions&) override {
        add("open");
        return true;
    }
    void ProgressText(const std::string& text) override { add("text " + text); }
    void ProgressPosition(int position) override { add("position " + std::to_string(position)); }
    void CloseProgress() override { add("close"); }
    bool CopyToClipboard(const std::string& text) override {
        add("clipboard " + text);
        return true;
    }
    void RaiseMainWindow() override {}
    bool ShowsWindows() const override { return true; }

    // Returns a copy made under the lock, so a test can walk through the list while a sending on
    // another thread still adds to it.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    // Takes no lock itself, because Calls() does and std::mutex must not be locked twice by the
    // same thread.
    bool Has(const std::string& call) {
        const auto calls = Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

private:
    void add(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(call);
    }
    std::mutex lock_;
    std::vector<std::string> calls_;
};

// A fixed morning, 10:00:00 on 4 March 2026, plus some seconds. timeOf(7) therefore shows up in
// file names as 20260304100007.
double timeOf(int second) {
    return static_cast<double>(platform::DaysFromCivil(2026, 3, 4)) + (10 * 3600 + second) / 86400.0;
}

class Sending : public ::testing::Test {
protected:
    void SetUp() override {
        // A proxy set in the environment could draw the uploads away from the peers on 127.0.0.1.
        // The variables are removed for the whole process.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "ftp_proxy", "FTP_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        ASSERT_TRUE(InitUploadLibrary());
        // These limits are globals, so they also hold for the tests that run afterwards. They
        // bound how long a peer that does not answer can hold up a test.
        UploadConnectMilliseconds = 3000;
        UploadStallMilliseconds = 5000;
        ReceiveQuietMilliseconds = 20;
        SmtpReplyTimeoutMilliseconds = 3000;
        // The last step error outlives a sending. Clearing it here makes sure that an error seen
        // by a test comes from that test.
        ClearStepError();
        fs::create_directories(logFolder);
        krbsw_test::writeFile(logFile, std::string("the log"));
    }

    // A request for the report text, its options built by the caller.
    TSendRequest Request(const std::shared_ptr<TFaultModuleOptions>& options, const std::string& report,
                         double time = timeOf(0)) {
        TSendRequest r;
        r.Options = options;
        // The report doubles as the record's message, which lets event handlers tell the sendings
        // apart by record.Message.
        r.Record = {"EConvertError", report, 0, 0};
        r.ReportText = report;
        r.TextToSend = report;
        r.LogFileName = logFile;
        // Each request gets a folder of its own, which the sending removes at its end. Tests that
        // check this copy the path before they move the request away.
        r.Folder = MakeReportFolder();
        r.HandlingTime = time;
        r.FrontEnd = frontEnd;
        return r;
    }

    static std::shared_ptr<TFaultModuleOptions> Options(uint8_t mail, uint8_t upload, uint16_t sendFlags,
                                                        uint8_t behaviour) {
        auto o = std::make_shared<TFaultModuleOptions>("krbsw", false);
        o->SetMailMode(mail);
        o->SetUploadMode(upload);
        o->SetSendFlags(sendFlags);
        o->SetBehaviourFlags(behaviour);
        o->SetMailRecipients("support@example.test");
        o->SetMailSubject("Crash");
        // The port is left to the test, which sets either that of a listening peer or one that
        // refuses connections.
        o->SetSmtpServer("127.0.0.1");
        return o;
    }

    // The names in a .tgz archive, as tar lists them.
    std::string TarListing(const std::string& archive) {
        const krbsw_test::ChildRun tar = krbsw_test::RunToEnd("tar", {"-tzf", archive});
        EXPECT_EQ(tar.status, 0) << tar.err;
        return tar.out;
    }

    // The file of an upload's multipart body, written out.
    std::string UploadedFile(const std::string& body, const std::string& name) {
        const std::string start = "Content-Type: application/octet-stream\r\n\r\n";
        // The file starts behind the first part header of this type and ends at the last "\r\n--",
        // the closing boundary. Searching from the back matters because packed bytes may contain
        // that sequence themselves. This fits a body whose one file is its last part.
        const std::size_t from = body.find(start) + start.size();
        const std::size_t to = body.rfind("\r\n--");
        const std::string file = dir.file(name);
        krbsw_test::writeFile(file, body.substr(from, to - from));
        return file;
    }

    std::vector<std::string> Archives() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(logFolder))
            if (e.path().extension() == ".tgz") names.push_back(e.path().filename().string());
        // A directory is listed in no defined order, so the names are sorted before tests compare
        // them.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay the first member: members are initialised in the order of declaration, and the two
    // paths below are built from dir.
    krbsw_test::TempDir dir;
    fs::path logFolder = dir.path() / "logs";
    std::string logFile = (dir.path() / "logs" / "krbsw.elf").string();
    std::shared_ptr<RecordingFrontEnd> frontEnd = std::make_shared<RecordingFrontEnd>();
};

TEST_F(Sending, MailAndHttpUploadBothSucceed) {
    mail_test::SmtpPeer smtp;
    smtp.Start();
    web_test::HttpPeer http;
    auto o = Options(mmSmtpServer, umHttp, sfShowSendWindows | sfResultMessage | sfStampFileNames, 0);
    o->SetSmtpServerPort(smtp.port());
    o->SetUploadURL("http://127.0.0.1:" + std::to_string(http.port()) + "/upload.php");
    TSendRequest r = Request(o, "Report one");
    const std::string folder = r.Folder;
    // The result tells whether the sending went to a thread of its own. Without sfSendInThread it
    // is false and the work is finished on return.
    EXPECT_FALSE(StartSending(std::move(r)));
    smtp.Stop();
    const auto sessions = smtp.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].messageComplete);
    // The stamp comes from the request's handling time, not from the clock, and is put between the
    // log's base name and its extension.
    EXPECT_NE(sessions[0].message.find("filename=\"krbsw_20260304100000.elf\""), std::string::npos);
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine, "POST /upload.php HTTP/1.1");
    EXPECT_NE(requests[0].Body.find("filename=\"krbsw_20260304100000.elf\""), std::string::npos);
    EXPECT_NE(requests[0].Body.find("Report one\r\n\r\n\r\n"), std::string::npos);
    // Progress of the upload, then the result.
    const auto calls = frontEnd->Calls();
    EXPECT_TRUE(frontEnd->Has("text Connecting with server..."));
    EXPECT_TRUE(frontEnd->Has("text Connected with server."));
    EXPECT_TRUE(frontEnd->Has("position 100"));
    // The result box must be the very last call, after the progress display has been dealt with.
    EXPECT_EQ(calls.back(), "box " + o->GetText(0) + ": The message was sent successfully. (information)");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(Archives().empty());
}

TEST_F(Sending, FailedMailKeepsAnArchiveCopiesTheReportAndSaysSo) {
    auto o = Options(mmSmtpServer, umNone, sfResultMessage | sfStampFileNames,
                     bhCopyOnSendFailure | bhArchiveOnSendFailure);
    // Declared in the test's own scope, so the object lives until after the sending that has to be
    // refused.
    const krbsw_test::RefusingPort refusing;
    o->SetSmtpServerPort(refusing.port());
    TSendRequest r = Request(o, "Report two", timeOf(7));
    const std::string folder = r.Folder;
    StartSending(std::move(r));
    // The list holds exactly this one name: the stamp ends in 07 because the request was made with
    // timeOf(7).
    EXPECT_EQ(Archives(), std::vector<std::string>{"CompressFiles_20260304100007.tgz"});
    EXPECT_TRUE(frontEnd->Has("clipboard Report two"));
    EXPECT_EQ(frontEnd->Calls().back(), "box " + o->GetText(0) + ": Sorry, sending the message didn't work. (error)");
    EXPECT_EQ(LastStepError(), eeEmailSMTPError);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Sending, TwelveFailuresKeepTheTenNewestArchivesAndTheUsersOwn) {
    // Neither name fits the pattern of a failure archive: the first has another base, the second
    // four digits where the stamp belongs. The trimming has to pass over both.
    krbsw_test::writeFile((logFolder / "backup.tgz").string(), std::string("mine"));
    krbsw_test::writeFile((logFolder / "CompressFiles_2026.tgz").string(), std::string("mine too"));
    const krbsw_test::RefusingPort refusing;
    const uint16_t closed = refusing.port();
    for (int i = 0; i < 12; ++i) {
        auto o = Options(mmSmtpServer, umNone, sfStampFileNames, bhArchiveOnSendFailure);
        o->SetSmtpServerPort(closed);
        // The stamps run from 10:00:10 to 10:00:21, one second apart, so each failure makes an
        // archive of its own name and their age order is clear.
        StartSending(Request(o, "Report " + std::to_string(i), timeOf(10 + i)));
    }
    std::vector<std::string> expected{"CompressFiles_2026.tgz", "backup.tgz"};
    // Of the twelve, numbers 0 and 1 (seconds 10 and 11) are the oldest and must be gone; seconds
    // 12 to 21 remain.
    for (int i = 2; i < 12; ++i) expected.push_back("CompressFiles_202603041000" + std::to_string(10 + i) + ".tgz");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Archives(), expected);
    // Four bytes are the length of "mine", so the file was not overwritten either.
    EXPECT_EQ(krbsw_test::readFile((logFolder / "backup.tgz").string()).size(), 4u);
    // The name without a stamp counts as a failure archive too, as it is used when
    // sfStampFileNames is off. A stamp needs 14 digits: the next name has 13, the last one a
    // letter among them.
    EXPECT_TRUE(IsFailureArchiveName("CompressFiles.tgz"));
    EXPECT_FALSE(IsFailureArchiveName("CompressFiles_2026030410000.tgz"));
    EXPECT_FALSE(IsFailureArchiveName("CompressFiles_2026030410000x0.tgz"));
}

TEST_F(Sending, PackedAttachmentsGoAsOneArchive) {
    web_test::HttpPeer http;
    const std::string extra = dir.file("extra.txt");
    krbsw_test::writeFile(extra, std::string("extra file"));
    auto o = Options(mmNone, umHttp, sfCompressFiles | sfAttachXmlLog, 0);
    o->SetExtraFiles(extra);
    // Here the port follows the path instead of the host. The request arriving at the peer shows
    // that this form is understood.
    o->SetUploadURL("127.0.0.1/up:" + std::to_string(http.port()));
    StartSending(Request(o, "Report three"));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].Body;
    EXPECT_NE(body.find("name=\"el_upload_file_0\"; filename=\"CompressFiles.tgz\";"), std::string::npos);
    // With packing on, extra file, log and XML log travel as a single part, so a second upload
    // field must not exist.
    EXPECT_EQ(body.find("el_upload_file_1"), std::string::npos);
    // The archive's bytes, listed by tar.
    EXPECT_EQ(TarListing(UploadedFile(body, "sent.tgz")), "extra.txt\nkrbsw.elf\nkrbsw.xml\n");
}

// A name the archive cannot hold (over 100 characters).
const std::string kLongName = std::string(110, 'n') + ".txt";

TEST_F(Sending, AFileTheArchiveRefusesIsLeftOutNamedAndTheRestIsSent) {
    web_test::HttpPeer http;
    const std::string extra = dir.file("extra.txt"), refused = dir.file(kLongName);
    krbsw_test::writeFile(extra, std::string("extra file"));
    krbsw_test::writeFile(refused, std::string("cannot be packed"));
    auto o = Options(mmNone, umHttp, sfCompressFiles | sfResultMessage, 0);
    // The refused file comes first in the list, so the test also shows that packing goes on after
    // a refusal.
    o->SetExtraFiles(refused + ";" + extra);
    o->SetUploadURL("127.0.0.1/up:" + std::to_string(http.port()));
    StartSending(Request(o, "Report with a refused file"));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(TarListing(UploadedFile(requests[0].Body, "sent.tgz")), "extra.txt\nkrbsw.elf\n");
    // The upload itself succeeds, yet the left-out file is recorded as an error of this step, with
    // its name in the message. The result box below still reports success, so the two have to be
    // read separately.
    EXPECT_EQ(LastStepError(), eeWebHTTPError);
    EXPECT_NE(LastStepErrorMessage().find(kLongName), std::string::npos) << LastStepErrorMessage();
    EXPECT_EQ(frontEnd->Calls().back(), "box " + o->GetText(0) + ": The message was sent successfully. (information)");
}

TEST_F(Sending, ASendingThatCouldAttachNothingSendsNothingAndSaysSo) {
    mail_test::SmtpPeer smtp;
    smtp.Start();
    web_test::HttpPeer http;
    auto o = Options(mmSmtpServer, umHttp, sfCompressFiles | sfResultMessage, 0);
    o->SetSmtpServerPort(smtp.port());
    o->SetUploadURL("127.0.0.1/up:" + std::to_string(http.port()));
    // The log copy, the only attachment, takes the log's name, which the archive cannot hold.
    TSendRequest r = Request(o, "Report without attachments");
    // Changes the name alone; no file is created there. The attachment is written from the report
    // text and merely takes over the log's file name, here 114 characters long.
    r.LogFileName = (logFolder / kLongName).string();
    StartSending(std::move(r));
    smtp.Stop();
    // With nothing to attach, neither step may even connect: the mail peer saw no session and the
    // web peer no request.
    EXPECT_TRUE(smtp.sessions().empty());
    EXPECT_TRUE(http.requests().empty());
    EXPECT_EQ(LastStepError(), eeWebHTTPError);
    EXPECT_EQ(LastStepErrorMessage(), "Nothing of the report could be attached; nothing was sent.");
    EXPECT_EQ(frontEnd->Calls().back(), "box " + o->GetText(0) + ": Sorry, sending the message didn't work. (error)");
    // Nothing packed makes no archive.
    std::vector<std::string> refused;
    // Calls the packing directly: with its sole file refused it returns false, leaves no empty
    // archive behind and hands back the full path of the refused file.
    EXPECT_FALSE(PackAttachments(dir.file("none.tgz"), {dir.file(kLongName)}, false, 0, eeLogError, &refused));
    EXPECT_FALSE(fs::exists(dir.file("none.tgz")));
    EXPECT_EQ(refused, std::vector<std::string>{dir.file(kLongName)});
}

TEST_F(Sending, TheFailureArchiveKeepsWhatItCanPack) {
    const std::string extra = dir.file("extra.txt"), refused = dir.file(kLongName);
    krbsw_test::writeFile(extra, std::string("extra file"));
    krbsw_test::writeFile(refused, std::string("cannot be packed"));
    auto o = Options(mmSmtpServer, umNone, 0, bhArchiveOnSendFailure);
    const krbsw_test::RefusingPort refusing;
    o->SetSmtpServerPort(refusing.port());
    // The list of extra files is separated by a comma here and by a semicolon in the test above;
    // both are accepted.
    o->SetExtraFiles(extra + "," + refused);
    StartSending(Request(o, "Report kept"));
    // The name carries no stamp because the send flags are 0. The assertion keeps tar from being
    // run on an archive that does not exist.
    ASSERT_EQ(Archives(), std::vector<std::string>{"CompressFiles.tgz"});
    EXPECT_EQ(TarListing((logFolder / "CompressFiles.tgz").string()), "extra.txt\nkrbsw.elf\n");
    // The refused connection is recorded first and the incomplete archive after it. The last error
    // is therefore the archive's and no longer that of the mail.
    EXPECT_EQ(LastStepError(), eeLogError);
    EXPECT_NE(LastStepErrorMessage().find(kLongName), std::string::npos) << LastStepErrorMessage();
}

TEST_F(Sending, TheAttachedFilesEventAddsFilesToEveryStep) {
    mail_test::SmtpPeer smtp;
    smtp.Start();
    web_test::HttpPeer http;
    const std::string added = dir.file("added.txt");
    krbsw_test::writeFile(added, std::string("from the event"));
    int asked = 0;
    auto handler = std::make_shared<TFaultEventHandler>();
    // The handler holds references to local variables, so it must be removed before the test ends.
    handler->OnAttachedFilesRequest = [&](const TFaultExceptionRecord& record, std::vector<std::string>& files) {
        ++asked;
        EXPECT_EQ(record.Message, "Report with an added file");
        files.push_back(added);
    };
    AddEventHandler(handler);
    auto o = Options(mmSmtpServer, umHttp, 0, 0);
    o->SetSmtpServerPort(smtp.port());
    o->SetUploadURL("127.0.0.1/up:" + std::to_string(http.port()));
    o->SetReportInMailBody(true);
    StartSending(Request(o, "Report with an added file"));
    RemoveEventHandler(handler);
    smtp.Stop();
    // The event is raised once for the sending, not once per step, and the files it adds go to
    // both the mail and the upload.
    EXPECT_EQ(asked, 1);
    const auto sessions = smtp.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The report stands in the mail's body here, but the added file is still attached.
    EXPECT_NE(sessions[0].message.find("filename=\"added.txt\""), std::string::npos);
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].Body.find("filename=\"added.txt\""), std::string::npos);
    EXPECT_NE(requests[0].Body.find("from the event"), std::string::npos);
}

TEST_F(Sending, FtpUploadOfTheAttachments) {
    web_test::FtpPeer ftp;
    auto o = Options(mmNone, umFtp, sfStampFileNames, 0);
    o->SetUploadURL("ftp://127.0.0.1/incoming");
    // The port is given apart from the address, which names just host and folder.
    o->SetUploadPort(ftp.port());
    StartSending(Request(o, "Report ftp"));
    const auto files = ftp.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "/incoming/krbsw_20260304100000.elf");
    // The uploaded file holds the report and its closing empty lines, nothing else. The log on
    // disk contains "the log", so it is not the source of the attachment.
    EXPECT_EQ(files.begin()->second, "Report ftp\r\n\r\n\r\n");
}

TEST_F(Sending, UploadFailureIsRecordedWithCodeAndText) {
    web_test::HttpPeer http;
    http.SetAnswer("HTTP/1.1 500 Server Broke\r\nContent-Length: 0\r\n\r\n");
    auto o = Options(mmNone, umHttps, sfResultMessage, 0);
    const krbsw_test::RefusingPort refusing;
    o->SetUploadURL("127.0.0.1:" + std::to_string(refusing.port()) + "/up");
    StartSending(Request(o, "Report four"));
    EXPECT_EQ(LastStepError(), eeWebHTTPSError);
    const std::string message = LastStepErrorMessage();
    // Fixes the start of the message and its closing bracket; the text between the brackets is
    // left open.
    EXPECT_EQ(message.rfind("HTTPS error code: 12029 (", 0), 0u) << message;
    EXPECT_EQ(message.back(), ')');
    // The new options replace those of the first sending, and its error replaces the earlier one
    // without a reset in between.
    o = Options(mmNone, umHttp, 0, 0);
    o->SetUploadURL("127.0.0.1:" + std::to_string(http.port()) + "/up");
    StartSending(Request(o, "Report five"));
    EXPECT_EQ(LastStepError(), eeWebHTTPError);
    // The code and the reason phrase are both taken from the status line that the peer was told to
    // send.
    EXPECT_EQ(LastStepErrorMessage(), "HTTP error code: 500 (Server Broke)");
}

TEST_F(Sending, BackgroundSendingsRunOneAfterTheOtherEachWithItsOwnFiles) {
    web_test::HttpPeer http;
    // The first upload is held until the second report has started its sending.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> order;
    bool secondStarted = false;
    auto handler = std::make_shared<TFaultEventHandler>();
    // Runs on the sending thread while the test goes on, which is why order and secondStarted are
    // guarded by the mutex.
    handler->OnActionNotify = [&](const TFaultExceptionRecord& record, TFaultAction action, bool&) {
        std::unique_lock<std::mutex> guard(lock);
        if (action == faBeforeUpload) order.push_back("begin " + record.Message);
        if (action == faAfterUpload) order.push_back("end " + record.Message);
        // Holds report A just before its upload until B has been handed over. If B did not wait
        // for A, "begin Report B" could now slip in before "end Report A". The wait gives up the
        // mutex meanwhile and ends after five seconds at the latest, so a mistake fails the test
        // and does not hang it.
        if (action == faBeforeUpload && record.Message == "Report A")
            changed.wait_for(guard, std::chrono::seconds(5), [&] { return secondStarted; });
    };
    AddEventHandler(handler);
    std::vector<std::string> folders;
    for (const char* text : {"Report A", "Report B"}) {
        auto o = Options(mmNone, umHttp, sfSendInThread, 0);
        o->SetUploadURL("127.0.0.1:" + std::to_string(http.port()) + "/up");
        TSendRequest r = Request(o, text);
        folders.push_back(r.Folder);
        EXPECT_TRUE(StartSending(std::move(r)));
        std::lock_guard<std::mutex> guard(lock);
        // Stays false after report A and turns true after report B. It is set under the lock and
        // checked by the waiting side, so nothing is missed if A reaches its wait only after the
        // notification.
        secondStarted = std::string(text) == "Report B";
        changed.notify_all();
    }
    // Has to come before the handler is removed and before order, lock and changed are destroyed,
    // because the sending thread uses them until its last report is done.
    WaitForSendings();
    RemoveEventHandler(handler);
    EXPECT_EQ(order, (std::vector<std::string>{"begin Report A", "end Report A", "begin Report B", "end Report B"}));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Checks both directions: each upload carries its own report and nothing of the other one.
    EXPECT_NE(requests[0].Body.find("Report A"), std::string::npos);
    EXPECT_EQ(requests[0].Body.find("Report B"), std::string::npos);
    EXPECT_NE(requests[1].Body.find("Report B"), std::string::npos);
    EXPECT_EQ(requests[1].Body.find("Report A"), std::string::npos);
    for (const std::string& folder : folders) EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Sending, ReceiverCanStopAStepOrAskForARetry) {
    web_test::HttpPeer http;
    http.SetAnswer("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n");
    int retries = 0;
    auto handler = std::make_shared<TFaultEventHandler>();
    handler->OnErrorNotify = [&](const TFaultExceptionRecord&, TFaultAction action, bool& retry) {
        // Counts the failed uploads: failures 1 and 2 ask for another try, the third leaves retry
        // untouched and ends the step. That makes three requests. Other actions are not counted,
        // because the comparison comes first.
        if (action == faAfterUpload && ++retries < 3) retry = true;
    };
    handler->OnActionNotify = [&](const TFaultExceptionRecord&, TFaultAction action, bool& goOn) {
        // Clearing the flag before the mail skips that step alone; the upload still runs.
        if (action == faBeforeMail) goOn = false;
    };
    AddEventHandler(handler);
    auto o = Options(mmSmtpServer, umHttp, sfResultMessage, 0);
    const krbsw_test::RefusingPort refusing;
    o->SetSmtpServerPort(refusing.port());
    o->SetUploadURL("127.0.0.1:" + std::to_string(http.port()) + "/up");
    StartSending(Request(o, "Report six"));
    RemoveEventHandler(handler);
    EXPECT_EQ(retries, 3);
    EXPECT_EQ(http.requests().size(), 3u);
    // The mail was stopped before it could be refused, so the recorded error is that of the
    // upload.
    EXPECT_EQ(LastStepError(), eeWebHTTPError);
}

TEST_F(Sending, ReportInTheMailBodyStillGoesToTheUploadAsFile) {
    mail_test::SmtpPeer smtp;
    smtp.Start();
    web_test::HttpPeer http;
    auto o = Options(mmSmtpServer, umHttp, 0, 0);
    o->SetReportInMailBody(true);
    o->SetMailBody("Hello");
    o->SetSmtpServerPort(smtp.port());
    o->SetUploadURL("127.0.0.1:" + std::to_string(http.port()) + "/up");
    StartSending(Request(o, "Report in body"));
    smtp.Stop();
    const auto sessions = smtp.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    // The report follows the configured mail text after two empty lines.
    EXPECT_NE(sessions[0].message.find("Hello\r\n\r\n\r\nReport in body"), std::string::npos);
    // As the report is already in the body, the mail carries no file for it. The upload has no
    // such body and needs the file, as checked below.
    EXPECT_EQ(sessions[0].message.find("filename=\"krbsw.elf\""), std::string::npos);
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].Body.find("filename=\"krbsw.elf\""), std::string::npos);
}

TEST_F(Sending, MailClientFallsBackToTheMailtoAddress) {
    // xdg-email fails; xdg-open records the address it was given.
    fs::create_directories(dir.path() / "bin");
    const std::string record = dir.file("record");
    // Stands in for the first tool and fails with status 3, which has to lead to the second one.
    krbsw_test::writeFile(dir.file("bin/xdg-email"), std::string("#!/bin/sh\nexit 3\n"));
    krbsw_test::writeFile(dir.file("bin/xdg-open"), std::string("#!/bin/sh\nprintf '%s' \"$1\" > \"$MAIL_TOOL_RECORD\"\n"));
    // Both scripts need the execute permission, or they could not be started.
    fs::permissions(dir.file("bin/xdg-email"), fs::perms::owner_all);
    fs::permissions(dir.file("bin/xdg-open"), fs::perms::owner_all);
    // The folder of the scripts goes in front, so they are found before installed tools of the
    // same name, while the rest of the path remains usable. A missing PATH is replaced, since a
    // null pointer must not be appended to the string.
    krbsw_test::ScopedEnv path("PATH", dir.file("bin") + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
    krbsw_test::ScopedEnv recordFile("MAIL_TOOL_RECORD", record);
    auto o = Options(mmMailClient, umNone, sfResultMessage, 0);
    StartSending(Request(o, "Report mailto"));
    // Relies on xdg-open having written its record by the time StartSending returns.
    const auto bytes = krbsw_test::readFile(record);
    const std::string address(bytes.begin(), bytes.end());
    // Just the beginning of the address is fixed; the fields after the subject are left open.
    EXPECT_EQ(address.rfind("mailto:support@example.test?Subject=Crash", 0), 0u) << address;
    EXPECT_EQ(frontEnd->Calls().back(), "box " + o->GetText(0) + ": The message was sent successfully. (information)");
}

TEST_F(Sending, WithoutAFrontEndNothingOpens) {
    web_test::HttpPeer http;
    auto o = Options(mmNone, umHttp, sfShowSendWindows | sfResultMessage, bhCopyOnSendFailure);
    o->SetUploadURL("127.0.0.1:" + std::to_string(http.port()) + "/up");
    TSendRequest r = Request(o, "Report seven");
    // The options still ask for windows and a result message, so it is the missing front end that
    // must keep them closed.
    r.FrontEnd = nullptr;
    testing::internal::CaptureStderr();
    StartSending(std::move(r));
    const std::string err = testing::internal::GetCapturedStderr();
    // Without a front end the result is written to standard error, so it is not lost.
    EXPECT_NE(err.find("The message was sent successfully."), std::string::npos);
    // The fixture's recorder still exists but was not passed on, so it must have recorded nothing.
    EXPECT_TRUE(frontEnd->Calls().empty());
}

}  // namespace
