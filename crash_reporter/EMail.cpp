/*
 * Builds a crash report as a mail and delivers it in one of three ways: directly over SMTP,
 * through the desktop's mail tool with copied attachments, or as a mailto address handed to the
 * desktop. SendSmtpMail splits the recipients, finds a host for each and runs one SMTP
 * conversation per recipient with a message built for that recipient. The two desktop ways share
 * RunMailTool, which starts a program and turns its ending into an outcome. Progress callbacks,
 * settings and the recipient counters are globals shared by these functions. Failures are reported
 * through the step and section error functions and returned as false.
 */
#include "EMail.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "EBase64.h"
#include "EConsts.h"
#include "ECore.h"
#include "EEvents.h"
#include "EHandling.h"
#include "ELang.h"
#include "ExceptionLog.h"
#include "clock.h"
#include "file_names.h"
#include "process.h"
#include "safe_file.h"
#include "text_file.h"

namespace crash_reporter {

// Both the step text and the percentage go through these callbacks, and each callback is tested
// before its call, so unset ones are simply skipped.
TSendProgress SendProgress;
TMailSettings MailSettings;
// A tool still running after this time counts as a successful hand-over, so a shorter wait hides
// late failures and a longer one blocks the caller.
int MailToolWaitMilliseconds = 12000;

namespace {

// Written by SendSmtpMail and read through the two accessors below; being atomic, they can be read
// from another thread without a lock. They keep their last values after a send ends.
std::atomic<int> g_recipientNumber{0};
std::atomic<int> g_recipientCount{0};

constexpr const char* kMessageIdDomain = "faultlog.invalid";
// SMTP's longest line without its CR LF. A single longer line switches the whole body to
// quoted-printable.
constexpr std::size_t kSmtpLineLimit = 998;

// The options of the report being sent; without them the program's while the crash reporter runs.
const TFaultModuleOptions* MailOptions() {
    // The result may be null, so every caller has to test it before use.
    if (MailSettings.Options) return MailSettings.Options;
    return IsReporterActive() ? &CurrentFaultLogOptions() : nullptr;
}

// The range check covers only the built-in texts; with options present the index goes to GetText
// unchecked.
std::string MailText(int index) {
    if (const TFaultModuleOptions* options = MailOptions()) return options->GetText(index);
    return index >= 0 && index < kTextCount ? DefaultTexts[index] : std::string();
}

// For the second of three recipients the shown text is text 76, then " 2/3: ", then the text of
// the step. The buffer holds the prefix even with two numbers of full int length.
void ShowStep(int textIndex) {
    if (!SendProgress.ShowStep) return;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, " %d/%d: ", g_recipientNumber.load(), g_recipientCount.load());
    SendProgress.ShowStep(MailText(76) + prefix + MailText(textIndex));
}

void ShowProgress(int percent) {
    if (SendProgress.SetProgress) SendProgress.SetProgress(percent);
}

bool StampFileNames() {
    const TFaultModuleOptions* options = MailOptions();
    return options && (options->SendFlags() & sfStampFileNames);
}

// Used for the MIME part and for the hand-over copies, so an attachment gets its name by the same
// rule whichever way it is sent.
std::string AttachmentName(const std::string& fileName) {
    return TimeStampedName(fileName, StampFileNames(), MailSettings.HandlingTime);
}

bool FileExists(const std::string& fileName) {
    return !fileName.empty() && platform::IsRegularFile(platform::NativeName(fileName));
}

// Every line break of the text (CR LF, CR or LF) as CR LF.
std::vector<std::string> TextLines(std::string_view text) {
    // Starting with one empty line means the result is never empty: an empty text gives one empty
    // line, and "a" followed by CR LF gives "a" and an empty line.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Skips the LF of a CR LF pair, which would otherwise count as a second break and add
            // an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// The separator stands only between lines, so callers add the final line break themselves.
std::string Joined(const std::vector<std::string>& lines, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

// Decides for the whole body at once: one overlong line, one byte above 127 or one NUL is enough,
// because the part declares a single transfer encoding.
bool NeedsQuotedPrintable(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.size() > kSmtpLineLimit) return true;
        for (const char c : line)
            if (static_cast<uint8_t>(c) > 127 || c == '\0') return true;
    }
    return false;
}

// Quoted-printable (RFC 2045) of the lines: encoded lines of at most 76 characters.
std::string QuotedPrintable(const std::vector<std::string>& lines) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        std::size_t width = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<uint8_t>(line[i]);
            const bool last = i + 1 == line.size();
            std::string token;
            // A blank or tab may stay literal only inside a line. At the end of a line it is
            // written as =20 or =09, since mail transport may strip trailing white space.
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
                token.assign(1, static_cast<char>(c));
            } else {
                token = {'=', hex[c >> 4], hex[c & 15]};
            }
            // Limiting the width to 75 leaves room for the "=" of the soft break, which makes 76.
            // At width 73 an escape such as =E9 would reach 76, so the break comes first and an
            // escape is never split across lines.
            if (width + token.size() > 75) {
                out += "=\r\n";
                width = 0;
            }
            out += token;
            width += token.size();
        }
        // A real line break of the text; unlike the soft break above it has no "=" before it, so
        // the reader's program keeps it.
        if (l + 1 < lines.size()) out += "\r\n";
    }
    return out;
}

// The subject as header text: plain ASCII as it is, otherwise (or when too long for one line) as
// encoded words of at most 75 characters, folded onto lines of their own.
std::string SubjectHeaderText(const std::string& subject) {
    // The limit of 900 keeps the header line, including "Subject: ", below the 998 bytes that SMTP
    // allows.
    bool plain = subject.size() < 900;
    for (const char c : subject)
        if (static_cast<uint8_t>(c) > 127) plain = false;
    if (plain) return subject;
    std::string out;
    // 42 bytes become 56 base64 characters, and the 19 characters around them make exactly 75. As
    // 42 is divisible by three, only the last word can need padding, and with a single-byte
    // character set no character is cut in two.
    for (std::size_t i = 0; i < subject.size(); i += 42) {
        // The blank after the line break marks a continuation of the header. Readers drop white
        // space between neighbouring encoded words, so it does not appear in the subject.
        if (i > 0) out += "\r\n ";
        out += "=?windows-1252?B?" + Base64Encode(std::string_view(subject).substr(i, 42)) + "?=";
    }
    return out;
}

// A leading "." of every line doubled, so that no line of the message ends the DATA early.
std::string DotStuffed(const std::string& text) {
    // The receiving server removes the added dot again: a line ".b" travels as "..b" and arrives
    // as ".b". The first line counts as a line start too.
    std::string out;
    out.reserve(text.size() + 16);
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lineStart && text[i] == '.') out += '.';
        out += text[i];
        // Only a full CR LF pair starts a new line here; the LF alone does not.
        lineStart = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
    }
    return out;
}

// A mail address that could leave its place in a command or header line.
bool UnsafeAddress(const std::string& address) {
    for (const char c : address) {
        // The unsigned value matters: where char is signed, accented Windows-1252 letters would be
        // negative and would be taken for control characters.
        const auto b = static_cast<uint8_t>(c);
        if (b < 32 || b == 127 || c == '<' || c == '>') return true;
    }
    return false;
}

// Milliseconds of the monotonic clock, which changes to the system time do not move. The value
// forms the left part of the Message-ID.
unsigned long long TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000ull + static_cast<unsigned long long>(now.tv_nsec) / 1000000ull;
}

}  // namespace

int SmtpRecipientNumber() { return g_recipientNumber.load(); }
int SmtpRecipientCount() { return g_recipientCount.load(); }

// ---------------------------------------------------------------------------------------------
// SMTP
// ---------------------------------------------------------------------------------------------

std::string LocalHostName() {
    // The zeroed array is one byte longer than the size passed on, so the name stays terminated
    // even when it is cut.
    char name[251] = {};
    if (::gethostname(name, 250) != 0) return std::string();
    return SystemToAnsi(name);
}

std::string Base64FileLines(const std::string& fileName) {
    if (fileName.empty()) return std::string();
    std::string data;
    if (platform::ReadFileBytes(fileName, data, kReportFileLimit) != 0) return std::string();
    const std::string encoded = Base64Encode(data);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / 40 + 2);
    // A break follows each full group of 80 characters, also when it is the last: 160 characters
    // give two lines that both end in CR LF, while 100 give 80, a break and 20 without one.
    for (std::size_t i = 0; i < encoded.size(); i += 80) {
        out.append(encoded, i, 80);
        if (i + 80 <= encoded.size()) out += "\r\n";
    }
    return out;
}

std::string AttachmentPart(const std::string& fileName) {
    // A file that does not exist adds nothing to the message, not even an empty part, so lists may
    // name files that were never written.
    if (!FileExists(fileName)) return std::string();
    const std::string name = SingleLine(AttachmentName(fileName));   // a name cannot add header lines
    const auto dot = name.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // Upper case makes the comparison below match ".png" and ".Png" as well.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string type = extension == ".PNG" ? "image/png" : "application/octet-stream";
    // The leading CR LF belongs to the MIME delimiter, which must begin on a line of its own; the
    // blank line further down separates the part's headers from its data.
    return "\r\n--" + std::string(kMimeBoundary) + "\r\n" +
           "Content-Type: " + type + ";\r\n" +
           "        name=\"" + name + "\"\r\n" +
           "Content-Transfer-Encoding: base64\r\n" +
           "Content-Disposition: attachment;\r\n" +
           "        filename=\"" + name + "\"\r\n" +
           "\r\n" + Base64FileLines(fileName) + "\r\n";
}

std::string AttachmentParts(const std::vector<std::string>& list, const std::vector<std::string>& further) {
    std::string parts;
    for (const std::string& file : list) parts += AttachmentPart(file);
    for (const std::string& file : further) parts += AttachmentPart(file);
    return parts;
}

// Returns the complete data for the DATA phase: headers, text part, attachments, closing boundary
// and the final dot. SingleLine keeps sender, subject and recipient from breaking out of their
// header lines.
std::string SmtpMessageText(const std::string& sender, const std::string& recipient, const std::string& subject,
                            const std::string& body, const std::vector<std::string>& attachments,
                            const std::vector<std::string>& further) {
    const std::vector<std::string> lines = TextLines(body);
    // The lines are examined before the headers are written, because the transfer encoding header
    // must match the form in which the body follows.
    const bool quoted = NeedsQuotedPrintable(lines);
    std::string text;
    text += "Date: " + MailDateText(platform::LocalNowDateTime()) + "\r\n";
    text += "From: <" + SingleLine(sender) + ">\r\n";
    text += "Subject: " + SubjectHeaderText(SingleLine(subject)) + "\r\n";
    text += "To: <" + SingleLine(recipient) + ">\r\n";
    text += "Content-Type: multipart/mixed; boundary=\"" + std::string(kMimeBoundary) + "\";\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Message-ID: <" + std::to_string(TickCount()) + "@" + kMessageIdDomain + ">\r\n";
    text += "\r\n";
    text += "This is a multi-part message in MIME format\r\n\r\n";
    text += "--" + std::string(kMimeBoundary) + "\r\n";
    text += "Content-Type: text/plain; charset=windows-1252\r\n";
    text += std::string("Content-Transfer-Encoding: ") + (quoted ? "quoted-printable" : "7bit") + "\r\n";
    text += "\r\n";
    text += quoted ? QuotedPrintable(lines) : Joined(lines, "\r\n");
    text += "\r\n";
    text += AttachmentParts(attachments, further);
    text += "--" + std::string(kMimeBoundary) + "--\r\n";
    // The terminating dot is added after the doubling; added earlier it would be doubled and the
    // server would keep waiting for the end. Like the short commands, the text carries no line end
    // after it.
    return DotStuffed(text) + ".";
}

// Runs one full conversation with one server. Each command names the reply codes it accepts, and
// an exception at any step skips the rest, is reported and gives false.
bool SendSmtpToRecipient(const std::string& sender, const std::string& server,
                         const std::vector<std::string>& attachments, const std::vector<std::string>& further,
                         const std::string& body, const std::string& subject, const std::string& recipient,
                         const std::string& password, const std::string& user, uint16_t port) {
    try {
        // Both addresses are checked before connecting, since they are later placed between angle
        // brackets in MAIL FROM and RCPT TO.
        for (const std::string* address : {&sender, &recipient})
            if (UnsafeAddress(*address))
                throw EFaultSocketError("Invalid mail address: \"" + SingleLine(*address) + "\".");
        ShowStep(78);
        TFaultClientSMTP client(server, SmtpReplyTimeoutMilliseconds, port);
        client.Connect();
        ShowStep(79);
        // Authentication is an SMTP extension, so it needs EHLO; without credentials the plain
        // HELO is enough. The server asks for the user and then the password with 334 each, and
        // accepts with 235.
        if (!user.empty() || !password.empty()) {
            client.SendCommand("EHLO " + LocalHostName(), {250});
            client.SendCommand("RSET", {250});
            client.SendCommand("AUTH LOGIN", {334});
            // The last argument replaces the credential in error texts, as it does for the message
            // below.
            client.SendCommand(Base64Encode(user), {334}, "***");
            client.SendCommand(Base64Encode(password), {235}, "***");
        } else {
            client.SendCommand("HELO " + LocalHostName(), {250});
            client.SendCommand("RSET", {250});
        }
        client.SendCommand("MAIL FROM:<" + sender + ">", {250});
        ShowStep(80);
        // Built anew for every recipient, because the To header names only that one.
        const std::string message = SmtpMessageText(sender, recipient, subject, body, attachments, further);
        // Reply 251 also means acceptance: the user is not local, but the server will forward the
        // mail.
        client.SendCommand("RCPT TO:<" + recipient + ">", {250, 251});
        client.SendCommand("DATA", {354});
        // Set only now, so that the short commands do not move the progress bar. The long long
        // product avoids overflow: position 30,000,000 of 40,000,000 gives 75, though the product
        // exceeds a 32-bit int.
        client.OnProgress = [](TFaultClientSocket&, int position, int total) {
            if (total > 0) ShowProgress(position >= total ? 100 : static_cast<int>(position * 100LL / total));
        };
        // A refusal must not carry the whole message (attachments in base64) into the error text.
        client.SendCommand(message, {250}, "<message, " + std::to_string(message.size()) + " bytes>");
        client.OnProgress = nullptr;
        return true;
    } catch (...) {
        ReportSectionError(eeEmailSMTPError, "SMTP");
        return false;
    }
}

// True when at least one recipient was served, so true does not mean that all were. In direct mode
// the server argument is replaced by each recipient's own mail exchanger.
bool SendSmtpMail(bool direct, const std::string& sender, const std::string& server,
                  const std::vector<std::string>& attachments, const std::vector<std::string>& further,
                  const std::string& body, const std::string& subject, const std::string& recipients,
                  const std::string& password, const std::string& user, uint16_t port) {
    bool served = false;
    try {
        const std::vector<std::string> list = SplitList(recipients, ",;");
        g_recipientCount = static_cast<int>(list.size());
        // A copy, so that adding the system's name servers below leaves the settings unchanged.
        // They are used only when none are configured.
        std::vector<TDnsServer> dnsServers = MailSettings.DnsServers;
        if (direct && dnsServers.empty())
            for (const std::string& address : DnsServers()) dnsServers.push_back(TDnsServer{address, 53});
        for (std::size_t i = 0; i < list.size(); ++i) {
            ShowProgress(0);
            g_recipientNumber = static_cast<int>(i + 1);
            std::string host = server;
            if (direct) {
                ShowStep(77);
                // The inner handler confines a failed lookup to its recipient; the outer one would
                // end the loop and leave out the remaining recipients.
                try {
                    host = FindMailExchanger(list[i], MxLookupTimeoutMilliseconds, dnsServers);
                } catch (...) {
                    ReportSectionError(eeEmailSMTPError, "SMTP");
                    continue;
                }
            }
            // The credentials belong to the configured server, so a looked-up exchanger gets empty
            // ones, which selects the HELO branch.
            if (SendSmtpToRecipient(sender, host, attachments, further, body, subject, list[i],
                                    direct ? std::string() : password, direct ? std::string() : user, port))
                served = true;
        }
    } catch (...) {
        ReportSectionError(eeEmailSMTPError, "SMTP");
    }
    // Called once per send, after success and failure alike, because it stands behind the handler.
    if (SendProgress.StepDone) SendProgress.StepDone();
    return served;
}

// ---------------------------------------------------------------------------------------------
// The desktop's mail client
// ---------------------------------------------------------------------------------------------

namespace {

// Copies the existing files into a new folder inside the attachment folder, each under the name
// TimeStampedName gives it (a second file of the same name goes into a numbered folder below).
std::vector<std::string> HandOverCopies(const std::vector<std::string>& files) {
    std::vector<std::string> copies;
    std::string folder;
    std::vector<std::string> names;
    for (const std::string& file : files) {
        if (!FileExists(file)) continue;
        // The folder is made at the first existing file, so a mail without attachments leaves no
        // empty folder behind.
        if (folder.empty()) {
            platform::SystemName pattern = platform::NativeName(AttachmentFolder() + "/mail-XXXXXX");
            if (const int error = platform::MakePrivateFolder(pattern)) throw std::runtime_error(SystemErrorMessage(error));
            // Reads the pattern back because creating the folder replaces its XXXXXX with the
            // actual characters.
            folder = platform::NameFromNative(pattern).value_or(platform::ShownNativeName(pattern));
        }
        const std::string name = AttachmentName(file);
        std::string target = folder;
        // Counts earlier files with the same final name: the second "a.png" goes to "2/a.png" and
        // the third to "3/a.png", so no copy overwrites another and the recipient still sees the
        // plain name.
        int same = 0;
        for (const std::string& used : names)
            if (used == name) ++same;
        names.push_back(name);
        if (same > 0) {
            target += "/" + std::to_string(same + 1);
            // An existing folder is fine here: the second "a.png" and the second "b.png" both
            // belong in folder "2".
            if (const int error = platform::MakeFolder(platform::NativeName(target), 0700); error != 0 && error != EEXIST)
                throw std::runtime_error(SystemErrorMessage(error));
        }
        target += "/" + name;
        std::string data;
        int error = platform::ReadFileBytes(file, data, kReportFileLimit);
        if (error == 0) error = platform::WriteFileSafely(target, data);
        // One file that cannot be read or written ends the whole hand-over; SendMapiMail catches
        // this before the tool is started.
        if (error != 0) throw std::runtime_error(file + ": " + SystemErrorMessage(error));
        copies.push_back(target);
    }
    return copies;
}

// StartFailed means the program never ran; Failed covers a non-zero exit status as well as a
// failed wait.
enum class ToolOutcome { HandedOver, StartFailed, Failed };

// Starts the tool and waits for it at most MailToolWaitMilliseconds: exit status 0, or still
// running then, is a hand-over. error: the errno of a failed start; status: a non-zero exit status.
ToolOutcome RunMailTool(const std::string& tool, const std::vector<std::string>& arguments, int& error, int& status) {
    platform::SpawnRequest request;
    request.program = platform::NativeName(tool);
    request.arguments = arguments;
    platform::SpawnedChild child;
    error = platform::Spawn(request, child);
    if (error != 0) return ToolOutcome::StartFailed;
    const platform::WaitResult result = platform::WaitForChild(
        child, std::chrono::steady_clock::now() + std::chrono::milliseconds(MailToolWaitMilliseconds));
    if (result.outcome == platform::WaitOutcome::TimedOut) {
        // The tool keeps running, but its exit status must still be collected later, or it would
        // remain as a zombie process.
        platform::ReapInBackground(child.pid);
        return ToolOutcome::HandedOver;
    }
    if (result.outcome == platform::WaitOutcome::Failed) {
        // Only a failed wait sets error here; after a non-zero exit status error stays 0, and
        // SendMailtoCommand uses that to choose its message.
        error = result.error;
        return ToolOutcome::Failed;
    }
    status = result.exitCode;
    return status == 0 ? ToolOutcome::HandedOver : ToolOutcome::Failed;
}

}  // namespace

// Passes the mail to xdg-email as separate arguments, options first and recipients last. True
// means that the tool took the mail over, not that it was sent.
bool SendMapiMail(const std::string& recipients, const std::string& subject, const std::string& body,
                  const std::vector<std::string>& attachments, const std::vector<std::string>& further) {
    try {
        std::vector<std::string> files = attachments;
        files.insert(files.end(), further.begin(), further.end());
        std::vector<std::string> arguments{"--utf8", "--subject", AnsiToSystem(SingleLine(subject)), "--body",
                                           AnsiToSystem(Joined(TextLines(body), "\n"))};
        // The tool gets copies, not the original files, so the attachments carry their final names
        // and no longer depend on the originals.
        for (const std::string& copy : HandOverCopies(files)) {
            arguments.push_back("--attach");
            arguments.push_back(platform::NativeName(copy).str());
        }
        for (const std::string& recipient : SplitList(recipients, ",;")) arguments.push_back(AnsiToSystem(recipient));
        int error = 0, status = 0;
        switch (RunMailTool("xdg-email", arguments, error, status)) {
        case ToolOutcome::HandedOver:
            return true;
        case ToolOutcome::StartFailed:
            ReportStepError(eeEmailMAPIError, "Cannot open the MAPI dll.");
            return false;
        case ToolOutcome::Failed:
            ReportStepError(eeEmailMAPIError, "Cannot send the MAPI message.");
            return false;
        }
        return false;
    } catch (...) {
        ReportSectionError(eeEmailMAPIError, "MAPI");
        return false;
    }
}

// The attachments are one text split at commas and semicolons, so a file name must not contain
// either.
bool SendMapiMailSimple(const std::string& recipients, const std::string& subject, const std::string& body,
                        const std::string& attachments) {
    return SendMapiMail(recipients, subject, body, SplitList(attachments, ",;"), {});
}

// Converts to the system encoding first and then escapes byte by byte. With UTF-8, the single byte
// E9 becomes C3 A9 and is written as %C3%A9; a blank becomes %20.
std::string UrlEncodeMailText(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    const std::string utf8 = AnsiToSystem(text);
    std::string out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = static_cast<uint8_t>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string MailtoAddress(const std::string& recipients, const std::string& subject, const std::string& body) {
    // The report text is placed inside the body, since this way has no attachments. Its line
    // breaks are escaped too, each CR LF as %0D%0A.
    return "mailto:" + AnsiToSystem(recipients) + "?Subject=" + UrlEncodeMailText(subject) + "&Body=" +
           UrlEncodeMailText(body + "\r\n\r\n\r\n" + MailSettings.ReportText);
}

bool SendMailtoCommand(const std::string& recipients, const std::string& subject, const std::string& body) {
    try {
        int error = 0, status = 0;
        switch (RunMailTool("xdg-open", {MailtoAddress(recipients, subject, body)}, error, status)) {
        case ToolOutcome::HandedOver:
            return true;
        case ToolOutcome::StartFailed:
            ReportStepError(eeEmailShellError, SystemErrorMessage(error));
            return false;
        case ToolOutcome::Failed:
            // A non-zero error comes from the failed wait and has a system message; with error 0
            // the tool did end, so its exit status is shown instead.
            ReportStepError(eeEmailShellError,
                            error != 0 ? SystemErrorMessage(error)
                                       : "The mail client could not be started (xdg-open ended with exit status " +
                                             std::to_string(status) + ").");
            return false;
        }
        return false;
    } catch (...) {
        ReportSectionError(eeEmailShellError, "Mailto");
        return false;
    }
}

}  // namespace crash_reporter
