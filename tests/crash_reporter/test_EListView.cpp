// The rows of the dialog's tree list: groups that collapse and expand, spacers, nesting.

#include <gtest/gtest.h>

#include "EListView.h"
#include "dialog_front_end.h"

using namespace crash_reporter;

namespace {

// Builds small tree lists in memory and checks how rows nest, collapse and fill their columns. The
// tests on nesting and toggling start from one shared nine-row layout, where row positions serve
// as identities: a header is named by its index, and the visible rows come back as a list of
// indices. The last two tests run the fill routines for call stacks and modules and compare the
// finished column texts.
std::vector<std::string> cells(const std::string& first) { return {first, "b", "c"}; }
std::vector<std::string> blank() { return {"", " ", ""}; }

// Header A (rows a1, a2), nested header B (rows b1, b2), spacer, header C (row c1).
TListViewItems nestedGroups() {
    TListViewItems rows;
    // The text goes in front of the first column of nested rows, and the number moves their sign
    // to the right: B's sign answers at x = 17, which is 2 within the shifted sign, but not at x =
    // 5.
    rows.SetIndentation("   ", 15);
    rows.AddRow({}, "A", true, 0, liNone);              // 0
    rows.AddRow(cells("a1"), "", false, 0, liLibrary);  // 1
    rows.AddRow(cells("a2"), "", false, 0, liLibrary);  // 2
    rows.AddRow({}, "B", true, 0, liNone);              // 3
    rows.AddRow(cells("b1"), "", false, 0, liProgram);  // 4
    rows.AddRow(cells("b2"), "", false, 0, liProgram);  // 5
    // A row of texts that are empty or just blanks counts as a spacer. It ends the nesting, so C
    // starts again at the outer level.
    rows.AddRow(blank(), "", false, 0, liNone);         // 6
    rows.AddRow({}, "C", true, 1, liNone);              // 7
    rows.AddRow(cells("c1"), "", false, 1, liNone);     // 8
    return rows;
}

}  // namespace

TEST(TreeList, AddRowSetsSpacerNestingAndHeaders) {
    const TListViewItems rows = nestedGroups();
    EXPECT_TRUE(rows.Row(6).Spacer);
    EXPECT_FALSE(rows.Row(0).Spacer);   // a header with no texts is no spacer
    EXPECT_EQ(rows.Row(1).Columns[0], "a1");
    EXPECT_EQ(rows.Row(1).Indent, 0);
    EXPECT_EQ(rows.Row(4).Columns[0], "   b1");   // nesting level 2
    EXPECT_EQ(rows.Row(4).Indent, 1);
    EXPECT_EQ(rows.Row(8).Indent, 0);             // the spacer ended the nesting
    EXPECT_EQ(rows.Row(0).Header, -1);
    EXPECT_EQ(rows.Row(3).Header, 0);
    EXPECT_EQ(rows.Row(4).Header, 3);
    // The spacer still names B as its header, yet closing B leaves it visible, so Header alone
    // does not decide what gets hidden.
    EXPECT_EQ(rows.Row(6).Header, 3);
    EXPECT_EQ(rows.Row(7).Header, -1);            // the spacer cleared the last header
    EXPECT_EQ(rows.VisibleRows().size(), 9u);
}

TEST(TreeList, CollapsingHidesUpToTheSpacerAndExpandingKeepsNestedGroupsClosed) {
    TListViewItems rows = nestedGroups();
    // Closing B hides rows 4 and 5 and stops at the spacer, row 6.
    ASSERT_TRUE(rows.ToggleGroup(3, 0, 0, false));                 // close B
    EXPECT_EQ(rows.VisibleRows(), (std::vector<int>{0, 1, 2, 3, 6, 7, 8}));
    // Closing A also hides the nested header B, but nothing from the spacer on.
    ASSERT_TRUE(rows.ToggleGroup(0, 5, 5, true));                  // close A on its sign
    EXPECT_EQ(rows.VisibleRows(), (std::vector<int>{0, 6, 7, 8}));
    ASSERT_TRUE(rows.ToggleGroup(0, 0, 0, false));                 // open A: B stays closed
    EXPECT_EQ(rows.VisibleRows(), (std::vector<int>{0, 1, 2, 3, 6, 7, 8}));
    ASSERT_TRUE(rows.ToggleGroup(3, 0, 0, false));
    EXPECT_EQ(rows.VisibleRows().size(), 9u);
}

TEST(TreeList, OnlyTheSignTogglesWhenAsked) {
    struct Case {
        int row, x, y;
        bool onlyOnSign, toggles;
    } cases[] = {
        {0, 2, 2, true, true},     {0, 12, 12, true, true},  {0, 13, 5, true, false}, {0, 5, 13, true, false},
        {0, 100, 5, false, true},  {3, 5, 5, true, false},   {3, 17, 5, true, true},  // B is nested: its sign is indented
        {1, 5, 5, false, false},   {6, 5, 5, false, false},  {99, 5, 5, false, false},
    };
    // Toggling changes the rows, so each case starts from a fresh list. The sign of an outer
    // header reaches to 12 in both directions; 13 is already outside. A plain row, a spacer and an
    // index past the end all return false.
    for (const Case& c : cases) {
        TListViewItems rows = nestedGroups();
        EXPECT_EQ(rows.ToggleGroup(c.row, c.x, c.y, c.onlyOnSign), c.toggles) << c.row << " " << c.x << "," << c.y;
    }
}

TEST(TreeList, TwoThreadCallStackGivesHeaderRowsSpacerAndSecondHeader) {
    TFaultModuleOptions o("krbsw", false);
    o.SetStackFlags(o.StackFlags() | skLineOffsets);
    auto entry = [](uint64_t address, int thread, bool running, int line, uint8_t kind) {
        TFaultDebugInfo e;
        e.Address = address;
        e.ThreadId = thread;
        e.Running = running;
        e.Kind = kind;
        e.ModuleName = "libx.so";
        e.ModuleHandle = 0x1000;
        e.ProcedureName = "f";
        e.Line = line;
        e.LineOffset = 3;
        e.MainThread = thread == 10;
        return e;
    };
    const TFaultStackList stack = {entry(0x10, 10, false, 12, 4), entry(0x20, 10, false, 0, 4),
                                   entry(0x30, 10, false, 0, 1),   // a kind the options do not show
                                   entry(0x40, 11, true, 40, 4)};
    TListViewItems rows;
    FillCallStackRows(o, stack, rows);
    // Four entries give six rows: a header, two entries of thread 10, a spacer, a second header
    // and one entry of thread 11. The entry of kind 1 is dropped.
    ASSERT_EQ(rows.Count(), 6);
    EXPECT_TRUE(rows.Row(0).IsHeader);
    EXPECT_EQ(rows.Row(0).HeaderText, "Exception Thread: ID=10; Priority=0; [Main]");
    EXPECT_EQ(rows.Row(1).Columns,
              (std::vector<std::string>{"0000000000000010", "libx.so", "", "", "f", "12[3]"}));
    // Without a line number the column stays empty, even though the entry has a line offset of 3.
    EXPECT_EQ(rows.Row(2).Columns[5], "");
    EXPECT_TRUE(rows.Row(3).Spacer);
    EXPECT_TRUE(rows.Row(4).IsHeader);
    EXPECT_EQ(rows.Row(4).HeaderText, "Running Thread: ID=11; Priority=0");
    EXPECT_EQ(rows.Row(4).CallerValue, 1);
    EXPECT_EQ(rows.Row(5).Columns[0], "0000000000000040");
    EXPECT_EQ(rows.Row(5).Indent, 0);
}

TEST(TreeList, ModuleRowsShowHandleVersionSizeAndKind) {
    TFaultModuleInfo program, library;
    program.Handle = 0x555555554000;
    program.FileName = platform::NativeName("/opt/krbsw/krbsw");
    program.Description = "KRB-SW";
    program.Version = "2.50.0.0";
    program.FileSize = 1234567;
    program.Kind = 1;
    library.Handle = 0x7FFFF7A00000;
    library.FileName = platform::NativeName("/lib/libc.so.6");
    library.Version = "6";
    library.FileSize = 511;
    library.Kind = 3;
    TListViewItems rows;
    FillModuleRows({program, library}, rows);
    ASSERT_EQ(rows.Count(), 2);
    // The size is rounded to whole Kb: 1234567 / 1024 is about 1205.6 and gives 1206, while 511 /
    // 1024 stays just below one half and gives 0. The path is split into file name and folder.
    EXPECT_EQ(rows.Row(0).Columns,
              (std::vector<std::string>{"0000555555554000", "krbsw", "KRB-SW", "2.50.x", "1206 Kb", "", "/opt/krbsw"}));
    EXPECT_EQ(rows.Row(0).ImageIndex, liProgram);
    EXPECT_EQ(rows.Row(1).Columns[3], "6");
    EXPECT_EQ(rows.Row(1).Columns[4], "0 Kb");
    EXPECT_EQ(rows.Row(1).ImageIndex, liLibrary);
}
