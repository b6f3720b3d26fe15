// The lookup list's matching, choice and keys, the history, and the stored state.

#include <gtest/gtest.h>

#include <map>

#include "ExtEditLookup.h"
#include "registry.h"
#include "test_support.h"

using namespace components;

namespace {

// A store in memory keeping the order in which names were first written.
class MemoryStore : public HistoryStore {
public:
    std::vector<std::pair<std::string, std::string>> entries;

    // The section argument is ignored here and in write and remove, so one MemoryStore can stand
    // for one section only; each test below keeps to a single section per store.
    std::optional<std::string> read(const std::string&, const std::string& name) override {
        for (auto& e : entries)
            if (e.first == name) return e.second;
        return std::nullopt;
    }
    // An existing name keeps its place and only its value changes; a new name goes to the end.
    // Tests that compare entries as a whole depend on this order.
    void write(const std::string&, const std::string& name, const std::string& value) override {
        for (auto& e : entries)
            if (e.first == name) {
                e.second = value;
                return;
            }
        entries.emplace_back(name, value);
    }
    // Removing a name that is not there changes nothing, so a caller may delete keys without
    // checking first.
    void remove(const std::string&, const std::string& name) override {
        std::erase_if(entries, [&](auto& e) { return e.first == name; });
    }
    bool commit(std::string&) override { return true; }
};

// The two lists run in parallel by index, but values may be shorter than display or missing.
// Everything else keeps its default, so a test has to switch on History, Multi or CaseSensitive
// itself.
TLookupSettings Lookup(std::vector<std::string> display, std::vector<std::string> values = {}) {
    TLookupSettings l;
    l.Enabled = true;
    l.DisplayList = std::move(display);
    l.ValueList = std::move(values);
    return l;
}

}  // namespace

TEST(ExtEditLookup, MatchesSortedWithoutCase) {
    auto l = Lookup({"Berlin", "bonn", "Bremen", "Hamburg"});
    const auto m = LookupMatches(l, "B");
    // ASSERT rather than EXPECT, because the lines below index into m and must not run on a
    // shorter result.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].text, "Berlin");
    // Ignoring case, the second letters e, o, r decide the order. Sorting by byte value would put
    // "bonn" last, since lowercase letters follow the capitals.
    EXPECT_EQ(m[1].text, "bonn");
    EXPECT_EQ(m[1].index, 1);
    l.CaseSensitive = true;
    // With case respected, "b" fits only "bonn"; the three capitalised names drop out.
    EXPECT_EQ(LookupMatches(l, "b").size(), 1u);
    EXPECT_TRUE(LookupMatches(Lookup({}), "x").empty());
}

TEST(ExtEditLookup, ChoiceTakesTheParallelValue) {
    auto l = Lookup({"one", "two", "three"}, {"1"});
    // The index selects the entry in ValueList. Index 0 finds "1"; index 2 lies past the end of
    // the one-element list, so the display text "three" is used instead.
    EXPECT_EQ(LookupChosenText(l, {"one", 0}), "1");
    EXPECT_EQ(LookupChosenText(l, {"three", 2}), "three");
}

TEST(ExtEditLookup, Multi) {
    auto l = Lookup({"bird"});
    l.Multi = true;
    // Only the piece after the last semicolon is matched. In "a;b" that is "b", which starts at
    // offset 2, behind 'a' and ';'.
    const auto typed = LookupTypedText("a;b", l);
    EXPECT_EQ(typed.typed, "b");
    EXPECT_EQ(typed.offset, 2);
    // The choice replaces just the typed piece, and a semicolon follows it so that another entry
    // can be typed: "a;" + "bird" + ";".
    EXPECT_EQ(LookupNewValue(l, "a;b", "bird"), "a;bird;");
}

TEST(ExtEditLookup, ListKeys) {
    // The arguments are the current index, the number of entries, the key and the page size. The
    // result stays within 0 to 9 and does not wrap: 3 + 4 = 7 fits, 8 + 4 = 12 is cut to 9, and Up
    // at 0 or Down at 9 stays put.
    EXPECT_EQ(LookupNavigate(3, 10, EditKey::Home, 4), 0);
    EXPECT_EQ(LookupNavigate(3, 10, EditKey::End, 4), 9);
    EXPECT_EQ(LookupNavigate(3, 10, EditKey::PageDown, 4), 7);
    EXPECT_EQ(LookupNavigate(8, 10, EditKey::PageDown, 4), 9);
    EXPECT_EQ(LookupNavigate(5, 10, EditKey::PageUp, 4), 1);
    EXPECT_EQ(LookupNavigate(4, 10, EditKey::PageUp, 4), 0);
    EXPECT_EQ(LookupNavigate(0, 10, EditKey::Up, 4), 0);
    EXPECT_EQ(LookupNavigate(9, 10, EditKey::Down, 4), 9);
}

TEST(ExtEditLookup, HistoryAddsTrimmedNewEntries) {
    auto l = Lookup({"a"});
    // The text is trimmed before it is compared and stored, so "  b " is added as "b" and a text
    // of blanks counts as empty. The result tells whether the list grew.
    EXPECT_TRUE(AddToHistory(l, "  b "));
    EXPECT_FALSE(AddToHistory(l, "a"));
    EXPECT_FALSE(AddToHistory(l, "   "));
    EXPECT_EQ(l.DisplayList, (std::vector<std::string>{"a", "b"}));
}

TEST(ExtEditStore, LayoutOfTheStoredState) {
    auto l = Lookup({"first", "second"}, {"v1", "v2"});
    l.History = true;
    MemoryStore store;
    SaveEditState(store, "Input", "EditName", "$12", l);
    // The text comes first under the edit's own name, then the count, then display and value pairs
    // numbered from 1. The comparison covers order as well as content.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"EditName", "$12"},       {"LOOKUPCOUNT", "2"},       {"LOOKUPDISPL1", "first"},
        {"LOOKUPVAL1", "v1"},      {"LOOKUPDISPL2", "second"}, {"LOOKUPVAL2", "v2"}};
    EXPECT_EQ(store.entries, expected);
}

TEST(ExtEditStore, RestoreReplacesInsteadOfGrowing) {
    // The empty middle value must survive the round trip as an empty string; if it were dropped,
    // "3" would move up beside "b".
    auto l = Lookup({"a", "b", "c"}, {"1", "", "3"});
    l.History = true;
    MemoryStore store;
    SaveEditState(store, "S", "E", "text", l);
    for (int run = 0; run < 3; ++run) {
        // Each run starts from a list that already holds the three entries, as a designed form
        // would. Appending on restore would give six, and the save below would carry them into the
        // next run.
        auto r = Lookup({"a", "b", "c"}, {"1", "", "3"});
        r.History = true;
        EXPECT_EQ(RestoreEditState(store, "S", "E", r), "text");
        EXPECT_EQ(r.DisplayList, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(r.ValueList, (std::vector<std::string>{"1", "", "3"}));
        SaveEditState(store, "S", "E", "text", r);
    }
}

TEST(ExtEditStore, NothingStoredKeepsTheDesignedList) {
    auto l = Lookup({"designed"});
    l.History = true;
    MemoryStore store;
    EXPECT_EQ(RestoreEditState(store, "S", "E", l), std::nullopt);
    EXPECT_EQ(l.DisplayList, (std::vector<std::string>{"designed"}));
    // A stored text of "@" is reported like a missing one, so the caller gets nullopt in both
    // cases.
    store.write("S", "E", "@");
    EXPECT_EQ(RestoreEditState(store, "S", "E", l), std::nullopt);
}

TEST(ExtEditStore, SavingAShorterHistoryDeletesStaleKeys) {
    auto l = Lookup({"a", "b", "c"}, {"1", "2", "3"});
    l.History = true;
    MemoryStore store;
    SaveEditState(store, "S", "E", "", l);
    // Going from three entries to one leaves numbers 2 and 3 without an owner. The value list is
    // emptied too, so even LOOKUPVAL1 has to go, although "a" is still entry 1.
    l.DisplayList = {"a"};
    l.ValueList = {};
    SaveEditState(store, "S", "E", "", l);
    // These check that the optional is empty, which means the key is gone; a key left with an
    // empty string would fail.
    EXPECT_FALSE(store.read("S", "LOOKUPDISPL2"));
    EXPECT_FALSE(store.read("S", "LOOKUPDISPL3"));
    EXPECT_FALSE(store.read("S", "LOOKUPVAL1"));
    EXPECT_FALSE(store.read("S", "LOOKUPVAL3"));
    EXPECT_EQ(store.read("S", "LOOKUPCOUNT"), "1");
}

TEST(ExtEditStore, WithoutHistoryOnlyTheTextIsStored) {
    auto l = Lookup({"a"});
    MemoryStore store;
    // History is not switched on, so the count and the list entries are skipped and the single
    // entry is the text under "E".
    SaveEditState(store, "S", "E", "x", l);
    EXPECT_EQ(store.entries.size(), 1u);
}

TEST(ExtEditStore, ProgramIniFileKeepsOtherSections) {
    const std::string ini = (krbsw_test::programFolder() / "krbsw.INI").string();
    // A foreign section is put in place before the store is opened, so the byte comparison below
    // can show that it survives.
    krbsw_test::writeFile(ini, std::string("[Other]\r\nKey=1\r\n"));
    TPersistence persistence;
    persistence.Enable = true;
    persistence.Section = "Input";
    auto store = OpenHistoryStore(persistence);
    // Key was not set above; OpenHistoryStore writes the path it chose back into the settings.
    EXPECT_EQ(persistence.Key, ini);
    auto l = Lookup({"first", "second"}, {"v1", "v2"});
    l.History = true;
    SaveEditState(*store, "Input", "EditName", "$12", l);
    std::string error;
    EXPECT_TRUE(store->commit(error));
    const auto bytes = krbsw_test::readFile(ini);
    // The comparison is byte for byte: the old section stays first, the new one follows without a
    // blank line, and lines end in CR LF.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "[Other]\r\nKey=1\r\n[Input]\r\nEditName=$12\r\nLOOKUPCOUNT=2\r\nLOOKUPDISPL1=first\r\n"
              "LOOKUPVAL1=v1\r\nLOOKUPDISPL2=second\r\nLOOKUPVAL2=v2\r\n");
    // Starting from empty lists proves that what comes back was read from the store and not left
    // over from the design.
    auto back = Lookup({});
    back.History = true;
    EXPECT_EQ(RestoreEditState(*store, "Input", "EditName", back), "$12");
    EXPECT_EQ(back.DisplayList, l.DisplayList);
    EXPECT_EQ(back.ValueList, l.ValueList);
}

TEST(ExtEditStore, RegistryStore) {
    TPersistence persistence;
    persistence.Location = TPersistenceLocation::plRegistry;
    persistence.Key = "Software\\KRB\\Edits";
    auto store = OpenHistoryStore(persistence);
    auto l = Lookup({"a", "b"});
    l.History = true;
    SaveEditState(*store, "Form1", "Edit1", "text", l);
    std::string error;
    EXPECT_TRUE(store->commit(error));
    // The values are read through the registry class and not through the store, which pins the
    // layout itself: the section becomes a subkey below Key, and the count is kept as a string.
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KRB\\Edits\\Form1"));
    EXPECT_EQ(reg.ReadString("LOOKUPCOUNT"), "2");
    EXPECT_EQ(reg.ReadString("Edit1"), "text");
    auto back = Lookup({});
    back.History = true;
    EXPECT_EQ(RestoreEditState(*store, "Form1", "Edit1", back), "text");
    EXPECT_EQ(back.DisplayList, (std::vector<std::string>{"a", "b"}));
}
