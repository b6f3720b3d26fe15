// Wide-string lists: text splitting and joining, the 8-bit view, comparisons, update brackets.

#include <gtest/gtest.h>

#include <vector>

#include "EsgUni.h"

using namespace components;

namespace {

// A plain wide list that records its update state.
class WideList : public TWideStrings {
public:
    // at() throws on a bad index, so a wrong access by the base class fails the test instead of
    // reading foreign memory.
    std::u16string Get(int index) const override { return items.at(static_cast<std::size_t>(index)).first; }
    int GetCount() const override { return static_cast<int>(items.size()); }
    TObject* GetObject(int index) const override { return items.at(static_cast<std::size_t>(index)).second; }
    void PutObject(int index, TObject* object) override { items.at(static_cast<std::size_t>(index)).second = object; }
    // Keeps the sequence of notifications, so that a test can check their number and order.
    void SetUpdateState(bool updating) override { updates.push_back(updating); }
    void Clear() override { items.clear(); }
    void Delete(int index) override { items.erase(items.begin() + index); }
    void Insert(int index, const std::u16string& s) override { items.insert(items.begin() + index, {s, nullptr}); }

    std::vector<std::pair<std::u16string, TObject*>> items;
    std::vector<bool> updates;
};

std::vector<std::u16string> Strings(const TWideStrings& list) {
    std::vector<std::u16string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

}  // namespace

TEST(WideStrings, SetTextSplitsAtEveryLineBreak) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> items;
    };
    // "\r\n" is one break, but a lone "\r" is one as well, so "b\r\rc" has an empty item in the
    // middle. A break at the end adds no item: "\r\n" gives one empty item and "" gives none. The
    // last case needs the explicit length 3, because otherwise the literal would end at its zero;
    // the list itself stops there.
    const Case cases[] = {
        {u"a\r\nb\r\rc", {u"a", u"b", u"", u"c"}},
        {u"a\nb\vc\fd", {u"a", u"b", u"c", u"d"}},
        {u"a\u2028b\u2029c", {u"a", u"b", u"c"}},
        {u"a\r\n", {u"a"}},
        {u"\r\n", {u""}},
        {u"", {}},
        {std::u16string(u"a\0b", 3), {u"a"}},
    };
    for (const Case& c : cases) {
        WideList list;
        list.Add(u"old");
        list.SetTextString(c.text);
        EXPECT_EQ(Strings(list), c.items);
        // Replacing the whole text is reported as one bracket, however many items it brings, and
        // the old item is gone.
        EXPECT_EQ(list.updates, (std::vector<bool>{true, false}));
    }
}

TEST(WideStrings, TextEndsEveryItemWithCrLf) {
    WideList list;
    EXPECT_EQ(list.Text(), u"");
    list.Add(u"");
    // One empty item differs from an empty list, which is why every item, even the last, ends with
    // a break.
    EXPECT_EQ(list.Text(), u"\r\n");
    list.Add(u"\u20AC\u4E2D");
    EXPECT_EQ(list.Text(), u"\r\n\u20AC\u4E2D\r\n");
    const std::vector<char16_t> buffer = list.GetText();
    // SetText below gets only a pointer, so it relies on this terminating zero to find the end.
    EXPECT_EQ(buffer.back(), u'\0');
    WideList copy;
    copy.SetText(buffer.data());
    EXPECT_TRUE(copy.Equals(list));
}

TEST(WideStrings, AnsiViewNarrowsAndWidens) {
    WideList list;
    list.Add(u"\u4E2D\u00E4");  // a character outside Windows-1252, then a-umlaut
    list.Add(u"\u20AC");
    // The view converts when it is read: a character that Windows-1252 lacks shows as "?", while
    // the wide item keeps it.
    EXPECT_EQ(list.AnsiStrings().Strings(0), "?\xE4");
    EXPECT_EQ(list.AnsiStrings().Strings(1), "\x80");
    EXPECT_EQ(list.Strings(0), u"\u4E2D\u00E4");  // the wide item stays as it was
    // Writing through the view changes the wide list itself. The literal is split because "b" and
    // "e" would otherwise be read as further hexadecimal digits.
    list.AnsiStrings().Insert(0, "\xDC" "ber");
    EXPECT_EQ(list.Strings(0), u"\u00DCber");

    TStringList narrow;
    TObject object;
    narrow.AddObject("Gr\xF6\xDF" "e", &object);
    narrow.Add("x");
    list.SetAnsiStrings(narrow);
    EXPECT_EQ(Strings(list), (std::vector<std::u16string>{u"Gr\u00F6\u00DFe", u"x"}));
    // Both directions carry the object pointers along with the strings; the list only refers to
    // the objects.
    EXPECT_EQ(list.Objects(0), &object);

    list.Add(u"\u4E2D");
    TStringList back;
    list.AssignTo(back);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Strings(2), "?");
    EXPECT_EQ(back.Objects(0), &object);
}

TEST(WideStrings, IndexOfIgnoresCaseOfWindows1252LettersOnly) {
    WideList list;
    for (const char16_t* s : {u"Alpha", u"\u00C4rger", u"\u0394elta", u"\u0160ek"}) list.Add(s);
    struct Case {
        std::u16string find;
        int index;
    };
    const Case cases[] = {
        {u"ALPHA", 0}, {u"\u00E4RGER", 1}, {u"\u0394ELTA", 2},
        {u"\u03B4elta", -1},  // Greek is compared exactly
        {u"\u0161EK", 3},     // s caron is a Windows-1252 letter
        {u"alph", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(list.IndexOf(c.find), c.index);
    // The sign follows the first letters that differ apart from case; if one text is the start of
    // the other, the longer one is greater.
    EXPECT_LT(CompareWideText(u"abc", u"ABD"), 0);
    EXPECT_GT(CompareWideText(u"abcd", u"ABC"), 0);
    EXPECT_EQ(CompareWideText(u"\u00E9t\u00E9", u"\u00C9T\u00C9"), 0);
}

TEST(WideStrings, MoveExchangePutAndUpdateCount) {
    WideList list;
    TObject a, b;
    list.AddObject(u"a", &a);
    list.AddObject(u"b", &b);
    list.Add(u"c");
    list.Exchange(0, 1);
    EXPECT_EQ(Strings(list), (std::vector<std::u16string>{u"b", u"a", u"c"}));
    EXPECT_EQ(list.Objects(0), &b);
    EXPECT_EQ(list.Objects(1), &a);
    // The target index counts in the finished list: "b" leaves 0 and ends at 2, with its object.
    // Put below replaces the text alone and keeps the object.
    list.Move(0, 2);
    EXPECT_EQ(Strings(list), (std::vector<std::u16string>{u"a", u"c", u"b"}));
    EXPECT_EQ(list.Objects(2), &b);
    list.Put(2, u"B");
    EXPECT_EQ(list.Strings(2), u"B");
    EXPECT_EQ(list.Objects(2), &b);

    list.updates.clear();
    list.BeginUpdate();
    list.BeginUpdate();
    // Inside an open bracket the move reports nothing of its own, and the inner EndUpdate is
    // silent too. Only the outermost pair is recorded, and the count does not fall below 0.
    list.Move(1, 1);
    list.EndUpdate();
    EXPECT_EQ(list.updates, (std::vector<bool>{true}));
    list.EndUpdate();
    list.EndUpdate();  // an unmatched end changes nothing
    EXPECT_EQ(list.updates, (std::vector<bool>{true, false}));
    EXPECT_EQ(list.UpdateCount(), 0);

    WideList copy;
    copy.Assign(list);
    EXPECT_TRUE(copy.Equals(list));
    copy.Put(0, u"A");
    EXPECT_FALSE(copy.Equals(list));  // case counts
}
