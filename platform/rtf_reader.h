#pragma once
// A small reader of the rich text the crash reporter's dialog shows: the document head with its
// font and colour tables, colours (\cfN), bold (\b, \b0), font size (\fsN), paragraphs (\par,
// \pard), tab stops (\txN) and tabs (\tab), the escaped characters \\ \{ \} (and \'hh), and text
// bytes of 128 and more as Windows-1252. Other control words are passed over; groups marked "\*"
// are skipped whole. The result is a list of paragraphs of styled runs that a window maps onto its
// own text view.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RtfColor {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const RtfColor&) const = default;
};

// A piece of text in one style. The text holds Windows-1252 bytes; a tab is "\t".
struct RtfRun {
    std::string text;
    RtfColor color;
    bool bold = false;
    int halfPoints = 24;   // font size in half points (the RTF default, 12 pt)
};

struct RtfParagraph {
    std::vector<int> tabStops;   // in twips, as the paragraph set them
    std::vector<RtfRun> runs;
    std::string Text() const;    // the runs' texts joined
};

struct RtfDocument {
    std::string fontName;   // of font 0
    int charset = 0;
    std::vector<RtfColor> colors;   // the colour table; entry 0 is the automatic colour (black)
    std::vector<RtfParagraph> paragraphs;
};

// Reads the document. False, with a message in error, for text that is no RTF document, braces that
// do not match, or a document that ends inside a group; what was read up to there stays in document.
bool ReadRtf(std::string_view rtf, RtfDocument& document, std::string& error);

}  // namespace platform
