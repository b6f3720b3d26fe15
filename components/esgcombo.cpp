/*
 * Sizes a combo's drop-down list and completes typed text from a list of items. Both
 * CompleteLookup overloads pass a count and a getter to one template, which cuts the text at the
 * caret and takes the first match in list order. Nothing but a case table outlives a call.
 */
#include "esgcombo.h"

#include <algorithm>
#include <array>

#include "text1252.h"

namespace components {

namespace {

constexpr std::size_t kCompletionRest = 255;

// Upper case of every byte, made once.
const unsigned char* UpperTable() {
    // Built on the first call and then shared, so comparing an item needs no upper-cased copy of
    // it.
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = UpperChar1252(static_cast<unsigned char>(c));
        return t;
    }();
    return table.data();
}

// prefix is upper-cased already when the comparison ignores case.
bool StartsWith(const std::string& item, const std::string& prefix, bool caseSensitive) {
    // Must come first: the loop below indexes item up to the prefix's length.
    if (item.size() < prefix.size()) return false;
    if (caseSensitive) return item.compare(0, prefix.size(), prefix) == 0;
    const unsigned char* upper = UpperTable();
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upper[static_cast<unsigned char>(item[i])] != static_cast<unsigned char>(prefix[i])) return false;
    return true;
}

template <class Get>
std::optional<LookupCompletion> Complete(const std::string& text, int caret, int count, Get get, bool caseSensitive) {
    // A caret beyond the text counts as its end, a negative one as 0.
    const std::size_t typed = static_cast<std::size_t>(std::clamp(caret, 0, static_cast<int>(text.size())));
    if (typed == 0) return std::nullopt;
    const std::string prefix = text.substr(0, typed);
    const std::string key = caseSensitive ? prefix : UpperCase1252(prefix);
    for (int i = 0; i < count; ++i) {
        const std::string& item = get(i);
        if (!StartsWith(item, key, caseSensitive)) continue;
        LookupCompletion out;
        // The typed letters keep their case: "be" with the item "Berlin" gives "berlin", selStart
        // 2. An item equal in length adds an empty rest.
        out.text = prefix + item.substr(typed, kCompletionRest);
        out.selStart = static_cast<int>(typed);
        out.index = i;
        return out;
    }
    return std::nullopt;
}

}  // namespace

int ComboDropWidth(int controlWidth, const std::vector<int>& itemWidths, int dropDownCount) {
    const bool scrollBar = static_cast<int>(itemWidths.size()) > dropDownCount;
    int width = controlWidth;
    for (const int w : itemWidths) {
        if (scrollBar) {
            // Each test uses the width reached so far. From 100, an item of 80 gives 105 (75 <
            // 80), and one of 75 changes nothing.
            if (width - 25 < w) width = w + 25;
        } else if (width - 5 < w) {
            width = w + 8;
        }
    }
    return width;
}

std::optional<LookupCompletion> CompleteLookup(const std::string& text, int caret,
                                               const std::vector<std::string>& items, bool caseSensitive) {
    return Complete(text, caret, static_cast<int>(items.size()),
                    [&](int i) -> const std::string& { return items[static_cast<std::size_t>(i)]; }, caseSensitive);
}

std::optional<LookupCompletion> CompleteLookup(const std::string& text, int caret, const TStringList& items,
                                               bool caseSensitive) {
    return Complete(text, caret, items.Count(), [&](int i) -> const std::string& { return items.Strings(i); },
                    caseSensitive);
}

}  // namespace components
