// The crash reporter's mail: the SMTP dialogue and MIME message against a loopback SMTP peer (the
// received message read back with Python's MIME parser), mail exchangers from a loopback DNS
// responder, and the hand-over to the mail client through recording stand-ins for xdg-email and
// xdg-open.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

#include "EBase64.h"
#include "ECore.h"
#include "EEvents.h"
#include "EMail.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "mail_peers.h"
#include "process.h"
#include "test_support.h"
#include "text_file.h"

using namespace crash_reporter;
using namespace mail_test;
namespace fs = std::filesystem;

namespace {

// Runs the mail code against local peers and compares what arrives with what was handed in. The
// SMTP tests send to a peer on the loopback address, then check its recorded commands, the message
// as a MIME parser reads it and the recorded step error. The tests of the mail client put small
// scripts in front of the real tools on the search path and read back their arguments. Settings,
// timeouts and callbacks are global, so the fixtures set them before each test and clear those
// that could point at a test's local variables.
const std::string kBoundary = kMimeBoundary;

// Gives two lower-case digits per byte, as in "e4" for 0xE4. The cast to an unsigned byte matters:
// a negative char would index in front of the digit table.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[static_cast<uint8_t>(c) >> 4];
        out += digits[static_cast<uint8_t>(c) & 15];
    }
    return out;
}

// Collects the progress reports of one send. The callbacks hold the address of this object, so it
// must stay in place while they are installed; the destructor clears them.
struct StepRecorder {
    std::vector<std::string> steps;
    std::vector<int> progress;
    int done = 0;
    StepRecorder() {
        SendProgress.ShowStep = [this](const std::string& text) { steps.push_back(text); };
        SendProgress.SetProgress = [this](int percent) { progress.push_back(percent); };
        SendProgress.StepDone = [this] { ++done; };
    }
    ~StepRecorder() { SendProgress = {}; }
};

// Gives each test short timeouts, empty settings and a clear step error, so no result depends on
// the test before it.
class Mail : public ::testing::Test {
protected:
    void SetUp() override {
        // The timeouts are set anew before each test and not put back afterwards, so a test may
        // change them without restoring them.
        ReceiveQuietMilliseconds = 20;
        SmtpReplyTimeoutMilliseconds = 3000;
        MxLookupTimeoutMilliseconds = 300;
        MailSettings = {};
        SendProgress = {};
        // The step error outlives the call that recorded it; without this a test expecting eeNone
        // could see an older failure.
        ClearStepError();
    }
    void TearDown() override {
        // MailSettings.Options may point at an options object local to the test body, which is
        // already gone here. The message handler is cleared for the same reason, as it may capture
        // local variables.
        MailSettings = {};
        SetSendProgressDialogOpen(false);
        StepErrorMessageHandler = nullptr;
    }

    // The name may contain folders, as in "one/report.txt"; they are created first. Returns the
    // full path.
    std::string MakeFile(const std::string& name, const std::string& content) {
        const std::string path = dir.file(name);
        fs::create_directories(fs::path(path).parent_path());
        krbsw_test::writeFile(path, content);
        return path;
    }

    // What Python's MIME parser reads from the message.
    std::vector<std::string> MimeView(const std::string& message) {
        const std::string file = dir.file("received.eml");
        krbsw_test::writeFile(file, message);
        platform::SpawnRequest request;
        request.program = platform::NativeName("python3");
        request.arguments = {MAIL_TEST_SOURCE "/mime_check.py", file};
        // The script's findings come back through its output, which is also shown when it exits
        // with an error.
        request.captureOutput = true;
        platform::SpawnedChild child;
        // EXPECT is used here since the ASSERT forms return without a value and do not compile in
        // a function that returns one.
        EXPECT_EQ(platform::Spawn(request, child), 0);
        // The deadline is a point in time, 60 seconds from now, so a parser that hangs does not
        // stop the test run.
        const auto result = platform::WaitForChild(child, std::chrono::steady_clock::now() + std::chrono::seconds(60));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return platform::SplitTextLines(result.output);
    }

    // The test framework builds a new fixture object for each test, so each one has its own folder
    // and file names can be reused.
    krbsw_test::TempDir dir;
};

// A repeatable pattern with bytes from the whole range: 200, 237, 18 (274 - 256) and so on. As 37
// is odd, no value returns before 256 bytes have passed.
std::string Bytes(int count) {
    std::string data;
    for (int i = 0; i < count; ++i) data += static_cast<char>(i * 37 + 200);
    return data;
}

TEST_F(Mail, DialogueWithAuthenticationAndTheMimeMessage) {
    SmtpPeer peer;
    peer.Start();
    // The sizes cover the edges of the encoding: nothing, one byte with padding, and 60 bytes,
    // which fill one line of 80 characters exactly. The last file does not exist; it is left out
    // and the mail still goes out.
    const std::vector<std::string> attachments{MakeFile("a0.bin", ""), MakeFile("a1.bin", Bytes(1)),
                                               MakeFile("a60.bin", Bytes(60)), dir.file("missing.bin")};
    const std::vector<std::string> further{MakeFile("shot.PNG", Bytes(61))};
    // The literal is split after \xDF because the following e is a hex digit and would otherwise
    // become part of the escape.
    const std::string body = "Gr\xFC\xDF" "e aus dem Bericht\r\nZeile zwei mit \x80";
    const std::string subject = "Fehler im Ger\xE4t";
    ASSERT_TRUE(SendSmtpMail(false, "sender@host.test", "127.0.0.1", attachments, further, body, subject,
                             "to@peer.test", "geheim", "user", peer.port()))
        << LastStepErrorMessage();
    EXPECT_EQ(LastStepError(), eeNone);

    const auto sessions = peer.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions[0];
    // With credentials the dialogue opens with EHLO and logs in before the sender is named; user
    // and password each travel as a base64 line.
    EXPECT_EQ(s.commands, (std::vector<std::string>{"EHLO " + LocalHostName(), "RSET", "AUTH LOGIN", Base64Encode("user"),
                                                     Base64Encode("geheim"), "MAIL FROM:<sender@host.test>",
                                                     "RCPT TO:<to@peer.test>", "DATA"}));
    ASSERT_TRUE(s.messageComplete);

    EXPECT_EQ(MimeView(s.message),
              (std::vector<std::string>{
                  "header Date", "header From", "header Subject", "header To", "header Content-Type",
                  "header MIME-Version", "header Message-ID", "subject Fehler im Ger\xC3\xA4t",
                  "type multipart/mixed boundary " + kBoundary,
                  // The attachment parts begin with a line break of their own.
                  "part text/plain windows-1252 quoted-printable -", "data " + Hex(body + "\r\n"),
                  "part application/octet-stream - base64 a0.bin", "data ",
                  "part application/octet-stream - base64 a1.bin", "data " + Hex(Bytes(1)),
                  "part application/octet-stream - base64 a60.bin", "data " + Hex(Bytes(60)),
                  "part image/png - base64 shot.PNG", "data " + Hex(Bytes(61)), "defects 0"}));

    // Lines of 80 base64 characters: 60 bytes give one full line and an empty line after it, 61
    // bytes a full line and a line of 4.
    const std::string b60 = Base64Encode(Bytes(60)), b61 = Base64Encode(Bytes(61));
    // 60 bytes make 80 characters, one full line. 61 bytes make 84, which is a full line and a
    // rest of 4.
    EXPECT_NE(s.message.find("\r\n\r\n" + b60 + "\r\n\r\n\r\n--" + kBoundary), std::string::npos);
    EXPECT_NE(s.message.find("\r\n\r\n" + b61.substr(0, 80) + "\r\n" + b61.substr(80) + "\r\n--" + kBoundary + "--\r\n"),
              std::string::npos);
    // The closing mark adds six characters to the boundary: two hyphens in front, two behind and
    // the line break.
    EXPECT_EQ(s.message.substr(s.message.size() - kBoundary.size() - 6), "--" + kBoundary + "--\r\n");
    EXPECT_NE(s.message.find("Content-Type: multipart/mixed; boundary=\"" + kBoundary + "\";\r\nMIME-Version: 1.0\r\n"),
              std::string::npos);
    // The subject holds a byte beyond ASCII, so it goes out as an encoded word. The parser above
    // decodes it to UTF-8, where 0xE4 becomes C3 A4.
    EXPECT_NE(s.message.find("Subject: =?windows-1252?B?"), std::string::npos);
}

// A line holding a single dot ends an SMTP message, so leading dots have to be doubled on the wire
// and reduced again by the receiver. The body has such lines at its start, in the middle and at
// its end, and must arrive unchanged.
TEST_F(Mail, DialogueWithoutCredentialsAndBodyLinesWithDots) {
    SmtpPeer peer;
    peer.Start();
    const std::string body = ".\r\n.leading dot\r\nplain\r\n..two\r\n.";
    ASSERT_TRUE(SendSmtpMail(false, "s@host.test", "127.0.0.1", {}, {}, body, "Plain subject", "to@peer.test", "", "",
                             peer.port()));
    const auto s = peer.sessions().at(0);
    // Without user and password the greeting is HELO and there is no log-in.
    EXPECT_EQ(s.commands, (std::vector<std::string>{"HELO " + LocalHostName(), "RSET", "MAIL FROM:<s@host.test>",
                                                     "RCPT TO:<to@peer.test>", "DATA"}));
    ASSERT_TRUE(s.messageComplete);
    EXPECT_EQ(MimeView(s.message),
              (std::vector<std::string>{"header Date", "header From", "header Subject", "header To",
                                        "header Content-Type", "header MIME-Version", "header Message-ID",
                                        "subject Plain subject", "type multipart/mixed boundary " + kBoundary,
                                        "part text/plain windows-1252 7bit -", "data " + Hex(body),
                                        "defects 0"}));
}

TEST_F(Mail, LongLinesAndBareLineFeedsAreSafeOnTheWire) {
    SmtpPeer peer;
    peer.Start();
    // One line far longer than mail transport permits, a line feed without CR, a lone dot, and a
    // blank before a lone CR at the end.
    const std::string body = std::string(2000, 'x') + "\n.\nend \r";
    ASSERT_TRUE(SendSmtpMail(false, "s@host.test", "127.0.0.1", {}, {}, body, "s", "to@peer.test", "", "", peer.port()));
    const auto s = peer.sessions().at(0);
    ASSERT_TRUE(s.messageComplete);
    // The long line can meet this limit because the body switches to quoted-printable, whose soft
    // line breaks vanish again when it is decoded.
    for (const std::string& line : platform::SplitTextLines(s.message)) EXPECT_LE(line.size(), 78u);
    const auto view = MimeView(s.message);
    // Seven header lines, the subject and the type come first, so the body part stands at index 9
    // and its data at index 10.
    ASSERT_GE(view.size(), 11u);
    EXPECT_EQ(view[9], "part text/plain windows-1252 quoted-printable -");
    // Every line break on its own became CR LF.
    EXPECT_EQ(view[10], "data " + Hex(std::string(2000, 'x') + "\r\n.\r\nend \r\n"));
}

// One refused recipient does not stop the others: the call succeeds as the second one is served,
// yet the failure of the first stays recorded and is shown once.
TEST_F(Mail, FirstRecipientRefusedSecondServedCredentialsMasked) {
    SmtpPeer peer;
    peer.refusedRecipients = {"first@peer.test"};
    peer.Start();
    StepRecorder recorder;
    std::vector<std::string> shown;
    // The handler captures a local list by reference; TearDown removes it after the test body has
    // ended.
    StepErrorMessageHandler = [&](const std::string& caption, const std::string& text) { shown.push_back(caption + "|" + text); };
    SetSendProgressDialogOpen(true);
    ASSERT_TRUE(SendSmtpMail(false, "s@host.test", "127.0.0.1", {}, {}, "body", "subject",
                             "first@peer.test, second@peer.test", "geheim", "user", peer.port()));
    EXPECT_EQ(LastStepError(), eeEmailSMTPError);
    const std::string message = LastStepErrorMessage();
    EXPECT_EQ(message.rfind("[SMTP] ", 0), 0u) << message;
    EXPECT_NE(message.find("RCPT TO:<first@peer.test>\r\n550 no such user\r\n"), std::string::npos) << message;
    // The log keeps the server's prompts and replaces the two answers with "***". The next checks
    // make sure that the encoded forms do not turn up elsewhere in the message either.
    EXPECT_NE(message.find("AUTH LOGIN\r\n334 VXNlcm5hbWU6\r\n***\r\n334 UGFzc3dvcmQ6\r\n***\r\n235"), std::string::npos)
        << message;
    EXPECT_EQ(message.find(Base64Encode("geheim")), std::string::npos);
    EXPECT_EQ(message.find(Base64Encode("user")), std::string::npos);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Error.|" + message);

    const auto sessions = peer.sessions();
    // Each recipient gets a connection of its own, so a refusal in one session cannot spoil the
    // next.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_FALSE(sessions[0].messageComplete);
    EXPECT_TRUE(sessions[1].messageComplete);
    // EHLO, RSET and AUTH LOGIN come first, so the user name is command 3.
    EXPECT_EQ(sessions[1].commands.at(3), Base64Encode("user"));   // what is sent is unchanged

    EXPECT_EQ(recorder.steps, (std::vector<std::string>{
                                  "Message 1/2: Connecting with server...", "Message 1/2: Connected with server.",
                                  "Message 1/2: Sending message...", "Message 2/2: Connecting with server...",
                                  "Message 2/2: Connected with server.", "Message 2/2: Sending message..."}));
    ASSERT_GE(recorder.progress.size(), 3u);
    // Progress starts at 0 and ends at 100, and the end is reported once for the whole call, not
    // per recipient.
    EXPECT_EQ(recorder.progress.front(), 0);
    EXPECT_EQ(recorder.progress.back(), 100);
    EXPECT_EQ(recorder.done, 1);
    EXPECT_EQ(SmtpRecipientCount(), 2);
}

// In direct mode the recipient's domain decides where to connect. One domain has no exchanger and
// fails, the other leads to the loopback peer, and the call still succeeds.
TEST_F(Mail, DirectDeliveryThroughEachRecipientsMailExchanger) {
    SmtpPeer peer;
    peer.Start();
    DnsResponder responder([](const std::string& query) {
        if (query.substr(2) == MxQuery("peer.test", 0).substr(2))
            return Reply(query, {Record(QuestionPointer(), 15, 1, MxData(10, Name("127.0.0.1")))});
        return Reply(query, {}, "", 0x8183);   // no such domain
    });
    // Points the lookup at the local responder, so the test needs no outside name server.
    MailSettings.DnsServers = {{"127.0.0.1", responder.port()}};
    StepRecorder recorder;
    // The given server name cannot be resolved and plays no part in this mode. The recipients are
    // separated by a semicolon here, by a comma in the test above.
    ASSERT_TRUE(SendSmtpMail(true, "s@host.test", "unused.invalid", {}, {}, "body", "subject",
                             "first@nowhere.test; second@peer.test", "geheim", "user", peer.port()));
    EXPECT_EQ(LastStepError(), eeEmailSMTPError);
    EXPECT_EQ(LastStepErrorMessage(), "[SMTP] Cannot resolve the \"nowhere.test\" MX record.");
    const auto sessions = peer.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].commands.at(0), "HELO " + LocalHostName());   // no log-in towards exchangers
    // Without a log-in the recipient follows HELO, RSET and MAIL FROM, so it is command 3.
    EXPECT_EQ(sessions[0].commands.at(3), "RCPT TO:<second@peer.test>");
    EXPECT_TRUE(sessions[0].messageComplete);
    EXPECT_EQ(recorder.steps.at(0), "Message 1/2: Resolving DNS...");
    EXPECT_EQ(recorder.steps.at(1), "Message 2/2: Resolving DNS...");
}

TEST_F(Mail, TableOfReplies) {
    // An empty greeting means that the peer keeps its own. A case with closedPort connects to a
    // refusing port instead of the peer. An empty messagePart matches any message, so such a case
    // checks just the beginning.
    struct Case {
        const char* name;
        std::map<std::string, std::string> replies;
        std::string greeting;
        std::string sender, recipient;
        bool closedPort;
        bool succeeds;
        std::string messageStart;   // of the recorded failure
        std::string messagePart;
    } cases[] = {
        {"251 for RCPT", {{"RCPT", "251 will forward\r\n"}}, "", "s@h.test", "r@peer.test", false, true, "", ""},
        {"reply without digits", {{"MAIL FROM", "hello there\r\n"}}, "", "s@h.test", "r@peer.test", false, false,
         "[SMTP] Connected to 127.0.0.1", "MAIL FROM:<s@h.test>\r\nhello there\r\n"},
        {"silence", {{"HELO", ""}}, "", "s@h.test", "r@peer.test", false, false, "[SMTP] Socket timeout.\r\nSocket log:",
         "HELO "},
        {"greeting refused", {}, "554 go away\r\n", "s@h.test", "r@peer.test", false, false, "[SMTP] Connected to",
         "554 go away"},
        {"refused connection", {}, "", "s@h.test", "r@peer.test", true, false,
         "[SMTP] Connection error: \"Connection refused\"", ""},
        {"recipient with CR LF", {}, "", "s@h.test", "r@peer.test>\r\nRCPT TO:<evil@peer.test", false, false,
         "[SMTP] Invalid mail address: \"r@peer.test> RCPT TO:<evil@peer.test\".", ""},
        {"sender with <", {}, "", "s<@h.test", "r@peer.test", false, false, "[SMTP] Invalid mail address", ""},
        {"recipient with a control character", {}, "", "s@h.test", "r\x01@peer.test", false, false,
         "[SMTP] Invalid mail address", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearStepError();
        // Shorter than the fixture's value, because the case of silence has to wait for the whole
        // timeout.
        SmtpReplyTimeoutMilliseconds = 300;
        SmtpPeer peer;
        peer.replies = c.replies;
        if (!c.greeting.empty()) peer.greeting = c.greeting;
        peer.Start();
        const krbsw_test::RefusingPort refusing;
        const uint16_t port = c.closedPort ? refusing.port() : peer.port();
        // This call serves a single recipient, so its result is that recipient's outcome.
        EXPECT_EQ(SendSmtpToRecipient(c.sender, "127.0.0.1", {}, {}, "body", "subject", c.recipient, "", "", port),
                  c.succeeds);
        peer.Stop();
        if (c.succeeds) {
            EXPECT_EQ(LastStepError(), eeNone);
            EXPECT_TRUE(peer.sessions().at(0).messageComplete);
            // A 251 reply counts as acceptance, so there is no failure text to check for that
            // case.
            continue;
        }
        EXPECT_EQ(LastStepError(), eeEmailSMTPError);
        EXPECT_EQ(LastStepErrorMessage().rfind(c.messageStart, 0), 0u) << LastStepErrorMessage();
        EXPECT_NE(LastStepErrorMessage().find(c.messagePart), std::string::npos) << LastStepErrorMessage();
        // A malformed address must be refused before any connection is made. A line break inside
        // it would otherwise end the RCPT line and add a further command to the dialogue. In the
        // error text the break appears as a blank.
        if (c.messageStart.find("Invalid mail address") != std::string::npos) {
            EXPECT_TRUE(peer.sessions().empty());
        }
    }
}

TEST_F(Mail, ARefusedMessageIsLoggedAsAShortPlaceholder) {
    SmtpPeer peer;
    // The peer accepts the whole message and refuses it after the end mark, when the complete text
    // has already passed through the dialogue.
    peer.replies = {{"<end of data>", "554 message rejected\r\n"}};
    peer.Start();
    // 300000 bytes become 400000 base64 characters, so a log that contained the message would be
    // far above the limit of 1000 checked below.
    const std::string attachment = MakeFile("big.bin", Bytes(300000));
    EXPECT_FALSE(SendSmtpToRecipient("s@h.test", "127.0.0.1", {attachment}, {}, "body", "subject", "r@peer.test", "",
                                     "", peer.port()));
    peer.Stop();
    ASSERT_TRUE(peer.sessions().at(0).messageComplete);
    const std::size_t sent = peer.sessions().at(0).message.size();
    EXPECT_EQ(LastStepError(), eeEmailSMTPError);
    const std::string error = LastStepErrorMessage();
    EXPECT_LT(error.size(), 1000u) << error.substr(0, 2000);
    const std::string placeholder = "DATA\r\n354 go ahead\r\n<message, ";
    const std::size_t at = error.find(placeholder);
    ASSERT_NE(at, std::string::npos) << error;
    // The number stands directly after the placeholder's beginning, and the conversion stops at
    // the blank before "bytes".
    const std::size_t count = std::stoul(error.substr(at + placeholder.size()));
    EXPECT_GT(count, sent);   // the message as sent: dot-stuffed, with its end mark
    // Doubled dots and the end mark add little, so the logged count must stay within about one
    // percent of the received size.
    EXPECT_LT(count, sent + sent / 100);
    EXPECT_NE(error.find(" bytes>\r\n554 message rejected"), std::string::npos) << error;
}

// A server's refusal, however long, reaches the user's message (and the log it is kept in) as its
// first line, cut to a readable length.
TEST_F(Mail, ALongRefusalIsCutToItsFirstLine) {
    // With the ten characters in front, the reply is 90 bytes shorter than kMaxReceiveBytes, or 88
    // with its line break, so the cut tested here comes from the shortening for the log and not
    // from the receive limit.
    const std::string text = "554 5.7.1 " + std::string(kMaxReceiveBytes - 100, 'x');
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {{"one long line", text + "\r\n"}, {"many lines", "554-first line\r\n" + std::string(50000, 'z') + "\r\n554 end\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearStepError();
        SmtpPeer peer;
        peer.replies = {{"MAIL FROM", c.reply}};
        peer.Start();
        EXPECT_FALSE(SendSmtpToRecipient("s@h.test", "127.0.0.1", {}, {}, "body", "subject", "r@peer.test", "", "",
                                         peer.port()));
        peer.Stop();
        EXPECT_EQ(LastStepError(), eeEmailSMTPError);
        const std::string error = LastStepErrorMessage();
        EXPECT_LT(error.size(), 1000u) << error.substr(0, 2000);
        // The expected text uses ReadableReply itself and so checks where the shortened reply
        // appears. What the shortening yields is checked on its own after the loop.
        const std::string expected = "MAIL FROM:<s@h.test>\r\n" + ReadableReply(c.reply) + "\r\n";
        EXPECT_NE(error.find(expected), std::string::npos) << error.substr(0, 2000);
    }
    // The cut keeps the first kReplyLogCharacters characters and marks the loss with " ...".
    EXPECT_EQ(ReadableReply(text), text.substr(0, kReplyLogCharacters) + " ...");
}

TEST_F(Mail, Base64LinesAndAttachmentNames) {
    // No name, a file that does not exist and an empty file all give an empty text, so the caller
    // cannot tell them apart by the result.
    EXPECT_EQ(Base64FileLines(""), "");
    EXPECT_EQ(Base64FileLines(dir.file("missing")), "");
    EXPECT_EQ(Base64FileLines(MakeFile("e", "")), "");
    // The last line has no line break of its own; the text that follows has to bring one.
    EXPECT_EQ(Base64FileLines(MakeFile("b61", Bytes(61))),
              Base64Encode(Bytes(61)).substr(0, 80) + "\r\n" + Base64Encode(Bytes(61)).substr(80));
    // A file that does not exist gives no part at all, not even a boundary line, which is why the
    // missing attachment leaves no trace in the mail above.
    EXPECT_EQ(AttachmentPart(dir.file("missing")), "");

    TFaultModuleOptions options("krbsw", false);
    options.SetSendFlags(sfStampFileNames);
    MailSettings.Options = &options;
    // The time counts in days with the time of day as a fraction: 03:04:05 is 11045 seconds,
    // divided by 86400. The stamp below is 20240102030405.
    MailSettings.HandlingTime = platform::DaysFromCivil(2024, 1, 2) + (3 * 3600 + 4 * 60 + 5) / 86400.0;
    const std::string part = AttachmentPart(MakeFile("report.png", "x"));
    // The stamp goes between the name and its extension, in both places where the name appears.
    // The single byte "x" encodes to "eA==".
    EXPECT_EQ(part, "\r\n--" + kBoundary + "\r\nContent-Type: image/png;\r\n        name=\"report_20240102030405.png\"\r\n"
                    "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
                    "        filename=\"report_20240102030405.png\"\r\n\r\neA==\r\n");
}

// ---------------------------------------------------------------------------------------------
// The desktop's mail client
// ---------------------------------------------------------------------------------------------

class MailClient : public Mail {
protected:
    void SetUp() override {
        Mail::SetUp();
        MailToolWaitMilliseconds = 10000;
        // The script ends each argument with a zero byte, because subjects and bodies may hold
        // line breaks but an argument can hold no zero byte. Environment variables choose the
        // record file, a two-second delay and the exit status, so one script serves all the tests.
        const std::string script =
            "#!/bin/sh\n"
            "printf '%s\\0' \"$@\" > \"$MAIL_TOOL_RECORD\"\n"
            "exec >/dev/null 2>&1\n"   // a lingering stand-in holds no output of the test
            "if [ -n \"$MAIL_TOOL_LINGER\" ]; then sleep 2; fi\n"
            "exit ${MAIL_TOOL_STATUS:-0}\n";
        for (const char* tool : {"xdg-email", "xdg-open"}) {
            const std::string path = MakeFile(std::string("bin/") + tool, script);
            ::chmod(path.c_str(), 0755);
        }
        // As the whole search path, this folder makes the tools impossible to find.
        fs::create_directories(dir.file("empty"));
        record = dir.file("record");
    }

    // The arguments the stand-in was started with.
    std::vector<std::string> Recorded() {
        // An argument counts once its closing zero byte is there. A record still being written
        // therefore yields fewer arguments, not a shortened one, which the polling test relies on.
        std::vector<std::string> arguments;
        const auto bytes = krbsw_test::readFile(record);
        std::string item;
        for (const uint8_t b : bytes) {
            if (b == 0) {
                arguments.push_back(item);
                item.clear();
            } else {
                item += static_cast<char>(b);
            }
        }
        return arguments;
    }

    // Path of the record file. It reaches the script through MAIL_TOOL_RECORD, so a test has to
    // set up a ToolPath before it sends.
    std::string record;
};

struct ToolPath {
    krbsw_test::ScopedEnv path;
    krbsw_test::ScopedEnv record;
    ToolPath(const std::string& folder, const std::string& recordFile)
        : path("PATH", folder + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")),
          record("MAIL_TOOL_RECORD", recordFile) {}
};

TEST_F(MailClient, HandsTheMailToXdgEmail) {
    ToolPath tools(dir.file("bin"), record);
    // Two files with the same name from different folders: the copies for the mail client must not
    // overwrite each other.
    const std::string first = MakeFile("one/report.txt", "first file");
    const std::string second = MakeFile("two/report.txt", "second file");
    const std::string shot = MakeFile("Screenshot.png", "png bytes");
    // The semicolon after the last address adds no empty recipient, and the missing file is
    // skipped without failing the mail.
    ASSERT_TRUE(SendMapiMail("a@x.test, b@y.test;", "Fehler im Ger\xE4t\r\nzweite Zeile", "Text \xE4\r\nZeile",
                             {first, dir.file("missing.txt"), second}, {shot}))
        << LastStepErrorMessage();
    const auto args = Recorded();
    // Five arguments for options, subject and body, three attachments of two arguments each, and
    // two recipients: 5 + 6 + 2 = 13.
    ASSERT_EQ(args.size(), 13u);
    // Subject and body change from one byte per character to UTF-8. The line break in the subject
    // becomes a blank, the one in the body a plain line feed.
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5),
              (std::vector<std::string>{"--utf8", "--subject", "Fehler im Ger\xC3\xA4t zweite Zeile", "--body",
                                        "Text \xC3\xA4\nZeile"}));
    EXPECT_EQ(args[5], "--attach");
    EXPECT_EQ(args[7], "--attach");
    EXPECT_EQ(args[9], "--attach");
    EXPECT_EQ(args[11], "a@x.test");
    EXPECT_EQ(args[12], "b@y.test");
    EXPECT_EQ(fs::path(args[6]).filename(), "report.txt");
    EXPECT_EQ(fs::path(args[8]).filename(), "report.txt");
    // Both copies keep the name the user knows, so they have to lie in different folders.
    EXPECT_NE(args[6], args[8]);
    EXPECT_EQ(fs::path(args[10]).filename(), "Screenshot.png");
    EXPECT_EQ(args[6].rfind(AttachmentFolder() + "/", 0), 0u);

    // The copies stay readable for the mail client after the originals are gone.
    fs::remove_all(dir.file("one"));
    fs::remove_all(dir.file("two"));
    EXPECT_EQ(krbsw_test::readFile(args[6]), std::vector<uint8_t>({'f', 'i', 'r', 's', 't', ' ', 'f', 'i', 'l', 'e'}));
    EXPECT_EQ(krbsw_test::readFile(args[8]).size(), 11u);
    EXPECT_EQ(LastStepError(), eeNone);
}

TEST_F(MailClient, StampedNamesAndAToolThatKeepsRunning) {
    ToolPath tools(dir.file("bin"), record);
    krbsw_test::ScopedEnv linger("MAIL_TOOL_LINGER", "1");
    TFaultModuleOptions options("krbsw", false);
    options.SetSendFlags(sfStampFileNames);
    MailSettings.Options = &options;
    MailSettings.HandlingTime = platform::DaysFromCivil(2024, 1, 2) + (3 * 3600 + 4 * 60 + 5) / 86400.0;
    MailToolWaitMilliseconds = 100;
    const auto start = std::chrono::steady_clock::now();
    // The attachments come as one text separated by semicolons; the empty piece after the last one
    // adds nothing.
    ASSERT_TRUE(SendMapiMailSimple("a@x.test", "s", "b", MakeFile("log.elf", "log") + ";"));
    // The limit lies below the two seconds of sleep, so the call cannot have waited for the tool
    // to end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    // The stand-in records its arguments as it starts, perhaps after the routine returned.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Recorded().size() != 8 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Five arguments for options, subject and body, two for the attachment and one recipient make
    // 8; the path of the copy is at index 6.
    ASSERT_EQ(Recorded().size(), 8u);
    EXPECT_EQ(fs::path(Recorded()[6]).filename(), "log_20240102030405.elf");
}

TEST_F(MailClient, FailuresOfXdgEmail) {
    {
        // First failure: the tool starts but exits with status 3. The block ends before the search
        // path is replaced for the second one.
        ToolPath tools(dir.file("bin"), record);
        krbsw_test::ScopedEnv status("MAIL_TOOL_STATUS", "3");
        EXPECT_FALSE(SendMapiMail("a@x.test", "s", "b", {}, {}));
        EXPECT_EQ(LastStepError(), eeEmailMAPIError);
        EXPECT_EQ(LastStepErrorMessage(), "Cannot send the MAPI message.");
    }
    ClearStepError();
    // Second failure: the tool cannot be found at all, which is recorded under the same error code
    // with a different text.
    krbsw_test::ScopedEnv path("PATH", dir.file("empty"));
    EXPECT_FALSE(SendMapiMail("a@x.test", "s", "b", {}, {}));
    EXPECT_EQ(LastStepError(), eeEmailMAPIError);
    EXPECT_EQ(LastStepErrorMessage(), "Cannot open the MAPI dll.");
}

// Text is converted to UTF-8 first and then escaped byte by byte, so 0xE4 gives two escapes and
// the euro sign at 0x80 gives three. Letters, digits and the hyphen stay as they are, but the dot
// is escaped.
TEST_F(MailClient, UrlEncoding) {
    EXPECT_EQ(UrlEncodeMailText("abc-XYZ-09"), "abc-XYZ-09");
    EXPECT_EQ(UrlEncodeMailText("a b"), "a%20b");
    EXPECT_EQ(UrlEncodeMailText("\xE4"), "%C3%A4");
    EXPECT_EQ(UrlEncodeMailText("\x80.&=?\r\n"), "%E2%82%AC%2E%26%3D%3F%0D%0A");
}

TEST_F(MailClient, OpensTheMailtoAddressWithXdgOpen) {
    ToolPath tools(dir.file("bin"), record);
    // The report text is appended to the body after three line breaks. The addresses keep their @
    // and comma, while subject and body are escaped.
    MailSettings.ReportText = "Bericht";
    ASSERT_TRUE(SendMailtoCommand("a@x.test,b@y.test", "Fehler \xE4", "Text"));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{
                              "mailto:a@x.test,b@y.test?Subject=Fehler%20%C3%A4&Body=Text%0D%0A%0D%0A%0D%0ABericht"}));
}

TEST_F(MailClient, FailuresOfXdgOpen) {
    {
        ToolPath tools(dir.file("bin"), record);
        // The tool runs and fails; its exit status has to appear in the message.
        krbsw_test::ScopedEnv status("MAIL_TOOL_STATUS", "4");
        EXPECT_FALSE(SendMailtoCommand("a@x.test", "s", "b"));
        EXPECT_EQ(LastStepError(), eeEmailShellError);
        EXPECT_NE(LastStepErrorMessage().find("exit status 4"), std::string::npos) << LastStepErrorMessage();

        // An address too long for one argument fails as the system refuses it.
        ClearStepError();
        // Linux limits a single argument to 128 KiB with the usual page size. At 140 KiB the body
        // alone exceeds that, so the program cannot even be started.
        EXPECT_FALSE(SendMailtoCommand("a@x.test", "s", std::string(140 * 1024, 'x')));
        EXPECT_EQ(LastStepError(), eeEmailShellError);
        EXPECT_EQ(LastStepErrorMessage(), SystemErrorMessage(E2BIG));
    }
    ClearStepError();
    // With no tool on the search path, the start fails with the system's message for a file that
    // is not found.
    krbsw_test::ScopedEnv path("PATH", dir.file("empty"));
    EXPECT_FALSE(SendMailtoCommand("a@x.test", "s", "b"));
    EXPECT_EQ(LastStepError(), eeEmailShellError);
    EXPECT_EQ(LastStepErrorMessage(), SystemErrorMessage(ENOENT));
}

// The internal error reporter, seen by a developer: asked whether the report goes to the support,
// the mail client gets the report file; when it cannot be reached, a box asks to send it by hand.
TEST_F(MailClient, AnInternalErrorReportIsMailedWhenTheDeveloperSaysSo) {
    ToolPath tools(dir.file("bin"), record);
    // The handlers set below are global and not covered by TearDown, so the old visibility check
    // is kept here and put back at the end.
    const auto visible = InternalErrorsVisible;
    InternalErrorsVisible = [] { return true; };
    DebugOutputHandler = nullptr;
    InternalErrorRecipients = [] { return std::string("dev@example.test"); };
    std::vector<std::string> boxes;
    bool answer = true;
    // Records the text with "? " for a question and "i " for a notice, and gives the answer
    // currently set. It captures local variables by reference, so it must be removed before the
    // test ends.
    InternalErrorBoxHandler = [&](const std::string& caption, const std::string& text, bool question) {
        boxes.push_back((question ? "? " : "i ") + caption + ": " + text);
        return answer;
    };
    // The report has to be made inside the catch block: just the name "Sending" is passed, and the
    // text "broken inside" is taken from the exception being handled.
    auto fault = [] {
        try {
            throw std::runtime_error("broken inside");
        } catch (...) {
            ReportInternalError("Sending");
        }
    };
    const std::string file = InternalErrorFileName();
    fault();
    // When the mail goes out there is one box, the question; no notice follows.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("? Probably internal bug: Error: 'broken inside'\r\n\r\n", 0), 0u) << boxes[0];
    auto args = Recorded();
    // Options, subject and body take five arguments, the attached report two and the recipient
    // one.
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[2], "FaultLog 5.1.11 critical bug.");
    EXPECT_EQ(args[4], "FaultLog 5.1.11 critical bug.");
    EXPECT_EQ(args[5], "--attach");
    EXPECT_EQ(fs::path(args[6]).filename(), fs::path(file).filename());
    EXPECT_NE(ReadTextFile(args[6]).find("Message   : broken inside"), std::string::npos);
    EXPECT_EQ(args[7], "dev@example.test");

    // No: nothing is sent.
    boxes.clear();
    // The record of the first mail has to go, so that a missing file afterwards proves that no
    // tool was started.
    fs::remove(record);
    answer = false;
    fault();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(record));

    // The mail client cannot be reached: sent by hand.
    boxes.clear();
    answer = true;
    {
        // Replaces the search path for this block alone, so that the mail tool cannot be found
        // although the developer agrees.
        krbsw_test::ScopedEnv path("PATH", dir.file("empty"));
        fault();
    }
    // The question comes first, then the notice that names the file and the address for sending it
    // by hand.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "i Information: The mail client could not be reached. Please send the file \"" + file +
                            "\" to the support (dev@example.test) by hand.");

    // Both handlers have to go before the local variables they may refer to, or a later internal
    // error would call into a finished test.
    InternalErrorBoxHandler = nullptr;
    InternalErrorRecipients = nullptr;
    InternalErrorsVisible = visible;
    fs::remove(file);
}

}  // namespace
