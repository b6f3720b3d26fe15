#pragma once
// The spin edit without its window: the five kinds of value (integer, number, date, time,
// hexadecimal) with their text forms, clamping, the typed-character rules, the arrow and page keys,
// the plain and the smart step at the caret, and the layout of the embedded spin buttons. The Qt
// widget TExtSpinEdit (ui/ExtSpin.h) feeds keys into an ExtSpinModel and shows what it leaves.
// Separators and the short date format are the fixed regional ones.

#include <cstdint>
#include <string>

#include "ExtEdit.h"

namespace components {

enum class TExtSpinType { sptNormal, sptFloat, sptDate, sptTime, sptHex };
enum class TSpinDirection { spVertical, spHorizontal };

namespace ExtSpin {
// The spin edit's own alignment type (it has no eaDefault).
enum class TEditAlign { eaLeft, eaRight, eaCenter };
}  // namespace ExtSpin

// Dates and times are day counts since 30 December 1899 with the time of day as the fraction.
std::string FormatShortDate(double date);
bool ParseShortDate(const std::string& text, double& date);
std::string FormatSpinTime(double time, bool showSeconds);
bool ParseTime(const std::string& text, double& time);
// Integer and number texts in the fixed regional form (blanks around, an optional sign, the
// regional decimal separator and nothing else); false when the text is no such number.
bool ParseSpinInteger(const std::string& text, int32_t& value);
bool ParseSpinNumber(const std::string& text, double& value);
// True when the short date format has its first month field before its first day field.
bool MonthBeforeDay();
// Adds months (keeping the day within the new month) or years to a date.
double AddMonths(double date, int months);

// The field of a date text the caret stands in (in the order of the short date format), and a step
// of that field: a month or a year keeps the day within its month, so 29 February steps to the 28th.
enum class DateField { Day, Month, Year };
DateField DateFieldAt(const std::string& text, int caret);
double StepDateField(double date, DateField field, int direction);

struct SpinCharOutcome {
    bool beep = false;
    bool keyPress13 = false;
};

struct SpinKeyOutcome {
    bool passToBase = false;  // the native edit handles the key (caret movement)
    bool postTab = false;
    bool beep = false;
};

// The text and selection of a spin edit without its window.
class SpinText {
public:
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    int selStart() const { return selStart_; }
    int selLength() const { return selLength_; }
    // Clamped into the text.
    void setSelection(int start, int length);

protected:
    // Replaces the text; the caret stays where it was and nothing is selected.
    void writeKeepingCaret(const std::string& text);

    std::string text_ = "0";
    int selStart_ = 0;
    int selLength_ = 0;
};

// The limits of a spin edit per kind of value, with their clamping: an upper limit below the lower
// one counts as the lower one; for numbers and dates equal limits mean no limit.
struct SpinLimits {
    int32_t MinValue = 0, MaxValue = 0;
    double MinFloatValue = 0, MaxFloatValue = 0;
    double MinDateValue = 0, MaxDateValue = 0;

    // Within the 32-bit range and, when limited, within MinValue..MaxValue.
    int32_t intWithin(int64_t value, bool limited) const;
    double clampFloat(double value) const;
    double clampDate(double value) const;
    // The integer or number a text spells in the fixed regional form; the lower limit when it
    // spells none.
    int32_t intOf(const std::string& text) const;
    double floatOf(const std::string& text) const;
};

class ExtSpinModel : public SpinText, public SpinLimits {
public:
    ExtSpinModel();

    TExtSpinType spinType() const { return spinType_; }
    void setSpinType(TExtSpinType type);
    int precision() const { return precision_; }
    void setPrecision(int precision);
    bool showSeconds() const { return showSeconds_; }
    void setShowSeconds(bool value);

    int32_t Increment = 1;
    double IncrementFloat = 0.1;
    int32_t IncrementPage = 10;
    double IncrementFloatPage = 1.0;
    bool IncrementSmart = false;
    int32_t IncrementHours = 1;
    int32_t IncrementMinutes = 1;
    bool Signed = false;
    bool EditorEnabled = true;
    bool ReturnIsTab = false;
    bool ReadOnly = false;
    bool AutoSelect = true;
    bool loading = false;

    bool modified() const { return modified_; }
    void setModified(bool value) { modified_ = value; }

    int32_t value() const;
    void setValue(int64_t value);
    double floatValue() const;
    void setFloatValue(double value);
    double dateValue() const;
    void setDateValue(double value);
    double timeValue() const;
    void setTimeValue(double value);
    int32_t hexValue() const;
    void setHexValue(int64_t value);

    // The typed-character check; may change key (a thousands separator becomes the decimal one).
    bool acceptsChar(unsigned char& key) const;
    // A typed character as the edit receives it.
    SpinCharOutcome typeChar(unsigned char ch);
    SpinKeyOutcome keyDown(EditKey key, KeyMods mods);
    // The steps of the spin buttons, the arrow keys and the repeat; false (and a beep) when the
    // edit is read-only.
    bool stepUp();
    bool stepDown();
    // Leaving the edit: the value is written again when clamping changes it.
    void exitEdit();

    // The limits hold while not loading; integers are limited unless both limits are 0.
    int32_t clampInt(int64_t value) const;
    double clampFloat(double value) const;
    double clampDate(double value) const;

private:
    void step(int direction);
    bool stepKeepingCaret(int direction);
    void smartStep(int direction);
    void pageStep(int direction);
    void insert(unsigned char ch);

    TExtSpinType spinType_ = TExtSpinType::sptNormal;
    int precision_ = 0;
    bool showSeconds_ = true;
    bool modified_ = false;
    double storedDate_ = 0;
    double storedTime_ = 0;
    int32_t storedHex_ = 0;
};

// ---- Layout ----------------------------------------------------------------------------------

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Minimum height of a spin edit: edit font height + min(screen font, edit font height) / 4 + 2,
// plus 4 border widths with a single border.
int SpinMinimumHeight(int editFontHeight, int screenFontHeight, bool border, int borderWidth);

// Bounds of the spin button pair inside an edit of the given size.
Rect SpinButtonBounds(int width, int height, int buttonWidth, bool border, bool newStyleCtl3D);

// The up and down buttons of the pair; the pair's width is raised to its minimum.
struct SpinPairLayout {
    int width = 0;
    Rect up, down;
};
SpinPairLayout LayoutSpinPair(TSpinDirection direction, int width, int height);

}  // namespace components
