#pragma once
// Mail of the crash reporter: the SMTP dialogue with its MIME message (through the options' server,
// or straight to each recipient's mail exchanger), and the hand-over to the desktop's mail client
// (xdg-email, and xdg-open with a mailto address).
//
// The routines report failures as step errors (ReportStepError / ReportSectionError) and answer
// false; nothing is raised to the caller. Which routine runs, how often, and what follows a
// failure is the sending sequence's choice.
//
// Step texts and the progress bar go to the send-progress front end (TSendProgress); without one
// (batch mode, tests) they are skipped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ESockets.h"

namespace crash_reporter {

class TFaultModuleOptions;

// ---------------------------------------------------------------------------------------------
// Send-progress front end
// ---------------------------------------------------------------------------------------------

// Installed by the send-progress dialog while a sending runs. Each operation is called on the
// sending thread and may be left empty; the front end passes the calls on to its window and
// ignores them while the window is not open.
struct TSendProgress {
    std::function<void(const std::string& text)> ShowStep;   // the text of the step that begins
    std::function<void(int percent)> SetProgress;            // the bar: 0 .. 100
    std::function<void()> StepDone;                          // the mail step is over
};
extern TSendProgress SendProgress;

// ---------------------------------------------------------------------------------------------
// What the mail routines take from the sending
// ---------------------------------------------------------------------------------------------

struct TMailSettings {
    // The options of the module whose report is sent (texts, sfStampFileNames); null: the
    // program's options while the crash reporter runs, else the default texts and names without
    // time stamp.
    const TFaultModuleOptions* Options = nullptr;
    // The time of the handling (days since 30 Dec 1899), for time-stamped attachment names.
    double HandlingTime = 0;
    // The report, which the mailto address always carries after the body.
    std::string ReportText;
    // The DNS servers asked for mail exchangers; empty: the machine's (DnsServers(), port 53).
    std::vector<TDnsServer> DnsServers;
};
extern TMailSettings MailSettings;

// How long the mail client's start tools (xdg-email, xdg-open) are waited for; one still running
// then counts as handed over and is left running.
extern int MailToolWaitMilliseconds;   // 12,000

// The number of the recipient being served and the number of recipients of the SMTP sending.
int SmtpRecipientNumber();
int SmtpRecipientCount();

// ---------------------------------------------------------------------------------------------
// SMTP
// ---------------------------------------------------------------------------------------------

inline constexpr const char* kMimeBoundary = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";

// The host name of this machine.
std::string LocalHostName();
// The file's base64, broken by CR LF after every 80 characters (the last, shorter line without
// one); empty for an empty or missing name or file.
std::string Base64FileLines(const std::string& fileName);
// The MIME part of an existing file (empty for a missing one); its name as TimeStampedName gives it.
std::string AttachmentPart(const std::string& fileName);
// The parts of the existing files of list, then of further.
std::string AttachmentParts(const std::vector<std::string>& list, const std::vector<std::string>& further);

// The message text for one recipient, dot-stuffed, up to and with the closing boundary line and
// the end mark ".".
std::string SmtpMessageText(const std::string& sender, const std::string& recipient, const std::string& subject,
                            const std::string& body, const std::vector<std::string>& attachments,
                            const std::vector<std::string>& further);

// The dialogue with one recipient through server:port. With a user or a password the client logs
// in (EHLO, AUTH LOGIN); otherwise HELO. A failure is recorded as eeEmailSMTPError and gives false.
bool SendSmtpToRecipient(const std::string& sender, const std::string& server,
                         const std::vector<std::string>& attachments, const std::vector<std::string>& further,
                         const std::string& body, const std::string& subject, const std::string& recipient,
                         const std::string& password, const std::string& user, uint16_t port);

// The mail to every recipient (split at "," and ";"): through server (direct false) or through each
// recipient's mail exchanger found with MailSettings.DnsServers (direct true, no log-in). True when
// at least one recipient was served; each failure is recorded as eeEmailSMTPError.
bool SendSmtpMail(bool direct, const std::string& sender, const std::string& server,
                  const std::vector<std::string>& attachments, const std::vector<std::string>& further,
                  const std::string& body, const std::string& subject, const std::string& recipients,
                  const std::string& password, const std::string& user, uint16_t port);

// ---------------------------------------------------------------------------------------------
// The desktop's mail client
// ---------------------------------------------------------------------------------------------

// Hands the mail to the desktop's mail client (xdg-email), which opens its compose window. The
// attachments that exist are copied, under the names TimeStampedName gives them, into a folder
// of their own in AttachmentFolder(), where they stay for the mail client. True when the mail was
// handed over; failures are recorded as eeEmailMAPIError.
bool SendMapiMail(const std::string& recipients, const std::string& subject, const std::string& body,
                  const std::vector<std::string>& attachments, const std::vector<std::string>& further);
// The same with the attachments as one text of names separated by "," or ";".
bool SendMapiMailSimple(const std::string& recipients, const std::string& subject, const std::string& body,
                        const std::string& attachments);

// The text as UTF-8 with every byte but letters, digits and "-" written as "%" and two upper-case
// hexadecimal digits.
std::string UrlEncodeMailText(std::string_view text);
// The mailto address of a mail: recipients, the encoded subject and the encoded body followed by
// three line breaks and the report (MailSettings.ReportText).
std::string MailtoAddress(const std::string& recipients, const std::string& subject, const std::string& body);
// Opens the mailto address with xdg-open. A start failure or an exit status other than 0 is
// recorded as eeEmailShellError and gives false.
bool SendMailtoCommand(const std::string& recipients, const std::string& subject, const std::string& body);

}  // namespace crash_reporter
