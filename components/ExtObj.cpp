/*
 * Implements an integer list with change notification and comma text, a list of sort columns built
 * on it, and a list that owns its objects. Bad indexes raise EListError before anything is
 * changed. The sort list packs column number and direction into one integer, so it needs no
 * storage beyond the inherited items. Objects handed to the control list are deleted by it, either
 * one at a time or all together in its destructor.
 */
#include "ExtObj.h"

#include <cerrno>
#include <cstdlib>

#include "ExtUtil.h"

namespace components {

namespace {

// A whole 32-bit number as the runtime reads one: blanks before it, a sign, decimal digits or
// "$"/"0x" and hexadecimal digits.
bool ReadInteger(const std::string& s, int32_t& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects a text without digits, such as "", "-", "$" or "0x".
    if (i == s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return false;
        v = v * base + d;
        // Checking after each digit keeps v far from 64-bit overflow, however long the text is.
        if (v > 0xFFFFFFFFLL) return false;
    }
    if (base == 10) {
        // The negative range reaches one further, so "-2147483648" is accepted and "2147483648" is
        // not.
        if (negative ? v > 2147483648LL : v > 2147483647LL) return false;
        value = static_cast<int32_t>(negative ? -v : v);
    } else {
        // Hexadecimal input fills all 32 bits, so "$FFFFFFFF" gives -1. The negation below is done
        // unsigned because negating the smallest int32_t would overflow.
        value = static_cast<int32_t>(static_cast<uint32_t>(v));
        if (negative) value = static_cast<int32_t>(0u - static_cast<uint32_t>(value));
    }
    return true;
}

}  // namespace

void TIntList::Check(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
}

int32_t TIntList::Items(int index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)];
}

void TIntList::SetValue(int index, int32_t value) {
    Check(index);
    items_[static_cast<std::size_t>(index)] = value;
    Notify();
}

int TIntList::AddValue(int32_t value) {
    items_.push_back(value);
    Notify();
    return Count() - 1;
}

void TIntList::DeleteValue(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
    Notify();
}

void TIntList::InsertValue(int index, int32_t value) {
    // Check does not fit here: an index equal to Count() is valid and inserts at the end.
    if (index < 0 || index > Count()) throw EListError(index);
    items_.insert(items_.begin() + index, value);
}

std::string TIntList::AsCommaText() const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(items_[i]);
    }
    return out;
}

void TIntList::SetAsCommaText(const std::string& text) {
    // All pieces are converted before the list is touched, so a bad one throws and leaves the old
    // items in place.
    std::vector<int32_t> values;
    for (const std::string& piece : TStringList::SplitCommaText(text)) {
        int32_t v = 0;
        if (!ReadInteger(piece, v)) throw EConvertError("'" + piece + "' is not a valid integer value");
        values.push_back(v);
    }
    items_.clear();
    for (int32_t v : values) AddValue(v);
}

void TSortIndexList::AddSortColumn(int col, bool ascending) {
    // The direction is a flag bit within the stored value, set for descending, so col itself must
    // not use that bit.
    AddValue(static_cast<int32_t>(static_cast<uint32_t>(col) | (ascending ? 0u : kDescending)));
}

// Masks the flag out of col as well, so a raw stored item can be passed. Gives the first position
// found, or -1.
int TSortIndexList::SortColumnPos(int col) const {
    for (int i = 0; i < Count(); ++i)
        if (SortColumn(i) == static_cast<int>(static_cast<uint32_t>(col) & ~kDescending)) return i;
    return -1;
}

void TSortIndexList::FlipSortColumn(int col) {
    const int p = SortColumnPos(col);
    // XOR flips only the direction bit; the column keeps its place in the list. A column that is
    // not listed is ignored.
    if (p >= 0) SetValue(p, static_cast<int32_t>(static_cast<uint32_t>(Items(p)) ^ kDescending));
}

TControlList::~TControlList() {
    for (TObject* object : items_) delete object;
}

// From here on the list owns the object, so the caller must not delete it, nor add it twice.
int TControlList::Add(TObject* object) {
    items_.push_back(object);
    return Count() - 1;
}

TObject* TControlList::ControlAt(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
    return items_[static_cast<std::size_t>(index)];
}

void TControlList::FreeControl(int index) {
    TObject* object = ControlAt(index);
    // The entry leaves the list before the object is deleted, so the list holds no dangling
    // pointer while the destructor runs.
    items_.erase(items_.begin() + index);
    delete object;
}

}  // namespace components
