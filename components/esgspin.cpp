/*
 * Keeps a spin editor's value as its text: the getters parse text_, and the setters format a value
 * and write it back, with numbers and dates clamped first. A step therefore reads the text,
 * changes the number and writes the text again. Typed characters pass acceptsChar before they
 * reach replaceSelection. While loading is set, dates and times are only stored, and loaded()
 * turns them into text.
 */
#include "esgspin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clock.h"
#include "spin_common.h"

namespace components {

using namespace spin;

namespace {

// The positions of the first and second separator; npos when missing.
void SeparatorPositions(const std::string& text, char sep, std::size_t& first, std::size_t& second) {
    first = text.find(sep);
    second = first == std::string::npos ? std::string::npos : text.find(sep, first + 1);
}

}  // namespace

std::string FormatEsgTime(double time) {
    const double fraction = time - std::floor(time);
    // Rounding can reach a full day, which the remainder turns into 00:00:00. The floor also
    // handles negative times: -0.25 leaves 0.75, shown as 18 hours.
    const int64_t seconds = std::llround(fraction * kSecondsPerDay) % kSecondsPerDay;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%02d", static_cast<int>(seconds / 3600), TimeSep,
                  static_cast<int>(seconds / 60 % 60), TimeSep, static_cast<int>(seconds % 60));
    return buf;
}

// ---- Values ------------------------------------------------------------------------------------

EsgSpinModel::EsgSpinModel() {
    MaxValue = 100;
    MaxFloatValue = 100.0;
}

// Takes 64 bits so that a sum beyond the 32-bit range arrives here unwrapped.
int32_t EsgSpinModel::clampInt(int64_t value) const { return intWithin(value, MinValue != MaxValue); }

int32_t EsgSpinModel::value() const { return intOf(text_); }

void EsgSpinModel::setValue(int64_t value) {
    text_ = std::to_string(clampInt(value));
    setSelection(selStart_, 0);
    // With typing switched off the whole number is selected instead of the caret being kept.
    if (!EditorEnabled) setSelection(0, static_cast<int>(text_.size()));
}

double EsgSpinModel::floatValue() const { return floatOf(text_); }

void EsgSpinModel::setFloatValue(double value) {
    // A NaN compares false with every limit, so it is replaced before clamping.
    if (!std::isfinite(value)) value = MinFloatValue;
    value = clampFloat(value);
    // Precision 0 means the general format, not zero decimals; a negative one gives zero decimals
    // and one above 15 counts as 15.
    text_ = precision_ != 0 ? FormatFixed(value, std::clamp(precision_, 0, 15)) : FormatGeneral(value, 15);
    setSelection(selStart_, 0);
}

double EsgSpinModel::dateValue() const {
    // An empty text or "0" stands for today; other text that does not parse gives MinDateValue.
    if (text_.empty() || text_ == "0") return std::floor(platform::LocalNowDateTime());
    double d = 0;
    return ParseShortDate(text_, d) ? d : MinDateValue;
}

void EsgSpinModel::setDateValue(double value) {
    // Stored unclamped and before the loading check, because loaded() reads it back from here.
    storedDate_ = value;
    if (loading) return;
    writeKeepingCaret(FormatShortDate(clampDate(value)));
}

double EsgSpinModel::timeValue() const {
    double v = 0;
    return ParseTime(text_, v) ? v : 0;
}

void EsgSpinModel::setTimeValue(double value) {
    storedTime_ = value;
    if (loading) return;
    // No limits apply to a time; the formatting drops whole days.
    writeKeepingCaret(FormatEsgTime(value));
}

void EsgSpinModel::setSpinType(TEsgSpinType type) {
    // The present text is read again as the new type. While loading, the date and time cases
    // overwrite the stored value, so the type has to be set before the value.
    spinType_ = type;
    switch (type) {
        case TEsgSpinType::sptNormal: setValue(value()); break;
        case TEsgSpinType::sptFloat: setFloatValue(floatValue()); break;
        case TEsgSpinType::sptDate: setDateValue(dateValue()); break;
        case TEsgSpinType::sptTime: setTimeValue(timeValue()); break;
    }
}

void EsgSpinModel::setPrecision(int precision) {
    precision_ = precision;
    if (spinType_ == TEsgSpinType::sptFloat) setFloatValue(floatValue());
}

void EsgSpinModel::loaded() {
    // Cleared first, otherwise the setters below would store the value and return without writing
    // text.
    loading = false;
    if (spinType_ == TEsgSpinType::sptDate) setDateValue(storedDate_);
    if (spinType_ == TEsgSpinType::sptTime) setTimeValue(storedTime_);
    setSpinType(spinType_);
}

// ---- Typing ------------------------------------------------------------------------------------

bool EsgSpinModel::acceptsChar(unsigned char ch) const {
    if (ch == 8) return true;
    const auto ds = static_cast<unsigned char>(DS), ts = static_cast<unsigned char>(TS);
    const auto dateSep = static_cast<unsigned char>(DateSep), timeSep = static_cast<unsigned char>(TimeSep);
    const TEsgSpinType t = spinType_;
    const bool dateOrTime = t == TEsgSpinType::sptDate || t == TEsgSpinType::sptTime;
    // A separator that is also a number character is refused only by date and time editors.
    auto numberChar = [&](unsigned char c) { return c == ds || c == ts || c == '-' || c == '+'; };
    // A plus sign is not in this set, so it is refused unless it is one of the separators.
    bool ok = ch == ds || ch == ts || ch == timeSep || ch == dateSep || ch == '-' || IsDigit(ch) ||
              (ch < 32 && ch != 13);
    if (ch == timeSep && t != TEsgSpinType::sptTime && (!numberChar(ch) || dateOrTime)) ok = false;
    if (ch == dateSep && t != TEsgSpinType::sptDate && (!numberChar(ch) || dateOrTime)) ok = false;
    if (ch == '-') {
        const auto minus = text_.find('-');
        // A second minus is taken only when it replaces the first: with "-5" fully selected it
        // passes (0 < 2), with a bare caret at 0 it does not (0 < 0).
        if (minus != std::string::npos)
            ok = ok && selStart_ == 0 && static_cast<int>(minus) < selStart_ + selLength_;
        else
            ok = ok && selStart_ == 0;
    }
    if (t == TEsgSpinType::sptNormal && ch != '-' && !IsDigit(ch)) ok = false;
    if (t == TEsgSpinType::sptFloat && ch != 13 && ch != 27) {
        const auto dsPos = text_.find(DS);
        // A selected decimal separator is about to be replaced, so another may be typed over it.
        const bool selectionHoldsDs = dsPos != std::string::npos && static_cast<int>(dsPos) >= selStart_ &&
                                      static_cast<int>(dsPos) < selStart_ + selLength_;
        if (ch == ts && ts != ds) ok = false;
        if (ch == ds && dsPos != std::string::npos && !selectionHoldsDs) ok = false;
        // Keeps the decimals within the precision. With precision 2 and the separator at position
        // 1, four characters are full (4 >= 1 + 1 + 2); a caret before the separator can still
        // insert.
        if (ok && precision_ > 0 && dsPos != std::string::npos && selLength_ == 0 &&
            selStart_ > static_cast<int>(dsPos) &&
            static_cast<int>(text_.size()) >= static_cast<int>(dsPos) + 1 + precision_)
            ok = false;
    }
    if (t == TEsgSpinType::sptTime && ch == timeSep && std::count(text_.begin(), text_.end(), TimeSep) >= 2)
        ok = false;
    if (!EditorEnabled && ok && (ch >= 32 || ch == '.')) ok = false;
    return ok;
}

void EsgSpinModel::replaceSelection(const std::string& with) {
    // selStart_ must lie within the text, or replace throws; a length running past the end is cut.
    text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), with);
    selStart_ += static_cast<int>(with.size());
    selLength_ = 0;
}

bool EsgSpinModel::typeChar(unsigned char ch, bool keypad) {
    // Converted before the check, so the keypad's dot is judged as the decimal separator.
    if (ExcelStyleDecimalSeparator && keypad && ch == '.') ch = static_cast<unsigned char>(DS);
    if (!acceptsChar(ch)) return true;
    // Read-only drops an accepted character silently; only a refused one returns true.
    if (ReadOnly) return false;
    if (ch == 8) {
        // Without a selection, backspace selects the character before the caret and removes that;
        // at the start nothing is removed.
        if (selLength_ == 0 && selStart_ > 0) setSelection(selStart_ - 1, 1);
        replaceSelection({});
    } else if (ch >= 32) {
        replaceSelection(std::string(1, static_cast<char>(ch)));
    }
    return false;
}

EsgSpinKeyOutcome EsgSpinModel::keyDown(EditKey key) {
    EsgSpinKeyOutcome out;
    switch (key) {
        case EditKey::PageUp:
        case EditKey::Up: out.beep = !stepUp(); break;
        case EditKey::PageDown:
        case EditKey::Down: out.beep = !stepDown(); break;
        case EditKey::Enter: out.postTab = ReturnIsTab; break;
        case EditKey::Delete:
            if (!EditorEnabled || ReadOnly) break;
            // At the end of the text this one-character selection covers nothing, so Delete leaves
            // the text alone.
            if (selLength_ == 0) setSelection(selStart_, 1);
            replaceSelection({});
            break;
        default: out.passToBase = true; break;
    }
    return out;
}

// ---- Steps -------------------------------------------------------------------------------------

bool EsgSpinModel::stepUp() { return step(1); }
bool EsgSpinModel::stepDown() { return step(-1); }

bool EsgSpinModel::step(int direction) {
    if (ReadOnly) return false;
    const int caret = selStart_;
    switch (spinType_) {
        case TEsgSpinType::sptNormal:
            // Widened before adding: 2147483647 + 1 must reach the clamp as 2147483648 instead of
            // overflowing.
            setValue(static_cast<int64_t>(value()) + static_cast<int64_t>(direction) * Increment);
            break;
        case TEsgSpinType::sptFloat: setFloatValue(floatValue() + direction * IncrementFloat); break;
        case TEsgSpinType::sptDate: {
            monthFirst_ = MonthBeforeDay();
            // The caret's place in the text picks the part of the date that moves.
            const DateField field = DateFieldAt(text_, caret);
            setDateValue(StepDateField(dateValue(), field, direction));
            break;
        }
        case TEsgSpinType::sptTime: {
            std::size_t p1 = 0, p2 = 0;
            SeparatorPositions(text_, TimeSep, p1, p2);
            double stepDays = 1.0 / kSecondsPerDay;
            // In "12:30:45" the separators are at 2 and 5: a caret at 0 to 2 steps hours, 3 to 5
            // minutes, and further right seconds. Without separators it steps seconds.
            if (p1 != std::string::npos && caret <= static_cast<int>(p1)) stepDays = 3600.0 / kSecondsPerDay;
            else if (p2 != std::string::npos && caret <= static_cast<int>(p2)) stepDays = 60.0 / kSecondsPerDay;
            if (direction > 0) {
                // Past midnight the formatting wraps: 23:59:59 plus a second shows 00:00:00.
                setTimeValue(timeValue() + stepDays);
            } else {
                // Down from the value plus a day, so the time stays within the day.
                double t = timeValue() + 1 - stepDays;
                // From 00:00:00 a second down gives 1 - 1/86400, which is 23:59:59; noon less an
                // hour gives about 1.458 and loses the extra day here.
                if (t >= 1) t -= 1;
                setTimeValue(t);
            }
            break;
        }
    }
    return true;
}

// A time is left as it stands.
void EsgSpinModel::exitEdit() { spin::RewriteWithinLimits(*this, spinType_); }

Rect EsgSpinTextRect(int clientWidth, int clientHeight, int buttonWidth, bool border) {
    const int inset = border ? 0 : 1;
    const int right = clientWidth - buttonWidth - 2 - inset;
    // The last two members are sizes, not edges: client width 100, buttons 16 and no border put
    // the right edge at 81 and make the width 80.
    return {inset, inset, right - inset, clientHeight + 1 - inset};
}

}  // namespace components
