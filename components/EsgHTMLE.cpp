/*
 * Turns a small HTML-like markup into pieces a renderer can use, and reads and rewrites the
 * form-control tags inside it. Markup first passes PrepareMarkupText; IdentifyTag then names the
 * tag at a position, the attribute readers take values from it, and DecodeRunEntities resolves the
 * remaining entities in the text runs. That late step keeps an escaped "&lt;" from being taken for
 * the start of a tag. Control tags are located anew in the text on each call, so no positions are
 * kept between calls. Searches returning int count from 1 with 0 for no match, while size_t
 * positions count from 0.
 */
#include "EsgHTMLE.h"

#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

#include "text1252.h"

namespace components {

namespace {

// Changes ASCII letters only, independent of the locale; callers that need accented letters folded
// run UpperCase1252 first.
char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Position (0-based) of pattern in text from start, comparing ASCII letters without case.
std::size_t FindNoCase(const std::string& text, const std::string& pattern, std::size_t start = 0) {
    // An empty pattern counts as not found, which also keeps ReplaceAllNoCase from looping on the
    // spot.
    if (pattern.empty() || text.size() < pattern.size()) return std::string::npos;
    for (std::size_t i = start; i + pattern.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < pattern.size() && Up(text[i + k]) == Up(pattern[k])) ++k;
        if (k == pattern.size()) return i;
    }
    return std::string::npos;
}

// Requires a non-empty from, because an empty one would match at the same place forever. Inserted
// text is not searched again, so a replacement may contain from.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t p; (p = text.find(from, start)) != std::string::npos; start = p + from.size())
        out.append(text, start, p - start).append(to);
    return out.append(text, start, std::string::npos);
}

// Every occurrence of from (ASCII letters without case), left to right, replaced by to.
std::string ReplaceAllNoCase(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t p; (p = FindNoCase(text, from, start)) != std::string::npos; start = p + from.size())
        out.append(text, start, p - start).append(to);
    return out.append(text, start, std::string::npos);
}

// The text between the first pair of double quotes at or after from; empty when there is none.
std::string QuotedFrom(const std::string& text, std::size_t from) {
    const std::size_t open = text.find('"', from);
    if (open == std::string::npos) return {};
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string::npos) return {};
    // Two quotes side by side also give an empty text, so the result alone does not tell an empty
    // value from a missing one.
    return text.substr(open + 1, close - open - 1);
}

struct ColorName {
    const char* name;
    TColor value;
};

// Red sits in the low byte, so clred is 0x0000FF and clblue 0xFF0000. Entries with the top bit set
// carry a system colour number instead of an RGB value. The names must stay in lower case, because
// ColorFromName compares them exactly.
constexpr ColorName kColorNames[] = {
    {"clred", 0x0000FF}, {"clblack", 0x000000}, {"clblue", 0xFF0000}, {"clgreen", 0x008000},
    {"claqua", 0xFFFF00}, {"clyellow", 0x00FFFF}, {"clfuchsia", 0xFF00FF}, {"clwhite", 0xFFFFFF},
    {"cllime", 0x00FF00}, {"clsilver", 0xC0C0C0}, {"clgray", 0x808080}, {"clolive", 0x008080},
    {"clnavy", 0x800000}, {"clpurple", 0x800080}, {"clteal", 0x808000}, {"clmaroon", 0x000080},
    {"clbackground", 0x80000001}, {"clactivecaption", 0x80000002}, {"clinactivecaption", 0x80000003},
    {"clmenu", 0x80000004}, {"clwindow", 0x80000005}, {"clwindowframe", 0x80000006},
    {"clmenutext", 0x80000007}, {"clwindowtext", 0x80000008}, {"clcaptiontext", 0x80000009},
    {"clactiveborder", 0x8000000A}, {"clinactiveborder", 0x8000000B}, {"clappworkspace", 0x8000000C},
    {"clhighlight", 0x8000000D}, {"clhighlighttext", 0x8000000E}, {"clbtnface", 0x8000000F},
    {"clbtnshadow", 0x80000010}, {"clgraytext", 0x80000011}, {"clbtntext", 0x80000012},
    {"clinactivecaptiontext", 0x80000013}, {"clbtnhighlight", 0x80000014}, {"cl3ddkshadow", 0x80000015},
    {"cl3dlight", 0x80000016}, {"clinfotext", 0x80000017}, {"clinfobk", 0x80000018},
};

// One CONTROL tag of a text: [begin, end) with end just after its ">".
struct ControlTag {
    // Both offsets refer to the text as it was when scanned; a change to the text before or inside
    // the tag makes them stale.
    std::size_t begin;
    std::size_t end;
    std::string type, id, value, width, prop;
};

// The CONTROL tags of a text in order; a tag without ">" ends the list.
std::vector<ControlTag> ControlTags(const std::string& text) {
    std::vector<ControlTag> tags;
    std::size_t from = 0;
    for (;;) {
        const std::size_t b = FindNoCase(text, "<CONTROL ", from);
        if (b == std::string::npos) break;
        // The first ">" ends the tag even inside a quoted value, which is why WriteControlValue
        // stores values with "&gt;" in place of that character.
        const std::size_t close = text.find('>', b);
        if (close == std::string::npos) break;
        ControlTag t{b, close + 1, {}, {}, {}, {}, {}};
        ParseControlTag(text.substr(b, close + 1 - b), t.type, t.id, t.value, t.width, t.prop);
        tags.push_back(std::move(t));
        from = close + 1;
    }
    return tags;
}

// The comparison with upper-case names works because ParseControlTag has already raised the type.
// A tag without a type counts as editable.
bool Editable(const ControlTag& t) { return t.type != "BUTTON" && t.type != "CHECK" && t.type != "RADIO"; }

}  // namespace

// ---- Colours and numbers ---------------------------------------------------------------------

TColor ColorFromName(const std::string& name) {
    for (const ColorName& c : kColorNames)
        if (name == c.name) return c.value;
    // An unknown name gives 0, the same value as clblack, so the caller cannot tell the two apart.
    return 0;
}

// Expects upper-case hex digits: "1F" gives 1 * 16 + 15 = 31. Lower-case letters would come out
// too large, so MarkupColor raises the text first. Fewer than two characters give 0.
int HexByteValue(const std::string& pair) {
    if (pair.size() < 2) return 0;
    auto digit = [](char ch) {
        const int code = static_cast<unsigned char>(ch);
        return code < 65 ? code - 48 : code - 55;
    };
    return (digit(pair[0]) * 16 + digit(pair[1])) & 0xFF;
}

// Index 0 is the "#", so the pairs start at 1, 3 and 5: "#FF8000" gives red 255, green 128 and
// blue 0. A pair that is missing or cut short counts as 0.
TColor ColorFromHex(const std::string& text) {
    auto pair = [&](std::size_t at) { return at < text.size() ? HexByteValue(text.substr(at, 2)) : 0; };
    return RGB(pair(1), pair(3), pair(5));
}

// Skips leading blanks, takes one optional sign and stops at the first non-digit, so " -12px"
// gives -12 and a text without digits gives 0.
int LeadingInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t v = 0;
    // Further digits are read but no longer added once v reaches 100000000000, so the 64-bit value
    // cannot overflow however long the number is.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (v < 100000000000LL) v = v * 10 + (text[i] - '0');
    // Clamping before the sign is applied makes the limits symmetric: the smallest result is
    // -INT32_MAX, not INT32_MIN.
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int>(negative ? -v : v);
}

// ---- Searching -------------------------------------------------------------------------------

int PosNoCase(const std::string& pattern, const std::string& text) {
    // Both sides are raised by code page 1252 first, since FindNoCase alone would tell accented
    // letters of different case apart.
    const std::size_t p = FindNoCase(UpperCase1252(text), UpperCase1252(pattern));
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

int PosInto(const std::string& pattern, const std::string& text, int& position) {
    // The empty pattern is caught here because std::string::find would report it at offset 0,
    // which would become a hit at position 1.
    const std::size_t p = pattern.empty() ? std::string::npos : text.find(pattern);
    return position = p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// Only the text is raised, so the pattern must already be in upper case to match.
int PosUpper(const std::string& pattern, const std::string& text, int& position) {
    return PosInto(pattern, UpperCase1252(text), position);
}

bool ReplaceFirstNoCase(const std::string& pattern, const std::string& replacement, std::string& text) {
    const int p = PosNoCase(pattern, text);
    if (p == 0) return false;
    // The position was found in the raised copy but is applied to the original, which relies on
    // UpperCase1252 keeping the length unchanged.
    text.replace(static_cast<std::size_t>(p - 1), pattern.size(), replacement);
    return true;
}

// ---- Text routines ---------------------------------------------------------------------------

std::string UnescapeAngleEntities(const std::string& text) { return ReplaceAll(ReplaceAll(text, "&lt;", "<"), "&gt;", ">"); }

// Works character by character, so the "&" of an entity just written is not escaped again.
// ParseControlTag undoes these four replacements when it reads a value.
std::string EscapeMarkupChars(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string UnwrapHashTags(const std::string& text) {
    std::string s = text;
    // The joined text is looked at again: a "<" before the removed one forms the next "<#".
    for (std::size_t from = 0, p; (p = s.find("<#", from)) != std::string::npos;) {
        // Only the "<" and the next ">" go, the "#" stays: "a<#b>c" becomes "a#bc". Each pass
        // removes at least one character, so the loop ends.
        s.erase(p, 1);
        if (const std::size_t close = s.find('>', p); close != std::string::npos) s.erase(close, 1);
        // Stepping back one character catches a newly joined pair: "<<#x>" first becomes "<#x" and
        // then "#x".
        from = p > 0 ? p - 1 : 0;
    }
    return s;
}

std::string LineBreaksToMarkup(const std::string& text, bool keepBreaks) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The carriage return alone stands for the break, so CR LF yields one "<BR>" and a lone
        // line feed vanishes without one.
        if (c == '\n') continue;
        if (c == '\r') {
            if (keepBreaks) out += "<BR>";
        } else {
            out += c;
        }
    }
    return out;
}

std::string MarkupToPlainText(const std::string& text) {
    // Breaks and rules are turned into line ends before the loop below, which would otherwise
    // remove them like other tags: "a<BR>b<B>c" gives "a", a line end and "bc". Entities are left
    // as they stand.
    const std::string t = ReplaceAllNoCase(ReplaceAllNoCase(text, "<BR>", "\r\n"), "<HR>", "\r\n");
    std::string out;
    out.reserve(t.size());
    std::size_t start = 0;
    for (std::size_t lt; (lt = t.find('<', start)) != std::string::npos;) {
        out.append(t, start, lt - start);
        const std::size_t gt = t.find('>', lt);
        // A "<" that is never closed is no tag, so the rest of the text is kept, including that
        // character.
        if (gt == std::string::npos) return out.append(t, lt, std::string::npos);
        start = gt + 1;
    }
    return out.append(t, start, std::string::npos);
}

// Gives one asterisk per byte, which equals one per character in a single-byte code page.
std::string PasswordMask(const std::string& text) { return std::string(text.size(), '*'); }

// ---- Form-control tags -----------------------------------------------------------------------

bool HasControlTag(const std::string& text) { return UpperCase1252(text).find("<CONTROL") != std::string::npos; }

// Fills the five results from one tag; attributes that are absent come back empty. The results are
// cleared before the tag is read, so none of them may be the same string as tag.
void ParseControlTag(const std::string& tag, std::string& type, std::string& id, std::string& value,
                     std::string& width, std::string& prop) {
    type.clear();
    id.clear();
    value.clear();
    width.clear();
    prop.clear();
    // Attribute names are looked for outside quoted values, so a value holding "ID=" or "TYPE="
    // cannot stand in for the attribute.
    for (std::size_t i = 0; i < tag.size();) {
        if (tag[i] == '"') {
            const std::size_t close = tag.find('"', i + 1);
            // An unclosed quote ends the scan, but the attributes read so far are kept and still
            // normalised below.
            if (close == std::string::npos) break;
            i = close + 1;
            continue;
        }
        std::string* target = nullptr;
        std::size_t nameLength = 0;
        // A name counts only when no letter or digit stands before it, so the "ID=" inside "GRID="
        // is not taken for the ID attribute. The cast is needed because isalnum is undefined for
        // negative char values.
        const bool boundary = i == 0 || !(std::isalnum(static_cast<unsigned char>(tag[i - 1])));
        for (auto [name, out] : {std::pair<const char*, std::string*>{"TYPE=", &type}, {"ID=", &id},
                                 {"VALUE=", &value}, {"WIDTH=", &width}, {"PROP=", &prop}}) {
            const std::size_t n = std::char_traits<char>::length(name);
            // The piece is cut to the length of the name, so a match can only lie at its start.
            if (boundary && FindNoCase(tag.substr(i, n), name) == 0) {
                target = out;
                nameLength = n;
                break;
            }
        }
        if (!target) {
            ++i;
            continue;
        }
        const std::size_t open = tag.find('"', i + nameLength);
        if (open == std::string::npos) break;
        const std::size_t close = tag.find('"', open + 1);
        if (close == std::string::npos) break;
        // The first non-empty occurrence of an attribute wins; later repeats are skipped over.
        if (target->empty()) *target = tag.substr(open + 1, close - open - 1);
        i = close + 1;
    }
    type = UpperCase1252(type);
    // "&amp;" has to come last: a stored "&amp;lt;" must give back the text "&lt;", but decoding
    // the ampersand first would turn it into "<". Only the value is decoded; id, width and prop
    // stay as written.
    value = ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(value, "&quot;", "\""), "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
}

// An empty id asks for the first editable control. An id that is not in the text gives an empty
// result, and so does the last editable one, as the search does not wrap round.
std::string NextEditableControlID(const std::string& text, const std::string& id) {
    const std::vector<ControlTag> tags = ControlTags(text);
    std::size_t i = 0;
    if (!id.empty()) {
        while (i < tags.size() && tags[i].id != id) ++i;
        if (i == tags.size()) return {};
        ++i;
    }
    for (; i < tags.size(); ++i)
        if (Editable(tags[i])) return tags[i].id;
    return {};
}

// The result is empty both when no tag has this id and when the tag has no PROP.
std::string ControlPropByID(const std::string& text, const std::string& id) {
    for (const ControlTag& t : ControlTags(text))
        if (t.id == id) return t.prop;
    return {};
}

// Changes the first tag with this id and returns false, with the text untouched, when there is
// none. The ids are compared with case.
bool WriteControlValue(std::string& text, const std::string& id, const std::string& newValue) {
    for (const ControlTag& t : ControlTags(text)) {
        if (t.id != id) continue;
        // The tag is built anew from the parsed parts, so attributes other than these five are
        // lost and the type comes out in upper case. Escaping the new value keeps a quote or ">"
        // in it from ending the value or tag early: x>1 is stored as x&gt;1.
        std::string tag = "<CONTROL ID=\"" + id + "\" VALUE=\"" + EscapeMarkupChars(newValue) + "\" WIDTH=\"" +
                          t.width + "\" TYPE=\"" + t.type + "\"";
        if (!t.prop.empty()) tag += " PROP=\"" + t.prop + "\"";
        tag += '>';
        // The offsets fit because this is the only change made before returning; the loop itself
        // runs over copies, not over the text.
        text.replace(t.begin, t.end - t.begin, tag);
        return true;
    }
    return false;
}

// ---- What the renderer reads -----------------------------------------------------------------

TMarkupTag IdentifyTag(const std::string& text, std::size_t pos) {
    using T = TMarkupTag;
    // The shortest tag, such as "<B>", has three characters. Tags are told apart by their first
    // letters only, and whether a ">" follows later is not checked.
    if (pos + 2 >= text.size() || text[pos] != '<') return T::Unknown;
    const char c1 = Up(text[pos + 1]);
    const char c2 = Up(text[pos + 2]);
    if (c1 == '/') {
        // A closing tag needs at least four characters, as in "</B>", before its third one may be
        // read.
        if (text.size() - pos <= 3) return T::Unknown;
        const char c3 = Up(text[pos + 3]);
        switch (c2) {
            case 'A': return T::AnchorEnd;
            // The character after the letter separates short from long names: "</B>" ends bold,
            // while "</BLINK>" and other longer names starting with B end blinking.
            case 'B': return c3 == '>' ? T::BoldEnd : T::BlinkEnd;
            case 'E': return T::ErrorEnd;
            case 'F': return T::FontEnd;
            case 'H': return T::HighlightEnd;
            case 'I': return T::ItalicEnd;
            case 'L': return T::ListItemEnd;
            case 'P': return T::ParagraphEnd;
            case 'R': return T::RotateEnd;
            case 'S': return c3 == 'U' ? T::SubSupEnd : c3 == 'H' ? T::ShadowEnd : T::StrikeEnd;
            case 'U': return c3 == '>' ? T::UnderlineEnd : T::ListEnd;
            case 'Z': return T::HiddenEnd;
            default: return T::Unknown;
        }
    }
    switch (c1) {
        case 'A': return T::Anchor;
        case 'B':
            switch (c2) {
                case '>': return T::Bold;
                case 'R': return T::Break;
                case 'L': return T::Blink;
                case 'O': return T::Body;
                default: return T::Unknown;
            }
        case 'C': return T::Control;
        case 'E': return T::Error;
        case 'F': return T::Font;
        case 'H': return c2 == 'I' ? T::Highlight : c2 == 'R' ? T::Rule : T::Unknown;
        case 'I': return c2 == '>' ? T::Italic : c2 == 'N' ? T::Indent : c2 == 'M' ? T::Image : T::Unknown;
        case 'L': return T::ListItem;
        case 'P': return T::Paragraph;
        case 'R': return T::Rotate;
        case 'S':
            if (c2 == '>') return T::Strike;
            if (c2 == 'H') return T::Shadow;
            // "<SUB>" and "<SUP>" differ only in their third letter, so the two characters read
            // above are not enough and the whole tag is compared.
            if (FindNoCase(text.substr(pos, 5), "<SUB>") == 0) return T::Sub;
            if (FindNoCase(text.substr(pos, 5), "<SUP>") == 0) return T::Sup;
            return T::Unknown;
        case 'U': return c2 == '>' ? T::Underline : T::List;
        case 'Z': return T::Hidden;
        default: return T::Unknown;
    }
}

std::string PrepareMarkupText(const std::string& markup) {
    // These entities become single bytes of code page 1252. "&lt;", "&gt;" and "&nbsp;" are absent
    // on purpose of order: they stay encoded until DecodeRunEntities, so "&lt;B&gt;" is shown as
    // text and not read as a tag.
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&quot;", "\""}, {"&sect;", "\xA7"}, {"&permil;", "\x89"}, {"&reg;", "\xAE"},
        {"&copy;", "\xA9"}, {"&para;", "\xB6"}, {"&trade;", "\x99"}, {"&euro;", "\x80"},
    };
    std::string text;
    if (markup.find('&') == std::string::npos) {
        text = markup;
    } else {
        // One left-to-right scan: a replaced character never forms a new entity with its
        // neighbours, so this equals replacing until nothing is left. "&amp;" waits for the runs.
        text.reserve(markup.size());
        for (std::size_t i = 0; i < markup.size();) {
            // Control tags are copied without decoding, because a "&quot;" turned into a real
            // quote would end the attribute value too early for ParseControlTag.
            if (markup[i] == '<' && FindNoCase(markup.substr(i, 8), "<CONTROL") == 0) {
                const std::size_t close = markup.find('>', i);
                const std::size_t end = close == std::string::npos ? markup.size() : close + 1;
                text.append(markup, i, end - i);
                i = end;
                continue;
            }
            bool replaced = false;
            if (markup[i] == '&') {
                for (const auto& [entity, byte] : kEntities) {
                    const std::size_t n = std::char_traits<char>::length(entity);
                    if (FindNoCase(markup.substr(i, n), entity) == 0) {
                        text += byte;
                        i += n;
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced) text += markup[i++];
        }
    }
    // Unwrapping comes first; with the breaks already inserted, an unclosed "<#" would take away
    // the ">" of a following "<BR>".
    return LineBreaksToMarkup(UnwrapHashTags(text), true);
}

// Decodes in a single pass, so "&amp;lt;" yields the text "&lt;" and is not decoded a second time.
// "&nbsp;", "&lt;" and "&gt;" are matched in lower case only, "&amp;" in either case.
std::string DecodeRunEntities(const std::string& run) {
    if (run.find('&') == std::string::npos) return run;
    std::string out;
    out.reserve(run.size());
    for (std::size_t i = 0; i < run.size();) {
        if (run[i] == '&') {
            if (run.compare(i, 6, "&nbsp;") == 0) {
                out += ' ';
                i += 6;
                continue;
            }
            if (run.compare(i, 4, "&lt;") == 0) {
                out += '<';
                i += 4;
                continue;
            }
            if (run.compare(i, 4, "&gt;") == 0) {
                out += '>';
                i += 4;
                continue;
            }
            if (FindNoCase(run.substr(i, 5), "&amp;") == 0) {
                out += '&';
                i += 5;
                continue;
            }
        }
        out += run[i++];
    }
    return out;
}

std::string DecodeAmpersands(const std::string& text) {
    if (text.find('&') == std::string::npos) return text;
    return ReplaceAllNoCase(text, "&amp;", "&");
}

// The name is searched as a plain substring and must be passed in upper case. The value comes from
// the raised copy, so it is returned in upper case too: color="clRed" gives "CLRED". The optional
// found flag reports the name alone, even when no quoted value follows it.
std::string TagAttribute(const std::string& tag, const std::string& upperName, bool* found) {
    const std::string upper = UpperCase1252(tag);
    const std::size_t p = upper.find(upperName);
    if (found) *found = p != std::string::npos;
    if (p == std::string::npos) return {};
    return DecodeAmpersands(QuotedFrom(upper, p + upperName.size()));
}

// Unlike TagAttribute this reads the tag itself, so the value keeps its case.
std::string FirstQuotedValue(const std::string& tag) { return DecodeAmpersands(QuotedFrom(tag, 0)); }

std::string QuotedValueAfterLetter(const std::string& tag, char letter) {
    // The search starts at index 1 to pass over the "<". The first occurrence of the letter
    // counts, wherever it stands in the tag, and the value is returned without decoding
    // ampersands.
    const std::size_t p = FindNoCase(tag, std::string(1, letter), 1);
    return p == std::string::npos ? std::string() : QuotedFrom(tag, p + 1);
}

// Expects the tag in upper case. The flag separates a missing SIZE from one without a number, as
// both return 0.
int FontSizeAttribute(const std::string& tagUpper, bool& found) {
    const std::size_t p = tagUpper.find("SIZE");
    found = p != std::string::npos;
    if (!found) return 0;
    const std::size_t eq = tagUpper.find('=', p);
    std::string rest = eq == std::string::npos ? std::string() : tagUpper.substr(eq + 1);
    if (const std::size_t q = rest.find('"'); q != std::string::npos) rest = rest.substr(q + 1);
    const int n = LeadingInteger(rest);
    // Sizes 1 to 5 are steps that map to 8, 10, 12, 14 and 16; other numbers are used directly, so
    // SIZE="3" gives 12 and SIZE="9" gives 9.
    switch (n) {
        case 1: return 8;
        case 2: return 10;
        case 3: return 12;
        case 4: return 14;
        case 5: return 16;
        default: return n;
    }
}

TColor MarkupColor(const std::string& value) {
    // The two forms need opposite case: the hex arithmetic works on upper-case digits, while the
    // name table is in lower case. An empty value falls through to the names and gives 0.
    if (!value.empty() && value[0] == '#') return ColorFromHex(UpperCase1252(value));
    return ColorFromName(LowerCase1252(value));
}

}  // namespace components
