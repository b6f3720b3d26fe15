/*
 * Turns rich text into paragraphs of styled runs in a single pass over the bytes, without building
 * a tree. Run walks the input, keeps a stack of group states and hands each backslash to
 * controlWord, which passes words on to apply and literal characters to text. The destination of
 * the current group decides whether bytes become body text, the name of font 0, the end of a
 * colour entry, or nothing. Colours are looked up as text arrives, so the colour table has to come
 * before the text that uses it.
 */
#include "rtf_reader.h"

#include <cctype>

namespace platform {

std::string RtfParagraph::Text() const {
    std::string text;
    for (const RtfRun& r : runs) text += r.text;
    return text;
}

namespace {

// Character formatting in force; the defaults are also what \plain returns to.
struct Style {
    int color = 0;
    bool bold = false;
    int halfPoints = 24;
};

enum class Destination { Body, FontTable, ColorTable, Skip };

// State saved at "{" and restored at "}", so a style or destination set inside a group ends with
// it, while nested groups start with a copy.
struct Group {
    Style style;
    Destination destination;
};

class Reader {
public:
    Reader(std::string_view rtf, RtfDocument& document) : in_(rtf), doc_(document) {}

    bool Run(std::string& error) {
        // A document used before is emptied first. One paragraph must exist from the start,
        // because text and apply work on paragraphs.back().
        doc_ = RtfDocument{};
        doc_.paragraphs.emplace_back();
        if (in_.substr(0, 5) != "{\\rtf") {
            error = "The text is no RTF document.";
            return false;
        }
        std::vector<Group> groups;
        Group current{Style{}, Destination::Body};
        bool started = false;
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                if (started && groups.empty()) {
                    error = "Text follows the end of the RTF document.";
                    return false;
                }
                started = true;
                // The outer state is saved before Skip is set, so the closing brace brings the old
                // destination back. The "\*" is only looked at here; controlWord consumes it.
                groups.push_back(current);
                if (in_.substr(pos_, 2) == "\\*") current.destination = Destination::Skip;
            } else if (c == '}') {
                ++pos_;
                if (groups.empty()) {
                    error = "A closing brace has no opening one.";
                    return false;
                }
                // The last colour may lack its ";": for "\blue255}" the brace completes the entry.
                if (current.destination == Destination::ColorTable && pendingColor_) addColor();
                current = groups.back();
                groups.pop_back();
            } else if (c == '\\') {
                ++pos_;
                controlWord(current);
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks only wrap the source; paragraphs come from \par.
                ++pos_;
            } else {
                ++pos_;
                text(current, std::string(1, c));
            }
        }
        if (!groups.empty()) {
            error = "The RTF document ends inside a group.";
            return false;
        }
        // A final \par opens a paragraph that gets no text; it is dropped, but the first one stays
        // so the list is never empty.
        if (doc_.paragraphs.back().runs.empty() && doc_.paragraphs.size() > 1) doc_.paragraphs.pop_back();
        return true;
    }

private:
    // Entered with pos_ just behind the backslash.
    void controlWord(Group& g) {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            if (c == '\\' || c == '{' || c == '}') {
                text(g, std::string(1, c));
            } else if (c == '\'') {
                // Two hex digits give one byte: \'e4 is 14 * 16 + 4 = 228. With fewer digits
                // nothing is added.
                int value = 0, digits = 0;
                while (digits < 2 && pos_ < in_.size() && std::isxdigit(static_cast<unsigned char>(in_[pos_]))) {
                    const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(in_[pos_++])));
                    value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
                    ++digits;
                }
                if (digits == 2) text(g, std::string(1, static_cast<char>(value)));
            }
            return;   // \* and other symbols carry no text
        }
        std::string word;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) word += in_[pos_++];
        bool hasValue = false, negative = false;
        long value = 0;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
            // Further digits are consumed but ignored once the value has nine, so at most
            // 999999999 reaches the cast to int.
            if (value < 100000000) value = value * 10 + (in_[pos_] - '0');
            hasValue = true;
            ++pos_;
        }
        if (negative) value = -value;
        // One space ends the control word and is no text: "\b Text" yields "Text".
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        apply(g, word, hasValue, static_cast<int>(value));
    }

    void apply(Group& g, const std::string& word, bool hasValue, int value) {
        if (word == "fonttbl") g.destination = Destination::FontTable;
        else if (word == "colortbl") g.destination = Destination::ColorTable;
        // Words inside the tables must not touch the body style, hence the early returns.
        if (g.destination == Destination::ColorTable) {
            if (word == "red") color_.red = static_cast<uint8_t>(value), pendingColor_ = true;
            else if (word == "green") color_.green = static_cast<uint8_t>(value), pendingColor_ = true;
            else if (word == "blue") color_.blue = static_cast<uint8_t>(value), pendingColor_ = true;
            return;
        }
        if (g.destination == Destination::FontTable) {
            if (word == "f") fontIndex_ = hasValue ? value : 0;
            else if (word == "fcharset" && fontIndex_ == 0) doc_.charset = value;
            return;
        }
        if (g.destination != Destination::Body) return;
        if (word == "cf") g.style.color = hasValue ? value : 0;
        else if (word == "b") g.style.bold = !hasValue || value != 0;
        else if (word == "fs") g.style.halfPoints = hasValue && value > 0 ? value : 24;
        else if (word == "par") doc_.paragraphs.push_back(RtfParagraph{doc_.paragraphs.back().tabStops, {}});
        else if (word == "pard") doc_.paragraphs.back().tabStops.clear();
        else if (word == "tx" && hasValue) doc_.paragraphs.back().tabStops.push_back(value);
        else if (word == "tab") text(g, "\t");
        else if (word == "plain") g.style = Style{};
    }

    void addColor() {
        doc_.colors.push_back(color_);
        color_ = RtfColor{};
        pendingColor_ = false;
    }

    void text(Group& g, const std::string& bytes) {
        switch (g.destination) {
            case Destination::Skip: return;
            case Destination::FontTable:
                if (fontIndex_ != 0) return;
                // Leaving index 0 keeps later fonts out of the name.
                if (bytes == ";") fontIndex_ = -1;   // font 0 is complete
                else if (!(doc_.fontName.empty() && bytes == " ")) doc_.fontName += bytes;
                return;
            case Destination::ColorTable:
                // In "\colortbl ;\red255;" the first ";" adds black as entry 0, and red becomes
                // entry 1.
                if (bytes == ";") addColor();
                return;
            case Destination::Body: break;
        }
        RtfColor color;
        // Index 0 and indexes outside the table give the default black.
        if (g.style.color > 0 && g.style.color < static_cast<int>(doc_.colors.size()))
            color = doc_.colors[static_cast<std::size_t>(g.style.color)];
        auto& runs = doc_.paragraphs.back().runs;
        // Bytes arrive singly, so a run grows until colour, weight or size changes.
        if (runs.empty() || runs.back().color != color || runs.back().bold != g.style.bold ||
            runs.back().halfPoints != g.style.halfPoints)
            runs.push_back(RtfRun{std::string(), color, g.style.bold, g.style.halfPoints});
        runs.back().text += bytes;
    }

    std::string_view in_;
    // The caller's object, filled directly, which is why a failed read leaves its partial result
    // there.
    RtfDocument& doc_;
    std::size_t pos_ = 0;
    RtfColor color_;
    bool pendingColor_ = false;
    // Font being described in the font table; -1 while none is.
    int fontIndex_ = -1;
};

}  // namespace

bool ReadRtf(std::string_view rtf, RtfDocument& document, std::string& error) {
    error.clear();
    return Reader(rtf, document).Run(error);
}

}  // namespace platform
