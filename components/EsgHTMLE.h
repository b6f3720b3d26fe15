#pragma once
// The HTML-like markup of cell texts, hints and captions as a text format: tags and attributes,
// character entities, colour values, form-control tags and the routines that work on markup
// without drawing it. Texts are Windows-1252; positions are 1-based, 0 for none. Nothing here
// keeps state. Laying out and drawing markup is RenderMarkupText (ui/EsgHTMLE.h).

#include <cstddef>
#include <string>

#include "graphics_types.h"

namespace components {

// ---- Colours and numbers ---------------------------------------------------------------------

// The colour of a lower-case colour name ("clred", "clbtnface", ...); 0 for any other name.
TColor ColorFromName(const std::string& name);
// #RRGGBB with upper-case digits.
TColor ColorFromHex(const std::string& text);
// Two digits, first times 16 plus second; each pair stays within 0-255.
int HexByteValue(const std::string& pair);
// The decimal digits at the start (blanks skipped, optional sign); 0 when none.
int LeadingInteger(const std::string& text);

// ---- Searching -------------------------------------------------------------------------------

int PosNoCase(const std::string& pattern, const std::string& text);
int PosInto(const std::string& pattern, const std::string& text, int& position);
// The pattern, given in upper case, in the upper-cased text.
int PosUpper(const std::string& pattern, const std::string& text, int& position);
bool ReplaceFirstNoCase(const std::string& pattern, const std::string& replacement, std::string& text);

// ---- Text routines ---------------------------------------------------------------------------

std::string UnescapeAngleEntities(const std::string& text);
// "&" "&amp;", then '"' "&quot;", "<" "&lt;", ">" "&gt;"; each character replaced once.
std::string EscapeMarkupChars(const std::string& text);
// Every "<#" opens a non-tag: the "<" and the first ">" after it are removed.
std::string UnwrapHashTags(const std::string& text);
std::string LineBreaksToMarkup(const std::string& text, bool keepBreaks);
std::string MarkupToPlainText(const std::string& text);
std::string PasswordMask(const std::string& text);

// ---- Form-control tags -----------------------------------------------------------------------

bool HasControlTag(const std::string& text);
// The five attributes of one CONTROL tag (names outside quoted values); type upper-cased, value
// unescaped, so that WriteControlValue followed by ParseControlTag gives any value back.
void ParseControlTag(const std::string& tag, std::string& type, std::string& id, std::string& value,
                     std::string& width, std::string& prop);
std::string NextEditableControlID(const std::string& text, const std::string& id);
std::string ControlPropByID(const std::string& text, const std::string& id);
bool WriteControlValue(std::string& text, const std::string& id, const std::string& newValue);

// ---- What the renderer reads -----------------------------------------------------------------

enum class TMarkupTag {
    Unknown,
    Anchor, AnchorEnd, Bold, BoldEnd, Break, Blink, BlinkEnd, Body, Control, Error, ErrorEnd,
    Font, FontEnd, Highlight, HighlightEnd, Rule, Italic, ItalicEnd, Indent, Image, ListItem, ListItemEnd,
    Paragraph, ParagraphEnd, Rotate, RotateEnd, Strike, StrikeEnd, Shadow, ShadowEnd, Sub, Sup, SubSupEnd,
    Underline, UnderlineEnd, List, ListEnd, Hidden, HiddenEnd
};

// The tag that starts at text[pos] (a "<" with at least two more characters).
TMarkupTag IdentifyTag(const std::string& text, std::size_t pos);

// The text before layout: entities except "&amp;", "&nbsp;", "&lt;" and "&gt;" replaced (CONTROL
// tags left alone), "<#" non-tags unwrapped, line breaks as "<BR>".
std::string PrepareMarkupText(const std::string& markup);
// A text run as it is measured and drawn: "&nbsp;", "&lt;", "&gt;" and "&amp;" (any case) decoded
// in one left-to-right scan that does not look at replaced text again.
std::string DecodeRunEntities(const std::string& run);
// "&amp;" (any case) decoded to "&".
std::string DecodeAmpersands(const std::string& text);

// The value between the first pair of double quotes after name in the upper-cased tag, with
// "&amp;" decoded, upper-cased as the search sees it; found tells whether the name occurs.
std::string TagAttribute(const std::string& tag, const std::string& upperName, bool* found = nullptr);
// The first double-quoted text anywhere in the tag ("&amp;" decoded).
std::string FirstQuotedValue(const std::string& tag);
// The first double-quoted value after the first given letter (either case) behind the "<".
std::string QuotedValueAfterLetter(const std::string& tag, char letter);
// FONT SIZE: the number after the first "=" following SIZE (and after a double quote within it)
// as points: 1-5 give 8, 10, 12, 14, 16, any other number itself; found false without SIZE.
int FontSizeAttribute(const std::string& tagUpper, bool& found);
// A colour value as written: "#..." hexadecimal (upper-cased), any other a colour name.
TColor MarkupColor(const std::string& value);

}  // namespace components
