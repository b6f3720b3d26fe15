/*
 * Builds whole-list operations on the few primitives a concrete list supplies: Get, GetCount,
 * Insert, Delete, Clear and the object hooks. Text splitting, assigning and appending all end in
 * Add or AddObject, which insert at the end and then attach the object. Operations that change
 * several entries hold an update bracket, so nested calls produce a single pair of SetUpdateState
 * notifications. The 8-bit view stores no strings; it converts between Windows-1252 and UTF-16 and
 * forwards to the same list.
 */
#include "EsgUni.h"

#include <algorithm>

#include "case_fold.h"
#include "codepages.h"

namespace components {

namespace {

// The character folded to its small letter when Windows-1252 holds it; any other as it is.
char16_t Fold(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    // A real "?" has already returned above, so a "?" here means the code page cannot hold the
    // character, and it then compares exactly.
    const std::string narrow = platform::Utf16ToWindows1252(std::u16string(1, c));
    if (narrow.size() != 1 || narrow[0] == '?') return c;
    // The unsigned cast keeps bytes from 0x80 up from turning negative where char is signed.
    return platform::Windows1252ToUtf16(static_cast<unsigned char>(platform::FoldCase1252(narrow[0])));
}

std::u16string Widen(const std::string& s) { return platform::Windows1252ToUtf16(s); }
std::string Narrow(const std::u16string& s) { return platform::Utf16ToWindows1252(s); }

// Ends an update bracket also when the body raises.
class UpdateBracket {
public:
    explicit UpdateBracket(TWideStrings& list) : list_(list) { list_.BeginUpdate(); }
    ~UpdateBracket() { list_.EndUpdate(); }
    // A copy would call EndUpdate a second time for one BeginUpdate and unbalance the count.
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    TWideStrings& list_;
};

}  // namespace

// Orders by folded code unit, not by dictionary rules. When the shorter text is a prefix, it sorts
// first: "AB" against "abc" matches for two characters, then gives -1.
int CompareWideText(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// ---- TAnsiStringsForWideStrings ----------------------------------------------------------------

int TAnsiStringsForWideStrings::Count() const { return list_.GetCount(); }
std::string TAnsiStringsForWideStrings::Strings(int index) const { return Narrow(list_.Get(index)); }
TObject* TAnsiStringsForWideStrings::Objects(int index) const { return list_.GetObject(index); }
int TAnsiStringsForWideStrings::Add(const std::string& s) { return list_.Add(Widen(s)); }
int TAnsiStringsForWideStrings::AddObject(const std::string& s, TObject* object) {
    return list_.AddObject(Widen(s), object);
}
void TAnsiStringsForWideStrings::Insert(int index, const std::string& s) { list_.Insert(index, Widen(s)); }
void TAnsiStringsForWideStrings::InsertObject(int index, const std::string& s, TObject* object) {
    list_.Insert(index, Widen(s));
    list_.PutObject(index, object);
}
void TAnsiStringsForWideStrings::Delete(int index) { list_.Delete(index); }
void TAnsiStringsForWideStrings::Clear() { list_.Clear(); }
void TAnsiStringsForWideStrings::Assign(const TStringList& source) { list_.Assign(source); }

// ---- TWideStrings ------------------------------------------------------------------------------

TWideStrings::TWideStrings() : ansi_(*this), language_(kUserDefaultLanguage) {}

// The last string gets its CR LF too, so a list holding one empty string gives "\r\n", which
// SetTextStr reads back as one empty string, while an empty list gives "".
std::u16string TWideStrings::GetTextStr() const {
    std::u16string text;
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        text += Get(i);
        text += u"\r\n";
    }
    return text;
}

void TWideStrings::Put(int index, const std::u16string& s) {
    // Fetched first because Delete removes the entry together with its object.
    TObject* object = GetObject(index);
    Delete(index);
    Insert(index, s);
    PutObject(index, object);
}

void TWideStrings::SetTextStr(const std::u16string& text) {
    UpdateBracket bracket(*this);
    Clear();
    std::size_t start = 0;
    // Text ends at the first zero character; without one, find returns npos and the size wins.
    const std::size_t end = std::min(text.find(u'\0'), text.size());
    while (start < end) {
        std::size_t i = start;
        while (i < end) {
            const char16_t c = text[i];
            if (c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x2028 || c == 0x2029) break;
            ++i;
        }
        // Adjacent breaks yield empty strings, but a final break adds none: "a\n\nb\n" becomes
        // "a", "", "b".
        Add(text.substr(start, i - start));
        // CR LF counts as one break, so the LF is skipped as well.
        if (i < end && text[i] == u'\r' && i + 1 < end && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
}

int TWideStrings::Add(const std::u16string& s) {
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TWideStrings::AddObject(const std::u16string& s, TObject* object) {
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TWideStrings::AddStrings(const TStringList& strings) {
    UpdateBracket bracket(*this);
    for (int i = 0; i < strings.Count(); ++i) AddObject(Widen(strings.Strings(i)), strings.Objects(i));
}

void TWideStrings::AddStrings(const TWideStrings& strings) {
    UpdateBracket bracket(*this);
    // The count is fixed before the loop, so appending a list to itself doubles it and stops.
    const int n = strings.GetCount();
    for (int i = 0; i < n; ++i) AddObject(strings.Get(i), strings.GetObject(i));
}

void TWideStrings::Exchange(int a, int b) {
    UpdateBracket bracket(*this);
    // Both strings and objects are read before the first Put overwrites anything. Put keeps the
    // object already at its index, so the objects are swapped separately afterwards.
    const std::u16string sa = Get(a), sb = Get(b);
    TObject* oa = GetObject(a);
    TObject* ob = GetObject(b);
    Put(a, sb);
    Put(b, sa);
    PutObject(a, ob);
    PutObject(b, oa);
}

std::vector<char16_t> TWideStrings::GetText() const {
    const std::u16string text = GetTextStr();
    std::vector<char16_t> buffer(text.begin(), text.end());
    buffer.push_back(u'\0');
    return buffer;
}

int TWideStrings::IndexOf(const std::u16string& s) const {
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (CompareWideText(Get(i), s) == 0) return i;
    return -1;
}

// The target index applies after the removal: Move(0, 2) on A B C D leaves B C D, then gives B C A
// D.
void TWideStrings::Move(int from, int to) {
    if (from == to) return;
    UpdateBracket bracket(*this);
    const std::u16string s = Get(from);
    TObject* object = GetObject(from);
    Delete(from);
    Insert(to, s);
    PutObject(to, object);
}

void TWideStrings::SetText(const char16_t* text) {
    // A null pointer counts as empty text and so clears the list.
    SetTextStr(text ? std::u16string(text) : std::u16string());
}

void TWideStrings::Assign(const TWideStrings& source) {
    // Clear would otherwise empty the source before it is copied.
    if (&source == this) return;
    UpdateBracket bracket(*this);
    Clear();
    AddStrings(source);
}

void TWideStrings::Assign(const TStringList& source) {
    UpdateBracket bracket(*this);
    Clear();
    AddStrings(source);
}

void TWideStrings::AssignTo(TStringList& target) const {
    target.BeginUpdate();
    try {
        target.Clear();
        const int n = GetCount();
        for (int i = 0; i < n; ++i) target.AddObject(Narrow(Get(i)), GetObject(i));
    } catch (...) {
        target.EndUpdate();
        throw;
    }
    target.EndUpdate();
}

void TWideStrings::AssignTo(TWideStrings& target) const { target.Assign(*this); }

bool TWideStrings::Equals(const TWideStrings& other) const {
    const int n = GetCount();
    if (n != other.GetCount()) return false;
    for (int i = 0; i < n; ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

void TWideStrings::BeginUpdate() {
    if (updateCount_++ == 0) SetUpdateState(true);
}

void TWideStrings::EndUpdate() {
    // An unmatched call is ignored, so the count cannot drop below 0.
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0) SetUpdateState(false);
}

}  // namespace components
