#pragma once
// Lists of wide (UTF-16) strings for the wide edit and combo controls: TWideStrings, the abstract
// list with every list operation built on a few primitive ones, and TAnsiStringsForWideStrings, its
// 8-bit (Windows-1252) view. Comparisons without regard to case fold the characters Windows-1252
// holds by its case rules and compare all others exactly, whatever the machine's locale.

#include <cstdint>
#include <string>
#include <vector>

#include "string_list.h"

namespace components {

class TWideStrings;

// A negative number, 0 or a positive number as a sorts before, equal to or after b without regard
// to case.
int CompareWideText(const std::u16string& a, const std::u16string& b);

// The 8-bit view of a wide list: reads narrow the strings (a character Windows-1252 cannot hold
// reads as "?"), writes widen them; the list itself keeps the wide strings.
class TAnsiStringsForWideStrings {
public:
    explicit TAnsiStringsForWideStrings(TWideStrings& list) : list_(list) {}

    int Count() const;
    std::string Strings(int index) const;
    TObject* Objects(int index) const;
    int Add(const std::string& s);
    int AddObject(const std::string& s, TObject* object);
    void Insert(int index, const std::string& s);
    void InsertObject(int index, const std::string& s, TObject* object);
    void Delete(int index);
    void Clear();
    // Replaces the list's strings by the given 8-bit strings (widened) with their objects.
    void Assign(const TStringList& source);

private:
    TWideStrings& list_;
};

class TWideStrings {
public:
    TWideStrings();
    virtual ~TWideStrings() = default;
    TWideStrings(const TWideStrings&) = delete;
    TWideStrings& operator=(const TWideStrings&) = delete;

    // The 8-bit view; writing it assigns the given list.
    TAnsiStringsForWideStrings& AnsiStrings() { return ansi_; }
    void SetAnsiStrings(const TStringList& source) { ansi_.Assign(source); }

    // Primitive operations of a concrete list.
    virtual std::u16string Get(int index) const = 0;
    virtual int GetCapacity() const { return GetCount(); }
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int) const { return nullptr; }
    virtual std::u16string GetTextStr() const;
    virtual void Put(int index, const std::u16string& s);
    virtual void PutObject(int, TObject*) {}
    virtual void SetCapacity(int) {}
    virtual void SetTextStr(const std::u16string& text);
    virtual void SetUpdateState(bool) {}
    virtual void SetLanguage(uint32_t language) { language_ = language; }
    virtual int Add(const std::u16string& s);
    virtual int AddObject(const std::u16string& s, TObject* object);
    virtual void AddStrings(const TStringList& strings);
    virtual void AddStrings(const TWideStrings& strings);
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int a, int b);
    // The text as one zero-terminated buffer.
    virtual std::vector<char16_t> GetText() const;
    virtual int IndexOf(const std::u16string& s) const;
    virtual void Insert(int index, const std::u16string& s) = 0;
    virtual void Move(int from, int to);
    // Sets the text from a zero-terminated buffer (nothing after the terminator is read).
    virtual void SetText(const char16_t* text);

    int Count() const { return GetCount(); }
    std::u16string Strings(int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    // Every string followed by CR LF.
    std::u16string Text() const { return GetTextStr(); }
    void SetTextString(const std::u16string& text) { SetTextStr(text); }
    uint32_t Language() const { return language_; }

    void Assign(const TWideStrings& source);
    void Assign(const TStringList& source);
    void AssignTo(TStringList& target) const;
    void AssignTo(TWideStrings& target) const;
    // Same count and every string equal, case counting.
    bool Equals(const TWideStrings& other) const;

    // Changes inside the outermost bracket are announced once: SetUpdateState(true) when the count
    // leaves 0 and SetUpdateState(false) when it returns to 0.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

private:
    TAnsiStringsForWideStrings ansi_;
    uint32_t language_ = 0;
    int updateCount_ = 0;
};

// The language of comparisons: the user's default (a fixed identifier here, German).
inline constexpr uint32_t kUserDefaultLanguage = 0x0407;

}  // namespace components
