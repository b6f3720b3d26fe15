/*
 * Turns report text into the two RTF documents of the error dialog and into HTML. Both section
 * functions escape the whole text first, cut it at CR LF, colour the lines one by one and let
 * document() join them again between head and closing brace. The general section is coloured by
 * what a line contains, the processor section by line number and column, so the latter depends on
 * the exact layout that the report builder writes from the same layout constants. The functions
 * keep no state.
 */
#include "ERendering.h"

#include "ECore.h"
#include "ELang.h"
#include "report_layout.h"

namespace crash_reporter {

namespace {

const char* const kCrLf = "\r\n";

// RTF counts font sizes in half points, hence the doubling: 8 points become \fs16.
std::string fontLine(const TRtfFont& font) { return "\\f0\\fs" + std::to_string(2 * font.PointSize) + kCrLf; }

// RtfHead leaves its outer group open and the final "}" closes it. The CR LF between the lines
// only keeps the source readable, since RTF readers skip it; the visible line breaks are the \par
// that RtfEscape left at the line ends.
std::string document(const TRtfFont& font, const std::vector<std::string>& lines) {
    std::string out = RtfHead(font) + fontLine(font);
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? kCrLf : "") + lines[i];
    return out + "}";
}

// One change of a line, at a column of the line as the report wrote it.
struct LineEdit {
    std::size_t column;
    std::size_t replaced;   // characters taken out there
    const char* text;       // put in there
};

// Applies the edits (in column order); the columns move with what the earlier edits put in. An
// edit beyond the line's end is left out.
std::string editLine(std::string line, std::initializer_list<LineEdit> edits) {
    std::ptrdiff_t delta = 0;
    for (const LineEdit& e : edits) {
        const std::size_t at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.column) + delta);
        // Leaving the loop also drops the later edits, which lie further right, so a short line is
        // coloured as far as it reaches.
        if (at + e.replaced > line.size()) break;
        line.replace(at, e.replaced, e.text);
        delta += static_cast<std::ptrdiff_t>(std::string_view(e.text).size()) - static_cast<std::ptrdiff_t>(e.replaced);
    }
    return line;
}

}  // namespace

// The backslash has to go first, or the backslashes added for braces would be doubled; \par comes
// last for the same reason.
std::string RtfEscape(std::string_view text) {
    std::string out = ReplaceAll(text, "\\", "\\\\");
    out = ReplaceAll(out, "{", "\\{");
    out = ReplaceAll(out, "}", "\\}");
    return ReplaceAll(out, "\r\n", "\\par\r\n");
}

// The colour table begins with an empty entry, so \cf0 stays the default colour and the listed
// colours count from 1. The first "{" is left open for document() to close.
std::string RtfHead(const TRtfFont& font) {
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset" +
           std::to_string(LocaleCharset()) + " " + font.Name + ";}}" + kCrLf +
           "{\\colortbl ;\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
           "\\red0\\green0\\blue160;}" +
           kCrLf;
}

// Empty lines in the middle are kept, which the line numbers in CpuSectionRtf rely on: "a", CR LF,
// CR LF, "b" gives "a", "" and "b". An empty text gives no lines.
std::vector<std::string> SplitCrLfLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string GeneralSectionRtf(std::string_view text, const TRtfFont& font) {
    std::vector<std::string> lines = SplitCrLfLines(RtfEscape(text));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (i == 0) {
            line = "\\cf1\\b " + line + "\\b0";
            continue;
        }
        // A group title is a line whose first colon is followed by nothing but the \par that
        // escaping added.
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && line.compare(colon + 1, std::string::npos, "\\par") == 0) {
            line = "\\cf3\\b " + line + "\\b0";
        } else if (!line.empty() && line[0] == '-') {
            line = "\\cf3 " + line;
        } else if (const std::size_t label = line.find(": "); label != std::string::npos) {
            // The blank after \cf4 only ends the control word; the blank after the colon stays
            // with the value and is shown. "Name: x" becomes "\cf2 Name:\cf4  x".
            line = "\\cf2 " + line.substr(0, label + 1) + "\\cf4 " + line.substr(label + 1);
        }
    }
    return document(font, lines);
}

std::string CpuSectionRtf(std::string_view text, const TRtfFont& font, int stackColumnTwips) {
    using namespace layout;
    std::vector<std::string> lines = SplitCrLfLines(RtfEscape(text));
    const std::size_t stackValueEnd = kStackValueColumn + kAddressDigits;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        const int number = static_cast<int>(i) + 1;
        if (number == 1) {
            line = "\\cf3\\b " + line + "\\cf2\\b0";
        } else if (number == 2) {
            line = "\\cf3 " + line + "\\cf2";
        } else if (number >= kFirstRegisterLine && number < kFirstRegisterLine + kRegisterLineCount) {
            // Columns count in the escaped line. That works because escaping lengthens nothing
            // before these columns; the last edit sets the colour back just before the \par.
            line = editLine(line, {{kLeftValueColumn, 0, "\\cf4 "},
                                   {kRightNameColumn, 0, "\\cf2 "},
                                   {kRightValueColumn, 0, "\\cf4 "},
                                   {kRegisterLineWidth, 0, "\\cf2 "}});
        } else if (number == kTableTitleLine) {
            const std::string stack = line.substr(0, std::min<std::size_t>(kStackColumnWidth, line.size()));
            const std::string rest = line.size() > kStackColumnWidth ? line.substr(kStackColumnWidth) : std::string();
            // Both halves are trimmed because the tab stop, not the blanks, now places the second
            // title. The \par at the end of the rest is kept.
            line = "\\pard\\tx" + std::to_string(stackColumnTwips) + "\\cf3\\b " + Trim(stack) + "\\tab " +
                   Trim(rest) + "\\cf2\\b0";
        } else if (number == kTableTitleLine + 1) {
            // The three blanks between the two runs of dashes give way to a tab, so that they line
            // up with the title above.
            line = "\\cf3 " + editLine(line, {{kStackDashes, 3, "\\tab "}}) + "\\cf2";
        } else if (number >= kFirstDumpLine) {
            // The two edits at stackValueEnd first switch the colour back, then replace the three
            // blanks behind the value with a tab. Characters that escaping lengthens occur only in
            // the last column, right of every edit.
            line = editLine(line, {{kStackValueColumn, 0, "\\cf4 "},
                                   {stackValueEnd, 0, "\\cf2 "},
                                   {stackValueEnd, 3, "\\tab "},
                                   {kDumpBytesColumn, 0, "\\cf4 "},
                                   {kDumpCharsColumn, 0, "\\cf2 "}});
        }
    }
    return document(font, lines);
}

// "&" goes first, or the "&" of the other entities would be escaped again; the line break comes
// after "<" and ">" so that its tag survives. Only pairs of blanks are replaced, so single blanks
// still let the page wrap.
std::string HtmlEscape(std::string_view text) {
    std::string out = ReplaceAll(text, "&", "&amp;");
    out = ReplaceAll(out, "\"", "&quot;");
    out = ReplaceAll(out, "'", "&#039;");
    out = ReplaceAll(out, "<", "&lt;");
    out = ReplaceAll(out, ">", "&gt;");
    out = ReplaceAll(out, "  ", "&nbsp;&nbsp;");
    return ReplaceAll(out, "\r\n", "<br>\r\n");
}

}  // namespace crash_reporter
