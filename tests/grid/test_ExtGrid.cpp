// The grid's screen-free settings objects and the cell graphic record.

#include <gtest/gtest.h>

#include "ExtGrid.h"

using namespace components;

namespace {

// Counts and stores what the settings objects ask of their grid, so they can be tested without a
// window. The panel height starts at -1 to tell a panel that was not touched from one that was set
// to 0.
struct FakeGrid : TGridSettingsHost {
    int invalidates = 0;
    int fixedRows = 1;
    bool parent = false;
    int stretches = 0;
    bool footerRow = false;
    int fixedFooters = 0;
    int panelHeight = -1;
    bool dropTarget = false;
    void Invalidate() override { ++invalidates; }
    int GridFixedRows() const override { return fixedRows; }
    bool HasParentWindow() const override { return parent; }
    void ApplyColumnStretch() override { ++stretches; }
    void SetFooterRowFlag(bool on) override { footerRow = on; }
    void SetFixedFooters(int n) override { fixedFooters = n; }
    void FooterPanelShow(bool, int height) override { panelHeight = height; }
    void SetOleDropTarget(bool on) override { dropTarget = on; }
};

// Has to be both an object, to fit into GraphicObject, and a picture size, from which the graphic
// reads the natural width and height.
struct Picture : TObject, TPictureSize {
    int w, h;
    Picture(int w_, int h_) : w(w_), h(h_) {}
    int PictureWidth() const override { return w; }
    int PictureHeight() const override { return h; }
};

// Reports its own destruction through the flag, which therefore has to outlive it. The tests
// declare the flag first.
struct Tracked : TObject {
    bool* freed;
    explicit Tracked(bool* f) : freed(f) {}
    ~Tracked() override { *freed = true; }
};

}  // namespace

// The names are collected rather than counted, so a failure shows which switch has changed.
TEST(GridSettings, NewNavigationHasExactlySixSwitchesOn) {
    TNavigation n;
    // The expected list below follows the order of this table. A switch that is missing here is
    // not checked, so a new one needs its own entry.
    const std::vector<std::pair<const char*, bool>> flags = {
        {"AllowInsertRow", n.AllowInsertRow}, {"AllowDeleteRow", n.AllowDeleteRow},
        {"AdvanceOnEnter", n.AdvanceOnEnter}, {"AdvanceInsert", n.AdvanceInsert},
        {"AutoGotoWhenSorted", n.AutoGotoWhenSorted}, {"AutoGotoIncremental", n.AutoGotoIncremental},
        {"AutoComboDropSize", n.AutoComboDropSize}, {"AllowClipboardShortCuts", n.AllowClipboardShortCuts},
        {"AllowRTFClipboard", n.AllowRTFClipboard}, {"AllowSmartClipboard", n.AllowSmartClipboard},
        {"AllowClipboardAlways", n.AllowClipboardAlways}, {"AllowClipboardColGrow", n.AllowClipboardColGrow},
        {"AllowClipboardRowGrow", n.AllowClipboardRowGrow}, {"CopyHTMLTagsToClipboard", n.CopyHTMLTagsToClipboard},
        {"AdvanceAuto", n.AdvanceAuto}, {"CursorWalkEditor", n.CursorWalkEditor},
        {"MoveRowOnSort", n.MoveRowOnSort}, {"ImproveMaskSel", n.ImproveMaskSel}, {"AlwaysEdit", n.AlwaysEdit},
        {"LineFeedOnEnter", n.LineFeedOnEnter}, {"KeepHorizScroll", n.KeepHorizScroll},
        {"AllowFmtClipboard", n.AllowFmtClipboard}, {"TabToNextAtEnd", n.TabToNextAtEnd},
        {"EditSelectAll", n.EditSelectAll}, {"SkipFixedCells", n.SkipFixedCells},
        {"AllowCtrlEnter", n.AllowCtrlEnter}, {"AppendOnArrowDown", n.AppendOnArrowDown}};
    std::vector<std::string> on;
    for (auto& [name, value] : flags)
        if (value) on.push_back(name);
    EXPECT_EQ(on, (std::vector<std::string>{"AllowClipboardColGrow", "AllowClipboardRowGrow",
                                            "CopyHTMLTagsToClipboard", "EditSelectAll", "SkipFixedCells",
                                            "AllowCtrlEnter"}));
    EXPECT_EQ(n.AdvanceDirection, TAdvanceDirection::adLeftRight);
    EXPECT_EQ(n.HomeEndKey, THomeEndAction::heFirstLastColumn);
}

TEST(GridSettings, ConstructionValues) {
    FakeGrid g;
    TColumnSize cs(&g);
    EXPECT_EQ(cs.StretchColumn, -1);
    EXPECT_EQ(cs.Location, TColumnSizeLocation::clRegistry);
    cs.SetStretch(true);
    EXPECT_EQ(g.stretches, 0);  // no parent yet
    g.parent = true;
    // The same value is set once more and has to reach the grid, so the setter must not return
    // early when nothing changes.
    cs.SetStretch(true);
    EXPECT_EQ(g.stretches, 1);
    THTMLSettings h;
    EXPECT_EQ(h.BorderSize, 1);
    EXPECT_EQ(h.Width, 100);
    EXPECT_TRUE(h.SaveColor && h.SaveFonts);
    EXPECT_EQ(h.ColWidths.Count(), 0);
    TMouseActions ma(&g);
    ma.DisjunctRowSelect = ma.DisjunctColSelect = true;  // both may be on at run time
    EXPECT_TRUE(ma.DisjunctRowSelect && ma.DisjunctColSelect);
    TGrouping gr;
    EXPECT_EQ(gr.SummaryTextColor, clNone);
    TFilter f(&g);
    TFilterData& d = f.Add();
    EXPECT_TRUE(d.CaseSensitive);
    EXPECT_EQ(d.Operation, TFilterOperation::foSHORT);
    // Add returns the stored entry itself, not a copy, so settings made through the reference are
    // those of the filter. An index past the end throws.
    EXPECT_EQ(&f.Items(0), &d);
    EXPECT_THROW(f.Items(1), EListError);
    TGridItem item;
    TStringList src;
    src.Add("a");
    // The list is copied: the entry added to the source afterwards does not show up in the item.
    item.SetItems(src);
    src.Add("b");
    EXPECT_EQ(item.Items().Count(), 1);
}

TEST(GridSettings, BandsKeepTheirTotalLength) {
    FakeGrid g;
    TBands b(&g);
    // One primary and one secondary row, 1 + 1 = 2. The total is kept up to date with each length
    // that is set: 3 + 1 = 4, later 3 + 2 = 5.
    EXPECT_EQ(b.TotalLength(), 2);
    EXPECT_EQ(b.PrimaryColor(), clInfoBk);
    EXPECT_EQ(b.SecondaryColor(), clWindow);
    b.SetPrimaryLength(3);
    EXPECT_EQ(b.TotalLength(), 4);
    EXPECT_EQ(g.invalidates, 0);  // inactive: no repaint
    b.SetActive(true);
    b.SetSecondaryLength(2);
    EXPECT_EQ(b.TotalLength(), 5);
    // One repaint for switching the bands on and one for the length changed while they are on.
    EXPECT_EQ(g.invalidates, 2);
}

TEST(GridSettings, FloatingFooterKeepsFixedFootersAndTheFooterRowFlag) {
    FakeGrid g;
    TFloatingFooter ff(&g);
    EXPECT_EQ(ff.Color(), clBtnFace);
    EXPECT_EQ(ff.FooterStyle(), TFooterStyle::fsFixedLastRow);
    ff.SetFooterHeight(21);
    ff.SetVisible(true);
    EXPECT_EQ(g.fixedFooters, 1);
    EXPECT_TRUE(g.footerRow);
    // The panel is asked for one pixel less than the footer height of 21. The height is set before
    // the footer is shown, so it is known by then.
    EXPECT_EQ(g.panelHeight, 20);
    ff.SetFooterStyle(TFooterStyle::fsColumnPreview);
    EXPECT_EQ(g.fixedFooters, 1);  // until Visible is set again
    // The style change takes the footer row flag away at once, unlike the number of fixed footers.
    // Between this call and the next SetVisible the two do not match.
    EXPECT_FALSE(g.footerRow);
    // Setting the unchanged value again applies the new style, so this call must not be skipped as
    // a repetition.
    ff.SetVisible(true);
    EXPECT_EQ(g.fixedFooters, 0);
    ff.SetVisible(false);
    // Hiding is passed on as a panel height of 0.
    EXPECT_EQ(g.panelHeight, 0);
}

TEST(GridSettings, DragDropSettings) {
    FakeGrid g;
    TDragDropSettings d(&g);
    EXPECT_TRUE(d.OleAcceptFiles && d.OleAcceptText);
    EXPECT_FALSE(d.OleDropTarget() || d.OleDropSource || d.OleDropRTF() || d.OleEntireRows || d.OleInsertRows ||
                 d.OleRemoveRows || d.OleCopyAlways || d.OleColumnDragDrop);
    d.SetOleDropTarget(true);
    // The setter hands the value on to the grid, which is why this setting is a method while most
    // of its neighbours are plain fields.
    EXPECT_TRUE(g.dropTarget);
}

TEST(CellGraphic, PictureSizes) {
    // The picture's own size is w x h, the room in the cell is W x H.
    struct Case {
        int mode, margin, w, h, W, H;
        TPoint expected;
    };
    // Mode 0 keeps the natural size even if it does not fit. Mode 1 fills the cell less the
    // margin, 60 - 4 = 56, without regard to proportions. Mode 2 fits the picture in proportion:
    // 100 x 50 in 60 x 60 is scaled by 0.6 to 60 x 30. Mode 3 keeps a picture that fits and
    // otherwise fills the cell, here 60 x 60. Mode 4 keeps one that fits and otherwise shrinks it
    // in proportion, 100 x 50 in 50 x 50 to 50 x 25.
    const Case cases[] = {
        {2, 0, 100, 50, 60, 60, {60, 30}},   {4, 0, 100, 50, 200, 200, {100, 50}},
        {1, 4, 100, 50, 60, 60, {56, 56}},   {3, 0, 100, 50, 200, 200, {100, 50}},
        {3, 0, 100, 50, 60, 60, {60, 60}},   {4, 0, 100, 50, 50, 50, {50, 25}},
        {2, 0, 50, 100, 60, 60, {30, 60}},   {0, 0, 100, 50, 60, 60, {100, 50}},
        {2, 0, 5, 1, 3, 10, {3, 1}},  // 1 x 0.6 rounds to 1
        {2, 0, 4, 2, 2, 10, {2, 1}},         {2, 0, 3, 1, 5, 1, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + ": " + std::to_string(c.w) + "x" + std::to_string(c.h));
        TCellGraphic g;
        g.CellType = TCellType::ctPicture;
        Picture pic(c.w, c.h);
        g.GraphicObject = &pic;
        // For a picture the general fields have a second meaning: CellAngle carries the size mode
        // and CellIndex the margin.
        g.CellAngle = c.mode;
        g.CellIndex = c.margin;
        EXPECT_EQ(g.GetPictureSize(c.W, c.H), c.expected);
        // The picture was declared after the graphic and is destroyed before it, so the graphic
        // must let go of it first.
        g.GraphicObject = nullptr;
    }
    // Mode 2 enlarges too. The smaller of the factors 3 / 1 and 5 / 1 counts, which gives 3 x 3;
    // in the next case the smaller of 5 / 2 and 5 / 5 is 1, so the size stays.
    EXPECT_EQ(PictureSizeForMode(2, 0, 1, 1, 3, 5), (TPoint{3, 3}));
    EXPECT_EQ(PictureSizeForMode(2, 0, 2, 5, 5, 5), (TPoint{2, 5}));
    TCellGraphic other;
    other.CellType = TCellType::ctBitmap;
    EXPECT_EQ(other.GetPictureSize(10, 10), (TPoint{0, 0}));
}

// Whether a graphic deletes its object depends on the cell type and on CellCreated. Each block
// ends the graphic's life before the flag is looked at.
TEST(CellGraphic, DestructionFreesWhatTheGridCreated) {
    bool freed = false;
    {
        TCellGraphic g;
        g.CellType = TCellType::ctImages;
        g.GraphicObject = new Tracked(&freed);
    }
    EXPECT_TRUE(freed);  // an image list always, CellCreated or not
    freed = false;
    // This object lives on the stack, so a graphic that deleted it would break the program.
    // CellCreated stays false to mark it as belonging to someone else.
    Tracked notCreated(&freed);
    {
        TCellGraphic g;
        g.CellType = TCellType::ctBitmap;
        g.GraphicObject = &notCreated;
    }
    EXPECT_FALSE(freed);
    {
        TCellGraphic g;
        g.CellType = TCellType::ctIcon;
        g.CellCreated = true;
        // The icon has a field of its own, which the destructor has to cover as well as
        // GraphicObject.
        g.Icon = new Tracked(&freed);
    }
    EXPECT_TRUE(freed);
}

TEST(CellGraphic, AssignCopiesValuesNotObjects) {
    TCellGraphic a, b;
    TObject o;
    a.CellType = TCellType::ctProgress;
    a.CellVAlign = TCellVAlign::vaFull;
    a.CellHAlign = TCellHAlign::haCenter;
    a.CellIndex = 3;
    a.CellTransparent = true;
    a.CellValue = 2.5;
    a.CellAngle = 90;
    a.CellBoolean = true;
    a.CellErrFrom = 2;
    a.CellErrLen = 4;
    a.CellText = "t";
    // This flag is copied although the object is not. The copy then claims a created object while
    // it holds none, so whoever gives it an object has to set the flag to match.
    a.CellCreated = true;
    a.GraphicObject = &o;
    a.Variant = std::string("v");
    b.Assign(a);
    EXPECT_EQ(b.CellType, TCellType::ctProgress);
    EXPECT_EQ(b.CellVAlign, TCellVAlign::vaFull);
    EXPECT_EQ(b.CellHAlign, TCellHAlign::haCenter);
    EXPECT_EQ(b.CellIndex, 3);
    EXPECT_TRUE(b.CellTransparent && b.CellBoolean && b.CellCreated);
    EXPECT_EQ(b.CellValue, 2.5);
    EXPECT_EQ(b.CellAngle, 90);
    EXPECT_EQ(b.CellErrFrom, 2);
    EXPECT_EQ(b.CellErrLen, 4);
    EXPECT_EQ(b.CellText, "t");
    EXPECT_EQ(b.GraphicObject, nullptr);
    // The variant is left behind just like the object, although it holds a plain text here.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(b.Variant));
    // The object is a local declared after the graphic and goes first, and the graphic is marked
    // as its creator. Without this line its destructor would be left with a dead pointer.
    a.GraphicObject = nullptr;
}
