/*
 * Reads rich text into runs of equally formatted characters and writes such runs back out.
 * TRichReader walks the text once by index: braces save and restore the formatting state,
 * ControlWord splits off a backslash sequence, Word applies it to the state, and Character sends
 * each character to the text, the font table or the colour table. Emit resolves font and colour
 * numbers when a character arrives, so the tables must come before the text that uses them.
 * WriteRichText therefore gathers fonts and colours first, then writes each run as a group of its
 * own.
 */
#include "rich_text.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "codepages.h"

namespace components {

// The early return keeps empty runs out of the list. The Text member of format plays no part:
// SameFormat does not compare it, and assign overwrites it in the copy.
void TRichText::Append(const TRichRun& format, std::u16string_view text) {
    if (text.empty()) return;
    if (!Runs.empty() && Runs.back().SameFormat(format)) {
        Runs.back().Text.append(text);
        return;
    }
    TRichRun run = format;
    run.Text.assign(text);
    Runs.push_back(std::move(run));
}

std::u16string TRichText::PlainText() const {
    std::u16string text;
    for (const TRichRun& run : Runs) text += run.Text;
    return text;
}

bool IsRichText(std::string_view text) { return text.size() >= 2 && text[0] == '{' && text[1] == '\\'; }

namespace {

// What the text of a group goes into.
enum class TDestination { Text, FontTable, ColorTable, Skip };

// What an opening brace saves and its closing brace brings back. A nested group starts with a copy
// of the outer values, so {\b a{\i b}c} leaves c bold but not italic; only Optional and Started
// begin afresh. A FontIndex of -1 means the default font, a ColorIndex of 0 the automatic colour.
struct TGroupState {
    TDestination Destination = TDestination::Text;
    int FontIndex = -1;
    int HalfPoints = 24;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    int ColorIndex = 0;
    // Characters after \uN that stand in for it.
    int UnicodeSkip = 1;
    // The group began with \* (an optional destination).
    bool Optional = false;
    // The first control word of the group has been seen.
    bool Started = false;
};

// Groups nested deeper than this are taken as a damaged text.
constexpr std::size_t kMaxDepth = 4096;

// Exact, case-sensitive match against destinations whose text is not shown. A field's instruction
// (fldinst) is listed but its result (fldrslt) is not, so a field comes out as its result.
bool SkippedDestination(std::string_view word) {
    static const char* const kSkipped[] = {
        "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr", "headerf", "footerl",
        "footerr", "footerf", "listtable", "listoverridetable", "rsidtbl", "generator", "fldinst", "themedata",
        "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "filetbl", "revtbl", "nonshppict",
        "shpinst", "footnote", "annotation", "bkmkstart", "bkmkend", "atnid", "atnauthor", "xe", "tc", "txe",
        "pn", "pntext", "listtext", "mmathPr", "wgrffmtfilter", "pgdsctbl", "userprops", "docvar", "fchars",
        "lchars", "template", "keywords", "comment", "subject", "title", "author", "operator", "company"};
    return std::any_of(std::begin(kSkipped), std::end(kSkipped), [&](const char* s) { return word == s; });
}

class TRichReader {
public:
    TRichReader(std::string_view text, TRichText& rich) : s_(text), rich_(rich) {}

    bool Read() {
        if (!IsRichText(s_)) return false;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '{') {
                ++i_;
                pendingSkip_ = 0;
                if (stack_.size() >= kMaxDepth) return false;
                // Saved before the two flags are cleared, so the closing brace restores the outer
                // group's flags as well. The destination is inherited, which is why groups nested
                // in a skipped one are skipped too.
                stack_.push_back(state_);
                state_.Optional = false;
                state_.Started = false;
            } else if (c == '}') {
                ++i_;
                pendingSkip_ = 0;
                if (stack_.empty()) return false;
                state_ = stack_.back();
                stack_.pop_back();
                // The outermost group is the document: text after it is not read.
                if (stack_.empty()) return true;
            } else if (c == '\\') {
                if (!ControlWord()) return false;
            } else if (c == '\r' || c == '\n') {
                ++i_;
            } else {
                ++i_;
                Character(platform::Windows1252ToUtf16(static_cast<unsigned char>(c)), c);
            }
        }
        // The text ended inside a group.
        return false;
    }

private:
    bool Skipping() const { return state_.Destination == TDestination::Skip; }

    void Emit(char16_t ch) {
        if (state_.Destination != TDestination::Text) return;
        TRichRun format;
        auto font = fonts_.find(state_.FontIndex >= 0 ? state_.FontIndex : defaultFont_);
        if (font != fonts_.end()) format.FontName = font->second;
        format.HalfPoints = state_.HalfPoints;
        format.Bold = state_.Bold;
        format.Italic = state_.Italic;
        format.Underline = state_.Underline;
        format.StrikeOut = state_.StrikeOut;
        // Zero, negative numbers and numbers past the end of the table all give clNone. With a
        // table of three entries only 1 and 2 select from it.
        const int ci = state_.ColorIndex;
        format.Color = ci > 0 && ci < static_cast<int>(colors_.size()) ? colors_[static_cast<std::size_t>(ci)] : clNone;
        rich_.Append(format, std::u16string_view(&ch, 1));
    }

    // A character of the text; in the font table it belongs to a name, in the colour table ';'
    // ends an entry.
    void Character(char16_t ch, char byte) {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (state_.Destination) {
        case TDestination::Text: Emit(ch); break;
        case TDestination::FontTable:
            if (byte == ';') {
                // The number was set by the \fN of this entry: {\f2 Arial;} stores Arial under 2.
                // A later entry with the same number replaces it.
                fonts_[state_.FontIndex] = fontName_;
                fontName_.clear();
            } else if (static_cast<unsigned char>(byte) >= 0x20) {
                // Paragraph marks, tabs and line breaks inside the table are no part of a name.
                fontName_ += byte;
            }
            break;
        case TDestination::ColorTable:
            if (byte == ';') {
                // Red goes in the low byte: \red255\green128\blue0; gives 255 + 128 * 256 = 33023
                // (0x0080FF). An entry without components is stored as clNone yet still takes up a
                // number.
                colors_.push_back(colorSet_ ? static_cast<TColor>(red_ | (green_ << 8) | (blue_ << 16)) : clNone);
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            break;
        case TDestination::Skip: break;
        }
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Enters with i_ on the backslash and leaves it on the first character not yet consumed. Fails
    // only when the text ends right after the backslash or a \' lacks its two hexadecimal digits;
    // an unknown word is no failure.
    bool ControlWord() {
        ++i_;  // the backslash
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '\'') {
            if (i_ + 2 >= s_.size()) return false;
            const int hi = Hex(s_[i_ + 1]), lo = Hex(s_[i_ + 2]);
            if (hi < 0 || lo < 0) return false;
            i_ += 3;
            const auto byte = static_cast<unsigned char>(hi * 16 + lo);
            Character(platform::Windows1252ToUtf16(byte), static_cast<char>(byte));
            return true;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter) {
            ++i_;
            pendingSkip_ = 0;
            switch (c) {
            case '\\':
            case '{':
            case '}': Character(static_cast<char16_t>(c), c); break;
            case '~': Character(u'\u00A0', '\xA0'); break;
            case '_': Character(u'-', '-'); break;
            case '*':
                state_.Optional = true;
                break;
            case '\r':
            case '\n': Word("par", false, 0); break;
            default: break;  // \- (optional hyphen) and others show nothing
            }
            return true;
        }
        const std::size_t start = i_;
        while (i_ < s_.size() && i_ - start < 32 && ((s_[i_] >= 'a' && s_[i_] <= 'z') || (s_[i_] >= 'A' && s_[i_] <= 'Z')))
            ++i_;
        const std::string_view word = s_.substr(start, i_ - start);
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (i_ < s_.size() && s_[i_] == '-') {
            negative = true;
            ++i_;
        }
        const std::size_t digits = i_;
        while (i_ < s_.size() && i_ - digits < 10 && s_[i_] >= '0' && s_[i_] <= '9') {
            param = param * 10 + (s_[i_] - '0');
            ++i_;
        }
        hasParam = i_ > digits;
        if (negative && !hasParam) --i_;  // a lone "-" belongs to the text
        if (negative) param = -param;
        // One space after the word is its delimiter and is dropped; a second one is text.
        if (i_ < s_.size() && s_[i_] == ' ') ++i_;
        if (word != "u") pendingSkip_ = 0;
        Word(word, hasParam, static_cast<int>(std::clamp(param, -2147483647L, 2147483647L)));
        return true;
    }

    void Word(std::string_view w, bool hasParam, int n) {
        const bool first = !state_.Started;
        state_.Started = true;
        if (Skipping()) return;
        // A destination of its own, or an optional one this reader does not know: skipped whole.
        if (first && state_.Optional && w != "fldrslt" && w != "ud" && w != "upr") {
            state_.Destination = TDestination::Skip;
            return;
        }
        if (SkippedDestination(w)) {
            state_.Destination = TDestination::Skip;
            return;
        }
        // A bare switch or a non-zero number turns a property on, zero turns it off: \b and \b1
        // are on, \b0 is off.
        const bool on = !hasParam || n != 0;
        if (w == "fonttbl") {
            state_.Destination = TDestination::FontTable;
        } else if (w == "colortbl") {
            state_.Destination = TDestination::ColorTable;
        } else if (w == "red" || w == "green" || w == "blue") {
            const int v = std::clamp(n, 0, 255);
            (w == "red" ? red_ : w == "green" ? green_ : blue_) = v;
            colorSet_ = true;
        } else if (w == "f") {
            state_.FontIndex = n;
            // Drops anything collected since the last ';' so that the new entry's name starts
            // empty.
            if (state_.Destination == TDestination::FontTable) fontName_.clear();
        } else if (w == "deff") {
            defaultFont_ = n;
        } else if (w == "plain") {
            state_.FontIndex = -1;
            state_.HalfPoints = 24;
            state_.Bold = state_.Italic = state_.Underline = state_.StrikeOut = false;
            state_.ColorIndex = 0;
        } else if (w == "b") {
            state_.Bold = on;
        } else if (w == "i") {
            state_.Italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "ulw" || w == "ulth" || w == "ulwave") {
            state_.Underline = on;
        } else if (w == "ulnone") {
            state_.Underline = false;
        } else if (w == "strike" || w == "striked") {
            state_.StrikeOut = on;
        } else if (w == "fs") {
            // Held within 1 to 3276 half points; \fs without a number gives the default of 24.
            state_.HalfPoints = hasParam ? std::clamp(n, 1, 3276) : 24;
        } else if (w == "cf") {
            state_.ColorIndex = n;
        } else if (w == "uc") {
            state_.UnicodeSkip = std::clamp(n, 0, 16);
        } else if (w == "u") {
            const auto unit = static_cast<char16_t>(n < 0 ? n + 65536 : n);
            pendingSkip_ = 0;
            Character(unit, '?');
            pendingSkip_ = state_.UnicodeSkip;
        } else if (w == "par" || w == "row" || w == "sect" || w == "page") {
            Character(u'\n', '\n');
        } else if (w == "line") {
            Character(u'\v', '\v');
        } else if (w == "tab" || w == "cell") {
            Character(u'\t', '\t');
        } else if (w == "emdash") {
            Character(u'\u2014', '\x97');
        } else if (w == "endash") {
            Character(u'\u2013', '\x96');
        } else if (w == "bullet") {
            Character(u'\u2022', '\x95');
        } else if (w == "lquote") {
            Character(u'\u2018', '\x91');
        } else if (w == "rquote") {
            Character(u'\u2019', '\x92');
        } else if (w == "ldblquote") {
            Character(u'\u201C', '\x93');
        } else if (w == "rdblquote") {
            Character(u'\u201D', '\x94');
        }
        // Every other word (paragraph and table layout, document settings) changes nothing shown.
    }

    std::string_view s_;
    TRichText& rich_;
    std::size_t i_ = 0;
    TGroupState state_;
    std::vector<TGroupState> stack_;
    std::map<int, std::string> fonts_;
    std::string fontName_;
    int defaultFont_ = -1;
    std::vector<TColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    int pendingSkip_ = 0;
};

}  // namespace

bool ReadRichText(std::string_view rtf, TRichText& rich) { return TRichReader(rtf, rich).Read(); }

std::u16string RichTextToPlain(std::string_view rtf) {
    TRichText rich;
    if (ReadRichText(rtf, rich)) return rich.PlainText();
    return platform::Windows1252ToUtf16(std::string(rtf));
}

namespace {

// Writes the characters so that the reader gets the same ones back. The space after \par, \line
// and \tab ends the word, and the reader drops it again.
void WriteText(std::string& out, const std::u16string& text) {
    for (const char16_t ch : text) {
        switch (ch) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\n': out += "\\par "; continue;
        case u'\v': out += "\\line "; continue;
        case u'\t': out += "\\tab "; continue;
        default: break;
        }
        if (ch >= 0x20 && ch < 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        const std::string byte = platform::Utf16ToWindows1252(std::u16string(1, ch));
        static const char* const kHex = "0123456789abcdef";
        // The byte is used only if it converts back to the same character, which rules out a
        // substitute for one the code page lacks. U+00E9 passes and becomes \'e9.
        if (byte.size() == 1 && platform::Windows1252ToUtf16(static_cast<unsigned char>(byte[0])) == ch && ch >= 0x20) {
            const auto b = static_cast<unsigned char>(byte[0]);
            out += "\\'";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(ch)) + "?";
        }
    }
}

}  // namespace

std::string WriteRichText(const TRichText& rich) {
    std::vector<std::string> fonts;
    std::vector<TColor> colors;
    for (const TRichRun& run : rich.Runs) {
        if (!run.FontName.empty() && std::find(fonts.begin(), fonts.end(), run.FontName) == fonts.end())
            fonts.push_back(run.FontName);
        if (run.Color != clNone && std::find(colors.begin(), colors.end(), run.Color) == colors.end())
            colors.push_back(run.Color);
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1";
    if (!fonts.empty()) {
        out += "{\\fonttbl";
        for (std::size_t f = 0; f < fonts.size(); ++f) {
            out += "{\\f" + std::to_string(f) + "\\fnil ";
            for (char ch : fonts[f]) {
                if (ch == '{' || ch == '}' || ch == '\\') out += '\\';
                if (ch != ';') out += ch;
            }
            out += ";}";
        }
        out += "}";
    }
    if (!colors.empty()) {
        // The leading ';' makes an empty entry 0, the automatic colour, so the colours of the runs
        // count from 1.
        out += "{\\colortbl;";
        for (TColor c : colors)
            out += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
                   std::to_string((c >> 16) & 0xFF) + ";";
        out += "}";
    }
    for (const TRichRun& run : rich.Runs) {
        // With a group per run the closing brace undoes the formatting, so only the properties
        // that are on need writing.
        out += "{";
        if (!run.FontName.empty())
            out += "\\f" + std::to_string(std::find(fonts.begin(), fonts.end(), run.FontName) - fonts.begin());
        out += "\\fs" + std::to_string(run.HalfPoints);
        if (run.Bold) out += "\\b";
        if (run.Italic) out += "\\i";
        if (run.Underline) out += "\\ul";
        if (run.StrikeOut) out += "\\strike";
        if (run.Color != clNone)
            out += "\\cf" + std::to_string(std::find(colors.begin(), colors.end(), run.Color) - colors.begin() + 1);
        // Ends the last control word. Without it a run beginning with 5 would turn \fs24 into
        // \fs245.
        out += " ";
        WriteText(out, run.Text);
        out += "}";
    }
    out += "}";
    return out;
}

}  // namespace components
