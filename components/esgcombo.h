#pragma once
// The flat combo box and the grid's combo editors without their windows: the drop-button width
// rule, the width of the drop-down list and the lookup completion that the combo editors and the
// grid's text editor share.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "string_list.h"

namespace components {

inline constexpr uint32_t kESGComboVersion = 0x01020000;

// Widths of the drop-button area a flat combo takes; other writes are ignored.
inline constexpr int kComboButtonWidthMin = 14;
inline constexpr int kComboButtonWidthMax = 32;
inline bool ComboButtonWidthAllowed(int width) {
    return width >= kComboButtonWidthMin && width <= kComboButtonWidthMax;
}
// The start value: the system's vertical scroll bar width + 4.
inline int DefaultComboButtonWidth(int scrollBarWidth) { return scrollBarWidth + 4; }

// The width of a combo's drop-down list: from the control's width, each item of text width w widens
// it to w + 25 when a scroll bar shows (more items than dropDownCount) and the width less 25 is
// below w, else to w + 8 when the width less 5 is below w.
int ComboDropWidth(int controlWidth, const std::vector<int>& itemWidths, int dropDownCount);

// A completion of the text typed up to the caret: the typed part followed by the rest of the first
// item that starts with it (at most 255 characters of that rest); the completed part, from
// selStart to the end, is selected. index is the item's position.
struct LookupCompletion {
    std::string text;
    int selStart = 0;
    int index = -1;
};
// Compares without regard to case (Windows-1252 upper case) unless caseSensitive; an empty typed
// part completes nothing.
std::optional<LookupCompletion> CompleteLookup(const std::string& text, int caret,
                                               const std::vector<std::string>& items, bool caseSensitive);
std::optional<LookupCompletion> CompleteLookup(const std::string& text, int caret, const TStringList& items,
                                               bool caseSensitive);

}  // namespace components
