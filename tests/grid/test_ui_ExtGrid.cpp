// The string grid's construction, defaults, life cycle, update count, settings and unit start-up.

#include <gtest/gtest.h>

#include <QResizeEvent>
#include <QStyle>

#include "ExtGrid.h"
#include "component_units.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Counts calls of two virtual methods. Invalidate still does its normal work after counting,
// whereas FormResized just counts, so the grid's own reaction to a form resize does not run in
// these tests.
class CountingGrid : public TExtStringGrid {
public:
    using TExtStringGrid::TExtStringGrid;
    int invalidates = 0;
    int formResizes = 0;
    void Invalidate() override {
        ++invalidates;
        TExtStringGrid::Invalidate();
    }

protected:
    void FormResized() override { ++formResizes; }
};

struct AppFirst {
    AppFirst() { App(); }
};

// Holds no grid of its own; each test builds one, because construction and destruction are part of
// what is tested. App() has run by then.
struct ExtGridTest : ::testing::Test, AppFirst {};

}  // namespace

TEST_F(ExtGridTest, ValuesAfterConstruction) {
    TExtStringGrid g;
    EXPECT_EQ(g.DefaultRowHeight(), 21);
    EXPECT_EQ(g.ScrollBars(), TScrollStyle::ssBoth);
    EXPECT_EQ(g.ActiveCellFont().Style, fsBold);
    EXPECT_EQ(g.ActiveCellColor(), clGray);
    EXPECT_EQ(g.ActiveCellColorTo(), clNone);
    EXPECT_TRUE(g.EnhRowColMove());
    EXPECT_TRUE(g.EnableHTML());
    EXPECT_TRUE(g.EnableWheel());
    EXPECT_EQ(g.Look(), TGridLook::glXP);
    EXPECT_EQ(g.HintColor(), clInfoBk);
    EXPECT_EQ(g.SelectionColor(), 0xEACAB6u);
    EXPECT_EQ(g.SelectionTextColor(), clBlack);
    EXPECT_TRUE(g.IntelliZoom());
    EXPECT_EQ(g.URLColor(), 0xFF0000u);
    EXPECT_EQ(g.ScrollType(), TScrollType::ssNormal);
    EXPECT_EQ(g.ScrollColor(), clNone);
    // Compared with the running style's value, as the scroll bar width differs between styles.
    EXPECT_EQ(g.ScrollWidth(), g.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_EQ(g.FixedFont().Name, "Tahoma");
    EXPECT_EQ(g.FixedFont().Style, fsBold);
    EXPECT_EQ(g.FloatFormat(), "%.2f");
    EXPECT_TRUE(g.WordWrap());
    EXPECT_TRUE(g.ShowSelection());
    EXPECT_EQ(g.VAlignment(), TVAlignment::vtaTop);
    // Some of those that start at 0, False, empty or nothing.
    EXPECT_FALSE(g.AutoSize() || g.ActiveCellShow() || g.IntegralHeight() || g.FilterActive() || g.Hovering());
    EXPECT_EQ(g.FixedFooters(), 0);
    EXPECT_EQ(g.MaxEditLength(), 0);
    EXPECT_EQ(g.GridImages(), nullptr);
    EXPECT_EQ(g.ColumnHeaders().Count(), 0);
    EXPECT_EQ(g.Filter().Count(), 0);
    EXPECT_EQ(g.IntelliPan(), TIntelliPan::ipVertical);
    // The base grid's.
    EXPECT_EQ(g.GridLineWidth(), 1);
    // The qualified call reads the value one class further down: the string grid level keeps 0
    // while this grid answers 1.
    EXPECT_EQ(g.TStringGrid::GridLineWidth(), 0);
    EXPECT_EQ(g.GridLineColor(), clSilver);
    EXPECT_FALSE(g.DefaultDrawing());
    EXPECT_TRUE(g.Options() & goDrawFocusSelected);
    EXPECT_FALSE(g.FooterRow());
    // State.
    EXPECT_FALSE(g.ThemedLook());
    EXPECT_TRUE(g.ComCtl6());
    EXPECT_EQ(g.WheelScrollLines(), QApplication::wheelScrollLines());
    // Column 512 lies far outside the grid and still counts as visible, so callers need no range
    // check before asking.
    EXPECT_TRUE(g.ColumnVisible(0) && g.ColumnVisible(512));
    EXPECT_EQ(g.XYOffsetX(), 2);
    EXPECT_EQ(g.XYOffsetY(), 2);
    EXPECT_EQ(g.MouseDownCell(), (TPoint{-1, -1}));
    EXPECT_EQ(g.GroupColumn(), -1);
    EXPECT_EQ(g.ConstructionRowHeight(), 21);
    EXPECT_EQ(g.PasswordChar(), '*');
    EXPECT_EQ(g.FixedGradientFrom(), clWhite);
    // The gradient holds the resolved colour, not the system colour constant, so the expected
    // value is resolved as well.
    EXPECT_EQ(g.FixedGradientTo(), ColorToRGB(clBtnFace));
    // There is no parent here, so there is no form to link to. The test of the form link shows the
    // other case.
    EXPECT_FALSE(g.LinkedToForm());
    // The four arrow windows exist from construction on but stay hidden, and each one's index is
    // also its direction.
    for (int d = 0; d < 4; ++d) {
        ASSERT_NE(g.ArrowWindow(d), nullptr);
        EXPECT_FALSE(g.ArrowWindow(d)->isVisible());
        EXPECT_EQ(g.ArrowWindow(d)->Direction(), d);
    }
    EXPECT_FALSE(g.PopupButton()->isVisible());
    EXPECT_EQ(g.Version(), "2.8.7.4 Jan, 2005");
    // The setter accepts the call and changes nothing; the version is fixed.
    g.SetVersion("1.0");
    EXPECT_EQ(g.Version(), "2.8.7.4 Jan, 2005");
    EXPECT_TRUE(g.isKind(platform::ComponentTexts::Kind::ExtStringGrid));
    EXPECT_FALSE(g.isKind(platform::ComponentTexts::Kind::ExtEdit));
    EXPECT_TRUE(g.Navigation().SkipFixedCells);
    EXPECT_EQ(g.CellNode().NodeIndent(), 12);
    EXPECT_EQ(g.CellNode().NodeType(), TNodeType::cnXP);
    EXPECT_EQ(g.PrintSettings().DateFormat, "dd/mm/yyyy");
    EXPECT_EQ(g.PrintSettings().Borders, TPrintBorders::pbSingle);
    EXPECT_TRUE(g.PrintSettings().UseDisplayFont);
    EXPECT_EQ(g.ControlLook().CheckSize(), 15);
    EXPECT_EQ(g.ControlLook().ControlStyle(), TControlStyle::csWinXP);
    EXPECT_TRUE(g.SortSettings().AutoSortForGrouping);
    EXPECT_EQ(g.SortSettings().IndexColor, clYellow);
    EXPECT_TRUE(g.DragDropSettings().OleAcceptFiles);
    EXPECT_EQ(g.FloatingFooter().FooterHeight(), 21);
}

TEST_F(ExtGridTest, NodeIndentRepaintsOnlyOnAChange) {
    CountingGrid g;
    g.invalidates = 0;
    // 12 is the value from construction, so setting it again must not cause a repaint.
    g.CellNode().SetNodeIndent(12);
    EXPECT_EQ(g.invalidates, 0);
    g.CellNode().SetNodeIndent(14);
    EXPECT_EQ(g.invalidates, 1);
    g.CellNode().SetExpandGlyph(QImage(4, 4, QImage::Format_RGB32));  // copies, no repaint
    EXPECT_EQ(g.invalidates, 1);
}

TEST_F(ExtGridTest, SortRowMustLieInTheFixedRows) {
    TExtStringGrid g;
    ASSERT_EQ(g.FixedRows(), 1);
    // With one fixed row, 0 is the only sort row allowed; 1 would already be a body row.
    g.SortSettings().SetRow(0);
    // A plain try block instead of EXPECT_THROW, because the message text is checked too.
    try {
        g.SortSettings().SetRow(1);
        FAIL() << "accepted";
    } catch (const EExtGridError& e) {
        EXPECT_STREQ(e.what(), "Sort row should be smaller than number of fixed rows");
    }
    // The refused value was not stored; the row is still the one set before.
    EXPECT_EQ(g.SortSettings().Row(), 0);
}

TEST_F(ExtGridTest, BandsAndFloatingFooter) {
    CountingGrid g;
    g.Bands().SetPrimaryLength(3);
    // The total covers both bands: 3 for the primary one and 1 from the other, which was left as
    // constructed.
    EXPECT_EQ(g.Bands().TotalLength(), 4);
    g.FloatingFooter().SetVisible(true);
    EXPECT_EQ(g.FixedFooters(), 1);
    EXPECT_TRUE(g.FooterRow());
    // Changing the style switches the footer row off at once but leaves the number of fixed
    // footers as it was.
    g.FloatingFooter().SetFooterStyle(TFooterStyle::fsCustomPreview);
    EXPECT_EQ(g.FixedFooters(), 1);
    EXPECT_FALSE(g.FooterRow());
    // Visible is already true, yet the call is not skipped: it works out the fixed footers again
    // for the new style, and they drop from 1 to 0.
    g.FloatingFooter().SetVisible(true);
    EXPECT_EQ(g.FixedFooters(), 0);
    // The footer height follows the default row height.
    g.SetDefaultRowHeight(30);
    EXPECT_EQ(g.FloatingFooter().FooterHeight(), 30);
}

TEST_F(ExtGridTest, CopiedGlyphSurvivesItsSource) {
    TExtStringGrid g;
    {
        QImage source(8, 8, QImage::Format_RGB32);
        source.fill(Qt::red);
        g.ControlLook().SetCheckedGlyph(source);
        g.SortSettings().SetUpGlyph(source);
        // The source turns blue and is then destroyed at the end of the block. The glyphs have to
        // stay red, so they cannot share later changes of the image.
        source.fill(Qt::blue);
    }
    EXPECT_EQ(QColor(g.ControlLook().CheckedGlyph().pixel(3, 3)), QColor(Qt::red));
    EXPECT_EQ(QColor(g.SortSettings().UpGlyph().pixel(3, 3)), QColor(Qt::red));
    TFont f;
    f.Name = "Courier";
    g.PrintSettings().SetFont(f);
    // The same rule for the font: a change to the caller's object after SetFont does not reach the
    // settings.
    f.Name = "Other";
    EXPECT_EQ(g.PrintSettings().Font().Name, "Courier");
    TPrintSettings copy(&g);
    g.PrintSettings().JobName = "job";
    // Assign takes over the plain field and the font alike.
    copy.Assign(g.PrintSettings());
    EXPECT_EQ(copy.JobName, "job");
    EXPECT_EQ(copy.Font().Name, "Courier");
}

TEST_F(ExtGridTest, IntegralHeightShowsWholeRows) {
    QWidget form;
    TExtStringGrid g(&form);
    g.SetBorderStyle(TBorderStyle::bsSingle);
    g.SetDefaultColWidth(40);
    g.resize(300, 300);
    form.show();
    // All columns have to fit, or a horizontal scroll bar would take height away and the number
    // below would be wrong.
    ASSERT_GE(g.VisibleColCount() + g.FixedCols(), g.ColCount());
    g.SetIntegralHeight(true);
    g.SetBounds(0, 0, 300, 100);
    // Four rows of 21 are 84, and the border adds 4, which gives 88. A fifth row would need 109,
    // more than the 100 asked for.
    EXPECT_EQ(g.height(), 88);
    g.SetIntegralHeight(false);
    g.SetBounds(0, 0, 300, 100);
    EXPECT_EQ(g.height(), 100);
}

TEST_F(ExtGridTest, PerCellQueries) {
    TExtStringGrid g;
    std::string text;
    g.GetCheckTrueText(1, 1, text);
    EXPECT_EQ(text, "Y");
    g.GetCheckFalseText(1, 1, text);
    EXPECT_EQ(text, "N");
    std::vector<bool> seen;
    g.OnCanEditCell = [&](TExtStringGrid*, int, int, bool& can) { seen.push_back(can); };
    // For a cell without a record the event gets the caller's value, and the answer stays as it
    // was when the handler changes nothing.
    for (bool in : {true, false}) {
        bool can = in;
        g.GetCellEditable(2, 2, can);
        EXPECT_EQ(can, in);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    // With a record: read-only, and editing needs goEditing.
    g.MergeCellBlock(1, 1, 2, 1);
    g.GetCellProperties(1, 1)->ReadOnly = false;
    std::vector<std::pair<int, int>> cells;
    g.OnCanEditCell = [&](TExtStringGrid*, int row, int col, bool&) { cells.push_back({col, row}); };
    bool can = true;
    // (2, 1) is covered by the block whose base is (1, 1), so the question is settled for the
    // base. Its record allows editing, but the grid's option is still missing.
    g.GetCellEditable(2, 1, can);
    EXPECT_FALSE(can);  // no goEditing
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, 1}}));  // the base's coordinates
    g.SetOptions(g.Options() | goEditing);
    can = true;
    g.GetCellEditable(2, 1, can);
    EXPECT_TRUE(can);
    bool fixed = false;
    g.IsCellFixed(0, 3, fixed);
    EXPECT_TRUE(fixed);
    fixed = false;
    g.IsCellFixed(2, 3, fixed);
    EXPECT_FALSE(fixed);
    EXPECT_FALSE(g.CellHasComboBox(1, 1));
    EXPECT_FALSE(g.ColumnHasFilterButton(1));
    // Colours: the active-cell look, then the record, then the event.
    g.SetActiveCellShow(true);
    // Makes (2, 2) current, so the fixed cell asked for below belongs to it and gets the
    // active-cell colour and bold font, although it is not the current cell itself.
    g.FocusCell(2, 2);
    TBrush brush;
    TFont font;
    g.GetCellColor(0, 2, 0, brush, font);
    EXPECT_EQ(brush.Color, clGray);
    EXPECT_EQ(font.Style, fsBold);
    g.GetCellProperties(3, 3)->SetBrushColor(clLime);
    g.GetCellProperties(3, 3)->FontName = "Mono";
    // Changes the colour only when it sees clLime, which comes from the record. The result clAqua
    // therefore proves that the event runs after the record was applied.
    g.OnGetCellColor = [](TExtStringGrid*, int, int, TGridDrawState, TBrush& b, TFont&) {
        if (b.Color == clLime) b.Color = clAqua;
    };
    // A fresh font, so the bold style from the fixed cell is not carried into this query.
    TFont f2;
    g.GetCellColor(3, 3, 0, brush, f2);
    EXPECT_EQ(brush.Color, clAqua);
    EXPECT_EQ(f2.Name, "Mono");
}

TEST_F(ExtGridTest, UpdateCount) {
    QWidget form;
    TExtStringGrid g(&form);
    g.resize(200, 100);
    // Hidden: BeginUpdate changes nothing, EndUpdate never goes below 0.
    g.BeginUpdate();
    EXPECT_EQ(g.UpdateCount(), 0);
    form.show();
    // The matching end of a bracket opened while hidden: that one was not counted, so the end must
    // not push the count to -1.
    g.EndUpdate();
    EXPECT_EQ(g.UpdateCount(), 0);
    // Two nested brackets need two ends.
    g.viewport()->grab();
    int painted = g.PaintCounter();
    g.BeginUpdate();
    g.BeginUpdate();
    g.EndUpdate();
    // One of the two brackets is still open, so even a forced grab paints no cells and the counter
    // stands still.
    g.viewport()->grab();
    EXPECT_EQ(g.PaintCounter(), painted);
    g.EndUpdate();
    g.viewport()->grab();
    EXPECT_EQ(g.PaintCounter(), painted + 1);
    // Hidden inside a bracket: painting comes back after EndUpdate.
    g.BeginUpdate();
    g.hide();
    // The end comes while the grid is hidden and still has to take back the count, or the grid
    // would stay blank after show.
    g.EndUpdate();
    EXPECT_EQ(g.UpdateCount(), 0);
    g.show();
    painted = g.PaintCounter();
    g.viewport()->grab();
    EXPECT_EQ(g.PaintCounter(), painted + 1);
    g.BeginUpdateSilent();
    g.BeginUpdateSilent();
    // Clears both levels at once, without a matching end for each.
    g.ResetUpdateCount();
    EXPECT_EQ(g.UpdateCount(), 0);
}

TEST_F(ExtGridTest, WindowCreationFormLinkAndDestruction) {
    QWidget form;
    // Made with new so that it can be deleted while the form is still alive.
    auto* g = new CountingGrid(&form);
    EXPECT_TRUE(g->LinkedToForm());
    // The timer belongs to the window: there is none until the form is shown, and the window's
    // creation starts it.
    EXPECT_EQ(g->TimerID(), 0);
    form.resize(300, 200);
    form.show();
    EXPECT_TRUE(g->WindowCreated());
    EXPECT_EQ(g->TimerID(), 111);
    // Showing the form may already have caused calls, so only the increase is checked.
    const int before = g->formResizes;
    form.resize(320, 220);
    // Sent by hand as well, so the test does not depend on when the platform delivers the resize.
    QResizeEvent e(QSize(320, 220), QSize(300, 200));
    QApplication::sendEvent(&form, &e);
    EXPECT_GT(g->formResizes, before);
    int resized = 0;
    g->OnResize = [&](TExtStringGrid*) { ++resized; };
    g->resize(150, 90);
    QApplication::processEvents();
    EXPECT_GE(resized, 1);
    // Records of cells outside the counts and in dropped rows are freed at destruction.
    g->GetCellProperties(50, 50);
    g->GetCellProperties(1, 4);
    g->SetRowCount(2);
    delete g;
    QResizeEvent e2(QSize(330, 230), QSize(320, 220));
    // If the form still knew the deleted grid, this event would reach freed memory.
    QApplication::sendEvent(&form, &e2);  // the link is gone
}

TEST_F(ExtGridTest, Loaded) {
    TExtStringGrid g;
    // The values up to Loaded stand for what a form file would have set. Loaded then works out
    // from them what depends on several settings.
    g.SetOptions(g.Options() | goAlwaysShowEditor);
    g.SetLook(TGridLook::glStudio);
    g.ControlLook().SetControlStyle(TControlStyle::csTheme);
    g.SetFixedRows(2);
    g.Loaded();
    // The option moves: Loaded records it in the navigation settings and removes it from the
    // grid's options.
    EXPECT_TRUE(g.Navigation().AlwaysEdit);
    EXPECT_FALSE(g.Options() & goAlwaysShowEditor);
    EXPECT_EQ(g.FixedGradientFrom(), clSilver);
    EXPECT_EQ(g.FixedGradientTo(), clWhite);
    EXPECT_EQ(g.PopupButton()->GradFrom, clSilver);
    // The themed style was asked for, but without a themed look Loaded falls back to the classic
    // one.
    EXPECT_EQ(g.ControlLook().ControlStyle(), TControlStyle::csClassic);
    EXPECT_EQ(g.RememberedFixedRows(), 2);
    EXPECT_EQ(g.RememberedRowHeight(), 21);
    EXPECT_EQ(AnchorCursor(), -21);
}

TEST_F(ExtGridTest, SkippedInvalidate) {
    CountingGrid g;
    g.SkipNextInvalidate();
    g.Invalidate();
    g.Invalidate();
    // The override counts before it hands the call on, so the skipped call is counted too.
    EXPECT_EQ(g.invalidates, 2);
}

TEST(ComponentUnits, StartUpRunsOnce) {
    // Another test may have started the unit already, so the state is read first. The start work
    // adds 1 only if the unit was not active.
    const int work = ExtGridUnitStartWorkCount();
    const bool active = ExtGridUnitActive();
    StartComponentUnits();
    StartComponentUnits();
    EXPECT_EQ(ExtGridUnitStartWorkCount(), work + (active ? 0 : 1));
    EXPECT_TRUE(ComCtlDatePickerOK());
    EXPECT_EQ(GridCellsClipboardFormat(), "application/x-qt-windows-mime;value=\"TExtStringGrid Cells\"");
    StopComponentUnits();
    // Starts and stops are counted: after two starts, one stop leaves the unit running.
    EXPECT_TRUE(ExtGridUnitActive());
    StopComponentUnits();
    // The second stop brings back the state found at the beginning, whichever it was.
    EXPECT_EQ(ExtGridUnitActive(), active);
}

TEST_F(ExtGridTest, DisplayTextEventsFollowTheRowCount) {
    TExtStringGrid g;
    std::vector<int> rows;
    g.OnGetDisplText = [&](TBaseGrid*, int, int row, std::string& t) {
        rows.push_back(row);
        t += "!";
    };
    g.SetCellText(1, 4, "a");
    EXPECT_EQ(g.GetDisplayText(1, 4), "a!");
    // Makes row 7 the last row; the event has to be raised for it without any further set-up.
    g.SetRowCount(8);
    g.SetCellText(1, 7, "b");
    EXPECT_EQ(g.GetDisplayText(1, 7), "b!");
    // One call for each query and none for SetCellText. The added "!" is part of the shown text,
    // not of the stored one.
    EXPECT_EQ(rows, (std::vector<int>{4, 7}));
}

TEST_F(ExtGridTest, UndoComponentLink) {
    // Held by pointer so that the test can end its life before that of the second grid.
    auto undo = std::make_unique<TExtGridUndoRedo>();
    {
        TExtStringGrid g;
        g.SetUndoRedo(undo.get());
        EXPECT_EQ(undo->Grid(), &g);
    }
    EXPECT_EQ(undo->Grid(), nullptr);  // the grid went: the undo component forgets it
    TExtStringGrid g;
    g.SetUndoRedo(undo.get());
    // The grid outlives its undo component here. If it kept the pointer, its next use would touch
    // a destroyed object.
    undo.reset();
    EXPECT_EQ(g.UndoRedo(), nullptr);  // the undo component went: the grid forgets it
}
