/*
 * Models a single-line edit without its window: it keeps the window text, the selection and the
 * modified flags, and decides what typing, pasting, dropping or setting a value does to them. The
 * window text is built as prefix, value and suffix; selection positions count from its start,
 * while checks and conversions work on the value alone. Keys enter through typeChar and keyDown,
 * which return a KeyOutcome telling the caller what is left to do. Values set by code pass through
 * setText, which validates, formats, resets the caret and clears the modified state, so paths that
 * count as edits call setModified(true) afterwards.
 */
#include "ExtEdit.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "text1252.h"
#include "regional.h"

namespace components {

namespace {

// Examples in the comments below write ',' for DS and '.' for TS.
constexpr char DS = platform::regional::DecimalSeparator;
constexpr char TS = platform::regional::ThousandSeparator;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool StartsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// The digits of a non-negative value in fixed notation with the given decimals, '.' as the point.
std::string FixedDigits(double value, int precision) {
    precision = std::clamp(precision, 0, 18);
    // The largest double has 309 integer digits, so with a sign, the point and the 18 decimals
    // allowed above the result fits.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

// "-0,00" and the like read as zero without a sign.
void DropNegativeZero(std::string& s) {
    if (!s.empty() && s[0] == '-' &&
        s.find_first_not_of("0,.", 1) == std::string::npos)
        s.erase(0, 1);
}

// Converting a NaN or an out-of-range double to int32_t is undefined in C++, so those cases are
// answered before the cast: NaN gives 0, the others the nearest limit.
int32_t ClampToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (v <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

// ---- Label placement -------------------------------------------------------------------------

LabelGeometry PlaceLabel(TLabelPosition position, int L, int T, int W, int H, int lw, int lh, int tw,
                         int m) {
    // The first three cases shift x left by tw, the three ending in Left only by m. With L = 100,
    // T = 10, H = 21, tw = 40, lh = 13 and m = 3, lpLeftCenter gives {57, 14} and lpLeftCenterLeft
    // gives {97, 14}.
    switch (position) {
        case TLabelPosition::lpLeftTop: return {L - tw - m, T};
        case TLabelPosition::lpLeftCenter: return {L - tw - m, T + (H - lh) / 2};
        case TLabelPosition::lpLeftBottom: return {L - tw - m, T + H - lh};
        case TLabelPosition::lpTopLeft: return {L, T - lh - m};
        case TLabelPosition::lpBottomLeft: return {L, T + H + m};
        case TLabelPosition::lpLeftTopLeft: return {L - m, T};
        case TLabelPosition::lpLeftCenterLeft: return {L - m, T + (H - lh) / 2};
        case TLabelPosition::lpLeftBottomLeft: return {L - m, T + H - lh};
        case TLabelPosition::lpTopCenter: return {L + (W - lw) / 2, T - lh - m};
        case TLabelPosition::lpBottomCenter: return {L + (W - lw) / 2, T + H + m};
    }
    return {L, T};
}

std::string VersionText(uint32_t packed) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", (packed >> 24) & 0xFF, (packed >> 16) & 0xFF,
                  (packed >> 8) & 0xFF, packed & 0xFF);
    return buf;
}

// ---- Values ----------------------------------------------------------------------------------

TextKind Classify(const std::string& text) {
    // Every flag below would stay true for an empty text, so it is answered here. Callers that
    // accept an empty value must test for it themselves, as setText does.
    if (text.empty()) return TextKind::Text;
    bool allInteger = true, allFloat = true, allHex = true;
    int dsCount = 0, minusCount = 0;
    int lastTs = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(c == '-' || IsDigit(c))) allInteger = false;
        if (!(c == ',' || c == '-' || c == '.' || IsDigit(c))) allFloat = false;
        if (c == static_cast<unsigned char>(TS)) {
            // A grouped number cannot start with TS, and two TS closer than three positions rule
            // out a float: "1.2.3" fails, while "1.234.567" has them at 1 and 5 and passes.
            if (i == 0 || (lastTs >= 0 && static_cast<int>(i) - lastTs < 3)) allFloat = false;
            lastTs = static_cast<int>(i);
        }
        if (!(c == '-' || IsHexDigit(c))) allHex = false;
        if (c == static_cast<unsigned char>(DS)) ++dsCount;
        if (c == '-') ++minusCount;
    }
    TextKind kind = TextKind::Text;
    // Digits alone satisfy all three flags, so the order decides: "12" is Integer, "1F" is Hex and
    // "1,5" is Float. Code that accepts hex input must therefore accept Integer as well.
    if (allHex && !allInteger) kind = TextKind::Hex;
    if (allInteger) kind = TextKind::Integer;
    else if (allFloat) kind = TextKind::Float;
    // A second DS or a second minus overrides whatever was found above.
    if (dsCount > 1 || minusCount > 1) kind = TextKind::Text;
    return kind;
}

// Rewrites the text into the form std::from_chars reads, so the result does not depend on the C
// locale: "1.234,5" becomes "1234.5". Text that is not entirely a number gives 0, as does an empty
// or blank one.
double Parse(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == TS) continue;
        s += (c == DS) ? '.' : c;
    }
    // Blanks around the number are allowed.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // std::from_chars takes a leading minus but no plus.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    double value = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end pointer check rejects trailing characters, so "12x" is 0 and not 12. The finite
    // check is needed because from_chars also reads words such as "inf" and "nan".
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value)) return 0;
    return value;
}

// Adds the digits from right to left and saturates at INT32_MAX: "7FFFFFFF" is just reached,
// "80000000" gives the same result. Characters that are no hex digit count as 0 but still take up
// a place.
int32_t HexValue(const std::string& text) {
    int64_t sum = 0;
    int64_t weight = 1;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const unsigned char c = static_cast<unsigned char>(*it);
        int digit = 0;
        if (IsDigit(c)) digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        // Zero digits skip the range check, so leading zeros beyond the eighth place do no harm:
        // "000000001F" is 31.
        if (digit != 0) {
            if (weight > INT32_MAX) return INT32_MAX;
            sum += digit * weight;
            if (sum > INT32_MAX) return INT32_MAX;
        }
        // The weight stops growing once it has passed INT32_MAX, at 16^8, which keeps a very long
        // text from overflowing int64_t.
        if (weight <= INT32_MAX) weight *= 16;
    }
    return static_cast<int32_t>(sum);
}

std::string HexText(int64_t value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude has no int64_t
    // form. -255 becomes "-FF".
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(magnitude));
    return negative ? std::string("-") + buf : std::string(buf);
}

// Walks the text once, with capitalise saying whether the next letter starts a word. Only ASCII
// letters change case. The tests after each character look at the text already rewritten, so
// "mcdonald" reads "Mc" at p = 2 and ends as "McDonald".
std::string MixedCase(const std::string& text) {
    static const std::string separators = " \"$()*,-./:[\\]";
    std::string r = text;
    const int n = static_cast<int>(r.size());
    bool capitalise = true;
    for (int p = 1; p <= n; ++p) {
        char& c = r[p - 1];
        if (separators.find(c) != std::string::npos) {
            capitalise = true;
        } else if (capitalise) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            capitalise = false;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
        if ((p == 2 && r.compare(0, 2, "Mc") == 0) || (p == 3 && r.compare(0, 3, "Mac") == 0))
            capitalise = true;
        const auto mc = r.find(" Mc");
        // mc is the 0-based index of the blank and p is 1-based, so mc + 3 is the 'c' of the first
        // " Mc" in the text, and the letter after it becomes a capital.
        if (mc != std::string::npos && p == static_cast<int>(mc) + 3 && p > 2) capitalise = true;
        if (p > n - 3) {
            if (p >= 2 && r.compare(p - 2, 2, " I") == 0) capitalise = true;
            if (p >= 3 && r.compare(p - 3, 3, " II") == 0) capitalise = true;
        }
    }
    return r;
}

// Fixed notation with DS as the point and no grouping. The sign of a zero is dropped after
// rounding, because a small negative value only turns into zero there: -0.001 with two decimals is
// "-0,00" first, then "0,00".
std::string FormatFixed(double value, int precision) {
    if (!std::isfinite(value)) value = 0;
    std::string s = FixedDigits(value, precision);
    for (char& c : s)
        if (c == '.') c = DS;
    DropNegativeZero(s);
    return s;
}

std::string FormatGrouped(double value, int precision) {
    std::string s = FormatFixed(value, precision);
    const std::size_t begin = (!s.empty() && s[0] == '-') ? 1 : 0;
    std::size_t end = s.find(DS);
    if (end == std::string::npos) end = s.size();
    // Inserting from the right keeps the positions still to come valid. For "1234567,50" i is 7,
    // then 4, then 1, giving "1.234.567,50". The bound begin + 3 prevents a TS directly after the
    // sign or at the front, and keeps i - 3 from wrapping.
    for (std::size_t i = end; i > begin + 3; i -= 3) s.insert(i - 3, 1, TS);
    return s;
}

std::string FormatGeneral(double value, int significantDigits) {
    if (!std::isfinite(value)) value = 0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general,
                             std::clamp(significantDigits, 1, 17));
    std::string s(buf, res.ptr);
    std::string out;
    const auto e = s.find('e');
    // Without an exponent e is npos and substr returns the whole text.
    std::string mantissa = s.substr(0, e);
    for (char& c : mantissa)
        if (c == '.') c = DS;
    out = mantissa;
    if (e != std::string::npos) {
        // Exponent as "E" followed by the signed exponent without leading zeros ("1E20", "1E-5").
        int exponent = std::atoi(s.c_str() + e + 1);
        out += "E" + std::to_string(exponent);
    }
    DropNegativeZero(out);
    return out;
}

bool IsUrl(const std::string& value) {
    if (value.find("://") != std::string::npos) return true;
    const auto at = value.find('@');
    if (at != std::string::npos && at > 0) return true;
    return StartsWith(LowerCase1252(value), "www.");
}

// ---- Text model ------------------------------------------------------------------------------

int ExtEditModel::integerPosition(const std::string& text) {
    // Returns the 1-based position of DS once every TS is gone, or one past the end when there is
    // none. Callers subtract 1 to get the number of characters before DS: "1.234,5" gives 5, so 4.
    // A minus counts as one of them.
    std::string s;
    for (char c : text)
        if (c != TS) s += c;
    const auto p = s.find(DS);
    return p == std::string::npos ? static_cast<int>(s.size()) + 1 : static_cast<int>(p) + 1;
}

void ExtEditModel::clampSelection() {
    const int n = static_cast<int>(windowText_.size());
    // The start has to be clamped first, because the room left for the length depends on it.
    // Afterwards both can index windowText_ without leaving it, which replaceSelection relies on.
    selStart_ = std::clamp(selStart_, 0, n);
    selLength_ = std::clamp(selLength_, 0, n - selStart_);
}

void ExtEditModel::setSelection(int start, int length) {
    selStart_ = start;
    selLength_ = length;
    clampSelection();
}

std::string ExtEditModel::selectedValueText() const {
    const std::string v = text();
    const int c = std::clamp(caretInValue(), 0, static_cast<int>(v.size()));
    // substr stops at the end of the value, so a selection that reaches into the suffix yields
    // only its part of the value.
    return v.substr(static_cast<std::size_t>(c), static_cast<std::size_t>(selLength_));
}

// Takes the value out of the window text. Prefix and suffix are each removed only when present.
std::string ExtEditModel::text() const {
    std::string t = windowText_;
    if (!prefix_.empty() && StartsWith(t, prefix_)) t.erase(0, prefix_.size());
    // Only a suffix that is there is removed.
    if (!suffix_.empty() && EndsWith(t, suffix_)) t.erase(t.size() - suffix_.size());
    return t;
}

// Writes the value without any check or formatting and leaves the modified flags alone. The
// selection is only clamped to the new length, not moved with the text, so callers that change the
// length place the caret themselves.
void ExtEditModel::setValueRaw(const std::string& value) {
    windowText_ = prefix_ + value + suffix_;
    clampSelection();
}

// Replaces the value as a whole. Text that does not suit a numeric or hex type becomes "0", while
// an empty text stays empty for every type. With etMoney and two decimals "1234,5" becomes
// "1.234,50".
void ExtEditModel::setText(const std::string& value) {
    std::string v = value;
    if (!v.empty()) {
        const TextKind kind = Classify(v);
        switch (editType_) {
            case TExtEditType::etNumeric:
                if (kind != TextKind::Integer) v = "0";
                break;
            case TExtEditType::etFloat:
            case TExtEditType::etMoney:
                if (kind == TextKind::Text || kind == TextKind::Hex) v = "0";
                break;
            case TExtEditType::etHex:
                if (kind != TextKind::Integer && kind != TextKind::Hex) v = "0";
                break;
            default: break;
        }
    }
    // A precision of 0 or below leaves the digits as they were given.
    if (precision_ > 0 && !v.empty()) {
        if (editType_ == TExtEditType::etMoney) v = FormatGrouped(Parse(v), precision_);
        else if (editType_ == TExtEditType::etFloat) v = FormatFixed(Parse(v), precision_);
    }
    if (editType_ == TExtEditType::etHex) v = UpperCase1252(v);
    setValueRaw(v);
    // These resets come last, so a caller that wants another caret, or wants the change to count
    // as modified, must say so after this call.
    selStart_ = 0;
    selLength_ = 0;
    setModified(false);
}

double ExtEditModel::floatValue() const {
    const std::string v = text();
    switch (editType_) {
        case TExtEditType::etNumeric:
        case TExtEditType::etFloat:
            return v.empty() ? 0 : Parse(v);
        case TExtEditType::etMoney: {
            std::string s;
            for (char c : v)
                if (c != TS) s += c;
            // A value still being typed may end in DS or be just a minus. Neither is an error:
            // "12," reads as 12 and "-" as 0.
            if (!s.empty() && s.back() == DS) s.pop_back();
            if (s.empty() || s == "-") return 0;
            return Parse(s);
        }
        case TExtEditType::etHex:
            return v.empty() ? 0 : HexValue(v);
        default:
            return 0;
    }
}

// Turns the number into text for the current type and sends it through setText. A value that is
// not finite counts as 0.
void ExtEditModel::setFloatValue(double value) {
    if (!std::isfinite(value)) value = 0;
    switch (editType_) {
        case TExtEditType::etNumeric:
            // Whole numbers only: the value rounded, without grouping.
            setText(FormatFixed(std::round(value), 0));
            break;
        case TExtEditType::etFloat:
        case TExtEditType::etMoney:
            // A negative precision means no fixed number of decimals, so the general format is
            // used. moneyGrouping then applies autoThousandSeparator_, which setText does not look
            // at.
            setText(precision_ < 0 ? FormatGeneral(value) : FormatFixed(value, precision_));
            if (editType_ == TExtEditType::etMoney) moneyGrouping();
            break;
        case TExtEditType::etHex:
            // The fraction is cut off, not rounded, and the result is limited to 32 bits, the
            // range HexValue can return for positive numbers.
            setText(HexText(ClampToInt32(std::trunc(value))));
            break;
        default:
            break;
    }
    setModified(true);
}

// Whole numbers are written from the integer itself, so no digits are lost through a double. Only
// the money path goes on to moneyGrouping, which limits the integer part to the 32-bit range.
void ExtEditModel::setIntValue(int64_t value) {
    switch (editType_) {
        case TExtEditType::etNumeric:
        case TExtEditType::etFloat:
            setText(std::to_string(value));
            break;
        case TExtEditType::etMoney:
            setText(std::to_string(value));
            moneyGrouping();
            break;
        case TExtEditType::etHex:
            setText(HexText(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
            break;
        default:
            break;
    }
    setModified(true);
}

// Has no effect while loading or when ReadOnly is set, in either direction. Otherwise it brings
// both flags into step: replaceSelection raises nativeModified_ alone, and tail later passes that
// on through here.
void ExtEditModel::setModified(bool value) {
    if (loading || ReadOnly) return;
    nativeModified_ = value;
    modifiedMirror_ = value;
}

void ExtEditModel::setEditType(TExtEditType type) {
    if (type == editType_) return;
    // The new type must be stored before the conversions below, because setIntValue and
    // setFloatValue choose their format by it.
    editType_ = type;
    if (type == TExtEditType::etPassword) canUndo_ = false;
    // Text that already suits the new type stays as it is and is not reformatted. Anything else,
    // an empty value included, becomes 0 for the numeric and hex types.
    const TextKind kind = Classify(text());
    switch (type) {
        case TExtEditType::etNumeric:
            if (kind != TextKind::Integer) setIntValue(0);
            break;
        case TExtEditType::etFloat:
        case TExtEditType::etMoney:
            if (kind == TextKind::Text || kind == TextKind::Hex) setFloatValue(0);
            break;
        case TExtEditType::etHex:
            if (kind != TextKind::Integer && kind != TextKind::Hex) setIntValue(0);
            break;
        default: break;
    }
}

void ExtEditModel::setPrecision(int16_t precision) {
    if (precision == precision_) return;
    // Other types ignore the call altogether, so the edit type has to be set to etFloat or etMoney
    // before the precision.
    if (editType_ != TExtEditType::etFloat && editType_ != TExtEditType::etMoney) return;
    precision_ = precision;
    const TextKind kind = Classify(text());
    if (kind == TextKind::Text || kind == TextKind::Hex) setFloatValue(0);
    else setFloatValue(floatValue());
}

void ExtEditModel::setPrefix(const std::string& prefix) {
    // The value must be read before prefix_ changes, since text() strips whatever prefix_ holds at
    // that moment. The final setText puts the caret at 0 and clears the modified state.
    const std::string v = text();
    prefix_ = prefix;
    setValueRaw(v);
    setText(v);
}

void ExtEditModel::setSuffix(const std::string& suffix) {
    // Read first for the same reason as in setPrefix: with the new suffix stored, text() would
    // leave the old one in the value.
    const std::string v = text();
    suffix_ = suffix;
    setValueRaw(v);
    setText(v);
}

void ExtEditModel::setAutoThousandSeparator(bool value) {
    autoThousandSeparator_ = value;
    if (editType_ == TExtEditType::etFloat || editType_ == TExtEditType::etMoney) moneyGrouping();
}

// Regroups the integer part and keeps the fraction exactly as typed, so half-entered decimals
// survive. An empty value would come out as "0" and a lone minus as "-0", which is why the typing
// and Delete paths test for both first.
void ExtEditModel::moneyGrouping() {
    const std::string v = text();
    int caret = caretInValue();
    std::string sign;
    if (!v.empty() && v[0] == '-') sign = "-";
    std::string fraction;
    const auto ds = v.find(DS);
    if (ds != std::string::npos) fraction = v.substr(ds, 255);
    // The integer part, clamped to the signed 32-bit range instead of overflowing.
    const double whole = static_cast<double>(ClampToInt32(std::trunc(std::fabs(floatValue()))));
    // The two decimals are there only so that a DS exists for the next line to cut at.
    std::string grouped = autoThousandSeparator_ ? FormatGrouped(whole, 2) : FormatFixed(whole, 2);
    grouped = grouped.substr(0, grouped.find(DS));
    const std::string nv = sign + grouped + fraction;
    setValueRaw(nv);
    // Shifting by the change in length keeps the caret's distance from the end of the value:
    // "1234" with the caret at 4 becomes "1.234" with the caret at 5.
    caret += static_cast<int>(nv.size()) - static_cast<int>(v.size());
    setSelection(static_cast<int>(prefix_.size()) + std::max(caret, 0), 0);
}

void ExtEditModel::selectValue(bool showUrl) {
    const std::string v = text();
    const int p = static_cast<int>(prefix_.size());
    int start = 0;
    if (!prefix_.empty() && p > start) start = p;
    if (!suffix_.empty()) start = p;
    // For a URL the part up to and including "://" or "mailto:" stays outside the selection. With
    // a four-letter scheme the start is p + 4 + 3.
    if (showUrl) {
        const auto scheme = v.find("://");
        if (scheme != std::string::npos) start = p + static_cast<int>(scheme) + 3;
        const auto mailto = v.find("mailto:");
        if (mailto != std::string::npos) start = p + static_cast<int>(mailto) + 7;
    }
    // The selection covers at most the value itself, never the suffix.
    const int end = std::min(start + static_cast<int>(v.size()), p + static_cast<int>(v.size()));
    setSelection(start, std::max(0, end - start));
}

void ExtEditModel::caretBeforeDecimal() {
    const auto ds = text().find(DS);
    // Without a DS the caret goes to the start of the value.
    setSelection(static_cast<int>(prefix_.size() + (ds == std::string::npos ? 0 : ds)), 0);
}

// Basic editing step for typed characters; an empty insert deletes the selection. An insert that
// would exceed MaxLength is refused as a whole, not shortened, and the limit counts prefix and
// suffix too.
void ExtEditModel::replaceSelection(const std::string& insert) {
    if (ReadOnly) return;
    if (MaxLength > 0 &&
        static_cast<int>(windowText_.size()) - selLength_ + static_cast<int>(insert.size()) > MaxLength)
        return;
    windowText_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), insert);
    selStart_ += static_cast<int>(insert.size());
    selLength_ = 0;
    nativeModified_ = true;
}

void ExtEditModel::deleteSelection() {
    if (selLength_ > 0) replaceSelection("");
}

// Removes the first minus, or puts one in front of the value, wherever the caret is. The caret
// moves with its neighbouring character but never back into the prefix, and a selection is
// dropped.
void ExtEditModel::toggleSign() {
    std::string v = text();
    const int p = static_cast<int>(prefix_.size());
    int caret = selStart_;
    const auto minus = v.find('-');
    if (minus == std::string::npos) {
        v.insert(0, 1, '-');
        ++caret;
    } else {
        v.erase(minus, 1);
        caret = std::max(caret - 1, p);
    }
    setValueRaw(v);
    setSelection(caret, 0);
    setModified(true);
}

// Common end of a typed key. Branches that return earlier skip it, and with it the automatic tab
// and the lookup refresh.
void ExtEditModel::tail(KeyOutcome& out) {
    if (TabOnFullLength && LengthLimit > 0 && selLength_ == 0 &&
        integerPosition(text()) - 1 >= LengthLimit && selStart_ == LengthLimit)
        out.postTab = true;
    if (nativeModified_) setModified(true);
    out.refreshLookup = true;
}

// Tells whether a separator at the caret would clash with the TS already there. It passes only
// when there is no TS or the nearest one is exactly three places away: in "1.234" the caret at 5
// gives a distance of 3 and is accepted, at 4 it is 2 and refused.
bool ExtEditModel::breaksGrouping(const std::string& value, int caret) const {
    std::string s = value;
    int c = caret;
    bool seen = false;
    int smallest = INT_MAX;
    for (auto p0 = s.find(TS); p0 != std::string::npos; p0 = s.find(TS)) {
        const int p = static_cast<int>(p0) + 1;
        const int d = std::abs(p - c);
        seen = true;
        smallest = std::min(smallest, d);
        if (d < 3) return true;
        if (p >= c) break;
        // Caret and text are both cut behind the TS just examined, so the next distance is
        // measured from the same origin.
        c -= p;
        s = s.substr(p0 + 1);
    }
    return seen && smallest > 3;
}

// Handles a character for etFloat and etMoney after typeChar has applied the general rules. The
// order of the tests matters: separators are settled first, then a full fraction, then the sign,
// and only then is the text edited.
KeyOutcome ExtEditModel::floatInput(unsigned char ch, KeyMods) {
    KeyOutcome out;
    const bool money = editType_ == TExtEditType::etMoney;
    const unsigned char ds = static_cast<unsigned char>(DS), ts = static_cast<unsigned char>(TS);
    if (!money) {
        if (ch == ',' && ds != ',' && ts != ',') return out;
        if (ch == '.' && ds != '.' && ts != '.') return out;
    }
    const bool accepted = ch == 8 || ch == 9 || ch == 13 || ch == '-' || IsDigit(ch) ||
                          (!money && (ch == ',' || ch == '.')) || (money && ch == ds);
    if (!accepted) {
        tail(out);
        return out;
    }
    const std::string v = text();
    const int c = std::clamp(caretInValue(), 0, static_cast<int>(v.size()));
    const bool hasSel = selLength_ > 0;
    const auto dsPos = v.find(DS);
    const int p = static_cast<int>(prefix_.size());

    // A DS typed when the value already has one moves the caret behind it instead of adding
    // another. With precision 0 the key is ignored.
    if (ch == ds && (money || selectedValueText().find(DS) == std::string::npos)) {
        if (dsPos != std::string::npos || precision_ == 0) {
            if (precision_ > 0) {
                std::string nv = v;
                if (money && selLength_ == static_cast<int>(v.size()) && !v.empty()) {
                    nv = std::string("0") + DS + "0";
                    setValueRaw(nv);
                }
                // find cannot fail here: with a positive precision this branch is entered only if
                // the value has a DS, and the "0,0" put in for a fully selected money value has
                // one too.
                setSelection(p + static_cast<int>(nv.find(DS)) + 1, 0);
            }
            return out;
        }
    }
    if (!money && ch == ',' && v.find(',') != std::string::npos &&
        selectedValueText().find(',') == std::string::npos && ts != ',')
        return out;
    if ((ch == ts || ch == ds) && breaksGrouping(v, c)) return out;
    if (precision_ > 0 && !hasSel && dsPos != std::string::npos && c > static_cast<int>(dsPos) &&
        (IsDigit(ch) || ch == ds)) {
        const int fraction = static_cast<int>(v.size() - dsPos - 1);
        // When all decimals are used, a digit overwrites the one to the right of the caret, done
        // by selecting that character first. With precision 2, "1,25" and the caret at 2, typing 9
        // gives "1,95"; at the end of the value the key is ignored.
        if (fraction >= precision_) {
            if (IsDigit(ch) && c < static_cast<int>(v.size()) && IsDigit(static_cast<unsigned char>(v[c])))
                setSelection(selStart_, 1);
            else
                return out;
        }
    }
    // A DS in an empty value gets a leading zero, and the caret goes behind both characters.
    if (c == 0 && v.empty() && ch == ds) {
        setValueRaw(std::string("0") + DS);
        setSelection(p + 2, 0);
        setModified(true);
        return out;
    }
    // With a selection the minus is typed over it instead, so a new negative number can be started
    // on a selected value.
    if (ch == '-' && !hasSel) {
        toggleSign();
        return out;
    }
    if (ch == 8) {
        if (selLength_ == 0 && selStart_ > 0) setSelection(selStart_ - 1, 1);
        replaceSelection("");
    } else if (ch != 9 && ch != 13) {
        replaceSelection(std::string(1, static_cast<char>(ch)));
    }
    if (money) {
        const std::string nv = text();
        // Regrouping waits until there is a digit to group; otherwise deleting the last digit
        // would bring back a "0".
        if (!nv.empty() && nv != "-" && ch != ds) {
            if (nativeModified_) setModified(true);
            moneyGrouping();
        }
    }
    tail(out);
    return out;
}

// Applies the rules common to all types, then those of the edit type. A character that is refused
// leaves the text as it was.
KeyOutcome ExtEditModel::typeChar(unsigned char ch, KeyMods mods) {
    KeyOutcome out;
    const bool hasSel = selLength_ > 0;
    const int p = static_cast<int>(prefix_.size());
    if (ch == 13) {
        if (!mods.ctrl) {
            out.callKeyPress13 = true;
            out.propagate = true;
        }
        return out;
    }
    if (ch == 27) {
        out.propagate = true;
        return out;
    }
    if (mods.ctrl && (ch == 3 || ch == 22 || ch == 24)) {
        out.passToBase = true;
        return out;
    }
    // This has to come before the length and type checks, which compare ch with DS.
    if (ExcelStyleDecimalSeparator && ch == '.' && mods.keypad) ch = static_cast<unsigned char>(DS);
    // With no selection, a backspace at the start of the value would eat into the prefix.
    if (ch == 8 && !prefix_.empty() && selStart_ <= p && !hasSel) return out;
    if (LengthLimit > 0) {
        const int before = integerPosition(text()) - 1;
        const auto dsWin = windowText_.find(DS);
        // The limit covers only the characters before DS, so decimals can still be typed behind
        // it. The position is looked up in windowText_ because selStart_ counts from there too.
        if (before >= LengthLimit && !hasSel &&
            (dsWin == std::string::npos || selStart_ <= static_cast<int>(dsWin)) && ch != 8 &&
            ch != static_cast<unsigned char>(DS))
            return out;
        if (ch == 8) {
            std::string v = text();
            const int c = std::clamp(caretInValue(), 0, static_cast<int>(v.size()));
            if (hasSel) v.erase(static_cast<std::size_t>(c), static_cast<std::size_t>(selLength_));
            else if (c > 0) v.erase(static_cast<std::size_t>(c - 1), 1);
            // Deleting DS joins the fraction to the integer part. With a limit of 3, "123,45"
            // would become "12345", so the backspace is refused.
            if (integerPosition(v) - 1 > LengthLimit) return out;
        }
    }
    if (ch == 10 && mods.ctrl) return out;
    const bool numberType = editType_ == TExtEditType::etNumeric || editType_ == TExtEditType::etFloat ||
                            editType_ == TExtEditType::etMoney;
    if (ch == '-' && numberType && !Signed) return out;

    auto typeIt = [&](unsigned char c) {
        if (c == 8) {
            // A backspace is carried out by selecting the character to the left and replacing it
            // with nothing; the test against p protects the prefix.
            if (selLength_ == 0 && selStart_ > p) setSelection(selStart_ - 1, 1);
            replaceSelection("");
        } else if (c != 9 && c != 13) {
            replaceSelection(std::string(1, static_cast<char>(c)));
        }
    };
    const bool control = ch == 8 || ch == 9 || ch == 13;

    switch (editType_) {
        case TExtEditType::etString:
        case TExtEditType::etPassword:
            typeIt(ch);
            break;
        case TExtEditType::etNumeric:
            if (ch == '-') {
                toggleSign();
                return out;
            }
            if (control || IsDigit(ch)) typeIt(ch);
            break;
        case TExtEditType::etFloat:
        case TExtEditType::etMoney:
            return floatInput(ch, mods);
        case TExtEditType::etUppercase:
            typeIt(static_cast<unsigned char>(UpperCase1252(std::string(1, static_cast<char>(ch)))[0]));
            break;
        case TExtEditType::etLowerCase:
            typeIt(static_cast<unsigned char>(LowerCase1252(std::string(1, static_cast<char>(ch)))[0]));
            break;
        case TExtEditType::etMixedCase: {
            const int caret = selStart_;
            const std::string before = windowText_;
            typeIt(ch);
            // One letter can change the case of others, so the whole value is converted again. The
            // comparison skips this when the character was refused, for example by MaxLength. The
            // caret is then set from its position before typing.
            if (windowText_ != before && ch != 8) {
                setValueRaw(MixedCase(text()));
                setSelection(caret + 1, 0);
            }
            break;
        }
        case TExtEditType::etRange: {
            const bool sep = ch == ',' || ch == '-' || ch == ';';
            if (sep) {
                const std::string v = text();
                const int c = std::clamp(caretInValue(), 0, static_cast<int>(v.size()));
                auto isSep = [](char x) { return x == ',' || x == '-' || x == ';'; };
                const int after = c + (hasSel ? selLength_ : 0);
                // A separator needs something other than a separator on both sides and cannot come
                // first. In "1-5" a ',' at caret 1 is refused because '-' follows. The character
                // after the selection is tested, since the selection is about to be replaced.
                if (c == 0 || isSep(v[c - 1]) || (after < static_cast<int>(v.size()) && isSep(v[after])))
                    break;
                typeIt(ch);
            } else if (control || IsDigit(ch)) {
                typeIt(ch);
            }
            break;
        }
        case TExtEditType::etHex:
            if (control || ch == '-' || IsHexDigit(ch)) typeIt(ch);
            break;
        case TExtEditType::etAlphaNumeric:
            if (control || IsDigit(ch) || IsAsciiLetter(ch)) typeIt(ch);
            break;
        case TExtEditType::etValidChars:
            if (ch == 8 || ValidChars.find(static_cast<char>(ch)) != std::string::npos) typeIt(ch);
            break;
    }
    tail(out);
    return out;
}

// Keeps caret and selection out of prefix and suffix for the navigation keys. Where there is none
// to protect, the key goes to the base control through passToBase.
KeyOutcome ExtEditModel::keyDown(EditKey key, KeyMods mods, bool) {
    KeyOutcome out;
    const int p = static_cast<int>(prefix_.size());
    const int valueEnd = p + static_cast<int>(text().size());
    const int selEnd = selStart_ + selLength_;
    switch (key) {
        case EditKey::Tab:
        case EditKey::Enter:
            if (key == EditKey::Enter && !mods.ctrl && ReturnIsTab) {
                out.postTab = true;
                return out;
            }
            out.passToBase = true;
            return out;
        case EditKey::Escape:
            if (canUndo_) {
                setText(focusText_);
                selectValue(false);
                setModified(false);
            }
            out.propagate = true;
            return out;
        case EditKey::Right:
            if (!suffix_.empty() && selEnd >= valueEnd && !mods.shift) {
                setSelection(valueEnd, 0);
                return out;
            }
            if (!suffix_.empty() && selEnd >= valueEnd) return out;
            out.passToBase = true;
            return out;
        case EditKey::Left:
            if (!prefix_.empty() && selEnd <= p) return out;
            out.passToBase = true;
            return out;
        case EditKey::End:
            if (!suffix_.empty()) {
                if (mods.shift) setSelection(selStart_, valueEnd - selStart_);
                else setSelection(valueEnd, 0);
                return out;
            }
            out.passToBase = true;
            return out;
        case EditKey::Home:
            if (!prefix_.empty()) {
                // Shift+Home selects the whole value, whatever the caret position was.
                if (mods.shift) setSelection(p, valueEnd - p);
                else setSelection(p, 0);
                return out;
            }
            out.passToBase = true;
            return out;
        case EditKey::Backspace:
            // Only the modified state is handled here; the character itself is removed when code 8
            // arrives in typeChar.
            if (!prefix_.empty() && selStart_ > p + 1) setModified(true);
            return out;
        case EditKey::Delete: {
            if (selStart_ < p) return out;  // the prefix is never deleted
            if (!suffix_.empty() && selEnd >= valueEnd && selLength_ == 0) return out;
            // The deletion is tried on a copy, so the length limit and ReadOnly can still refuse
            // it before the window text changes. The count is cut at the end of the value, which
            // keeps the suffix whole.
            std::string v = text();
            const int c = std::clamp(selStart_ - p, 0, static_cast<int>(v.size()));
            const int n = selLength_ > 0 ? std::min(selLength_, static_cast<int>(v.size()) - c) : 1;
            if (c < static_cast<int>(v.size())) v.erase(static_cast<std::size_t>(c), static_cast<std::size_t>(n));
            if (LengthLimit > 0 && integerPosition(v) - 1 > LengthLimit) return out;
            if (ReadOnly) return out;
            const std::string before = windowText_;
            setValueRaw(v);
            setSelection(p + c, 0);
            if (windowText_ != before) nativeModified_ = true;
            setModified(true);
            afterKeyDown(key);
            out.refreshLookup = false;
            return out;
        }
        default:
            out.passToBase = true;
            return out;
    }
}

void ExtEditModel::afterKeyDown(EditKey key) {
    if (key == EditKey::Delete && editType_ == TExtEditType::etMoney) {
        const std::string v = text();
        if (!v.empty() && v != "-") moneyGrouping();
    }
    const int p = static_cast<int>(prefix_.size());
    // The part of the selection inside the prefix is cut off: start 1, length 5 and p = 3 become
    // start 3, length 3.
    if (selStart_ < p) setSelection(p, std::max(0, selLength_ - (p - selStart_)));
}

// Builds the value as it would be after the paste and checks that, not the clip alone, so a second
// minus or DS is caught. A refused paste returns false and changes nothing.
bool ExtEditModel::paste(const std::string& clipIn) {
    if (ReadOnly) return false;
    // A single-line edit takes the first line of a pasted text.
    std::string clip = clipIn.substr(0, clipIn.find_first_of("\r\n"));
    if (clip.empty()) return false;
    const std::string v = text();
    const int c = std::clamp(caretInValue(), 0, static_cast<int>(v.size()));
    const int sl = std::min(selLength_, static_cast<int>(v.size()) - c);
    if (MaxLength > 0 && static_cast<int>(v.size() + clip.size()) - sl > MaxLength) return false;
    const std::string nv = v.substr(0, static_cast<std::size_t>(c)) + clip + v.substr(static_cast<std::size_t>(c + sl));
    const int p = static_cast<int>(prefix_.size());
    // Computed before setText resets the selection. Text pasted over a selection stays selected;
    // otherwise the caret goes behind it.
    const int newStart = sl > 0 ? p + c : p + c + static_cast<int>(clip.size());
    const int newLen = sl > 0 ? static_cast<int>(clip.size()) : 0;
    auto allOf = [&](auto pred) {
        return std::all_of(nv.begin(), nv.end(), [&](char x) { return pred(static_cast<unsigned char>(x)); });
    };
    const bool hasMinus = nv.find('-') != std::string::npos;
    bool pasted = false;
    switch (editType_) {
        case TExtEditType::etString:
        case TExtEditType::etPassword:
            setText(nv);
            pasted = true;
            break;
        case TExtEditType::etNumeric:
            if (Classify(nv) == TextKind::Integer && (Signed || !hasMinus)) {
                setText(nv);
                pasted = true;
            }
            break;
        case TExtEditType::etFloat:
        case TExtEditType::etMoney: {
            const TextKind k = Classify(nv);
            if ((k == TextKind::Integer || k == TextKind::Float) &&
                (precision_ != 0 || clip.find(DS) == std::string::npos) && (Signed || !hasMinus)) {
                setText(nv);
                // Writes the number once more through the formatting of the type, so that the
                // precision also applies to pasted digits.
                setFloatValue(floatValue());
                pasted = true;
            }
            break;
        }
        case TExtEditType::etUppercase:
            setText(UpperCase1252(nv));
            pasted = true;
            break;
        case TExtEditType::etLowerCase:
            setText(LowerCase1252(nv));
            pasted = true;
            break;
        case TExtEditType::etMixedCase:
            setText(MixedCase(nv));
            pasted = true;
            break;
        case TExtEditType::etAlphaNumeric:
            if (allOf([](unsigned char x) { return IsDigit(x) || IsAsciiLetter(x); })) {
                setText(nv);
                pasted = true;
            }
            break;
        case TExtEditType::etValidChars:
            if (allOf([&](unsigned char x) { return ValidChars.find(static_cast<char>(x)) != std::string::npos; })) {
                setText(nv);
                pasted = true;
            }
            break;
        case TExtEditType::etRange:
        case TExtEditType::etHex:
            break;
    }
    if (!pasted) return false;
    // Formatting may have moved the characters of a money value, so newStart and newLen no longer
    // fit and the whole value is selected.
    if (editType_ == TExtEditType::etMoney && text().size() > 3) selectValue(false);
    else setSelection(newStart, newLen);
    setModified(true);
    return true;
}

void ExtEditModel::exitFormatting() {
    if (editType_ == TExtEditType::etFloat || editType_ == TExtEditType::etMoney) {
        if (text().empty()) setFloatValue(0);
        if (precision_ > 0) {
            // Reformatting is not an edit by the user, but setFloatValue marks the value as
            // modified, so the earlier state is saved and put back.
            const bool mirror = modifiedMirror_;
            setFloatValue(floatValue());
            setModified(mirror);
        }
    } else if (editType_ == TExtEditType::etNumeric && text().empty()) {
        setText("0");
    }
}

bool ExtEditModel::dropText(int charIndex, const std::string& dropped, bool ownDrag, bool copy) {
    if (ReadOnly) return false;
    const std::string line = dropped.substr(0, dropped.find_first_of("\r\n"));
    int index = charIndex;
    if (ownDrag) {
        // A drop onto the dragged selection itself has no effect.
        if (index >= selStart_ && index <= selStart_ + selLength_) return false;
        if (!copy) {
            const int start = selStart_, length = selLength_;
            windowText_.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
            // The index was measured before the dragged text was removed. With "abcdef", "ab"
            // dragged to 5 leaves "cdef" and index 3, giving "cdeabf".
            if (index > start) index -= length;
        }
    }
    const int p = static_cast<int>(prefix_.size());
    const int valueEnd = p + static_cast<int>(text().size());
    // The limits are taken after the removal above, so the text lands inside the value and not in
    // prefix or suffix.
    index = std::clamp(index, p, valueEnd);
    windowText_.insert(static_cast<std::size_t>(index), line);
    setSelection(index + static_cast<int>(line.size()), 0);
    nativeModified_ = true;
    return true;
}

}  // namespace components
