/*
 * Supplies the decisions behind the edit-with-button editors as plain functions of their
 * arguments: splitting a cell text, judging a typed character and placing the text and unit areas.
 * The filters only return a verdict on one character against the current text and selection, so
 * the caller has to act on it. Both rectangles use the same right-hand arithmetic, which makes the
 * unit area begin where the text area ends.
 */
#include "ESGEdit.h"

#include <algorithm>

#include "regional.h"

namespace components {

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsControlKey(unsigned char c) { return c == 8 || c == 9 || c == 13 || c == 27; }

// True when the selection covers a character equal to c.
bool SelectionHolds(const std::string& text, int selStart, int selLength, char c) {
    // A selection running past the end of the text is allowed, since substr shortens the length to
    // what is there.
    if (selLength <= 0 || selStart < 0 || selStart >= static_cast<int>(text.size())) return false;
    return text.substr(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selLength)).find(c) !=
           std::string::npos;
}

}  // namespace

UnitText SplitUnitText(const std::string& text) {
    std::size_t n = 0;
    while (n < text.size()) {
        const auto c = static_cast<unsigned char>(text[n]);
        if (!IsDigit(c) && c != ',' && c != '-' && c != '.') break;
        ++n;
    }
    // The text "12,5 kg" splits into "12,5" and " kg"; the blank stays with the unit.
    return {text.substr(0, n), text.substr(n)};
}

CharVerdict NumericCharFilter(unsigned char ch, const std::string& text, int selStart, int) {
    if (IsControlKey(ch) || IsDigit(ch)) return CharVerdict::Accept;
    if (ch == '-' && text.find('-') == std::string::npos && selStart == 0) return CharVerdict::Accept;
    return CharVerdict::Beep;
}

CharVerdict FloatCharFilter(unsigned char ch, const std::string& text, int selStart, int selLength) {
    constexpr char DS = platform::regional::DecimalSeparator;
    constexpr char TS = platform::regional::ThousandSeparator;
    if (!IsControlKey(ch) && !IsDigit(ch) && ch != ',' && ch != '-' && ch != '.') return CharVerdict::Drop;
    if (ch == static_cast<unsigned char>(DS) && text.find(DS) != std::string::npos &&
        !SelectionHolds(text, selStart, selLength, DS))
        return CharVerdict::Drop;
    if (ch == static_cast<unsigned char>(TS)) return CharVerdict::Drop;
    if (ch == '-' && (selStart != 0 || text.find('-') != std::string::npos) &&
        !SelectionHolds(text, selStart, selLength, '-'))
        return CharVerdict::Beep;
    return CharVerdict::Accept;
}

Rect EsgEditTextRect(int clientWidth, int clientHeight, int buttonWidth, int unitSpace, bool border) {
    const int inset = border ? 1 : 2;
    const int right = clientWidth - buttonWidth - 3 - unitSpace;
    // The last two values are width and height: client 100 x 20, button 15, unit space 20 and a
    // border give right 62, so width 61 and height 20.
    return {inset, inset, std::max(0, right - inset), clientHeight + 1 - inset};
}

Rect EsgUnitRect(int clientWidth, int clientHeight, int buttonWidth, int unitSpace) {
    return {clientWidth - buttonWidth - 3 - unitSpace, 2, unitSpace, clientHeight - 2};
}

}  // namespace components
