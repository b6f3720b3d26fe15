#pragma once
// The enhanced edit control without its window: label placement, the classification and formatting
// of typed values, and the text model that applies the per-type input rules to the window text
// (prefix + value + suffix) and its selection. The Qt widget TExtEdit (ui/ExtEdit.h) feeds key
// presses, pastes and drops into an ExtEditModel and shows what it leaves. Texts are Windows-1252.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics_types.h"

namespace components {

enum class TLabelPosition {
    lpLeftTop, lpLeftCenter, lpLeftBottom, lpTopLeft, lpBottomLeft,
    lpLeftTopLeft, lpLeftCenterLeft, lpLeftBottomLeft, lpTopCenter, lpBottomCenter
};

enum class TExtEditType {
    etString, etNumeric, etFloat, etUppercase, etMixedCase, etLowerCase,
    etPassword, etMoney, etRange, etHex, etAlphaNumeric, etValidChars
};

enum class TEditAlign { eaLeft, eaRight, eaDefault, eaCenter };

enum class TPersistenceLocation { plInifile, plRegistry };

enum class TextKind { Integer = 0, Float = 1, Text = 2, Hex = 5 };

// ---- Label placement -------------------------------------------------------------------------

struct LabelGeometry {
    int left = 0;
    int top = 0;
};

// Position of the attached label for an edit with bounds (L, T, W, H), a label of size (lw, lh),
// a caption width tw and the margin m. Halving rounds toward zero.
LabelGeometry PlaceLabel(TLabelPosition position, int L, int T, int W, int H, int lw, int lh, int tw,
                         int m);

// ---- Versions --------------------------------------------------------------------------------

inline constexpr uint32_t kExtEditVersion = 0x02060201;
inline constexpr uint32_t kExtEditBtnVersion = 0x01030000;
inline constexpr uint32_t kExtSpinEditVersion = 0x01030001;

// The four bytes from high to low in decimal, joined by "." (0x02060201 gives "2.6.2.1").
std::string VersionText(uint32_t packed);

// ---- Values ----------------------------------------------------------------------------------

TextKind Classify(const std::string& text);

// Removes every thousands separator and converts with the regional decimal separator ("," and "."
// are both accepted as the decimal point when no thousands separator is meant). 0 on failure.
double Parse(const std::string& text);

// Sum of digit x 16^i from the right (other characters count 0), clamped to the signed 32-bit
// range instead of overflowing.
int32_t HexValue(const std::string& text);

// The integer in upper-case hexadecimal without leading zeros ("-" before a negative value).
std::string HexText(int64_t value);

std::string MixedCase(const std::string& text);

// Number formats of the program: "%.<p>f" (fixed, regional decimal separator), "%.<p>n" (fixed
// with thousands grouping) and "%g" (general, 15 significant digits).
std::string FormatFixed(double value, int precision);
std::string FormatGrouped(double value, int precision);
std::string FormatGeneral(double value, int significantDigits = 15);

// True when the value looks like an address: it contains "://", or "@" after its first position,
// or it starts with "www." (any case).
bool IsUrl(const std::string& value);

// ---- Text model ------------------------------------------------------------------------------

// Keys the model handles on key-down.
enum class EditKey { Enter, Tab, Escape, Home, End, PageUp, PageDown, Left, Right, Up, Down, Delete, Backspace, F4, Other };

struct KeyMods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool keypad = false;  // the key came from the numeric keypad
};

// What the widget does after the model has seen a key.
struct KeyOutcome {
    bool passToBase = false;      // let the native edit handle the key (navigation)
    bool postTab = false;         // move the focus on
    bool refreshLookup = false;   // refresh the lookup list
    bool callKeyPress13 = false;  // fire OnKeyPress with #13
    bool propagate = false;       // let the parent see the key (Escape, Enter)
};

class ExtEditModel {
public:
    // Properties of the typed input.
    TExtEditType editType() const { return editType_; }
    void setEditType(TExtEditType type);
    int16_t precision() const { return precision_; }
    void setPrecision(int16_t precision);
    const std::string& prefix() const { return prefix_; }
    void setPrefix(const std::string& prefix);
    const std::string& suffix() const { return suffix_; }
    void setSuffix(const std::string& suffix);
    bool autoThousandSeparator() const { return autoThousandSeparator_; }
    void setAutoThousandSeparator(bool value);
    bool canUndo() const { return canUndo_; }
    void setCanUndo(bool value) { canUndo_ = value && editType_ != TExtEditType::etPassword; }

    bool Signed = false;
    int16_t LengthLimit = 0;
    bool TabOnFullLength = false;
    bool ReturnIsTab = false;
    bool ExcelStyleDecimalSeparator = false;
    std::string ValidChars;
    bool ReadOnly = false;
    int MaxLength = 0;
    bool loading = false;

    // The window text and its selection (positions count the window text, prefix included).
    const std::string& windowText() const { return windowText_; }
    void setWindowText(const std::string& text) { windowText_ = text; clampSelection(); }
    int selStart() const { return selStart_; }
    int selLength() const { return selLength_; }
    void setSelection(int start, int length);
    int caretInValue() const { return selStart_ - static_cast<int>(prefix_.size()); }
    // The selected part of the value text (from the caret in the value, selLength characters).
    std::string selectedValueText() const;

    // The value text (Text read): the window text without a prefix and a suffix that are there.
    std::string text() const;
    // Text write: kind check, formatting, modified state cleared.
    void setText(const std::string& value);

    double floatValue() const;
    void setFloatValue(double value);
    void setIntValue(int64_t value);

    // The modified state: what the native edit reports, and the copy this control last set.
    bool nativeModified() const { return nativeModified_; }
    bool modifiedMirror() const { return modifiedMirror_; }
    void setModified(bool value);

    // Select value: the caret and selection that the edit takes on focus with AutoSelect, after
    // Escape and after a lookup choice.
    void selectValue(bool showUrl);
    // The caret of a float or money edit on focus without AutoSelect: right before the decimal
    // separator, or after the prefix when the value has none.
    void caretBeforeDecimal();

    // A typed character (Windows-1252 byte; 8 is Backspace, 13 Enter, 9 Tab, 27 Escape).
    KeyOutcome typeChar(unsigned char ch, KeyMods mods);
    // A key-down before the native edit; listShown tells whether the lookup list is shown (its
    // keys are then the list's, see lookupKey).
    KeyOutcome keyDown(EditKey key, KeyMods mods, bool listShown = false);
    // After the native edit handled a key-down that was passed to it.
    void afterKeyDown(EditKey key);

    // Escape with CanUndo: restore the text the edit had when it got the focus.
    void setFocusText(const std::string& text) { focusText_ = text; }
    const std::string& focusText() const { return focusText_; }

    // Paste of a text at the selection; returns true when the text changed.
    bool paste(const std::string& clip);
    // Deletes the selection (cut after the clipboard took it).
    void deleteSelection();

    // Exit formatting when the edit loses the focus.
    void exitFormatting();

    // Money grouping of the value text, keeping the caret.
    void moneyGrouping();

    // Drag and drop: the text dropped at a character index of the window text. ownDrag tells that
    // the text comes from this edit's selection; copy that Ctrl is held. Returns false (nothing
    // done) for a drop onto the dragged selection itself.
    bool dropText(int charIndex, const std::string& text, bool ownDrag, bool copy);

    // Integer position: 1-based position of DS in the text without TS, or its length + 1.
    static int integerPosition(const std::string& text);

private:
    void clampSelection();
    void setValueRaw(const std::string& value);
    void replaceSelection(const std::string& insert);
    KeyOutcome floatInput(unsigned char ch, KeyMods mods);
    bool breaksGrouping(const std::string& value, int caret) const;
    void toggleSign();
    void tail(KeyOutcome& out);

    TExtEditType editType_ = TExtEditType::etString;
    int16_t precision_ = 0;
    std::string prefix_;
    std::string suffix_;
    bool autoThousandSeparator_ = true;
    bool canUndo_ = true;

    std::string windowText_;
    int selStart_ = 0;
    int selLength_ = 0;
    bool nativeModified_ = false;
    bool modifiedMirror_ = false;
    std::string focusText_;
};

}  // namespace components
