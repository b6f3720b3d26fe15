/*
 * Exercises an in-memory table: sorting, filtering, editing, bookmarks, searching, calculated
 * columns and blob streams. Columns are defined before Open, and values are written between
 * Append, Insert or Edit and Post. Field access refers to the current row, so sorting, searching,
 * deleting and walking are checked by reading a field afterwards. The fixture gives its tests a
 * fresh three-column table, while tests of other column types build their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBUtils.h"
#include "MemTableDS.h"

namespace {

// A table with the columns A (integer), B (integer), NAME (text of 10).
class MemTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.FieldDefs().Add("A", TFieldType::ftInteger);
        table.FieldDefs().Add("B", TFieldType::ftInteger);
        table.FieldDefs().Add("NAME", TFieldType::ftString, 10);
        table.Open();
    }

    // Leaves the new row current and the table out of the edit state, which some tests rely on
    // when they read a field straight afterwards.
    void add(int a, int b, const std::string& name = "") {
        table.Append();
        table.FieldByName("A").SetAsInteger(a);
        table.FieldByName("B").SetAsInteger(b);
        table.FieldByName("NAME").SetAsString(name);
        table.Post();
    }

    // A and B are never assigned, which makes them null rather than 0.
    void addNullA(const std::string& name) {
        table.Append();
        table.FieldByName("NAME").SetAsString(name);
        table.Post();
    }

    // Walks with FindFirst and FindNext, so an active filter applies. The walk moves the current
    // row; a test about the position must check that before calling this.
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (bool more = table.FindFirst(); more; more = table.FindNext())
            result.push_back(table.FieldByName("NAME").AsString());
        return result;
    }

    TMemTable table;
};

TEST_F(MemTableTest, SortKeepsCreationOrderOfEqualKeys) {
    add(2, 0, "c");
    add(1, 5, "older");
    add(1, 5, "newer");
    // The arguments after the column list are ignore case and descending. Both rows with key (1,
    // 5) tie on A and on B, so only their creation order separates them.
    table.SortByFields("A;B", true, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"older", "newer", "c"}));
}

TEST_F(MemTableTest, NullSortsBeforeEveryValue) {
    add(1, 0, "one");
    addNullA("null");
    add(-5, 0, "minus");
    table.SortByFields("a", false, false);  // column names ignore case
    EXPECT_EQ(names(), (std::vector<std::string>{"null", "minus", "one"}));
}

TEST_F(MemTableTest, DescendingReversesEqualKeysToo) {
    add(1, 0, "first");
    add(1, 0, "second");
    add(2, 0, "big");
    table.SortByFields("A", false, true);
    // Descending is the exact reverse of the ascending order first, second, big; ties are
    // therefore turned round as well.
    EXPECT_EQ(names(), (std::vector<std::string>{"big", "second", "first"}));
}

TEST_F(MemTableTest, TextSortHonoursCaseFlag) {
    add(0, 0, "b");
    add(0, 0, "B");
    add(0, 0, "a");
    table.SortByFields("NAME", false, false);
    // With case respected, B (0x42) comes before a (0x61).
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "a", "b"}));
    table.SortByFields("NAME", true, false);
    // Now b and B tie. The sort before had put B ahead of b, so the result shows that ties go by
    // creation order and not by the rows' present places.
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "B"}));
}

TEST_F(MemTableTest, SortKeepsCurrentRowAndRejectsUnknownColumn) {
    add(3, 0, "three");
    add(1, 0, "one");
    table.SetRecNo(1);
    table.SortByFields("A", false, false);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "three");
    // The position follows the row, not the number: "three" was record 1 and is record 2 after
    // sorting.
    EXPECT_EQ(table.RecNo(), 2);
    // One unknown name in the list is enough to throw, even behind a valid one.
    EXPECT_THROW(table.SortByFields("A;NOPE", false, false), EDatabaseError);
}

TEST_F(MemTableTest, FilterThatAcceptsNothingLeavesNoRow) {
    add(1, 0, "x");
    table.SetOnFilterRecord([](TMemTable&, bool& accept) { accept = false; });
    table.SetFiltered(true);
    EXPECT_FALSE(table.FindFirst());
    // Without a current row, reads give null, 0 or empty text instead of throwing; code that needs
    // a row has to call RequireCurrentRow.
    EXPECT_TRUE(table.FieldByName("NAME").IsNull());
    EXPECT_EQ(table.FieldByName("A").AsInteger(), 0);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "");
    EXPECT_THROW(table.RequireCurrentRow(), EDatabaseError);
}

TEST_F(MemTableTest, FilteredWalkSkipsRejectedRows) {
    for (int i = 1; i <= 5; ++i) add(i, 0, std::to_string(i));
    table.SetOnFilterRecord([](TMemTable& t, bool& accept) { accept = t.FieldByName("A").AsInteger() % 2 == 1; });
    table.SetFiltered(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"1", "3", "5"}));
    EXPECT_FALSE(table.IsSequenced());
    // RecordCount ignores the filter: it stays 5 though the walk yields 3 rows.
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST_F(MemTableTest, ErrorInsideFilterRejectsTheRowAndIsReported) {
    add(1, 0, "bad");
    add(2, 0, "good");
    std::vector<std::string> reports;
    table.SetErrorReporter([&](const std::string& m) { reports.push_back(m); });
    table.SetOnFilterRecord([](TMemTable& t, bool& accept) {
        // The exception must not escape from the walk. It counts as a rejection, and its text goes
        // to the error reporter.
        if (t.FieldByName("A").AsInteger() == 1) throw std::runtime_error("kaputt");
        accept = true;
    });
    table.SetFiltered(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"good"}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], "kaputt");
}

TEST_F(MemTableTest, EmptyTextReadsAsNullAndTextIsCutToCapacity) {
    add(1, 0, "");
    EXPECT_TRUE(table.FieldByName("NAME").IsNull());
    add(2, 0, "ABCDEFGHIJKLMNOP");
    // The 16 letters are cut to the column's 10 without an error.
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "ABCDEFGHIJ");
}

TEST_F(MemTableTest, InsertGoesBeforeCurrentRowAppendToTheEnd) {
    table.Insert();  // empty table: at the front
    table.FieldByName("NAME").SetAsString("m");
    table.Post();
    table.Insert();  // before "m"
    table.FieldByName("NAME").SetAsString("f");
    table.Post();
    add(0, 0, "z");
    EXPECT_EQ(names(), (std::vector<std::string>{"f", "m", "z"}));
}

TEST_F(MemTableTest, WritingOutsideEditStateAndReadOnlyColumnsFail) {
    add(1, 0, "x");
    // The message text is part of what is checked, hence the catch block; FAIL is reached only if
    // nothing was thrown.
    try {
        table.FieldByName("A").SetAsInteger(5);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Datenmenge weder im Editier- noch im Einf\xFC" "gemodus");
    }
    table.FieldByName("A").SetReadOnly(true);
    table.Edit();
    try {
        table.FieldByName("A").SetAsInteger(5);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Feld 'A' kann nicht ver\xE4" "ndert werden");
    }
    // The refused write to A has not ended the edit state, so another column can still be changed
    // and posted.
    table.FieldByName("NAME").SetAsString("y");
    table.Post();
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "y");
}

TEST_F(MemTableTest, ConversionsBetweenTypes) {
    table.Append();
    table.FieldByName("A").SetAsString("42");
    table.FieldByName("NAME").SetAsString("12,5");
    // A failed conversion leaves the append open, and the Post below still succeeds.
    EXPECT_THROW(table.FieldByName("B").SetAsString("12a"), EConvertError);
    table.Post();
    EXPECT_EQ(table.FieldByName("A").AsString(), "42");
    // Text is read as a number with a decimal comma; the same "12,5" is no valid integer.
    EXPECT_DOUBLE_EQ(table.FieldByName("NAME").AsFloat(), 12.5);
    EXPECT_THROW(table.FieldByName("NAME").AsInteger(), EConvertError);
}

TEST_F(MemTableTest, DeleteMovesToNextOrNewLastRow) {
    add(1, 0, "a");
    add(2, 0, "b");
    add(3, 0, "c");
    table.SetRecNo(2);
    table.Delete();
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "c");
    // Row "c" was the last one, so the position falls back to "a", the new last row.
    table.Delete();
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "a");
    table.Delete();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.RecNo(), 0);
}

TEST_F(MemTableTest, BookmarksAreRowIds) {
    add(1, 0, "a");
    add(2, 0, "b");
    table.SetRecNo(1);
    TBookmark first = 0;
    ASSERT_TRUE(table.GetBookmark(first));
    table.SetRecNo(2);
    TBookmark second = 0;
    ASSERT_TRUE(table.GetBookmark(second));
    // Row ids count up from INT32_MIN + 1; INT32_MIN itself is not a valid bookmark.
    EXPECT_EQ(first, INT32_MIN + 1);
    EXPECT_LT(TMemTable::CompareBookmarks(&first, &second), 0);
    EXPECT_LT(TMemTable::CompareBookmarks(nullptr, &first), 0);
    EXPECT_TRUE(table.BookmarkValid(second));
    EXPECT_FALSE(table.BookmarkValid(second + 1));
    EXPECT_FALSE(table.BookmarkValid(INT32_MIN));
    table.GotoBookmark(first);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "a");
    table.Close();
    table.Open();
    add(9, 9, "new");
    ASSERT_TRUE(table.GetBookmark(first));
    // The new row gets the id that "a" had, so a bookmark kept across Close can match an unrelated
    // row.
    EXPECT_EQ(first, INT32_MIN + 1);  // the counter restarts with the table
}

TEST_F(MemTableTest, LocateByScanFindsByKeyAndRestoresPositionOtherwise) {
    add(1, 0, "Alpha");
    add(2, 7, "Beta");
    add(3, 7, "Gamma");
    table.SetRecNo(1);
    // The options are ignore case, then partial match. Beta also has B = 7 but fails on the name,
    // so every key column must match.
    EXPECT_TRUE(LocateByScan(table, "B;NAME", {int64_t{7}, std::string("gamma")}, {true, false}));
    EXPECT_EQ(table.FieldByName("A").AsInteger(), 3);
    EXPECT_TRUE(table.Locate("NAME", {std::string("Be")}, {false, true}));
    EXPECT_EQ(table.FieldByName("A").AsInteger(), 2);
    // Case counts here, so "be" does not find Beta, and the failed search leaves the position
    // where it was.
    EXPECT_FALSE(table.Locate("NAME", {std::string("be")}, {false, true}));
    EXPECT_EQ(table.FieldByName("A").AsInteger(), 2);
    TMemTable empty;
    empty.FieldDefs().Add("A", TFieldType::ftInteger);
    empty.Open();
    EXPECT_FALSE(empty.Locate("A", {int64_t{1}}, {}));
}

TEST(MemTable, RecordSizeFollowsTheValueSizes) {
    TMemTable table;
    table.FieldDefs().Add("S", TFieldType::ftString, 30);  // 31 + 1
    table.FieldDefs().Add("I", TFieldType::ftInteger);     // 4 + 1
    table.FieldDefs().Add("F", TFieldType::ftFloat);       // 8 + 1
    table.FieldDefs().Add("W", TFieldType::ftWord);        // 2 + 1
    table.FieldDefs().Add("V", TFieldType::ftVarBytes, 10);  // 12 + 1
    table.Open();
    // One byte per column is added to the value size, 62 bytes in total.
    EXPECT_EQ(table.RecordSize(), 32 + 5 + 9 + 3 + 13);
}

TEST(MemTable, AutoIncrementAndRangesOfSmallTypes) {
    TMemTable table;
    table.FieldDefs().Add("N", TFieldType::ftAutoInc);
    table.FieldDefs().Add("W", TFieldType::ftWord);
    table.Open();
    table.Append();
    // 70000 exceeds the 65535 a word can hold; it is rejected at the assignment, not at Post.
    EXPECT_THROW(table.FieldByName("W").SetAsInteger(70000), EDatabaseError);
    table.Post();
    table.Append();
    table.Post();
    table.First();
    EXPECT_EQ(table.FieldByName("N").AsInteger(), 1);
    table.Next();
    EXPECT_EQ(table.FieldByName("N").AsInteger(), 2);
}

TEST(MemTable, PersistentColumnsOfUnknownTypeCannotOpen) {
    TMemTable table;
    table.AddPersistentField("X", TFieldType::ftCursor);
    try {
        // Adding the column is accepted; its type is checked only on opening.
        table.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Typ f\xFC" "r Feld 'X' ist unbekannt");
    }
}

TEST(MemTable, CalculatedColumnsAreComputedPerRow) {
    TMemTable table;
    table.AddPersistentField("A", TFieldType::ftInteger);
    table.AddPersistentField("DOPPELT", TFieldType::ftInteger, 0, TFieldKind::fkCalculated);
    // The handler assigns DOPPELT although the table is not being edited when the rows are read
    // below. It runs for the row in question, giving 2 * 3 = 6 and 2 * 4 = 8.
    table.SetOnCalcFields([](TMemTable& t) {
        t.FieldByName("DOPPELT").SetAsInteger(2 * t.FieldByName("A").AsInteger());
    });
    table.Open();
    for (int a : {3, 4}) {
        table.Append();
        table.FieldByName("A").SetAsInteger(a);
        table.Post();
    }
    table.First();
    EXPECT_EQ(table.FieldByName("DOPPELT").AsInteger(), 6);
    table.Next();
    EXPECT_EQ(table.FieldByName("DOPPELT").AsInteger(), 8);
}

TEST(MemTable, BlobStreamWritesOnlyWhileEditing) {
    TMemTable table;
    table.FieldDefs().Add("DATA", TFieldType::ftBlob);
    table.Open();
    table.Append();
    {
        TMemBlobStream stream(table.FieldByName("DATA"), TMemBlobStream::Mode::Write);
        stream.Write("abc", 3);
        // The second write continues behind the first, giving 3 + 2 = 5 bytes.
        stream.Write("de", 2);
    }
    table.Post();
    {
        TMemBlobStream stream(table.FieldByName("DATA"), TMemBlobStream::Mode::Read);
        // The zeroed buffer supplies the terminator that the string comparison needs, since the
        // blob holds none.
        char buffer[8] = {};
        EXPECT_EQ(stream.Read(buffer, sizeof buffer), 5u);
        EXPECT_STREQ(buffer, "abcde");
    }
    // Post has ended the edit state, so opening the stream for writing already throws, before a
    // byte is written.
    EXPECT_THROW(TMemBlobStream(table.FieldByName("DATA"), TMemBlobStream::Mode::Write), EDatabaseError);
}

}  // namespace
