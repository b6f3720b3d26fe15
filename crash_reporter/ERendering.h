#pragma once
// The report as the error dialog shows it: the general section and the processor section as
// small RTF documents (labels black, values blue, titles grey and bold, the banner teal), and
// report text made safe for an HTML page.
//
// The RTF is exactly what platform/rtf_reader reads back; the window only maps its styled runs
// onto a read-only text view.

#include <string>
#include <string_view>
#include <vector>

namespace crash_reporter {

// The dialog's fixed-pitch font as the documents name it.
struct TRtfFont {
    std::string Name = "Monospace";
    int PointSize = 8;
};

// "\" to "\\", "{" to "\{", "}" to "\}", each CR LF to "\par" CR LF (in this order).
std::string RtfEscape(std::string_view text);

// The RTF document head: the font table with the character set and the font name, and the colour
// table (1 teal, 2 black, 3 dark grey, 4 dark blue), each followed by CR LF.
std::string RtfHead(const TRtfFont& font);

// The general section (banner and general lines) as an RTF document.
std::string GeneralSectionRtf(std::string_view text, const TRtfFont& font);

// The processor section (registers, stack and memory dump) as an RTF document. stackColumnTwips:
// the tab stop between the stack and the dump columns, the width of kStackColumnWidth "-" in the
// dialog's font, in twips (pixels x 15).
std::string CpuSectionRtf(std::string_view text, const TRtfFont& font, int stackColumnTwips);

// "&" "&amp;", '"' "&quot;", "'" "&#039;", "<" "&lt;", ">" "&gt;", two blanks "&nbsp;&nbsp;",
// CR LF "<br>" CR LF (in this order).
std::string HtmlEscape(std::string_view text);

// The lines of a text cut at CR LF; a final CR LF starts no further line.
std::vector<std::string> SplitCrLfLines(std::string_view text);

}  // namespace crash_reporter
