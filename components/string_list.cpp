/*
 * Keeps strings with object references in one vector and reports changes to it. An edit at an
 * index checks it first, so a rejected index neither notifies nor changes anything. The update
 * count silences both notifications; replacing the whole content from a text or another list runs
 * inside such a bracket and ends in a single OnChange. Objects are plain pointers that no method
 * here deletes, so their lifetime is the caller's concern.
 */
#include "string_list.h"

#include <algorithm>

#include "case_fold.h"

namespace components {

void TStringList::Check(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
}

void TStringList::Changing() {
    if (updateCount_ == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
    if (updateCount_ == 0 && OnChange) OnChange(this);
}

// A surplus call is ignored, so the count never falls below zero. Only the call that brings it to
// zero fires OnChange, and it does so whether or not an item changed.
void TStringList::EndUpdate() {
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0) Changed();
}

const std::string& TStringList::Strings(int index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)].text;
}

TObject* TStringList::Objects(int index) const {
    Check(index);
    return items_[static_cast<std::size_t>(index)].object;
}

int TStringList::AddObject(const std::string& s, TObject* object) {
    InsertObject(Count(), s, object);
    return Count() - 1;
}

void TStringList::InsertObject(int index, const std::string& s, TObject* object) {
    // Unlike in Check, an index equal to Count() is allowed: it appends.
    if (index < 0 || index > Count()) throw EListError(index);
    Changing();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Put(int index, const std::string& s) {
    Check(index);
    Changing();
    items_[static_cast<std::size_t>(index)].text = s;
    Changed();
}

void TStringList::PutObject(int index, TObject* object) {
    Check(index);
    Changing();
    items_[static_cast<std::size_t>(index)].object = object;
    Changed();
}

void TStringList::Delete(int index) {
    Check(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Exchange(int a, int b) {
    Check(a);
    Check(b);
    Changing();
    std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
    Changed();
}

// The target counts in the list after the removal: moving 0 to 2 in A, B, C first leaves B, C and
// then gives B, C, A. Both indexes are checked before BeginUpdate, since an exception after it
// would leave the count raised.
void TStringList::Move(int from, int to) {
    if (from == to) return;
    Check(from);
    Check(to);
    BeginUpdate();
    Item item = items_[static_cast<std::size_t>(from)];
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, item);
    EndUpdate();
}

void TStringList::Clear() {
    if (items_.empty()) return;
    Changing();
    items_.clear();
    Changed();
}

int TStringList::IndexOf(const std::string& s) const {
    for (int i = 0; i < Count(); ++i)
        if (platform::EqualsIgnoringCase1252(items_[static_cast<std::size_t>(i)].text, s)) return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].object == object) return i;
    return -1;
}

std::string TStringList::Text() const {
    std::string out;
    for (const Item& item : items_) out += item.text + "\r\n";
    return out;
}

void TStringList::SetText(const std::string& text) {
    BeginUpdate();
    items_.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        items_.push_back({text.substr(start, end - start), nullptr});
        // CR LF is consumed as one break, and so is a lone CR or LF. The text a, CR LF, CR LF, b
        // gives a, an empty string and b, while a break at the very end adds no item.
        if (end < text.size() && text[end] == '\r') ++end;
        if (end < text.size() && text[end] == '\n') ++end;
        start = end;
    }
    EndUpdate();
}

std::string TStringList::CommaText() const {
    // A single empty string is written as a pair of quotes, because an empty result would read
    // back as no items at all.
    if (items_.size() == 1 && items_[0].text.empty()) return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::string& s = items_[i].text;
        const bool quote = std::any_of(s.begin(), s.end(), [](char c) {
            return static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"';
        });
        if (i) out += ',';
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        for (char c : s) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> TStringList::SplitCommaText(const std::string& text) {
    std::vector<std::string> pieces;
    // A NUL ends the text, as it ends the text everywhere it is passed on.
    const std::size_t n = std::min(text.size(), text.find('\0'));
    auto blank = [&](std::size_t i) { return i < n && static_cast<unsigned char>(text[i]) <= ' '; };
    std::size_t i = 0;
    while (blank(i)) ++i;
    while (i < n) {
        std::string s;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    // Two quotes inside a quoted piece stand for one: "a""b" yields a"b. A piece
                    // whose closing quote is missing runs to the end of the text.
                    if (i + 1 < n && text[i + 1] == '"') {
                        s += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i++];
            }
        } else {
            const std::size_t start = i;
            while (i < n && static_cast<unsigned char>(text[i]) > ' ' && text[i] != ',') ++i;
            s = text.substr(start, i - start);
        }
        pieces.push_back(s);
        while (blank(i)) ++i;
        if (i < n && text[i] == ',') {
            // A comma as the last character leaves an empty piece after it that the loop would not
            // reach: "a," gives a and an empty string.
            if (i + 1 == n) pieces.emplace_back();
            do ++i;
            while (blank(i));
        }
    }
    return pieces;
}

void TStringList::SetCommaText(const std::string& text) {
    BeginUpdate();
    items_.clear();
    for (std::string& s : SplitCommaText(text)) items_.push_back({std::move(s), nullptr});
    EndUpdate();
}

void TStringList::Assign(const TStringList& source) {
    if (&source == this) return;
    BeginUpdate();
    items_ = source.items_;
    EndUpdate();
}

}  // namespace components
