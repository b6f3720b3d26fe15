#pragma once
// The grid's spin editor without its window: integer, number, date and time values with their text
// forms and limits (equal limits mean no limit), the typed-character rules, the keys, the steps at
// the caret and the layout of the embedded buttons. The Qt widget TEsgSpinEdit (ui/esgspin.h) feeds
// keys into an EsgSpinModel and shows what it leaves. Separators and the short date format are the
// fixed regional ones.

#include <cstdint>
#include <string>

#include "ExtSpin.h"

namespace components {

enum class TEsgSpinType { sptNormal, sptFloat, sptDate, sptTime };

// Times of the spin editor read as hh:nn:ss (two-digit hours).
std::string FormatEsgTime(double time);

struct EsgSpinKeyOutcome {
    bool passToBase = false;  // the edit handles the key itself (caret movement)
    bool postTab = false;     // Return moves on as Tab does
    bool beep = false;
};

class EsgSpinModel : public SpinText, public SpinLimits {
public:
    EsgSpinModel();

    int32_t Increment = 1;
    double IncrementFloat = 0;
    bool EditorEnabled = true;
    bool ReturnIsTab = false;
    bool ExcelStyleDecimalSeparator = false;
    bool ReadOnly = false;
    bool loading = false;

    TEsgSpinType spinType() const { return spinType_; }
    void setSpinType(TEsgSpinType type);
    int precision() const { return precision_; }
    void setPrecision(int precision);
    // Re-writes the stored date or time value as text and normalises it (the end of loading).
    void loaded();

    bool monthFirst() const { return monthFirst_; }

    int32_t value() const;
    void setValue(int64_t value);
    double floatValue() const;
    void setFloatValue(double value);
    double dateValue() const;
    void setDateValue(double value);
    double timeValue() const;
    void setTimeValue(double value);

    // The typed-character check.
    bool acceptsChar(unsigned char ch) const;
    // A typed character (keypad: it came from the numeric keypad); true when it was refused with
    // a beep.
    bool typeChar(unsigned char ch, bool keypad = false);
    EsgSpinKeyOutcome keyDown(EditKey key);
    // The steps of the buttons and keys; false (a beep) when the editor is read-only.
    bool stepUp();
    bool stepDown();
    // Leaving the editor: a value outside its limits is written again within them.
    void exitEdit();

    // Integers are limited unless both limits are equal; numbers and dates as SpinLimits clamps them.
    int32_t clampInt(int64_t value) const;

private:
    bool step(int direction);
    void replaceSelection(const std::string& with);

    TEsgSpinType spinType_ = TEsgSpinType::sptNormal;
    int precision_ = 0;
    bool monthFirst_ = false;
    double storedDate_ = 0;
    double storedTime_ = 0;
};

// The edit's text area beside the buttons: left and top 1 without a border (else 0), right the
// client width less the button width, 2 and that same 1 or 0, bottom the client height + 1.
Rect EsgSpinTextRect(int clientWidth, int clientHeight, int buttonWidth, bool border);

}  // namespace components
