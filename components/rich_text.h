#pragma once
// The rich text of grid cells (texts beginning "{\"): a reader and a writer of the character
// formatting the grid shows — fonts, sizes, bold, italic, underline, strike-out, colours,
// paragraphs, line breaks, tabs, code-page and Unicode characters. Tables, pictures, fields and
// styles are passed over with their text kept; destinations the reader does not know are skipped.
// The reader never reads past its input and never raises: a text it cannot read reports false.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics_types.h"

namespace components {

// One piece of text in one character format. The text is UTF-16: "\n" ends a paragraph, "\v" is a
// line break inside one, "\t" a tab.
struct TRichRun {
    std::u16string Text;
    std::string FontName;
    // Half points (24 = 12 pt); 0 for the default size.
    int HalfPoints = 24;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    // A fixed colour (0x00BBGGRR) or clNone for the automatic colour.
    TColor Color = clNone;

    bool SameFormat(const TRichRun& other) const {
        return FontName == other.FontName && HalfPoints == other.HalfPoints && Bold == other.Bold &&
               Italic == other.Italic && Underline == other.Underline && StrikeOut == other.StrikeOut &&
               Color == other.Color;
    }
};

struct TRichText {
    // Adjacent runs of one format are joined; no run is empty.
    std::vector<TRichRun> Runs;
    // Appends text in a format, joining it to the last run when the format is the same.
    void Append(const TRichRun& format, std::u16string_view text);
    std::u16string PlainText() const;
};

// True for a text that begins "{\" (the grid's test for rich text).
bool IsRichText(std::string_view text);
// Reads "{\rtf..." into rich; false for a text that is no rich text, whose groups do not close or
// that ends inside a control word. What was read up to a fault stays in rich.
bool ReadRichText(std::string_view rtf, TRichText& rich);
// The plain characters of a rich text; for a text the reader cannot read, the text's own characters
// (Windows-1252) as they stand.
std::u16string RichTextToPlain(std::string_view rtf);
// A rich text of the runs, in Windows-1252 with \uN for other characters.
std::string WriteRichText(const TRichText& rich);

}  // namespace components
