// The grid's combo notifications, form controls opened by a click, the auto-size minimum of a
// loaded grid, the move feedback, the fixed-column sizing hint, the edit's start text, stretching
// with a floating footer, and the cell and scroll hints in the grid's own hint window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolTip>
#include <memory>

#include "EsgHTMLE.h"
#include "ExtGrid.h"
#include "ExtGrid_Footer.h"
#include "ExtObj.h"
#include "ExtUtil.h"
#include "component_errors.h"
#include "grid_test_support.h"
#include "gui_app.h"
#include "qt_colour.h"
#include "qt_text.h"
#include "ui_paint_support.h"

using namespace components;
using namespace krbsw_test;

namespace {

// A custom editor link whose control is a combo box.
class ComboLink : public TEditLink {
public:
    using TEditLink::TEditLink;
    // The combo is also a child of the widget handed to CreateEditor. Deleting it here takes it
    // off that parent, which is sound as long as the link goes before the parent does.
    ~ComboLink() override { delete combo; }
    QWidget* GetEditControl() override { return combo; }
    void CreateEditor(QWidget* parent) override {
        // A repeated call keeps the existing control, together with its selection. A second combo
        // would leave the first one without a pointer to it.
        if (combo) return;
        combo = new QComboBox(parent);
        for (const char* item : {"eins", "zwei", "drei"}) combo->addItem(item);
    }
    std::string GetEditorValue() override { return combo ? FromQString(combo->currentText()) : std::string(); }
    void SetEditorValue(const std::string& value) override {
        // findText gives -1 for a text that is not in the list, and index -1 selects nothing.
        if (combo) combo->setCurrentIndex(combo->findText(ToQString(value)));
    }
    QComboBox* combo = nullptr;
};

// One OnComboChange call. The index is -1 when the text was typed or the selection was cleared,
// and the defaulted comparison lets whole lists of calls be checked at once.
struct ComboEvent {
    int col, row, index;
    std::string text;
    bool operator==(const ComboEvent&) const = default;
};

// A shown grid of 6 columns and 12 rows (one fixed row and column, 64 x 21 pixel cells), editable.
struct GridGapsTest : ::testing::Test {
    GridGapsTest() {
        App();
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        g = PlaceTestGrid(host.get());
        g->SetOptions(g->Options() | goEditing);
        host->show();
        // The window is made active and the grid focused, and the events are then processed, so
        // that the keys and editors of the tests meet a grid that is already shown.
        QApplication::setActiveWindow(host.get());
        g->setFocus();
        QApplication::processEvents();
        // The reporter is set through a free function and captures this fixture. The destructor
        // therefore takes it out again; left in place, it would write into a destroyed error list.
        SetComponentErrorReporter([this](const std::string& where, const std::string& m) { errors.push_back(where + ": " + m); });
        g->OnComboChange = [this](TExtStringGrid*, int col, int row, int index, const std::string& text) {
            combos.push_back({col, row, index, text});
        };
    }
    ~GridGapsTest() override { SetComponentErrorReporter(nullptr); }

    // Mouse events are sent to the viewport because CellRect gives its coordinates relative to it.
    QWidget* V() const { return g->viewport(); }
    QPoint Centre(int c, int r) const {
        const TRect cr = g->CellRect(c, r);
        return {(cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2};
    }
    void Hover(QPoint p) { SendMouse(V(), QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void Press(QPoint p) { SendMouse(V(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    // Differs from Hover by the left button being held: a move event names no button as its cause,
    // just those that are down.
    void DragTo(QPoint p) { SendMouse(V(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    // At a release Qt reports the buttons still held afterwards, so the state is NoButton although
    // the left button caused the event.
    void Release(QPoint p) { SendMouse(V(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void Click(QPoint p) {
        Press(p);
        Release(p);
    }
    void EditorKind(TEditorType kind) { UseEditorKind(*g, kind); }
    void Open(int col, int row) { OpenEditorAt(*g, col, row); }
    // The first point of the cell where its markup, laid out from the cell's offset + inset, finds
    // a form control (or an anchor).
    QPoint MarkupHit(int c, int r, int inset, bool control) const {
        const TRect cr = g->CellRect(c, r);
        // The markup is laid out only to find a hit, so one pixel is enough to draw on.
        QImage scratch(1, 1, QImage::Format_RGB32);
        for (int y = cr.Top; y < cr.Bottom; ++y)
            for (int x = cr.Left; x < cr.Right; x += 2) {
                // Every point gets a fresh canvas and probe, so no font or result is carried over
                // from the point before. The grid's own font is needed for the text to be measured
                // as in the grid.
                TCanvas cv(&scratch);
                cv.Font = g->Font();
                TMarkupRender probe;
                probe.Markup = g->Cells(c, r);
                // The layout must start where the grid starts its own, or the point found here
                // would miss in the grid. The clicks on form controls use an inset of 1, the
                // anchor hint one of 0.
                probe.LayoutRect = {cr.Left + g->XYOffsetX() + inset, cr.Top + g->XYOffsetY() + inset, cr.Right, cr.Bottom};
                probe.MouseX = x;
                probe.MouseY = y;
                probe.HitTestOnly = !control;
                if (RenderMarkupText(cv, probe) && !(control ? probe.ControlID : probe.HitAnchor).empty()) return {x, y};
            }
        // Nothing found. Callers check that x is not negative before they use the point.
        return {-1, -1};
    }

    std::unique_ptr<QWidget> host;
    TExtStringGrid* g = nullptr;
    std::vector<std::string> errors;
    std::vector<ComboEvent> combos;
};

// ---- combo notifications ----

TEST_F(GridGapsTest, ClosingTheComboEditorsListFiresOnComboCloseUpOnce) {
    // Both editors get the items, since the loop below runs once with each of them.
    for (const char* item : {"rot", "gruen"}) {
        g->ComboEditor()->AddItem(item);
        g->UniComboEditor()->addItem(item);
    }
    for (TEditorType kind : {TEditorType::edComboList, TEditorType::edUniComboList}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::vector<std::pair<int, int>> closed;
        // This notification passes the row before the column, the reverse of OnComboChange. The
        // cell opened as (2, 3) is therefore expected as {3, 2}.
        g->OnComboCloseUp = [&](TExtStringGrid*, int row, int col) { closed.emplace_back(row, col); };
        EditorKind(kind);
        Open(2, 3);
        QComboBox* combo = kind == TEditorType::edComboList ? static_cast<QComboBox*>(g->ComboEditor())
                                                            : static_cast<QComboBox*>(g->UniComboEditor());
        ASSERT_TRUE(combo->isVisible());
        combo->hidePopup();  // a list that was not open closes nothing
        EXPECT_TRUE(closed.empty());
        combo->showPopup();
        combo->hidePopup();
        EXPECT_EQ(closed, (std::vector<std::pair<int, int>>{{3, 2}}));
        // Ends the edit so that the next kind opens its own editor from a closed state.
        g->HideInplaceEditor();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridGapsTest, TextTypedIntoTheComboEditorFiresOnComboChangeWithIndexMinusOne) {
    for (const char* item : {"Berlin", "Bonn"}) g->ComboEditor()->AddItem(item);
    g->SetCells(2, 3, "Bonn");
    EditorKind(TEditorType::edComboEdit);
    Open(2, 3);
    TGridCombo* combo = g->ComboEditor();
    ASSERT_TRUE(combo->isVisible());
    EXPECT_TRUE(combos.empty());  // the cell's text put into the editor is no change
    // With everything selected, the typed text replaces "Bonn" instead of being added to it.
    combo->lineEdit()->selectAll();
    Type(combo->lineEdit(), "xy");
    ASSERT_FALSE(combos.empty());
    EXPECT_EQ(combos.back(), (ComboEvent{2, 3, -1, "xy"}));
    // Typing two characters may notify more than once, so the last event alone is checked for the
    // full text, and all of them for the index.
    for (const ComboEvent& e : combos) EXPECT_EQ(e.index, -1);
    // A selection reports its item, not a typed text.
    combos.clear();
    combo->setCurrentIndex(1);
    EXPECT_EQ(combos, (std::vector<ComboEvent>{{2, 3, 1, "Bonn"}}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridGapsTest, AComboAsTheCustomEditorReportsItsSelection) {
    ComboLink link(g);
    g->SetEditLink(&link);
    g->SetCells(2, 3, "zwei");
    EditorKind(TEditorType::edCustom);
    Open(2, 3);
    ASSERT_NE(link.combo, nullptr);
    ASSERT_TRUE(link.combo->isVisible());
    EXPECT_TRUE(combos.empty());  // the cell's value given to the control is no change
    link.combo->setCurrentIndex(2);
    // Clearing the selection is a change too and is reported with index -1 and an empty text.
    link.combo->setCurrentIndex(-1);
    EXPECT_EQ(combos, (std::vector<ComboEvent>{{2, 3, 2, "drei"}, {2, 3, -1, ""}}));
    // Hidden with the end of the edit, it reports nothing.
    g->EndLinkEdit();
    // The control still exists and its index does change, but after the end of the edit this must
    // not reach OnComboChange. The count therefore stays at 2.
    link.combo->setCurrentIndex(0);
    EXPECT_EQ(combos.size(), 2u);
    // The link is a local that goes before the grid does, so the grid must let go of it first.
    g->SetEditLink(nullptr);
    EXPECT_TRUE(errors.empty());
}

// ---- form controls opened by a click ----

TEST_F(GridGapsTest, ClickingAnEditPasswordMaskOrComboControlOpensItsEditor) {
    // The cell is made larger than the 80 pixel wide control, so that the control lies inside it
    // and can be hit.
    g->SetRowHeights(3, 40);
    g->SetColWidths(2, 120);
    struct Case {
        const char* type;
        bool combo;
        QLineEdit::EchoMode echo;
        const char* mask;
    };
    const std::vector<Case> cases = {
        {"EDIT", false, QLineEdit::Normal, ""},
        {"PASSWORD", false, QLineEdit::Password, ""},
        {"MASK", false, QLineEdit::Normal, "99-99"},
        {"COMBO", true, QLineEdit::Normal, ""},
    };
    // Each type must open the matching editor: a password hides its text, a mask takes its pattern
    // from PROP, and a combo opens the combo box instead of the line edit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        g->SetCells(2, 3, std::string("<P><CONTROL TYPE=\"") + c.type + "\" ID=\"f\" VALUE=\"12\" WIDTH=\"80\" PROP=\"" +
                              c.mask + "\"></P>");
        const QPoint on = MarkupHit(2, 3, 1, true);
        ASSERT_GE(on.x(), 0);
        Click(on);
        EXPECT_TRUE(g->FormControlEditOpen());
        if (c.combo) {
            EXPECT_TRUE(g->FormControlCombo()->isVisible());
            // Closes a list the click may have dropped open, so that it does not stay up when the
            // editor is ended.
            g->FormControlCombo()->hidePopup();
        } else {
            QLineEdit* e = g->FormControlEdit();
            EXPECT_TRUE(e->isVisible());
            EXPECT_EQ(e->echoMode(), c.echo);
            // Qt returns the mask with a separator and the blank character appended. The first
            // five characters are exactly "99-99", and for the controls without a mask the text
            // stays empty.
            EXPECT_EQ(e->inputMask().left(5), QString(c.mask));
        }
        g->EndFormControlEdit();
        EXPECT_FALSE(g->FormControlEditOpen());
    }
    EXPECT_TRUE(errors.empty());
}

// ---- auto-size limits of a loaded grid ----

TEST_F(GridGapsTest, ALoadedGridSizesNoColumnBelowTenPixelsAndNoRowBelowItsDefaultHeight) {
    auto* fresh = new TExtStringGrid(host.get());
    fresh->SetColCount(3);
    fresh->SetRowCount(3);
    // Without padding an empty column can shrink below 10 pixels, which makes the limit set by
    // Loaded visible.
    fresh->AutoSizePadding = {0, 0};
    EXPECT_EQ(fresh->MinAutoColWidth(), 0);
    EXPECT_EQ(fresh->MinAutoRowHeight(), 0);
    fresh->AutoSizeColumn(1, false);  // an empty column
    EXPECT_LT(fresh->ColWidths(1), 10);
    // Loaded replaces limits that are still 0: the column minimum becomes 10 and the row minimum
    // the default row height. From then on the same empty column is sized to exactly 10.
    fresh->Loaded();
    EXPECT_EQ(fresh->MinAutoColWidth(), 10);
    EXPECT_EQ(fresh->MinAutoRowHeight(), fresh->DefaultRowHeight());
    fresh->AutoSizeColumn(1, false);
    EXPECT_EQ(fresh->ColWidths(1), 10);
    fresh->AutoSizeRow(1);
    EXPECT_EQ(fresh->RowHeights(1), fresh->DefaultRowHeight());
    // Limits the form set before loading stay.
    auto* set = new TExtStringGrid(host.get());
    set->SetMinAutoColWidth(30);
    // 5 is well below the default height and must still be kept, because loading fills in missing
    // limits and does not raise existing ones.
    set->SetMinAutoRowHeight(5);
    set->Loaded();
    EXPECT_EQ(set->MinAutoColWidth(), 30);
    EXPECT_EQ(set->MinAutoRowHeight(), 5);
    delete fresh;
    delete set;
}

// ---- the mouse movement's end ----

TEST_F(GridGapsTest, WithEnhancedMovesEveryMovementRepaintsAtOnce) {
    int paints = 0;
    g->AfterPaintEvent = [&](TExtStringGrid*) { ++paints; };
    // Delivers the paints left from showing the grid before any are counted.
    QApplication::processEvents();
    for (bool enhanced : {false, true}) {
        g->SetEnhRowColMove(enhanced);
        // Reset after the switch is set, so that a repaint caused by the setting itself is not
        // counted as one of the movement.
        paints = 0;
        Hover(Centre(2, 2));
        Hover(Centre(3, 4));
        // Without it the repaint waits for the event loop.
        EXPECT_EQ(paints > 0, enhanced);
        // Drains the repaint that was put off without the switch. Otherwise it would still be
        // pending in the next pass and could be counted there.
        QApplication::processEvents();
    }
    // Not under an update count.
    g->BeginUpdate();
    paints = 0;
    Hover(Centre(2, 5));
    EXPECT_EQ(paints, 0);
    g->EndUpdate();
}

TEST_F(GridGapsTest, TheSizingHintOfASecondFixedColumnShowsTheWidthItWillGet) {
    g->SetFixedCols(2);
    g->MouseActions().SizeFixedCol = true;
    g->SetHintShowSizing(true);
    const int edge = g->CellRect(1, 5).Right;
    const int y = Centre(3, 5).y();
    // The hover finds the column to size before any button is pressed. The edge is taken in a body
    // row, since SizeFixedCol allows a fixed column to be sized there.
    Hover({edge + 1, y});
    ASSERT_EQ(g->FixedColToSize(), 1);
    Press({edge + 1, y});
    DragTo({edge + 20, y});
    ASSERT_NE(g->SizingHint(), nullptr);
    const int left = g->ColWidths(0);
    // The width is the pointer's position less the width of column 0, since column 1 starts where
    // that ends. With an edge at 128 and 64 pixels to the left, a drag to 148 gives 84. The
    // release must then set the same width.
    EXPECT_EQ(g->SizingHint()->Caption(), "cw=<b>" + std::to_string(edge + 20 - left) + "</b>");
    Release({edge + 20, y});
    EXPECT_EQ(g->ColWidths(1), edge + 20 - left);
}

// ---- the edit's start text ----

TEST_F(GridGapsTest, SelectingACellTakesItsTextAsTheEditStartText) {
    g->SetCells(2, 3, "alt");
    g->SetCells(3, 4, "<b>neu</b>");
    g->FocusCell(2, 3, true);
    // The start text is the cell's raw content, so markup stays in it, as the second cell shows.
    EXPECT_EQ(g->EditStartText(), "alt");
    g->FocusCell(3, 4, true);
    EXPECT_EQ(g->EditStartText(), "<b>neu</b>");
    // A refused move keeps the text of the cell that stays current.
    g->OnCellChanging = [](TExtStringGrid*, int, int, int, int, bool& allow) { allow = false; };
    g->FocusCell(2, 3, true);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->EditStartText(), "<b>neu</b>");
    g->OnCellChanging = nullptr;
    g->FocusCell(2, 3, true);
    EXPECT_EQ(g->EditStartText(), "alt");
}

// ---- stretching ----

TEST_F(GridGapsTest, StretchingPutsAVisibleFloatingFootersPanelBackAtTheBottom) {
    g->ColumnSize().SetStretch(true);
    g->FloatingFooter().SetFooterStyle(TFooterStyle::fsColumnPreview);
    g->FloatingFooter().SetVisible(true);
    TFooterPanel* panel = g->FooterPanel();
    ASSERT_TRUE(panel->isVisible());
    // Noted before the panel is moved, because the height it had is the one it must get back.
    const int height = panel->height();
    ASSERT_GT(height, 0);
    panel->setGeometry(0, 0, 10, 5);  // moved away, as a layout of the window might
    g->StretchColumn(-1);
    const QRect area = V()->geometry();
    // QRect's bottom() is the last row inside the rectangle, hence the + 1. An area ending at row
    // 199 and a panel 20 high put its top at 180.
    EXPECT_EQ(panel->geometry(), QRect(area.left(), area.bottom() + 1 - height, area.width(), height));
    // The last of the six columns takes what the other five leave: for a client width of 400 that
    // is 400 - 320 - 1 = 79.
    EXPECT_EQ(g->ColWidths(5), g->ClientWidth() - 5 * 64 - 1);
    // Out of range raises; a grid going away stretches nothing.
    EXPECT_THROW(g->StretchColumn(6), std::runtime_error);
    EXPECT_FALSE(g->Destroying());
}

// ---- hints in the grid's hint window ----

TEST_F(GridGapsTest, CellHintsShowMarkupInTheGridsHintWindowOnlyWithHTMLHint) {
    g->SetHintShowCells(true);
    g->SetCells(2, 3, "a <b>fett</b> Text");
    g->SetHintColor(clYellow);
    const QPoint p = Centre(2, 3);
    // HTMLHint: the markup goes to the grid's renderer in its hint window.
    g->SetHTMLHint(true);
    // The hint is asked for directly, so nothing here waits for the delay of a tool tip.
    ASSERT_TRUE(g->ShowCellHint(p.x(), p.y()));
    ASSERT_NE(g->CellHintWindow(), nullptr);
    EXPECT_TRUE(g->CellHintWindow()->isVisible());
    EXPECT_EQ(g->CellHintWindow()->Caption(), "a <b>fett</b> Text");
    EXPECT_EQ(g->CellHintWindow()->Color, clYellow);
    const TRect cell = g->CellRect(2, 3);
    // The window lies over the cell itself, its top left corner on the cell's. Cell rectangles
    // belong to the viewport, so the point is turned into screen coordinates first.
    EXPECT_EQ(g->CellHintWindow()->geometry().topLeft(), V()->mapToGlobal(QPoint(cell.Left, cell.Top)));
    // Painted by the hint window: its frame and colour.
    const QImage shot = g->CellHintWindow()->grab().toImage();
    // The bottom line of the window belongs to its frame, so it shows the frame's colour and not
    // the yellow set as hint colour.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 1), ToQColor(cl3DDkShadow));
    // Moving to another cell takes it away.
    Hover(Centre(4, 6));
    EXPECT_FALSE(g->CellHintWindow()->isVisible());
    // Plain text without HTMLHint: a tool tip showing the text without its markup, never read as markup.
    g->SetHTMLHint(false);
    ASSERT_TRUE(g->ShowCellHint(p.x(), p.y()));
    EXPECT_FALSE(g->CellHintWindow()->isVisible());
    EXPECT_TRUE(QToolTip::isVisible());
    // QToolTip would read a text that looks like rich text as such. The conversion from plain text
    // escapes it, which is why "x < y" below arrives with &lt; in it.
    EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText("a fett Text", Qt::WhiteSpaceNormal));
    g->SetCells(2, 3, "x < y");
    ASSERT_TRUE(g->ShowCellHint(p.x(), p.y()));
    EXPECT_TRUE(QToolTip::text().contains("&lt;")) << FromQString(QToolTip::text());
    // No cell: nothing shows.
    EXPECT_FALSE(g->ShowCellHint(399, 299));
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridGapsTest, TheScrollHintIsTheGridsHintWindowAtThePointer) {
    g->SetColCount(20);
    g->SetScrollHints(TScrollHintType::shHorizontal);
    g->SetHintColor(clAqua);
    // The handler gets the finished hint and may change it; here it wraps the text in bold tags,
    // so the caption starts with <b> followed by the grid's own "Col : ".
    g->OnScrollHint = [](TExtStringGrid*, int, std::string& hint) { hint = "<b>" + hint + "</b>"; };
    g->ThumbTrack(true, 127);
    THTMLHintWindow* hint = g->ScrollHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->Caption().substr(0, 9), "<b>Col : ");
    EXPECT_EQ(hint->Color, clAqua);
    const QPoint at = QCursor::pos() + QPoint(10, 0);
    // Comparing with the smaller of both values accepts a window at the pointer or further left,
    // as when it is kept inside the screen, but none further right. The top is checked the same
    // way.
    EXPECT_EQ(hint->geometry().left(), std::min(at.x(), hint->geometry().left()));
    EXPECT_EQ(hint->geometry().top(), std::min(at.y(), hint->geometry().top()));
    // The bold markup is measured by the renderer: wider than the plain text.
    const int boldWidth = hint->TextWidth();
    // The same hint without the bold tags gives the plain width to compare with.
    g->OnScrollHint = nullptr;
    g->ThumbTrack(true, 127);
    EXPECT_GT(boldWidth, hint->TextWidth());
    g->EndScroll(true);
    EXPECT_FALSE(hint->isVisible());
}

}  // namespace

namespace {

// ---- filter, moves, wheel, sizing, scrolling and hints ----

TEST_F(GridGapsTest, SwitchingTheFilterOffRestoresTheFixedRowsItNoted) {
    g->SetFixedRows(2);
    // Rows 2 to 11 are the body. The odd ones, 3, 5, 7, 9 and 11, get the wanted text, so five
    // rows remain beside the two fixed ones.
    for (int r = 2; r < g->RowCount(); ++r) g->SetCells(1, r, r % 2 ? "ja" : "nein");
    TFilterData item;
    item.Column = 1;
    item.Condition = "ja";
    g->Filter().Add() = item;
    g->SetFilterActive(true);
    EXPECT_EQ(g->FilterFixedRows(), 2);
    EXPECT_EQ(g->RowCount(), 2 + 5);
    g->SetFixedRows(1);  // changed while the filter is on
    g->SetFilterActive(false);
    // The number noted when the filter went on wins over the 1 set meanwhile, and all 12 rows are
    // back.
    EXPECT_EQ(g->FixedRows(), 2);
    EXPECT_EQ(g->RowCount(), 12);
}

// The notifications after a move the base grid made: what the grid keeps beside the cells follows.
TEST_F(GridGapsTest, NotifiedMovesCarryTheSortColumnAndTheCurrentColumnAndReportTheCells) {
    std::vector<TRect> changed;
    g->OnCellsChanged = [&](TExtStringGrid*, TRect r) { changed.push_back(r); };
    g->SortSettings().Column = 2;
    g->FocusCell(2, 3, true);
    // Column 2 is both the sort column and the current one, so both follow it to 4.
    g->NotifyColumnMoved(2, 4);
    EXPECT_EQ(g->SortSettings().Column, 4);
    EXPECT_EQ(g->Col(), 4);
    // Moving column 5 to place 1 pushes columns 1 to 4 one to the right, so what was tracked at 4
    // is now at 5 although that column itself was not moved.
    g->NotifyColumnMoved(5, 1);
    EXPECT_EQ(g->SortSettings().Column, 5);
    EXPECT_EQ(g->Col(), 5);
    // Drops anything the column moves reported, so that the row move can be checked for exactly
    // one report.
    changed.clear();
    g->NotifyRowMoved(5, 2);
    ASSERT_EQ(changed.size(), 1u);
    // The report spans all columns, 0 to 5, and the rows from 2 to 5, both ends included: each row
    // between the old and the new place has shifted.
    EXPECT_EQ(changed[0], (TRect{0, 2, 5, 5}));
}

TEST_F(GridGapsTest, TheWheelWithRowSelectAndKeepHorizScrollKeepsTheLeftColumn) {
    g->SetColCount(20);
    g->SetOptions((g->Options() | goRowSelect) & ~goEditing);
    struct Case {
        bool keep;
        bool leftKept;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.keep);
        g->Navigation().KeepHorizScroll = c.keep;
        g->FocusCell(1, 2, true);
        // Set after FocusCell, because making column 1 current can scroll it into view. The check
        // that follows makes sure the wheel starts from column 8.
        g->SetLeftCol(8);
        ASSERT_EQ(g->LeftCol(), 8);
        g->DoMouseWheelDown(0, 10, 10);
        EXPECT_EQ(g->Row(), 3);
        EXPECT_EQ(g->LeftCol() == 8, c.leftKept);
        // In the case without KeepHorizScroll the wheel has already moved the left column, so it
        // is put back before the other direction is tried.
        g->SetLeftCol(8);
        g->DoMouseWheelUp(0, 10, 10);
        EXPECT_EQ(g->Row(), 2);
        EXPECT_EQ(g->LeftCol() == 8, c.leftKept);
    }
}

TEST_F(GridGapsTest, AUserSizedColumnGoesThroughOnUpdateColumnSize) {
    g->SetOptions(g->Options() | goColSizing);
    std::vector<std::pair<int, int>> asked;
    std::vector<int> ended;
    g->OnUpdateColumnSize = [&](TExtStringGrid*, int col, int& width) {
        asked.emplace_back(col, width);
        // The width is passed by reference, so the value left here is the one the column gets
        // instead of the dragged one.
        width = 100;
    };
    g->OnEndColumnSize = [&](TExtStringGrid*, int col) { ended.push_back(col); };
    const int edge = g->CellRect(2, 0).Right;
    const int y = Centre(2, 0).y();
    Hover({edge - 1, y});
    Press({edge - 1, y});
    DragTo({edge + 19, y});
    Release({edge + 19, y});
    // One call for the whole drag, not one for each movement of the mouse.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, 2);
    // The drag runs from edge - 1 to edge + 19, so 20 pixels are added to the width of 64. The
    // handler sees 84 and turns it into 100.
    EXPECT_EQ(asked[0].second, 84);
    EXPECT_EQ(g->ColWidths(2), 100);
    EXPECT_EQ(ended, (std::vector<int>{2}));
}

TEST_F(GridGapsTest, ScrollSynchFollowsTheThumbWhileItIsDragged) {
    g->SetColCount(20);
    for (bool synch : {false, true}) {
        SCOPED_TRACE(synch);
        g->SetLeftCol(1);
        g->SetScrollSynch(synch);
        g->ThumbTrack(true, 127);
        // This thumb position scrolls to the far end, where the last of the 20 columns is the last
        // one visible. Without the switch the grid stays at column 1 during the drag.
        EXPECT_EQ(g->LeftCol(), synch ? 20 - g->VisibleColCount() : 1);
        g->EndScroll(true);
    }
}

TEST_F(GridGapsTest, HintsOfAnchorsAndComments) {
    g->SetColWidths(2, 150);
    g->SetCells(2, 3, "<P>vor <A HREF=\"ziel\">Verweis</A> nach</P>");
    g->SetCells(3, 3, "Notiz hier");
    TCellGraphic* comment = g->CreateCellGraphic(3, 3);
    comment->CellType = TCellType::ctComment;
    comment->CellText = "die Notiz";
    // With the hints for cell texts off, what comes back is due to the anchor, the comment or the
    // grid's own hint text.
    g->SetHintShowCells(false);
    // The anchor's point, as the hint's hit test lays the cell out.
    const TRect cr = g->CellRect(2, 3);
    const QPoint on = MarkupHit(2, 3, 0, false);
    ASSERT_GE(on.x(), 0);
    std::vector<std::string> asked;
    g->OnAnchorHint = [&](TExtStringGrid*, int row, int col, std::string& anchor) {
        EXPECT_EQ(row, 3);
        EXPECT_EQ(col, 2);
        // The address is recorded before it is changed, since the handler's result in the same
        // string becomes the hint.
        asked.push_back(anchor);
        anchor = "Ziel: " + anchor;
    };
    g->setHintText("Gitter");
    struct Case {
        bool anchorHint;
        const char* hint;
    };
    // Without AnchorHint the grid's own hint text is used and the handler is not asked, which is
    // why it is recorded as called just once for both cases.
    for (const Case& c : {Case{false, "Gitter"}, Case{true, "Ziel: ziel"}}) {
        g->SetAnchorHint(c.anchorHint);
        std::string hint;
        TPoint place;
        ASSERT_TRUE(g->CellHintAt(on.x(), on.y(), hint, place));
        EXPECT_EQ(hint, c.hint);
        // The hint is placed below the cell, at its left side and 6 pixels under its bottom,
        // whatever point of the cell the mouse is on.
        EXPECT_EQ(place.X, cr.Left);
        EXPECT_EQ(place.Y, cr.Bottom + 6);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"ziel"}));
    // A comment supplies the hint at the cell's top-right corner.
    std::string hint;
    TPoint place;
    const QPoint p = Centre(3, 3);
    ASSERT_TRUE(g->CellHintAt(p.x(), p.y(), hint, place));
    EXPECT_EQ(hint, "die Notiz");
    EXPECT_EQ(place.X, g->CellRect(3, 3).Right);
    EXPECT_EQ(place.Y, g->CellRect(3, 3).Top);
}

}  // namespace

namespace {

// ---- mouse buttons and keys ----

TEST_F(GridGapsTest, InsertAsksQueryCanInsertRowWithTheCurrentRow) {
    g->Navigation().AllowInsertRow = true;
    g->SetOptions(g->Options() & ~goEditing);
    std::vector<int> asked;
    bool allow = false;
    // The answer is read from allow at the time of the call, so the second key press gets a
    // different one from the same handler.
    g->OnCanInsertRow = [&](TExtStringGrid*, int row, bool& canInsert) {
        asked.push_back(row);
        canInsert = allow;
    };
    g->FocusCell(2, 4, true);
    Key(g, Qt::Key_Insert);
    // The refusal must leave the 12 rows alone, and the current row stays 4, so the second
    // question names row 4 again.
    EXPECT_EQ(g->RowCount(), 12);
    allow = true;
    Key(g, Qt::Key_Insert);
    EXPECT_EQ(g->RowCount(), 13);
    EXPECT_EQ(asked, (std::vector<int>{4, 4}));
}

TEST_F(GridGapsTest, ReleasingOverACheckBoxOrRadioReportsItsState) {
    TCellGraphic* box = g->CreateCellGraphic(2, 3);
    box->CellType = TCellType::ctCheckBox;
    TCellGraphic* radio = g->CreateCellGraphic(3, 5);
    radio->CellType = TCellType::ctRadio;
    auto* items = new TStringList;
    for (const char* s : {"a", "b", "c"}) items->Add(s);
    radio->GraphicObject = items;
    radio->CellCreated = true;
    radio->CellIndex = 1;
    std::vector<std::tuple<int, int, bool>> boxes;
    std::vector<std::tuple<int, int, int>> radios;
    g->OnCheckBoxMouseUp = [&](TExtStringGrid*, int col, int row, bool state) { boxes.emplace_back(col, row, state); };
    g->OnRadioMouseUp = [&](TExtStringGrid*, int col, int row, int index) { radios.emplace_back(col, row, index); };
    Click(Centre(2, 3));
    // The state reported is the one after the click has ticked the box, not the one it had before.
    EXPECT_EQ(boxes, (std::vector<std::tuple<int, int, bool>>{{2, 3, true}}));
    Click(Centre(3, 5));
    ASSERT_EQ(radios.size(), 1u);
    EXPECT_EQ(std::get<0>(radios[0]), 3);
    EXPECT_EQ(std::get<1>(radios[0]), 5);
    // Which item the centre of the cell falls on depends on the layout. The report is therefore
    // compared with the index the cell now holds and not with a fixed number.
    EXPECT_EQ(std::get<2>(radios[0]), radio->CellIndex);
    Click(Centre(4, 6));  // neither
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(radios.size(), 1u);
}

TEST_F(GridGapsTest, TheHeadersCheckBoxWithCheckAllCheckSetsTheWholeColumn) {
    // Row 0 gets a check box as well, since the header's box is the one clicked.
    for (int r = 0; r < g->RowCount(); ++r) g->CreateCellGraphic(2, r)->CellType = TCellType::ctCheckBox;
    struct Case {
        bool checkAll;
        bool columnSet;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.checkAll);
        // All boxes are cleared again so that each case starts from the same state.
        for (int r = 0; r < g->RowCount(); ++r) g->SetCheckState(2, r, false);
        g->MouseActions().CheckAllCheck = c.checkAll;
        Click(Centre(2, 0));
        bool header = false, body = false;
        g->GetCheckState(2, 0, header);
        g->GetCheckState(2, 7, body);
        // With the switch off, a click on the header does not even tick the header's own box. With
        // it on, row 7 stands in for the body, far from the cell clicked.
        EXPECT_EQ(header, c.checkAll);
        EXPECT_EQ(body, c.columnSet);
    }
}

// A grid whose press hook records the cells pressed.
class HookGrid : public TExtStringGrid {
public:
    using TExtStringGrid::TExtStringGrid;
    std::vector<std::pair<int, int>> hooked;

protected:
    // Records the cell and does nothing else, so any other effect of a press would have to come
    // from the grid.
    void CellPressHook(int col, int row) override { hooked.emplace_back(col, row); }
};

TEST_F(GridGapsTest, ThePressHookSwitchHandsPressesToCellPressHookAlone) {
    auto* hg = PlaceTestGrid<HookGrid>(host.get());
    hg->show();
    hg->FocusCell(1, 1, true);
    const TRect cr = hg->CellRect(3, 4);
    // Worked out here because Centre and Click belong to the fixture's own grid.
    const QPoint p{(cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2};
    SendMouse(hg->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    SendMouse(hg->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(hg->hooked.empty());
    EXPECT_EQ(hg->Col(), 3);
    // Back to (1, 1), so that a press which still moved the current cell would show as column 3
    // and row 4.
    hg->FocusCell(1, 1, true);
    hg->SetPressHook(true);
    SendMouse(hg->viewport(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    SendMouse(hg->viewport(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(hg->hooked, (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(hg->Col(), 1);  // nothing else happened
    EXPECT_EQ(hg->Row(), 1);
    delete hg;
}

TEST_F(GridGapsTest, DraggingTheSelectionResizerReportsBothSelections) {
    g->SetOptions((g->Options() | goRangeSelect) & ~goEditing);
    g->SetSelectionResizer(true);
    g->SetSelectionRectangle(true);
    g->FocusCell(2, 2, true);
    // The range is given in cells as left, top, right and bottom, both ends included, so it covers
    // two by two cells.
    g->SetSelection({2, 2, 3, 3});
    std::vector<std::pair<TGridRect, TGridRect>> resized;
    g->OnSelectionResize = [&](TExtStringGrid*, TGridRect before, TGridRect after) { resized.emplace_back(before, after); };
    const TRect corner = g->CellRect(3, 3);
    // The grip sits in the lower right corner of the selection's last cell, two pixels in from its
    // edges.
    const QPoint grip{corner.Right - 2, corner.Bottom - 2};
    Hover(grip);
    ASSERT_TRUE(g->OnSelectionResizer(grip.x(), grip.y()));
    Press(grip);
    DragTo(Centre(4, 5));
    Release(Centre(4, 5));
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0].first, (TGridRect{2, 2, 3, 3}));
    // Only the lower right corner follows the drag, to column 4 and row 5. The start at (2, 2) is
    // kept, and the release reports the old and the new range in a single call.
    EXPECT_EQ(resized[0].second, (TGridRect{2, 2, 4, 5}));
    EXPECT_EQ(g->Selection(), (TGridRect{2, 2, 4, 5}));
}

}  // namespace

namespace {

// ---- painting through the grid ----

struct GridGapsPaintTest : ::testing::Test {
    GridGapsPaintTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
        SetUpPaintGrid(*g, 5, 8, 400, 192);
        // Without a selected cell no selection colour gets into the pixels that are counted.
        SelectNoCell(*g);
        SetComponentErrorReporter([this](const std::string& where, const std::string& m) { errors.push_back(where + ": " + m); });
    }
    ~GridGapsPaintTest() override { SetComponentErrorReporter(nullptr); }
    void Paint() {
        // Each painting starts on a new white image, so pixels of an earlier state cannot be
        // counted again.
        image = WhiteImage(g->ClientWidth(), g->ClientHeight());
        g->PaintTo(&image);
    }
    // A TColor keeps red in its lowest byte and blue in the third, the reverse of the usual RGB
    // order: 0x0000FF is red. System colours are not looked up here, so pass plain colour values.
    static QColor Q(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
    // The right and bottom edges are not part of the area, and whatever lies outside the image is
    // cut off, so a cell reaching beyond it can be counted too.
    int CountIn(const TRect& r, QColor colour) const {
        int n = 0;
        for (int y = std::max(0, r.Top); y < std::min(image.height(), r.Bottom); ++y)
            for (int x = std::max(0, r.Left); x < std::min(image.width(), r.Right); ++x)
                if (At(image, x, y) == colour) ++n;
        return n;
    }
    std::unique_ptr<TExtStringGrid> g;
    QImage image;
    std::vector<std::string> errors;
};

TEST_F(GridGapsPaintTest, ProgressValuesOutsideTheRangeFillTheBarOrLeaveItEmpty) {
    TCellGraphic* bar = g->CreateCellGraphic(1, 1);
    bar->CellType = TCellType::ctProgress;
    bar->ProgressColor = clRed;
    bar->ProgressBackColor = clWhite;
    struct Case {
        const char* text;
        bool full;
        bool empty;
    };
    const TRect r = g->CellRect(1, 1);
    // The bar runs from 0 to 100, so 150 has to look like a full one and -20 like an empty one,
    // without an error being reported.
    for (const Case& c : {Case{"150", true, false}, Case{"-20", false, true}, Case{"50", false, false}}) {
        SCOPED_TRACE(c.text);
        g->SetCells(1, 1, c.text);
        Paint();
        int red = 0;
        // One line of pixels near the top of the cell is measured, leaving out 6 at either end for
        // the frame. That is the width less 12, so a full bar may lack up to 7 of them and still
        // pass the limit of the width less 20.
        for (int x = r.Left + 6; x < r.Right - 6; ++x)
            if (At(image, x, r.Top + 5) == Q(clRed)) ++red;
        if (c.full) {
            EXPECT_GT(red, r.Right - r.Left - 20);
        }
        if (c.empty) {
            EXPECT_EQ(red, 0);
        }
        if (!c.full && !c.empty) {
            EXPECT_GT(red, 10);
            EXPECT_LT(red, r.Right - r.Left - 20);
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridGapsPaintTest, CustomCellDrawPaintsLastOverTheCell) {
    std::vector<std::tuple<int, int, bool>> drawn;
    g->SetCells(2, 3, "Text");
    g->OnCustomCellDraw = [&](TExtStringGrid*, TCanvas& cv, int col, int row, TGridDrawState, TRect rect, bool printing) {
        // The call is recorded before the return below, so the list covers all the cells the hook
        // was called for and not just the one filled.
        drawn.emplace_back(col, row, printing);
        if (col != 2 || row != 3) return;
        cv.Brush.Color = clLime;
        cv.FillRect({rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2});
    };
    Paint();
    const TRect r = g->CellRect(2, 3);
    // Every pixel of the filled area has to be lime still. Had the text been drawn after the hook,
    // it would have left gaps. The rectangle is inset by 2 on each side, hence the 4 taken off
    // both measures.
    EXPECT_EQ(CountIn({r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2}, Q(clLime)), (r.Width() - 4) * (r.Height() - 4));
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::make_tuple(2, 3, false)), drawn.end());
    EXPECT_EQ(CountIn(g->CellRect(1, 3), Q(clLime)), 0);
}

TEST_F(GridGapsPaintTest, BorderPropertiesGiveEachSideItsOwnPen) {
    // This hook turns on all four sides with one black pen; the second one then gets a pen for
    // each side. It leaves the top pen alone, so that side must stay black.
    g->OnGetCellBorder = [](TExtStringGrid*, int row, int col, TPen& pen, TCellBorders& borders) {
        if (row != 3 || col != 2) return;
        pen.Width = 1;
        pen.Color = clBlack;
        borders = cbLeft | cbRight | cbTop | cbBottom;
    };
    g->OnGetCellBorderProp = [](TExtStringGrid*, int row, int col, TPen& left, TPen&, TPen& right, TPen& bottom) {
        if (row != 3 || col != 2) return;
        left.Color = clRed;
        right.Color = clBlue;
        bottom.Color = clLime;
    };
    Paint();
    const TRect r = g->CellRect(2, 3);
    const int midY = (r.Top + r.Bottom) / 2, midX = (r.Left + r.Right) / 2;
    // Each side is sampled in a small area around its middle, away from the corners, where two
    // colours meet.
    EXPECT_GT(CountIn({r.Left, midY - 2, r.Left + 3, midY + 2}, Q(clRed)), 0);
    EXPECT_GT(CountIn({r.Right - 4, midY - 2, r.Right, midY + 2}, Q(clBlue)), 0);
    EXPECT_GT(CountIn({midX - 2, r.Bottom - 4, midX + 2, r.Bottom}, Q(clLime)), 0);
    EXPECT_GT(CountIn({midX - 2, r.Top, midX + 2, r.Top + 3}, Q(clBlack)), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridGapsPaintTest, ImagesSideBySideOrOneBelowTheOther) {
    g->SetDefaultRowHeight(40);
    TImageList images(10, 10);
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    images.Add(red);
    g->SetGridImages(&images);
    TCellGraphic* list = g->CreateCellGraphic(2, 1);
    list->CellType = TCellType::ctImages;
    auto* indexes = new TIntList(2, 1);
    // Both entries name the same picture, so two copies of 10 x 10 pixels make the 200 red ones
    // expected below.
    for (int i : {0, 0}) indexes->AddValue(i);
    list->GraphicObject = indexes;
    for (bool sideBySide : {true, false}) {
        SCOPED_TRACE(sideBySide);
        list->CellBoolean = sideBySide;
        Paint();
        const TRect r = g->CellRect(2, 1);
        // Starts inside out, so the first red pixel sets all four sides. Right and bottom are kept
        // one past the last pixel, which makes their differences the plain width and height.
        TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (At(image, x, y) == QColor(Qt::red)) {
                    ++n;
                    box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
                }
        EXPECT_EQ(n, 200);
        EXPECT_EQ(box.Right - box.Left, sideBySide ? 20 : 10);
        EXPECT_EQ(box.Bottom - box.Top, sideBySide ? 10 : 20);
    }
    // The index list and the image list belong to the test, so the cell and the grid are detached
    // from them before they go.
    list->GraphicObject = nullptr;
    delete indexes;
    g->SetGridImages(nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridGapsPaintTest, FlatAndGlyphCheckBoxes) {
    g->SetOptions(g->Options() | goEditing);
    TCellGraphic* box = g->CreateCellGraphic(1, 1);
    box->CellType = TCellType::ctCheckBox;
    const TRect r = g->CellRect(1, 1);
    // Counts the nearly black pixels. The last row and column of the cell are left out because the
    // grid lines may run there.
    auto darkIn = [&] {
        int n = 0;
        for (int y = r.Top; y < r.Bottom - 1; ++y)
            for (int x = r.Left; x < r.Right - 1; ++x)
                if (At(image, x, y).lightness() < 60) ++n;
        return n;
    };
    // Flat: a frame, and the tick adds ink.
    g->ControlLook().SetControlStyle(TControlStyle::csFlat);
    box->CellBoolean = false;
    Paint();
    const int unticked = darkIn();
    int framed = 0;
    for (int y = r.Top; y < r.Bottom - 1; ++y)
        for (int x = r.Left; x < r.Right - 1; ++x)
            if (At(image, x, y) != QColor(Qt::white)) ++framed;
    EXPECT_GT(framed, 20);
    box->CellBoolean = true;
    Paint();
    // Compared with the empty box drawn in the same style, since the frame itself may already
    // contribute dark pixels.
    EXPECT_GT(darkIn(), unticked);
    // Glyph: the glyph of the state at the box's place; nothing without one.
    g->ControlLook().SetControlStyle(TControlStyle::csGlyph);
    QImage on(12, 12, QImage::Format_RGB32), off(12, 12, QImage::Format_RGB32);
    on.fill(Qt::green);
    off.fill(Qt::blue);
    on.setPixel(0, 0, qRgb(255, 255, 255));  // the transparent colour
    off.setPixel(0, 0, qRgb(255, 255, 255));
    g->ControlLook().SetCheckedGlyph(on);
    g->ControlLook().SetUnCheckedGlyph(off);
    for (bool ticked : {true, false}) {
        box->CellBoolean = ticked;
        Paint();
        // Of the 144 pixels of a glyph one is transparent, which leaves 143. The limit of 100 is
        // passed when the right glyph is drawn and is far off when it is not.
        EXPECT_EQ(CountIn(r, QColor(Qt::green)) > 100, ticked);
        EXPECT_EQ(CountIn(r, QColor(Qt::blue)) > 100, !ticked);
    }
    // An empty image takes the glyph away. The loop ended with the box unticked, so this is the
    // glyph the painting would need.
    g->ControlLook().SetUnCheckedGlyph(QImage());
    Paint();
    EXPECT_EQ(CountIn(r, QColor(Qt::blue)), 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace

namespace {

TEST_F(GridGapsTest, ANodeClickMovesTheCurrentRowOnlyWithMoveRowOnNodeClick) {
    g->AddNode(3, 3);
    ASSERT_TRUE(g->IsNodeRow(3));
    const TRect cr = g->CellRect(0, 3);
    int glyphX = -1;
    // The place of the glyph is looked up by asking the grid pixel by pixel, stopping at the first
    // hit, so the click does not depend on its exact layout.
    for (int x = cr.Left; x < cr.Right && glyphX < 0; ++x)
        if (g->IsOnNodeGlyph(3, x)) glyphX = x;
    ASSERT_GE(glyphX, 0);
    const QPoint p{glyphX, (cr.Top + cr.Bottom) / 2};
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        g->FocusCell(2, 2, true);  // above the node: its rows keep their places
        g->MouseActions().MoveRowOnNodeClick = move;
        const bool contracted = g->IsNodeContracted(3);
        Click(p);
        EXPECT_NE(g->IsNodeContracted(3), contracted);  // the click toggled the node
        EXPECT_EQ(g->Row(), move ? 3 : 2);
        // The switch moves the row alone; the current column stays where it was, although the
        // click was in column 0.
        EXPECT_EQ(g->Col(), 2);
        // Opens the node again so that both passes start alike. ExpandNode takes a real row, so
        // the displayed one is converted first.
        if (g->IsNodeContracted(3)) g->ExpandNode(g->DisplayToRealRow(3));
    }
}

}  // namespace

namespace {

TEST_F(GridGapsTest, ARightClickOnAnAddressOpensItsEditorWithURLEdit) {
    g->SetURLShow(true);
    g->SetCells(2, 3, "http://example.org");
    g->SetCells(3, 3, "kein Verweis");
    struct Case {
        bool urlEdit;
        int col;
        bool edits;
    };
    // Both conditions are needed, the switch and an address in the cell. The two cases lacking one
    // of them come first and must open nothing.
    for (const Case& c : {Case{false, 2, false}, Case{true, 3, false}, Case{true, 2, true}}) {
        SCOPED_TRACE(std::to_string(c.urlEdit) + " " + std::to_string(c.col));
        // Closes what an earlier case may have left open and moves the current cell away, so that
        // the editor and the position can only come from this right click.
        g->HideInplaceEditor();
        g->HideEditor();
        g->FocusCell(1, 1, true);
        g->SetURLEdit(c.urlEdit);
        const QPoint p = Centre(c.col, 3);
        SendMouse(V(), QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
        SendMouse(V(), QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        EXPECT_EQ(g->EditorMode(), c.edits);
        if (c.edits) {
            EXPECT_EQ(g->Col(), 2);
            EXPECT_EQ(g->Row(), 3);
        }
    }
}

}  // namespace

namespace {

TEST_F(GridGapsPaintTest, BitButtonsShowTheirGlyphAndFilePicturesDrawThemselves) {
    g->SetDefaultRowHeight(40);
    g->SetOptions(g->Options() | goEditing);
    QImage glyph(10, 10, QImage::Format_RGB32);
    glyph.fill(Qt::red);
    glyph.setPixel(0, 0, qRgb(255, 255, 255));  // the transparent colour
    TGraphicBitmap bitmap(glyph);
    TCellGraphic* button = g->CreateCellGraphic(1, 1);
    button->CellType = TCellType::ctBitButton;
    // Two numbers are packed into one: the low 16 bits hold 60, which is the button width checked
    // below, and 30 sits in the bits above.
    button->CellIndex = (30 << 16) | 60;
    button->CellText = "Los";
    button->GraphicObject = &bitmap;
    // A file picture of 12 x 12 green pixels.
    QTemporaryDir dir;
    const QString file = dir.filePath("bild.png");
    // PNG keeps the colours exactly, so the green pixels can be counted after the picture has been
    // loaded from the file.
    QImage green(12, 12, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(file));
    TFilePicture picture;
    picture.SetFilename(FromQString(file));
    TCellGraphic* pictureCell = g->CreateCellGraphic(2, 1);
    pictureCell->CellType = TCellType::ctFilePicture;
    pictureCell->GraphicObject = &picture;
    Paint();
    TRect rect{};
    ASSERT_TRUE(g->GetButtonRect(1, 1, rect));
    EXPECT_EQ(rect.Width(), 60);
    // The glyph has 100 pixels and the one in its corner is transparent, so 99 are red. The file
    // picture has no transparent pixel and shows all 12 x 12 = 144.
    EXPECT_EQ(CountIn(rect, QColor(Qt::red)), 99);  // the glyph inside the button
    EXPECT_EQ(CountIn(g->CellRect(2, 1), QColor(Qt::green)), 144);
    // The bitmap and the picture are locals, while the grid lives on until the fixture goes, so
    // the cells must not keep pointing at them.
    button->GraphicObject = nullptr;
    pictureCell->GraphicObject = nullptr;
    EXPECT_TRUE(errors.empty());
}

}  // namespace
