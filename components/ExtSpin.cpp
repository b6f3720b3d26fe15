/*
 * Holds the value of a spin edit as text and turns it into an integer, number, date, time or
 * hexadecimal value on demand. The getters parse the text and the setters clamp or limit the
 * value, format it and write the text back, so a step is a read, an addition and a write. Typed
 * characters go through typeChar, acceptsChar and insert, while keys and buttons end in step,
 * smartStep or pageStep. The caret is shared state too: it picks the date or time field and the
 * decimal place that a step changes. Dates and times keep what the text cannot show in a stored
 * number beside it.
 */
#include "ExtSpin.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "clock.h"
#include "regional.h"
#include "spin_common.h"

namespace components {

using namespace spin;

namespace {

// Splits at sep; false when a part is not 1..4 digits (blanks around the parts are allowed).
bool SplitNumbers(const std::string& text, char sep, std::vector<int>& parts) {
    // An empty part fails the whole split, so a text ending in the separator is refused. Signs are
    // refused too, which keeps the parts from being negative.
    parts.clear();
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(sep, start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto first = part.find_first_not_of(' ');
        if (first == std::string::npos) return false;
        part = part.substr(first, part.find_last_not_of(' ') - first + 1);
        // Four digits at most also means that stoi below cannot overflow.
        if (part.empty() || part.size() > 4) return false;
        for (char c : part)
            if (!IsDigit(static_cast<unsigned char>(c))) return false;
        parts.push_back(std::stoi(part));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// The month must be 1..12, since it indexes the table; ParseShortDate tests the month before it
// calls this.
unsigned DaysInMonth(int year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[month - 1];
}

// The floor drops the time of day, leaving a whole day number.
double Today() { return std::floor(platform::LocalNowDateTime()); }

}  // namespace

// Number text in the fixed regional form: digits, an optional sign and DS; nothing else.
bool ParseSpinNumber(const std::string& text, double& value) {
    std::string s = text;
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    // from_chars accepts a minus but no plus, so a leading plus is removed first.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    for (char& c : s) {
        // from_chars knows only the point as decimal mark. A point typed where DS is another
        // character is refused instead of being read as a decimal mark.
        if (c == DS) c = '.';
        else if (c == '.') return false;
    }
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end pointer check refuses trailing characters, and isfinite refuses the words inf and
    // nan, which from_chars would read. The output may already be written when this returns false,
    // so callers must test the result first.
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(value);
}

bool ParseSpinInteger(const std::string& text, int32_t& value) {
    std::string s = text;
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return false;
    s = s.substr(first, s.find_last_not_of(' ') - first + 1);
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number outside 32 bits gives an error code here and counts as unreadable; it is not
    // clamped.
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// ---- Dates and times -------------------------------------------------------------------------

bool MonthBeforeDay() {
    // Letter case in the format does not matter. Without a month field the answer is false; with a
    // month but no day field it is true.
    std::string f = platform::regional::ShortDateFormat;
    for (char& c : f) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto m = f.find('M'), d = f.find('D');
    return m != std::string::npos && (d == std::string::npos || m < d);
}

std::string FormatShortDate(double date) {
    int y = 0;
    unsigned m = 0, d = 0;
    // The floor, unlike a plain cast, also puts a negative date with a time of day on the right
    // day.
    platform::CivilFromDays(static_cast<long>(std::floor(date)), y, m, d);
    char buf[40];
    if (MonthBeforeDay())
        std::snprintf(buf, sizeof buf, "%02u%c%02u%c%04d", m, DateSep, d, DateSep, y);
    else
        std::snprintf(buf, sizeof buf, "%02u%c%02u%c%04d", d, DateSep, m, DateSep, y);
    return buf;
}

// Accepts day and month in the regional order with an optional year; a missing year is the current
// one. The output is written only on success.
bool ParseShortDate(const std::string& text, double& date) {
    std::vector<int> parts;
    if (!SplitNumbers(text, DateSep, parts) || parts.size() < 2 || parts.size() > 3) return false;
    int today_y = 0;
    unsigned today_m = 0, today_d = 0;
    platform::CivilFromDays(static_cast<long>(Today()), today_y, today_m, today_d);
    int day = parts[0], month = parts[1];
    if (MonthBeforeDay()) std::swap(day, month);
    int year = parts.size() == 3 ? parts[2] : today_y;
    if (parts.size() == 3 && year < 100) {
        // Two-digit years fall into the 100 years around today.
        year += (today_y / 100) * 100;
        // With today in 2024, 74 gives 2074 and stays, while 75 gives 2075 and becomes 1975. With
        // today in 2060, 10 gives 2010 and becomes 2110, while 11 stays 2011.
        if (year > today_y + 50) year -= 100;
        else if (year <= today_y - 50) year += 100;
    }
    // The order of the tests matters: DaysInMonth runs only once year and month are known to be in
    // range.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > static_cast<int>(DaysInMonth(year, static_cast<unsigned>(month))))
        return false;
    date = static_cast<double>(platform::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
    return true;
}

std::string FormatSpinTime(double time, bool showSeconds) {
    double fraction = time - std::floor(time);
    // Rounding to milliseconds before cutting to seconds keeps a time stored as a hair under
    // 12:34:56 from showing 55 seconds.
    int64_t ms = std::llround(fraction * kSecondsPerDay * 1000);
    // The remainder handles a fraction that rounds up to a full day: it shows as hour 0 of the
    // day, not as hour 24.
    int64_t seconds = (ms / 1000) % kSecondsPerDay;
    char buf[40];
    if (showSeconds)
        std::snprintf(buf, sizeof buf, "%d%c%02d%c%02d", static_cast<int>(seconds / 3600), TimeSep,
                      static_cast<int>(seconds / 60 % 60), TimeSep, static_cast<int>(seconds % 60));
    else
        std::snprintf(buf, sizeof buf, "%d%c%02d", static_cast<int>(seconds / 3600), TimeSep,
                      static_cast<int>(seconds / 60 % 60));
    return buf;
}

bool ParseTime(const std::string& text, double& time) {
    std::vector<int> parts;
    if (!SplitNumbers(text, TimeSep, parts) || parts.size() < 2 || parts.size() > 3) return false;
    const int h = parts[0], n = parts[1], s = parts.size() == 3 ? parts[2] : 0;
    if (h > 23 || n > 59 || s > 59) return false;
    // The result is a fraction of a day below 1; a caller that needs a day part must add it, as
    // timeValue does.
    time = static_cast<double>(h * 3600 + n * 60 + s) / kSecondsPerDay;
    return true;
}

double AddMonths(double date, int months) {
    const double whole = std::floor(date);
    int y = 0;
    unsigned m = 0, d = 0;
    platform::CivilFromDays(static_cast<long>(whole), y, m, d);
    // Counts months from zero so that year and month can be split by division. January 2024 less
    // one month is 24288 - 1 = 24287, which gives year 2023 and month 11 + 1 = 12.
    int total = y * 12 + static_cast<int>(m) - 1 + months;
    int ny = total / 12, nm = total % 12 + 1;
    // Division truncates toward zero, so a negative total can leave a month of zero or less; this
    // moves it into the year before.
    if (nm <= 0) {
        nm += 12;
        --ny;
    }
    // A result outside the years 1..9999 leaves the date unchanged, so a step there has no effect.
    if (ny < 1 || ny > 9999) return date;
    const unsigned nd = std::min(d, DaysInMonth(ny, static_cast<unsigned>(nm)));
    // The time of day is added back. 31 January 2024 plus one month becomes 29 February.
    return static_cast<double>(platform::DaysFromCivil(ny, static_cast<unsigned>(nm), nd)) + (date - whole);
}

DateField DateFieldAt(const std::string& text, int caret) {
    // A caret directly before a separator belongs to the field on its left. With separators at 2
    // and 5, carets 0..2 are the first field, 3..5 the second and later ones the year. A text
    // without separators counts as the year.
    const auto first = text.find(DateSep);
    const auto second = first == std::string::npos ? std::string::npos : text.find(DateSep, first + 1);
    const bool inFirst = first != std::string::npos && caret <= static_cast<int>(first);
    const bool inSecond = !inFirst && second != std::string::npos && caret <= static_cast<int>(second);
    if (MonthBeforeDay()) return inFirst ? DateField::Month : inSecond ? DateField::Day : DateField::Year;
    return inFirst ? DateField::Day : inSecond ? DateField::Month : DateField::Year;
}

double StepDateField(double date, DateField field, int direction) {
    if (field == DateField::Day) return date + direction;
    if (field == DateField::Month) return AddMonths(date, direction);
    return AddMonths(date, 12 * direction);
}

// ---- Limits ----------------------------------------------------------------------------------

int32_t SpinLimits::intWithin(int64_t value, bool limited) const {
    int64_t v = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
    // std::clamp is undefined when the lower bound exceeds the upper one, hence the max. With
    // limits 10 and 5 the result is 10.
    if (limited) v = std::clamp<int64_t>(v, MinValue, std::max(MinValue, MaxValue));
    return static_cast<int32_t>(v);
}

double SpinLimits::clampFloat(double value) const {
    // Both limits start at 0 and so mean no limit until they are set apart.
    if (MinFloatValue != MaxFloatValue) return std::clamp(value, MinFloatValue, std::max(MinFloatValue, MaxFloatValue));
    return value;
}

double SpinLimits::clampDate(double value) const {
    if (MinDateValue != MaxDateValue) return std::clamp(value, MinDateValue, std::max(MinDateValue, MaxDateValue));
    return value;
}

int32_t SpinLimits::intOf(const std::string& text) const {
    int32_t v = 0;
    // The fallback is MinValue as it stands, so unreadable text reads as 0 while no limit is set.
    return ParseSpinInteger(text, v) ? v : MinValue;
}

double SpinLimits::floatOf(const std::string& text) const {
    double v = 0;
    return ParseSpinNumber(text, v) ? v : MinFloatValue;
}

// ---- Model -----------------------------------------------------------------------------------

ExtSpinModel::ExtSpinModel() = default;

void SpinText::setText(const std::string& text) {
    text_ = text;
    // Setting the same selection again clamps it to the new length, so it cannot point past a
    // shorter text. The value is neither clamped nor marked as modified here.
    setSelection(selStart_, selLength_);
}

void SpinText::setSelection(int start, int length) {
    const int n = static_cast<int>(text_.size());
    selStart_ = std::clamp(start, 0, n);
    // The length is clamped after the start because it depends on it: in five characters, start 4
    // with length 3 becomes length 1.
    selLength_ = std::clamp(length, 0, n - selStart_);
}

void SpinText::writeKeepingCaret(const std::string& text) {
    const int caret = selStart_;
    text_ = text;
    setSelection(caret, 0);
}

int32_t ExtSpinModel::clampInt(int64_t value) const {
    // Without limits, or while loading, the value is still held within 32 bits.
    return intWithin(value, !loading && !(MinValue == 0 && MaxValue == 0));
}

double ExtSpinModel::clampFloat(double value) const { return loading ? value : SpinLimits::clampFloat(value); }

double ExtSpinModel::clampDate(double value) const { return loading ? value : SpinLimits::clampDate(value); }

int32_t ExtSpinModel::value() const { return intOf(text_); }

// Takes 64 bits so that callers can add a step to a value near the 32-bit limit; the sum saturates
// in clampInt instead of overflowing.
void ExtSpinModel::setValue(int64_t value) {
    text_ = std::to_string(clampInt(value));
    setSelection(selStart_, 0);
    // With typing turned off and AutoSelect on, the whole text is selected after each write. The
    // stepping methods put the earlier selection back afterwards.
    if (!EditorEnabled && AutoSelect) setSelection(0, static_cast<int>(text_.size()));
}

// An unreadable text gives the number range's minimum.
double ExtSpinModel::floatValue() const { return floatOf(text_); }

void ExtSpinModel::setFloatValue(double value) {
    // This must come before clamping, because NaN compares false with both limits and would pass
    // through.
    if (!std::isfinite(value)) value = 0;
    value = clampFloat(value);
    // The number is kept nowhere but in the text, so digits dropped by the formatting are gone for
    // the next floatValue call.
    if (precision_ < 0) text_ = FormatGeneral(value, 4);
    else if (precision_ > 0) text_ = FormatFixed(value, precision_);
    else text_ = FormatGeneral(value, 15);
    setSelection(selStart_, 0);
}

double ExtSpinModel::dateValue() const {
    // A new model holds the text "0", so switching it to dates shows today.
    if (text_.empty() || text_ == "0") return Today();
    double d = 0;
    if (!ParseShortDate(text_, d)) return MinDateValue;
    // The text has no time of day, so it is taken from the last date that was set; otherwise
    // editing the day would reset the time to midnight.
    return d + (storedDate_ - std::floor(storedDate_));
}

void ExtSpinModel::setDateValue(double value) {
    storedDate_ = clampDate(value);
    writeKeepingCaret(FormatShortDate(storedDate_));
}

double ExtSpinModel::timeValue() const {
    std::string t = text_;
    // With seconds hidden, the text must have hours and minutes alone: a third part would make
    // four here and read as 0.
    if (!showSeconds_) t += std::string(1, TimeSep) + "00";
    double v = 0;
    if (!ParseTime(t, v)) return 0;
    // The text shows no day, so the whole days of the last time set are added back.
    return v + std::floor(storedTime_);
}

void ExtSpinModel::setTimeValue(double value) {
    // The value is stored without clamping; exitEdit applies the date limits to times.
    storedTime_ = value;
    writeKeepingCaret(FormatSpinTime(value, showSeconds_));
}

// The first two characters are skipped as the prefix without being looked at. "0xFFFFFFFF" reads
// as -1, matching what setHexValue writes for -1.
int32_t ExtSpinModel::hexValue() const {
    if (text_.size() <= 2) return 0;
    const std::string digits = text_.substr(2);
    // Up to eight digits read as the 32-bit pattern they spell; longer values are clamped.
    std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.size() > 8) return INT32_MAX;
    uint32_t v = 0;
    for (char c : significant) {
        int digit = 0;
        if (IsDigit(static_cast<unsigned char>(c))) digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        v = v * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(v);
}

void ExtSpinModel::setHexValue(int64_t value) {
    storedHex_ = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    char buf[16];
    // A negative value is written as its 32-bit pattern, so the buffer needs eight digits at most.
    // MinValue and MaxValue are not applied here.
    std::snprintf(buf, sizeof buf, "%X", static_cast<uint32_t>(storedHex_));
    text_ = std::string("0x") + buf;
    setSelection(selStart_, 0);
}

// Reads the existing text by the rules of the new type and writes it back in that form. Text the
// new type cannot read becomes its fallback: the lower limit for integers, numbers and dates, 0
// for times. While loading only the type is stored.
void ExtSpinModel::setSpinType(TExtSpinType type) {
    spinType_ = type;
    if (loading) return;
    switch (type) {
        case TExtSpinType::sptNormal: setValue(value()); break;
        case TExtSpinType::sptFloat: setFloatValue(floatValue()); break;
        case TExtSpinType::sptDate: setDateValue(dateValue()); break;
        case TExtSpinType::sptTime: setTimeValue(timeValue()); break;
        case TExtSpinType::sptHex: setHexValue(hexValue()); break;
    }
}

void ExtSpinModel::setPrecision(int precision) {
    precision_ = precision;
    if (spinType_ == TExtSpinType::sptFloat && !loading) setFloatValue(floatValue());
}

void ExtSpinModel::setShowSeconds(bool value) {
    if (spinType_ != TExtSpinType::sptTime) return;
    // The time must be read before the flag changes. Hiding seconds first would make timeValue
    // append another part to a text that still has three, and the time would be lost.
    const double t = timeValue();
    showSeconds_ = value;
    setTimeValue(t);
}

bool ExtSpinModel::acceptsChar(unsigned char& key) const {
    const unsigned char ds = static_cast<unsigned char>(DS), ts = static_cast<unsigned char>(TS);
    const unsigned char dateSep = static_cast<unsigned char>(DateSep), timeSep = static_cast<unsigned char>(TimeSep);
    auto isSeparator = [&](unsigned char c) { return c == ds || c == ts || c == timeSep || c == dateSep; };
    auto inSignSet = [&](unsigned char c) { return c == ds || c == ts || c == '-' || c == '+'; };
    // Starts with a broad set shared by the types and then narrows it. Control characters pass,
    // except Enter, which typeChar reports before it gets here.
    bool valid = isSeparator(key) || key == '+' || key == '-' || IsDigit(key) || (key < 32 && key != 13);
    const TExtSpinType t = spinType_;
    if (t == TExtSpinType::sptNormal && isSeparator(key)) valid = false;
    // A time separator outside the time type is accepted only if the same character also serves as
    // a sign, decimal or thousands separator. The next test does the same for the date separator.
    if (key == timeSep && t != TExtSpinType::sptTime &&
        (!inSignSet(timeSep) || t == TExtSpinType::sptDate || t == TExtSpinType::sptHex))
        valid = false;
    if (key == dateSep && t != TExtSpinType::sptDate &&
        (!inSignSet(dateSep) || t == TExtSpinType::sptTime || t == TExtSpinType::sptHex))
        valid = false;
    // Backspace is left out of these rules so that it still works when the decimals are full.
    if (t == TExtSpinType::sptFloat && key != 8 && key != 13 && key != 27) {
        if (key == ts) key = ds;
        if (key == ds) {
            // Typing over the whole text removes the old separator, so a new one cannot be a
            // second.
            if (selLength_ > 0 && selLength_ == static_cast<int>(text_.size())) valid = true;
            else if (text_.find(DS) != std::string::npos || precision_ == 0) valid = false;
        }
        const auto dsPos = text_.find(DS);
        // Refuses a character behind the separator once the decimals are full. With precision 2
        // and four characters whose separator is at 1, carets from 2 on are blocked, while the
        // integer part stays open. A selection lifts the block because typing replaces it.
        if (precision_ > 0 && dsPos != std::string::npos && selLength_ == 0 &&
            selStart_ >= static_cast<int>(dsPos) + 1 &&
            static_cast<int>(text_.size()) >= static_cast<int>(dsPos) + 1 + precision_)
            valid = false;
    }
    if (t == TExtSpinType::sptTime) {
        if ((key == ',' || key == '.') && key != timeSep) key = timeSep;
        if (key == timeSep && text_.find(TimeSep) != std::string::npos) valid = false;
    }
    if (t == TExtSpinType::sptHex) {
        const bool hexDigit = IsDigit(key) || (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f');
        // The caret must stand behind the two prefix characters. The next test stops Backspace at
        // position 2, where it would delete the second of them.
        valid = (hexDigit || (key < 32 && key != 13)) && selStart_ >= 2;
        if (key == 8 && selStart_ == 2) valid = false;
    }
    if (!EditorEnabled && (key >= 32 || key == 8 || key == '.')) valid = false;
    return valid;
}

void ExtSpinModel::insert(unsigned char ch) {
    if (ReadOnly) return;
    const std::string before = text_;
    if (ch == 8) {
        // Backspace without a selection selects the character before the caret, so one erase
        // serves both cases; at position 0 nothing is erased.
        if (selLength_ == 0 && selStart_ > 0) setSelection(selStart_ - 1, 1);
        text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
        selLength_ = 0;
    } else if (ch >= 32) {
        text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), 1, static_cast<char>(ch));
        ++selStart_;
        selLength_ = 0;
    }
    // Typing a character over an identical selected one leaves the text equal and does not count
    // as a change.
    if (text_ != before) modified_ = true;
}

// Enter is only reported and a plus is ignored without a beep. A minus never reaches insert unless
// it is the date separator in a date.
SpinCharOutcome ExtSpinModel::typeChar(unsigned char ch) {
    SpinCharOutcome out;
    if (ch == '+') return out;
    if (ch == '-' && !(spinType_ == TExtSpinType::sptDate && DateSep == '-')) {
        if (Signed && !ReadOnly && EditorEnabled) {
            // A minus toggles the sign at the front wherever the caret stands, and the caret moves
            // with its digit: "12" with caret 2 becomes "-12" with caret 3.
            if (!text_.empty() && text_[0] == '-') {
                text_.erase(0, 1);
                selStart_ = std::max(0, selStart_ - 1);
            } else {
                text_.insert(0, 1, '-');
                ++selStart_;
            }
            setSelection(selStart_, selLength_);
            modified_ = true;
        }
        return out;
    }
    if (ch == 13) {
        out.keyPress13 = true;
        return out;
    }
    unsigned char key = ch;
    if (!acceptsChar(key)) {
        out.beep = true;
        return out;
    }
    // Inserts the checked copy, because acceptsChar may have replaced the typed separator by
    // another.
    insert(key);
    return out;
}

void ExtSpinModel::pageStep(int direction) {
    // Widening before the multiplication keeps a large IncrementPage from overflowing. Dates,
    // times and hexadecimal values have no page step here.
    if (spinType_ == TExtSpinType::sptNormal)
        setValue(static_cast<int64_t>(value()) + static_cast<int64_t>(direction) * IncrementPage);
    else if (spinType_ == TExtSpinType::sptFloat)
        setFloatValue(floatValue() + direction * IncrementFloatPage);
}

SpinKeyOutcome ExtSpinModel::keyDown(EditKey key, KeyMods mods) {
    SpinKeyOutcome out;
    const int start = selStart_, length = selLength_;
    const std::string before = text_;
    // A selection turns off the smart handling in this method, since the decimal place is taken
    // from a bare caret.
    const bool smart = IncrementSmart && selLength_ == 0;
    switch (key) {
        case EditKey::Enter:
            if (mods.ctrl) {
                out.beep = !stepUp();
            } else if (ReturnIsTab) {
                out.postTab = true;
            }
            return out;
        case EditKey::PageUp:
        case EditKey::PageDown: {
            const int direction = key == EditKey::PageUp ? 1 : -1;
            if (ReadOnly) {
                out.beep = true;
                return out;
            }
            if (smart) smartStep(direction);
            else pageStep(direction);
            break;
        }
        case EditKey::Up:
        case EditKey::Down: {
            const bool up = key == EditKey::Up;
            const bool plain = !smart || spinType_ == TExtSpinType::sptDate ||
                               spinType_ == TExtSpinType::sptTime || spinType_ == TExtSpinType::sptHex;
            if (plain) {
                // This path returns early because stepKeepingCaret has already restored the
                // selection and set the modified flag.
                out.beep = !(up ? stepUp() : stepDown());
                return out;
            }
            if (ReadOnly) {
                out.beep = true;
                return out;
            }
            smartStep(up ? 1 : -1);
            break;
        }
        case EditKey::Delete:
            if (!EditorEnabled || ReadOnly) return out;
            if (spinType_ == TExtSpinType::sptHex && selStart_ < 2) return out;
            // Mirrors Backspace by selecting the character after the caret; at the end of the text
            // the erase removes nothing.
            if (selLength_ == 0 && selStart_ < static_cast<int>(text_.size())) setSelection(selStart_, 1);
            text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
            selLength_ = 0;
            if (text_ != before) modified_ = true;
            return out;
        default:
            out.passToBase = true;
            return out;
    }
    if (text_ != before) modified_ = true;
    // The setters drop or replace the selection, so the one from before the step is put back,
    // clamped to the new text.
    setSelection(start, length);
    return out;
}

void ExtSpinModel::smartStep(int direction) {
    const int caret = selStart_;
    // r counts the characters right of the caret and f those after the decimal separator, or -1
    // without one. Together they give the power of ten of the digit left of the caret.
    const int r = static_cast<int>(text_.size()) - caret;
    const auto dsPos = text_.find(DS);
    const int f = dsPos == std::string::npos ? -1 : static_cast<int>(text_.size() - dsPos - 1);
    const bool plain = caret == 0 || (caret == 1 && !text_.empty() && text_[0] == '-');
    double stepSize;
    if (spinType_ == TExtSpinType::sptNormal) {
        // In "1234" with caret 2, r is 2 and f is -1, so the step is 10 to the power 2 and
        // stepping up gives 1334. At the start, or just behind a minus, there is no digit to the
        // left and Increment is used.
        stepSize = plain ? Increment : std::pow(10.0, std::min(r - f - 1, 10));
        if (r < f && !plain) stepSize = Increment;
        setValue(static_cast<int64_t>(value()) + static_cast<int64_t>(direction * std::min(stepSize, 4e9)));
    } else if (spinType_ == TExtSpinType::sptFloat) {
        // For 12.34 the separator is at 2 and f is 2. Caret 4 gives r = 1 and a step of 0.1, caret
        // 5 gives 0.01 and caret 2 gives r = 3 and a step of 1.
        if (plain) stepSize = IncrementFloat;
        else if (r < f) stepSize = std::pow(10.0, -(f - r));
        else stepSize = std::pow(10.0, r - f - 1);
        double v = floatValue() + direction * stepSize;
        // Keep the step's decimals exact (0.1 steps must not drift).
        const int decimals = f > 0 ? f : 0;
        const double scale = std::pow(10.0, decimals);
        // Very large products are not rounded, since a double holds whole numbers exactly only up
        // to about 9e15.
        if (std::fabs(v * scale) < 1e15) v = std::round(v * scale) / scale;
        setFloatValue(v);
    } else {
        // step calls back into this method only for integers and numbers, so the two cannot
        // recurse without end.
        step(direction);
    }
}

void ExtSpinModel::step(int direction) {
    const int caret = selStart_;
    switch (spinType_) {
        case TExtSpinType::sptNormal:
            if (IncrementSmart) smartStep(direction);
            else setValue(static_cast<int64_t>(value()) + static_cast<int64_t>(direction) * Increment);
            break;
        case TExtSpinType::sptFloat:
            if (IncrementSmart) {
                smartStep(direction);
            } else {
                double v = floatValue() + direction * IncrementFloat;
                // Removes the binary residue of repeated additions, such as that of 0.1 + 0.2,
                // before formatting.
                if (std::fabs(v) < 1e15) v = std::round(v * 1e9) / 1e9;
                setFloatValue(v);
            }
            break;
        case TExtSpinType::sptDate: {
            const DateField field = DateFieldAt(text_, caret);
            setDateValue(StepDateField(dateValue(), field, direction));
            break;
        }
        case TExtSpinType::sptTime: {
            const auto first = text_.find(TimeSep);
            const auto second = first == std::string::npos ? std::string::npos : text_.find(TimeSep, first + 1);
            int64_t stepSeconds;
            // The caret picks the unit: up to the first separator hours, or minutes if
            // IncrementHours is 0; behind the second separator single seconds; elsewhere minutes.
            if (first != std::string::npos && caret <= static_cast<int>(first))
                stepSeconds = IncrementHours != 0 ? int64_t{IncrementHours} * 3600 : int64_t{IncrementMinutes} * 60;
            else if (second != std::string::npos && caret > static_cast<int>(second) && showSeconds_)
                stepSeconds = 1;
            else
                stepSeconds = int64_t{IncrementMinutes} * 60;
            const double t = timeValue();
            const int64_t now = std::llround(t * kSecondsPerDay);
            // The time 0:00:30 with a step of one minute stays as it is. Upward there is no such
            // stop: 23:59 plus a minute shows hour 0 and raises the stored day part by one, so a
            // step down leads back.
            if (direction < 0 && now < stepSeconds) break;  // no step below midnight
            setTimeValue(static_cast<double>(now + direction * stepSeconds) / kSecondsPerDay);
            break;
        }
        case TExtSpinType::sptHex:
            // The sum is signed: 0xFFFFFFFF is -1 and steps up to 0x0, while 0x7FFFFFFF is the
            // largest value and stays.
            setHexValue(static_cast<int64_t>(hexValue()) + static_cast<int64_t>(direction) * Increment);
            break;
    }
}

bool ExtSpinModel::stepUp() { return stepKeepingCaret(1); }

bool ExtSpinModel::stepDown() { return stepKeepingCaret(-1); }

// Returns true even when a limit leaves the text unchanged, so only a read-only edit causes the
// beep.
bool ExtSpinModel::stepKeepingCaret(int direction) {
    if (ReadOnly) return false;
    const int start = selStart_, length = selLength_;
    const std::string before = text_;
    step(direction);
    int caret = start;
    const bool hadMinus = before.find('-') != std::string::npos, hasMinus = text_.find('-') != std::string::npos;
    // Keeps the caret at the same digit when a sign appears or goes: from "0" to "-1" caret 1
    // becomes 2. A caret of -1 is clamped to 0 by setSelection.
    if (hadMinus && !hasMinus) --caret;
    if (!hadMinus && hasMinus) ++caret;
    setSelection(caret, length);
    if (text_ != before) modified_ = true;
    return true;
}

void ExtSpinModel::exitEdit() {
    // A true result means the type has been dealt with; times and hexadecimal values are handled
    // below.
    if (spin::RewriteWithinLimits(*this, spinType_)) return;
    if (spinType_ == TExtSpinType::sptTime) {
        const double v = timeValue();
        // Times are held to the date limits, and the text is rewritten only if clamping changes
        // the value.
        if (clampDate(v) != v) setTimeValue(clampDate(v));
    } else if (spinType_ == TExtSpinType::sptHex) {
        // Hexadecimal values share the integer limits, which setHexValue itself does not apply.
        setHexValue(clampInt(hexValue()));
    }
}

// ---- Layout ----------------------------------------------------------------------------------

int SpinMinimumHeight(int editFontHeight, int screenFontHeight, bool border, int borderWidth) {
    // The quarter is an integer division: fonts of 13 and 16 give 13 + 3 + 2 = 18, and a border of
    // width 1 makes it 22.
    return editFontHeight + std::min(screenFontHeight, editFontHeight) / 4 + 2 + (border ? 4 * borderWidth : 0);
}

Rect SpinButtonBounds(int width, int height, int buttonWidth, bool border, bool newStyleCtl3D) {
    if (newStyleCtl3D) {
        // The inset comes off the right and the bottom. A bordered 100 by 24 edit with 15 wide
        // buttons puts them at left 80 with height 19; without the new style they stand at left
        // 85, top 1, with height 21.
        const int a = border ? 5 : 1;
        return {width - buttonWidth - a, 0, buttonWidth, height - a};
    }
    return {width - buttonWidth, 1, buttonWidth, height - 3};
}

SpinPairLayout LayoutSpinPair(TSpinDirection direction, int width, int height) {
    SpinPairLayout out;
    if (direction == TSpinDirection::spVertical) {
        out.width = std::max(width, 15);
        const int upHeight = height / 2;
        out.up = {0, 0, out.width, upHeight};
        // The down button starts one row early, so the two share an edge, and it takes the odd
        // row. Height 21 gives up rows 0..9 and down rows 9..20.
        out.down = {0, upHeight - 1, out.width, height - upHeight + 1};
    } else {
        out.width = std::max(width, 20);
        out.down = {0, 0, out.width / 2, height};
        // Down is on the left here, with one column between the two: width 21 gives down columns
        // 0..9 and up columns 11..20.
        out.up = {out.width / 2 + 1, 0, out.width / 2, height};
    }
    return out;
}

}  // namespace components
