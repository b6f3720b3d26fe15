/*
 * Builds the HTML page that reports an error and, when the process runs as a CGI program, writes
 * it to standard output with its response header. ShowWebErrorPage runs the whole path:
 * BuildErrorPage fills the template and appends a fresh ID comment, then SendErrorResponse writes
 * the result. The latest ID comment is kept in a global under a mutex, where CurrentPageIdComment
 * can fetch it. The application kind is worked out anew on each call from the installed dialog
 * front end, the batch handler and the environment.
 */
#include "EWebOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <unistd.h>

#include "EHandling.h"
#include "ERendering.h"
#include "ExceptionLog.h"
#include "dialog_front_end.h"

namespace crash_reporter {

const char* const kErrorPageOkButton =
    "<br><input type=button value=\"Ok\" OnClick=\"history.go(-1)\" "
    "style=\"width:75;height:25;z-index:100;font-style:normal;font-size:10pt;text-decoration:none;\">";

namespace {

constexpr std::string_view kPlaceholder = "<%HTML_TAG%>";

std::mutex g_pageIdLock;
std::string g_pageIdComment;

std::string lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, hence the cast. The length stays the same, so
    // positions found in the lowered copy also hold in the original.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string newPageIdComment() {
    std::random_device source;
    std::uniform_int_distribution<uint32_t> digits;
    // Eight hexadecimal digits and the terminating zero.
    char id[9];
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(digits(source)));
    std::string comment = std::string("<!-- FaultLog ID: ") + id + " -->";
    std::lock_guard<std::mutex> guard(g_pageIdLock);
    g_pageIdComment = comment;
    return comment;
}

// Writes everything, repeating interrupted and short writes.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero count is treated as failure too, otherwise the loop could spin without progress.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool IsGuiApplication() {
    // The cast gives null both when no front end is installed and when it is of another type.
    if (!std::dynamic_pointer_cast<TInProcessFrontEnd>(InstalledDialogFrontEnd())) return false;
    try {
        return !(BatchModeHandler && BatchModeHandler());
    } catch (...) {
        // A batch handler that throws counts as not being in batch mode.
        return true;
    }
}

// A web server sets REQUEST_METHOD for the CGI programs it starts; a GUI process that merely
// inherited the variable is ruled out first.
bool IsCgiApplication() { return !IsGuiApplication() && std::getenv("REQUEST_METHOD") != nullptr; }

bool IsWebApplication() { return IsCgiApplication(); }

std::string BuildErrorPage(const TFaultModuleOptions& options, std::string_view text, bool withOkButton) {
    std::string escaped = HtmlEscape(text);
    if (withOkButton) escaped += kErrorPageOkButton;
    std::string layout = options.WebPageTemplate();
    if (Trim(layout).empty()) layout = TFaultModuleOptions::DefaultWebPageTemplate();
    const std::string lowerLayout = lower(layout);
    const auto at = lowerLayout.find(lower(kPlaceholder));
    // Rewrites the first placeholder in its exact case, so a template with <%html_tag%> is also
    // matched by the case-sensitive search below. This has to precede the title insertion, which
    // would shift the position.
    if (at != std::string::npos) layout.replace(at, kPlaceholder.size(), kPlaceholder);
    const auto title = lowerLayout.find("<title>");
    // A title counts only when its closing tag follows; otherwise one is put in front of the
    // layout.
    if (title == std::string::npos || lowerLayout.find("</title>", title) == std::string::npos)
        layout = "<title>" + options.GetText(2) + "</title>" + layout;
    const std::string comment = newPageIdComment();
    // The text goes in after the title check, so a title tag inside it cannot influence that
    // check.
    if (const auto place = layout.find(kPlaceholder); place != std::string::npos)
        layout.replace(place, kPlaceholder.size(), escaped);
    return layout + comment;
}

std::string CurrentPageIdComment() {
    // The lock covers the copy being returned, since another thread may be storing a new ID. Empty
    // until the first page is built.
    std::lock_guard<std::mutex> guard(g_pageIdLock);
    return g_pageIdComment;
}

bool SendErrorResponse(std::string_view page) {
    const bool cgi = IsCgiApplication();
    std::string header;
    if (cgi) header += "Status: 200 Error\r\n";
    header += "Cache-Control: no-cache\r\n";
    header += "Expires: 0\r\n";
    header += "Content-Type: text/html\r\n";
    header += "Content-Length: " + std::to_string(page.size()) + "\r\n";
    header += "Content:\r\n\r\n";
    // Outside CGI nothing is written, and the caller learns from false that the page was not
    // delivered.
    if (!cgi) return false;
    // What the program itself buffered goes first.
    std::fflush(stdout);
    // This writes to the descriptor directly, bypassing stdio, which is why stdout had to be
    // flushed beforehand.
    if (!writeAll(STDOUT_FILENO, header)) {
        ReportStepError(eeShowError, "CGI: Cannot write in the ouput file.");
        return false;
    }
    return writeAll(STDOUT_FILENO, page);
}

bool ShowWebErrorPage(const TFaultModuleOptions& options, const std::string& prefix, const std::string& text) {
    std::string page = BuildErrorPage(options, prefix + text, true);
    // A template without the placeholder drops the button along with the text, so it is added at
    // the end here.
    if (lower(page).find(lower(kErrorPageOkButton)) == std::string::npos) page += kErrorPageOkButton;
    return SendErrorResponse(page);
}

}  // namespace crash_reporter
