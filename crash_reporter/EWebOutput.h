#pragma once
// The kind of program the crash reporter serves, and the HTTP error page with which a program
// run by a web server (CGI) answers the request whose handling failed.
//
// A GUI program is one with the in-process windows installed that does not run in batch mode;
// every other program (a batch run, a tool or test that links the crash reporter without windows)
// is a console program. A console program whose environment has "REQUEST_METHOD" was started by a
// web server as a CGI program: its standard output is the answer to the request.

#include <string>
#include <string_view>

#include "ECore.h"

namespace crash_reporter {

bool IsGuiApplication();
bool IsCgiApplication();
// A program that answers web requests (here: a CGI program).
bool IsWebApplication();

// The page's button that leads back to the previous page.
extern const char* const kErrorPageOkButton;

// The HTML error page: the escaped text (followed by the OK button when asked) in place of the
// options' placeholder "<%HTML_TAG%>" of WebPageTemplate (the default template when that is
// empty), a title from the options' text 2 when the template has none, and a new page id comment
// ("<!-- FaultLog ID: 8 hex digits -->") at the end.
std::string BuildErrorPage(const TFaultModuleOptions& options, std::string_view text, bool withOkButton);
// The page id comment of the last page built; empty before the first one.
std::string CurrentPageIdComment();

// The HTTP answer: header lines ("Status: 200 Error" for a CGI program, no caching, HTML, the
// page's length) and the page. A CGI program writes them completely to standard output. True when
// the page was delivered; a failure is a step error (eeShowError).
bool SendErrorResponse(std::string_view page);

// The report as a web page: the page with the OK button built from the console prefix and the
// text, sent as the error response. The text is the exception's message line: any web client can
// make the page appear, so nothing else of the report (host, user, addresses, command line,
// modules, registers, memory) may go into it.
bool ShowWebErrorPage(const TFaultModuleOptions& options, const std::string& prefix, const std::string& text);

}  // namespace crash_reporter
