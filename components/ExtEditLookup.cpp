/*
 * Finds lookup entries for the text typed into an edit, turns a choice into the new value, and
 * saves and restores the history. LookupTypedText cuts out the part to match, LookupMatches lists
 * the entries that begin with it, and LookupChosenText and LookupNewValue turn the picked row into
 * the value. The functions keep no state of their own: settings and lists travel in
 * TLookupSettings, and stored values go through a HistoryStore. SaveEditState and RestoreEditState
 * must agree on the key names and on numbering from 1.
 */
#include "ExtEditLookup.h"

#include <algorithm>
#include <cstdlib>

#include "text1252.h"

namespace components {

namespace {

// A text of nothing but blanks returns early, so the search for the last other character in the
// return below cannot fail.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// StrToIntDef: an optional sign and decimal digits, else the default.
int ToInt(const std::optional<std::string>& text, int fallback) {
    if (!text) return fallback;
    const std::string s = Trim(*text);
    if (s.empty()) return fallback;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The whole text must be a number from 0 to 1000000, so "12x" and "-3" give the fallback. The
    // upper bound also rejects the limit strtol returns on overflow and caps the loops that run to
    // a stored count.
    if (*end != '\0' || v < 0 || v > 1000000) return fallback;
    return static_cast<int>(v);
}

}  // namespace

LookupTyped LookupTypedText(const std::string& value, const TLookupSettings& lookup) {
    if (!lookup.Multi) return {value, 0};
    const auto last = value.rfind(lookup.Separator);
    if (last == std::string::npos) return {value, 0};
    // With ';' as separator, "ab;cd" gives "cd" and offset 3, while "ab;" gives an empty part,
    // which matches every entry.
    return {value.substr(last + 1), static_cast<int>(last + 1)};
}

std::vector<LookupMatch> LookupMatches(const TLookupSettings& lookup, const std::string& typed) {
    std::vector<LookupMatch> matches;
    // Key and entries must be folded the same way, or the byte comparison below would miss matches
    // that differ in case.
    const std::string key = lookup.CaseSensitive ? typed : UpperCase1252(typed);
    for (std::size_t i = 0; i < lookup.DisplayList.size(); ++i) {
        const std::string& entry = lookup.DisplayList[i];
        const std::string candidate = lookup.CaseSensitive ? entry : UpperCase1252(entry);
        if (candidate.compare(0, key.size(), key) == 0 && candidate.size() >= key.size())
            matches.push_back({entry, static_cast<int>(i)});
    }
    // The index was taken before sorting, so it still points into DisplayList and its parallel
    // ValueList. Entries that differ only in case keep their DisplayList order.
    std::stable_sort(matches.begin(), matches.end(), [](const LookupMatch& a, const LookupMatch& b) {
        return LowerCase1252(a.text) < LowerCase1252(b.text);
    });
    return matches;
}

std::string LookupChosenText(const TLookupSettings& lookup, const LookupMatch& match) {
    // ValueList may be shorter than DisplayList, for example after AddToHistory, which extends
    // only DisplayList; such entries stand for themselves.
    if (match.index >= 0 && match.index < static_cast<int>(lookup.ValueList.size()))
        return lookup.ValueList[static_cast<std::size_t>(match.index)];
    return match.text;
}

std::string LookupNewValue(const TLookupSettings& lookup, const std::string& value, const std::string& chosen) {
    if (!lookup.Multi) return chosen;
    const auto last = value.rfind(lookup.Separator);
    // With ';', choosing "cdef" for "ab;cd" keeps "ab;" and gives "ab;cdef;". Without a separator
    // nothing is kept, so "cd" becomes "cdef;".
    const std::string kept = last == std::string::npos ? std::string() : value.substr(0, last + 1);
    return kept + chosen + lookup.Separator;
}

int LookupNavigate(int index, int count, EditKey key, int displayCount) {
    if (count <= 0) return -1;
    switch (key) {
        case EditKey::Home: return 0;
        case EditKey::End: return count - 1;
        // Paging stops at the ends: with 8 rows and displayCount 4, PageDown from row 5 gives 7,
        // and PageUp from row 4 gives 0.
        case EditKey::PageDown: return std::min(index + displayCount, count - 1);
        case EditKey::PageUp: return index > displayCount ? index - displayCount : 0;
        case EditKey::Up: return index > 0 ? index - 1 : index;
        case EditKey::Down: return index < count - 1 ? index + 1 : index;
        default: return index;
    }
}

bool AddToHistory(TLookupSettings& lookup, const std::string& value) {
    const std::string trimmed = Trim(value);
    if (trimmed.empty()) return false;
    // The comparison is exact even when CaseSensitive is off, so "Abc" and "abc" are both kept.
    if (std::find(lookup.DisplayList.begin(), lookup.DisplayList.end(), trimmed) != lookup.DisplayList.end())
        return false;
    lookup.DisplayList.push_back(trimmed);
    return true;
}

void SaveEditState(HistoryStore& store, const std::string& section, const std::string& name,
                   const std::string& windowText, const TLookupSettings& lookup) {
    store.write(section, name, windowText);
    if (!(lookup.Enabled && lookup.History)) return;
    // The old count has to be read before the next write replaces it, because the clean-up loop at
    // the end needs it.
    const int oldCount = ToInt(store.read(section, "LOOKUPCOUNT"), 0);
    const int count = static_cast<int>(lookup.DisplayList.size());
    store.write(section, "LOOKUPCOUNT", std::to_string(count));
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        store.write(section, "LOOKUPDISPL" + n, lookup.DisplayList[static_cast<std::size_t>(i - 1)]);
        if (i <= static_cast<int>(lookup.ValueList.size()))
            store.write(section, "LOOKUPVAL" + n, lookup.ValueList[static_cast<std::size_t>(i - 1)]);
        else
            store.remove(section, "LOOKUPVAL" + n);
    }
    // Entries of an older, longer history would come back on the next run.
    for (int i = count + 1; i <= oldCount || store.read(section, "LOOKUPDISPL" + std::to_string(i)) ||
                            store.read(section, "LOOKUPVAL" + std::to_string(i));
         ++i) {
        // Going from 5 entries to 3 removes slots 4 and 5. The loop then runs on while a numbered
        // key is found, so leftovers directly after the new history go even if the old count was
        // missing or unreadable.
        store.remove(section, "LOOKUPDISPL" + std::to_string(i));
        store.remove(section, "LOOKUPVAL" + std::to_string(i));
    }
}

std::optional<std::string> RestoreEditState(HistoryStore& store, const std::string& section,
                                            const std::string& name, TLookupSettings& lookup) {
    if (lookup.Enabled && lookup.History) {
        const auto countText = store.read(section, "LOOKUPCOUNT");
        if (countText) {
            const int count = ToInt(countText, 0);
            std::vector<std::string> display, values;
            std::size_t valueCount = 0;
            for (int i = 1; i <= count; ++i) {
                const std::string n = std::to_string(i);
                // A missing entry still takes its slot as an empty text, which keeps later entries
                // aligned with their values.
                display.push_back(store.read(section, "LOOKUPDISPL" + n).value_or(""));
                const auto value = store.read(section, "LOOKUPVAL" + n);
                values.push_back(value.value_or(""));
                if (value) valueCount = static_cast<std::size_t>(i);
            }
            // Cuts the list after the last value found: if only LOOKUPVAL2 exists among 3 entries,
            // ValueList gets 2 slots, the first one empty.
            values.resize(valueCount);
            lookup.DisplayList = std::move(display);
            lookup.ValueList = std::move(values);
        }
    }
    const auto text = store.read(section, name);
    // The history is already restored at this point, so lookup may have changed even when no text
    // is returned.
    if (!text || *text == "@") return std::nullopt;
    return text;
}

}  // namespace components
