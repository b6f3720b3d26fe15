// The string grid's keys, mouse buttons, timer, size reaction, painting under the update count,
// anchors and the HTML hint window.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QScreen>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "ExtGrid.h"
#include "component_errors.h"
#include "grid_test_support.h"
#include "gui_app.h"
#include "test_support.h"
#include "url_open.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Counts what the grid hands to the clipboard and column-sizing members of later parts.
class RecordingGrid : public TExtStringGrid {
public:
    using TExtStringGrid::TExtStringGrid;
    // Public so that tests can read them straight after an event; autoSized keeps the column
    // number of each call in order.
    int copies = 0, cuts = 0, pastes = 0;
    std::vector<int> autoSized;

protected:
    // None of these overrides calls the base class, so with this grid a shortcut changes a counter
    // and leaves the system clipboard and the cells alone. The real copy and paste are tested on a
    // plain TExtStringGrid in CtrlCAndCtrlVCopyAndPasteTheSelection.
    void GridCopyToClipboard() override { ++copies; }
    void GridCutToClipboard() override { ++cuts; }
    void GridPasteFromClipboard() override { ++pastes; }
    // The width stays as it was, because the base class is not called; tests look at the recorded
    // column instead.
    void GridAutoSizeCol(int col) override { autoSized.push_back(col); }
};

// Delivers one mouse event synchronously through sendEvent, so the grid has handled it when this
// returns. The point is in the coordinates of w, which is the grid's viewport in these tests,
// because a scroll area gets its mouse input there.
void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton) {
    // Qt's buttons() is the state after the event: a press or double click still holds the button,
    // while a release of the only button leaves none. A handler that checks buttons() would
    // otherwise see a button that is still down after the release.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A shown grid of 6 columns and 12 rows (one fixed row and column) in 400 x 300 pixels.
struct GridInputTest : ::testing::Test {
    // App() has to come first, since a QWidget can't be built before the application object
    // exists. The grid is shown before the tests run, so that cell rectangles and mouse points
    // refer to a real layout.
    GridInputTest() {
        App();
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        g = PlaceTestGrid<RecordingGrid>(host.get());
        host->show();
        // Column 1 gets "r0" to "r11", so a test can tell which row moved where: after row 1 is
        // deleted, cell (1,1) reads "r2". The other columns are not filled here.
        for (int r = 0; r < g->RowCount(); ++r) g->SetCells(1, r, "r" + std::to_string(r));
        // The reporter is global and captures this fixture, so it must not outlive it; the
        // destructor takes it out again.
        SetComponentErrorReporter([this](const std::string& where, const std::string& m) { errors.push_back(where + ": " + m); });
    }
    // The body runs before the members are destroyed, and they go in reverse order: errors first,
    // host last. Were the reporter still set, an error reported while the host is torn down would
    // be pushed into a vector that no longer exists.
    ~GridInputTest() override { SetComponentErrorReporter(nullptr); }
    std::unique_ptr<QWidget> host;
    // Plain pointer that the fixture never deletes; it is created on the host and must not be used
    // once the host is gone.
    RecordingGrid* g = nullptr;
    std::vector<std::string> errors;

    // The result is in viewport coordinates and follows the current layout, so it has to be asked
    // for again after rows, columns or sizes change.
    QPoint Centre(int c, int r) const {
        const TRect cr = g->CellRect(c, r);
        return {(cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2};
    }
    // Press and release fall on the same point with the same modifiers. Tests that need the state
    // between the two, or a release elsewhere, call Mouse directly.
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(g->viewport(), QEvent::MouseButtonPress, p, mods);
        Mouse(g->viewport(), QEvent::MouseButtonRelease, p, mods);
    }
    TCellGraphic* Make(int c, int r, TCellType type) {
        TCellGraphic* graphic = g->CreateCellGraphic(c, r);
        graphic->CellType = type;
        return graphic;
    }
    // Builds a radio cell with the three items "a", "b" and "c". The index counts from 0, so 2
    // means "c", the last one.
    TCellGraphic* Radio(int c, int r, int index) {
        TCellGraphic* radio = Make(c, r, TCellType::ctRadio);
        auto* items = new TStringList;
        for (const char* s : {"a", "b", "c"}) items->Add(s);
        radio->GraphicObject = items;
        radio->CellCreated = true;
        radio->CellIndex = index;
        return radio;
    }
};

// ---- painting, timer and size ----

TEST_F(GridInputTest, NothingIsPaintedWhileTheUpdateCountIsAboveZero) {
    // The image starts in magenta, a colour the grid is not expected to draw, so an untouched
    // pixel proves that nothing was painted at that point.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    g->BeginUpdate();
    g->PaintTo(&image);
    EXPECT_EQ(image.pixelColor(100, 100), QColor(255, 0, 255));
    // Brings the count back to zero. The second PaintTo draws on the same image, so the changed
    // pixel can only come from that call.
    g->EndUpdate();
    g->PaintTo(&image);
    EXPECT_NE(image.pixelColor(100, 100), QColor(255, 0, 255));
}

// The three blinking texts cover both tag names, <bli> and <blink>, in different letter cases, and
// one of them sits in the fixed row. The plain text in (4,5) must stay out of the list.
TEST_F(GridInputTest, OnlyCellsWithBlinkingTextAreRepaintedOnEachTick) {
    g->SetCells(2, 3, "<bli>x</bli>");
    g->SetCells(3, 4, "a <BLINK>y</BLINK>");
    g->SetCells(4, 5, "plain");
    g->SetCells(2, 0, "<Blink>head</Blink>");
    g->TimerTick();
    EXPECT_TRUE(g->LastBlinkCells().empty());  // blinking is off
    g->SetEnableBlink(true);
    // The phase is read before the tick and only compared with the one after it, so the test does
    // not depend on which phase comes first.
    const bool phase = g->BlinkOn();
    g->TimerTick();
    EXPECT_NE(g->BlinkOn(), phase);
    std::vector<std::pair<int, int>> cells;
    for (const TPoint& p : g->LastBlinkCells()) cells.emplace_back(p.X, p.Y);
    // The order in which the grid lists the cells is not part of the test. Pairs sort by column
    // and then row, which gives (2,0), (2,3), (3,4).
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{2, 0}, {2, 3}, {3, 4}}));
}

TEST_F(GridInputTest, HoveringMakesTheCellUnderThePointerCurrentOnATick) {
    QCursor::setPos(g->viewport()->mapToGlobal(Centre(3, 5)));
    // QWidget::underMouse() reads this attribute, which Qt normally sets on an enter event.
    // Setting it by hand keeps the test from depending on the window system sending one after the
    // cursor was moved.
    g->viewport()->setAttribute(Qt::WA_UnderMouse, true);
    // Starts away from the pointer's cell (3,5), so a move made by the tick can be seen.
    g->FocusCell(1, 1);
    g->TimerTick();
    EXPECT_EQ(g->Row(), 1);  // hovering is off
    g->SetHovering(true);
    g->TimerTick();
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 5);
    // The pointer is now over column 0. The current row has to stay 5; a grid that followed the
    // pointer here would go to row 7.
    QCursor::setPos(g->viewport()->mapToGlobal(Centre(0, 7)));  // a fixed cell: nothing
    g->TimerTick();
    EXPECT_EQ(g->Row(), 5);
}

// The grid grows from 400 to 600 pixels, a factor of 1.5: 64 becomes 96 and 100 becomes 150. The
// fixed column 0 is scaled like the other one.
TEST_F(GridInputTest, SynchWithGridScalesTheColumnWidthsWithTheGrid) {
    g->SetColCount(2);
    g->SetColWidths(0, 64);
    g->SetColWidths(1, 100);
    // Switched on after the widths are set and before the resize, so the widths above are the base
    // that is scaled.
    g->ColumnSize().SynchWithGrid = true;
    g->resize(600, 300);
    QApplication::processEvents();
    EXPECT_EQ(g->ColWidths(0), 96);
    EXPECT_EQ(g->ColWidths(1), 150);
}

// ---- keys ----

TEST_F(GridInputTest, OnlyAltLettersReachTheButtonsOfTheWindow) {
    // The ampersand gives the button the shortcut Alt+O. A plain O must not reach it, even though
    // the grid has no use for the letter while editing is off.
    auto* button = new QPushButton("&Ok", host.get());
    button->setGeometry(350, 280, 40, 18);
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    host->activateWindow();
    // Shortcuts and keyboard focus work only in the active window, and activation is up to the
    // window system, so the test waits for it and stops if it never comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    g->setFocus();
    g->FocusCell(2, 2);
    // A button's shortcut clicks after a short animation: wait for it with a deadline.
    QTest::keyClick(g, Qt::Key_O);
    // That something does not happen can't be polled for, so this is a fixed wait, long enough for
    // a wrongly triggered click to show up.
    QTest::qWait(300);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(g->Cells(2, 2), "");
    QTest::keyClick(g, Qt::Key_O, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 5000));
}

// The walk starts one cell before the end, at column 4 of the last row 11. The first Tab goes to
// (5,11) and the grid keeps the focus; the second finds no further cell, goes back to (1,1), the
// first cell that is not fixed, and hands the focus to the line edit.
TEST_F(GridInputTest, TabAtTheEndWrapsToTheFirstCellAndMovesOnToTheNextControl) {
    auto* next = new QLineEdit(host.get());
    next->setGeometry(350, 280, 40, 18);
    next->show();
    g->SetOptions(g->Options() | goTabs);
    g->Navigation().TabToNextAtEnd = true;
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    g->setFocus();
    g->FocusCell(4, 11);
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 5);
    EXPECT_TRUE(g->hasFocus());
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }, 5000));
}

// In the first case editing is off and typing has to turn it on. The other two send the same
// keypad period: with the Excel style separator it arrives as a comma, without it as a period.
TEST_F(GridInputTest, TypingIntoACellOpensItsEditorWithTheCharacter) {
    struct Case {
        bool rangeSelectAndEdit, excel;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        std::string expected;
    } cases[] = {
        {true, false, Qt::Key_X, Qt::NoModifier, "x", "x"},
        {false, true, Qt::Key_Period, Qt::KeypadModifier, ".", ","},
        {false, false, Qt::Key_Period, Qt::KeypadModifier, ".", "."},
    };
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    int row = 2;
    for (const Case& c : cases) {
        // Closes the editor left open by the case before, so that its text and focus do not carry
        // over into the next one.
        g->HideEditor();
        g->MouseActions().RangeSelectAndEdit = c.rangeSelectAndEdit;
        g->SetExcelStyleDecimalSeparator(c.excel);
        // Only the rangeSelectAndEdit case starts with goEditing cleared; the check after the key
        // expects the option to be set in each case.
        g->SetOptions(c.rangeSelectAndEdit ? g->Options() & ~goEditing : g->Options() | goEditing);
        g->setFocus();
        // The row is raised first, so the cases use rows 3, 4 and 5 and each one types into an
        // empty cell.
        g->FocusCell(2, ++row);
        Key(g, c.key, c.mods, c.text);
        EXPECT_TRUE(g->Options() & goEditing);
        // The character may arrive only after further events have run, so the cell is polled. The
        // editor is not closed first: Cells must already give the typed text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return g->Cells(2, row) == c.expected; }, 5000))
            << c.expected << " got " << g->Cells(2, row);
    }
}

// The cursor passing a read-only coloured cell turns editing off; the next cell that has a
// record of its own and may be edited takes typing again.
TEST_F(GridInputTest, TypingReachesAColouredCellAfterAReadOnlyOne) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    g->SetOptions(g->Options() | goEditing);
    // Cell (3,3) is read-only and coloured, (4,3) is only coloured, and the starting cell (2,3) is
    // given no properties here. The cursor goes through them from left to right.
    g->GetCellProperties(3, 3)->ReadOnly = true;
    g->GetCellProperties(3, 3)->SetBrushColor(clYellow);
    g->GetCellProperties(4, 3)->SetBrushColor(clAqua);
    g->setFocus();
    g->FocusCell(2, 3);
    Key(g, Qt::Key_Right);
    ASSERT_EQ(g->Col(), 3);
    // Entering the read-only cell clears goEditing for the whole grid, not just for this cell. The
    // step to (4,3) therefore has to set it again, or typing there would be lost too.
    EXPECT_FALSE(g->Options() & goEditing);
    Key(g, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(g->Cells(3, 3), "");
    Key(g, Qt::Key_Right);
    ASSERT_EQ(g->Col(), 4);
    EXPECT_TRUE(g->Options() & goEditing);
    Key(g, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_TRUE(QTest::qWaitFor([&] { return g->Cells(4, 3) == "x"; }, 5000)) << g->Cells(4, 3);
    // A record that is read-only stays so.
    g->HideEditor();
    g->setFocus();
    Key(g, Qt::Key_Left);
    ASSERT_EQ(g->Col(), 3);
    EXPECT_FALSE(g->Options() & goEditing);
}

// The same key does two things depending on who gets it. Sent to the grid it opens the editor and
// the current cell stays (2,3); sent to the editor it ends the edit and moves right to (3,3).
TEST_F(GridInputTest, EnterInTheGridOpensTheEditorAndEnterInTheEditorAdvances) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    g->SetOptions(g->Options() | goEditing);
    g->Navigation().AdvanceOnEnter = true;
    g->setFocus();
    g->FocusCell(2, 3);
    Key(g, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 3);
    // Has to hold before the next key, which is sent to the editor widget itself.
    ASSERT_TRUE(g->EditorMode());
    Key(g->InplaceEditor(), Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 3);
}

// Enter on a cell that holds a control moves on as after an edit and reaches OnKeyPress when the
// cell it left, in the row it comes to, holds a control.
TEST_F(GridInputTest, EnterOnAControlCellReachesOnKeyPress) {
    struct Case {
        const char* name;
        bool advance;
        TAdvanceDirection direction;
        bool controlBelow;
        int col, row;  // where the current cell ends
        bool pressed;
    };
    // The cell left behind is looked up by its old column and the new row. Going right from (2,3)
    // stays in row 3, so (2,3) itself is found and the key is reported. Going down looks at (2,4),
    // so the result depends on whether a check box was put there.
    const std::vector<Case> cases = {
        {"no advance", false, TAdvanceDirection::adLeftRight, false, 2, 3, true},
        {"to the right", true, TAdvanceDirection::adLeftRight, false, 3, 3, true},
        {"down to a text cell", true, TAdvanceDirection::adTopBottom, false, 2, 4, false},
        {"down to a control cell", true, TAdvanceDirection::adTopBottom, true, 2, 4, true},
    };
    for (const Case& c : cases) {
        // The cases share one grid, so a control left in the cell below is removed first. This
        // keeps the result independent of the order of the cases.
        g->RemoveCellGraphic(2, 4);
        Make(2, 3, TCellType::ctCheckBox);
        if (c.controlBelow) Make(2, 4, TCellType::ctCheckBox);
        g->SetOptions(g->Options() | goEditing);
        g->Navigation().AdvanceOnEnter = c.advance;
        g->Navigation().AdvanceDirection = c.direction;
        std::vector<int> keys;
        // The handler refers to the local vector keys, so it is taken off again at the end of the
        // pass, before that vector goes away.
        g->OnKeyPress = [&](TExtStringGrid*, char& key) { keys.push_back(key); };
        g->FocusCell(2, 3);
        Key(g, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(g->Col(), c.col) << c.name;
        EXPECT_EQ(g->Row(), c.row) << c.name;
        // 13 is the carriage return that Enter sends as its character.
        EXPECT_EQ(keys, c.pressed ? std::vector<int>{13} : std::vector<int>{}) << c.name;
        g->OnKeyPress = nullptr;
    }
}

// The box starts checked. The first Space comes while goEditing is off and must neither change the
// box nor call the handler. The second flips it to unchecked, and the handler is given the new
// state, false.
TEST_F(GridInputTest, SpaceTogglesACheckBoxOnlyInAnEditableGrid) {
    TCellGraphic* box = Make(2, 3, TCellType::ctCheckBox);
    box->CellBoolean = true;
    std::vector<bool> states;
    g->OnCheckBoxClick = [&](TExtStringGrid*, int c, int r, bool state) {
        EXPECT_EQ(c, 2);
        EXPECT_EQ(r, 3);
        states.push_back(state);
    };
    g->FocusCell(2, 3);
    Key(g, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(box->CellBoolean);
    g->SetOptions(g->Options() | goEditing);
    Key(g, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(states, std::vector<bool>{false});
    EXPECT_FALSE(box->CellBoolean);
    // Space must be used up by the check box and not be taken as typing that opens the editor.
    EXPECT_FALSE(g->EditorMode());
}

// Item 2 is the last of three, so the step forward comes out at 0 and the cell's text becomes that
// item, "a".
TEST_F(GridInputTest, SpaceOnARadioCellWrapsToTheFirstItem) {
    Radio(2, 3, 2);
    std::vector<int> picked;
    g->OnRadioClick = [&](TExtStringGrid*, int, int, int index) { picked.push_back(index); };
    g->SetOptions(g->Options() | goEditing);
    g->FocusCell(2, 3);
    Key(g, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(picked, std::vector<int>{0});
    EXPECT_EQ(g->Cells(2, 3), "a");
}

// Three rows mean one fixed row and two body rows. The first Delete removes row 1 and "r2" moves
// up. The second meets the only body row left, which is emptied and kept, so the count stays at 2.
// The event is raised with row 1 both times.
TEST_F(GridInputTest, DeleteEmptiesTheOnlyBodyRowAndRemovesOthers) {
    g->Navigation().AllowDeleteRow = true;
    std::vector<int> deleted;
    g->OnAutoDeleteRow = [&](TExtStringGrid*, int row) { deleted.push_back(row); };
    g->SetRowCount(3);
    g->FocusCell(1, 1);
    Key(g, Qt::Key_Delete);
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->Cells(1, 1), "r2");
    Key(g, Qt::Key_Delete);
    EXPECT_EQ(g->RowCount(), 2);
    EXPECT_EQ(g->Cells(1, 1), "");
    EXPECT_EQ(deleted, (std::vector<int>{1, 1}));
    // A refusal also protects the last body row from being emptied.
    g->OnCanDeleteRow = [](TExtStringGrid*, int, bool& canDelete) { canDelete = false; };
    g->SetCells(1, 1, "kept");
    Key(g, Qt::Key_Delete);
    EXPECT_EQ(g->Cells(1, 1), "kept");
}

// The default position puts the new row at the current one, so an empty row 4 appears and the old
// one moves down. With pInsertAfter the new row follows row 6 and becomes the current row 7. The
// event is given the new row's index, hence 4 and then 7.
TEST_F(GridInputTest, InsertAddsARowAfterOrBeforeTheCurrentRow) {
    g->Navigation().AllowInsertRow = true;
    std::vector<int> inserted;
    g->OnAutoInsertRow = [&](TExtStringGrid*, int row) { inserted.push_back(row); };
    g->FocusCell(1, 4);
    Key(g, Qt::Key_Insert);
    EXPECT_EQ(g->RowCount(), 13);
    EXPECT_EQ(g->Cells(1, 4), "");
    g->Navigation().InsertPosition = TInsertPosition::pInsertAfter;
    g->FocusCell(1, 6);
    Key(g, Qt::Key_Insert);
    EXPECT_EQ(g->RowCount(), 14);
    EXPECT_EQ(g->Row(), 7);
    EXPECT_EQ(g->Cells(1, 7), "");
    EXPECT_EQ(inserted, (std::vector<int>{4, 7}));
}

TEST_F(GridInputTest, ArrowsSkipCellsDrawnAsFixed) {
    // The flag comes in with the grid's own answer, and the "fixed ||" keeps it, so the real fixed
    // cells stay fixed. With columns 1 and 3 added, only 2, 4 and 5 can be reached.
    g->OnIsFixedCell = [](TExtStringGrid*, int, int col, bool& fixed) { fixed = fixed || col == 1 || col == 3; };
    g->FocusCell(2, 3);
    Key(g, Qt::Key_Left);
    EXPECT_EQ(g->Col(), 2);  // nothing normal further left
    Key(g, Qt::Key_Right);
    EXPECT_EQ(g->Col(), 4);
    Key(g, Qt::Key_Left);
    EXPECT_EQ(g->Col(), 2);
}

// Each shortcut asks its event first and acts only if the answer allows it. Ctrl+Insert counts as
// copy and Shift+Insert as paste, next to the letter keys.
TEST_F(GridInputTest, ClipboardShortcutsFireTheirEventsAndActOnlyWhenAllowed) {
    g->Navigation().AllowClipboardShortCuts = true;
    bool allow = false;
    // Counts the questions apart from the copies: after the refused Ctrl+C it is 1 while copies is
    // still 0.
    int asked = 0;
    g->OnClipboardCopy = [&](TExtStringGrid*, bool& a) {
        ++asked;
        a = allow;
    };
    g->FocusCell(2, 2);
    Key(g, Qt::Key_C, Qt::ControlModifier, "c");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(g->copies, 0);
    allow = true;
    Key(g, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(g->copies, 1);
    Key(g, Qt::Key_X, Qt::ControlModifier, "x");
    Key(g, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(g->cuts, 1);
    EXPECT_EQ(g->pastes, 1);
    // With the shortcuts switched off the event is not even asked, so the count stays at 2.
    g->Navigation().AllowClipboardShortCuts = false;
    Key(g, Qt::Key_C, Qt::ControlModifier, "c");
    EXPECT_EQ(asked, 2);
}

// Uses TExtStringGrid itself, because the fixture's grid only counts clipboard calls.
TEST(GridInputClipboard, CtrlCAndCtrlVCopyAndPasteTheSelection) {
    App();
    TExtStringGrid g;
    g.SetColCount(4);
    g.SetRowCount(5);
    g.Navigation().AllowClipboardShortCuts = true;
    g.Navigation().AllowClipboardAlways = true;
    g.SetCells(1, 1, "a");
    g.SetCells(2, 1, "b");
    // A selection is given as left, top, right, bottom, so this is columns 1 to 2 of row 1. It is
    // copied as tab-separated text with no line break at the end.
    g.SetSelection({1, 1, 2, 1});
    Key(&g, Qt::Key_C, Qt::ControlModifier, "c");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "a\tb");
    // Only one cell is selected as the target. The two copied values still fill two cells, so the
    // paste runs past the selection to the right.
    g.SetSelection({1, 3, 1, 3});
    Key(&g, Qt::Key_V, Qt::ControlModifier, "v");
    EXPECT_EQ(g.Cells(1, 3), "a");
    EXPECT_EQ(g.Cells(2, 3), "b");
}

// With heFirstLastRow, Home and End change the row and keep the column, 3 here. They stop at rows
// 1 and 11, and Ctrl+A likewise leaves out the fixed row and column.
TEST_F(GridInputTest, HomeEndByRowAndCtrlA) {
    g->Navigation().HomeEndKey = THomeEndAction::heFirstLastRow;
    g->FocusCell(3, 5);
    Key(g, Qt::Key_End);
    EXPECT_EQ(g->Row(), 11);
    EXPECT_EQ(g->Col(), 3);
    Key(g, Qt::Key_Home);
    EXPECT_EQ(g->Row(), 1);
    Key(g, Qt::Key_A, Qt::ControlModifier, "a");
    EXPECT_EQ(g->Selection(), (TGridRect{1, 1, 5, 11}));
}

// A plain arrow moves the flag along, so only row 3 is flagged after the first key. With Ctrl the
// new row is added to the flagged ones, and Space flips the current row, which is 4 by then.
TEST_F(GridInputTest, DisjunctRowSelectionFollowsTheKeys) {
    g->MouseActions().DisjunctRowSelect = true;
    g->FocusCell(1, 2);
    Key(g, Qt::Key_Down);
    EXPECT_TRUE(g->RowFlagSet(3));
    EXPECT_FALSE(g->RowFlagSet(2));
    Key(g, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(g->RowFlagSet(3) && g->RowFlagSet(4));
    Key(g, Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_FALSE(g->RowFlagSet(4));
}

// Qt does not support exceptions thrown out of event handlers, so the grid has to catch this one
// and pass it to the component error reporter. The handler throws for the Down key alone, so the
// Right key afterwards shows that the grid still works.
TEST_F(GridInputTest, AThrowingKeyHandlerIsReportedAndTheGridStaysUsable) {
    g->OnKeyDown = [](TExtStringGrid*, int& key, TShiftState) {
        if (key == VK_DOWN) throw std::runtime_error("key handler");
    };
    g->FocusCell(1, 2);
    Key(g, Qt::Key_Down);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("key handler"), std::string::npos);
    Key(g, Qt::Key_Right);
    EXPECT_EQ(g->Col(), 2);
}

// ---- mouse ----

TEST_F(GridInputTest, ThreeHeaderClicksWithUndoSortGoUpDownAndHome) {
    g->SetRowCount(4);
    // Rows 1 to 3 get "c", "a" and "b": an order that is neither ascending nor descending, so all
    // three states of the sort can be told apart.
    for (int r = 1; r < 4; ++r) g->SetCells(1, r, std::string(1, "cab"[r - 1]));
    g->SortSettings().SetShow(true);
    g->SortSettings().UndoSort = true;
    std::vector<int> sorted;
    g->OnClickSort = [&](TExtStringGrid*, int col) { sorted.push_back(col); };
    const auto col = [&] { return g->Cells(1, 1) + g->Cells(1, 2) + g->Cells(1, 3); };
    Click(Centre(1, 0));
    EXPECT_EQ(col(), "abc");
    EXPECT_EQ(g->SortSettings().Column, 1);
    Click(Centre(1, 0));
    EXPECT_EQ(col(), "cba");
    EXPECT_EQ(g->SortSettings().Direction, TSortDirection::sdDescending);
    // The third click brings back the order from before the first one and clears the sort column
    // to -1. OnClickSort is given that -1 too.
    Click(Centre(1, 0));
    EXPECT_EQ(col(), "cab");
    EXPECT_EQ(g->SortSettings().Column, -1);
    EXPECT_EQ(g->SortSettings().Direction, TSortDirection::sdAscending);
    EXPECT_EQ(sorted, (std::vector<int>{1, 1, -1}));
    // A refused sort changes nothing.
    g->OnCanSort = [](TExtStringGrid*, int, bool& doSort) { doSort = false; };
    // A sort that went through would give "abc" here, since this click would be the first of a new
    // round.
    Click(Centre(1, 0));
    EXPECT_EQ(col(), "cab");
}

TEST_F(GridInputTest, AHeaderSortWithAutoColumnMergeMergesTheListedColumnsAgain) {
    g->SetRowCount(5);
    // The rows read B, A, B, A, so no equal values are neighbours before the sort. Afterwards they
    // read A, A, B, B and form two pairs.
    for (int r = 1; r < 5; ++r) g->SetCells(1, r, std::string(1, "BABA"[r - 1]));
    // Listing the column does not merge anything by itself; the merge comes with the sort.
    g->MergeColumns().AddValue(1);
    for (int r = 1; r < 5; ++r) EXPECT_FALSE(g->InMergedBlock(1, r)) << r;
    g->SortSettings().SetShow(true);
    g->SortSettings().AutoColumnMerge = true;
    Click(Centre(1, 0));
    EXPECT_EQ(g->Cells(1, 1) + g->Cells(1, 2) + g->Cells(1, 3) + g->Cells(1, 4), "AABB");
    // The span counts the cells beyond the first: no further column and one further row, so the
    // block covers rows 1 and 2. The second block starts at row 3.
    EXPECT_EQ(g->BlockSpan(1, 1), (TPoint{0, 1}));
    EXPECT_EQ(g->BlockSpan(1, 3), (TPoint{0, 1}));
}

// The plain click on column 1 starts the index and Shift adds column 2 as its second entry. Shift
// on a column that is already listed turns its direction instead of adding it again. A plain click
// on column 3 drops both entries.
TEST_F(GridInputTest, ShiftClicksBuildASortIndexAndAPlainClickReplacesIt) {
    g->SetRowCount(5);
    g->SortSettings().SetShow(true);
    g->SortSettings().IndexShow = true;
    Click(Centre(1, 0));
    Click(Centre(2, 0), Qt::ShiftModifier);
    // Stops the test here if the count is wrong, because the next lines read entry 1.
    ASSERT_EQ(g->SortIndexes().Count(), 2);
    EXPECT_EQ(g->SortIndexes().SortColumn(1), 2);
    Click(Centre(2, 0), Qt::ShiftModifier);
    EXPECT_FALSE(g->SortIndexes().SortAscending(1));
    Click(Centre(3, 0));
    ASSERT_EQ(g->SortIndexes().Count(), 1);
    EXPECT_EQ(g->SortIndexes().SortColumn(0), 3);
}

TEST_F(GridInputTest, AButtonPressedAndReleasedOverAnotherCellStillClicks) {
    TCellGraphic* button = Make(2, 3, TCellType::ctButton);
    // Two numbers share one int, one in each 16-bit half: 18 * 65536 + 40 = 1179688. The offset
    // below is packed the same way.
    button->CellIndex = (18 << 16) | 40;  // the button's size
    button->CellValue = (2 << 16) | 2;    // its offset in the cell
    g->SetOptions(g->Options() | goEditing);
    std::vector<std::pair<int, int>> clicks;
    g->OnButtonClick = [&](TExtStringGrid*, int c, int r) { clicks.emplace_back(c, r); };
    TRect br;
    ASSERT_TRUE(g->GetButtonRect(2, 3, br));
    // Aims 3 pixels inside the button's own rectangle, not at the cell's centre. CellBoolean then
    // serves as the pressed state until the release.
    Mouse(g->viewport(), QEvent::MouseButtonPress, {br.Left + 3, br.Top + 3});
    EXPECT_TRUE(button->CellBoolean);
    // The release lands on cell (4,6), yet the click must be reported for (2,3), where the press
    // was, and the button must come up again.
    Mouse(g->viewport(), QEvent::MouseButtonRelease, Centre(4, 6));
    EXPECT_FALSE(button->CellBoolean);
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{2, 3}}));
}

TEST_F(GridInputTest, CheckBoxPressesWithAndWithoutPreciseChecking) {
    TCellGraphic* box = Make(2, 3, TCellType::ctCheckBox);
    g->SetOptions(g->Options() | goEditing);
    const TRect cr = g->CellRect(2, 3);
    // A point inside the cell but away from the box, which is drawn near the top left corner.
    // Without precise checking it toggles the box; with it the click is ignored and the state
    // stays true.
    const QPoint farRight{cr.Right - 3, cr.Bottom - 3};
    Click(farRight);
    EXPECT_TRUE(box->CellBoolean);
    g->MouseActions().PreciseCheckBoxCheck = true;
    Click(farRight);
    EXPECT_TRUE(box->CellBoolean);
    // The middle of the box itself: 2 pixels of margin plus half the box size in both directions.
    Click({cr.Left + 2 + g->ControlLook().CheckSize() / 2, cr.Top + 2 + g->ControlLook().CheckSize() / 2});
    EXPECT_FALSE(box->CellBoolean);
}

// Each of the first two clicks gives exactly one report: the one on the check box cell reports
// only the check box handler's error, the one on the text cell that of OnClickCell.
TEST_F(GridInputTest, ThrowingClickHandlersAreReportedAndTheGridStaysUsable) {
    Make(2, 3, TCellType::ctCheckBox);
    g->SetOptions(g->Options() | goEditing);
    g->OnCheckBoxClick = [](TExtStringGrid*, int, int, bool) { throw std::runtime_error("check box handler"); };
    g->OnClickCell = [](TExtStringGrid*, int, int) { throw std::runtime_error("click handler"); };
    Click(Centre(2, 3));
    Click(Centre(4, 5));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("check box handler"), std::string::npos);
    EXPECT_NE(errors[1].find("click handler"), std::string::npos);
    // Taken off so that the last click runs without an error and shows that selecting cells still
    // works.
    g->OnClickCell = nullptr;
    Click(Centre(3, 6));
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 6);
}

// The target is written as row, then column, and the scheme may be in capitals. R50C2 lies outside
// the 12 rows, so the current cell stays at (1,1); R8C4 leads to column 4, row 8. OnAnchorClick is
// raised for both.
TEST_F(GridInputTest, CellAnchorsMoveInsideTheGridOnly) {
    g->SetCells(2, 3, "<a href=\"cell://R50C2\">gogogogo</a>");
    g->SetCells(2, 4, "<a href=\"CELL://R8C4\">gogogogo</a>");
    std::vector<std::string> anchors;
    g->OnAnchorClick = [&](TExtStringGrid*, int, int, const std::string& a, bool&) { anchors.push_back(a); };
    const TRect c3 = g->CellRect(2, 3), c4 = g->CellRect(2, 4);
    g->FocusCell(1, 1);
    // The 8 pixel offset is meant to land on the link text, not just somewhere in the cell.
    Click({c3.Left + 8, c3.Top + 8});
    EXPECT_EQ(g->Row(), 1);
    Click({c4.Left + 8, c4.Top + 8});
    EXPECT_EQ(g->Col(), 4);
    EXPECT_EQ(g->Row(), 8);
    EXPECT_EQ(anchors, (std::vector<std::string>{"cell://R50C2", "CELL://R8C4"}));
}

TEST_F(GridInputTest, OnlyWebAnchorsAreOpened) {
    TempDir dir;
    const std::string script = dir.file("opener.sh");
    const std::string out = dir.file("args");
    // Stands in for the real opener. It writes each argument on its own line in brackets, so an
    // address that was split or changed on the way would show in the file.
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >> '" + out + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SetUrlOpener(script);
    // With this on, plain cell text that looks like an address is treated as an anchor too, which
    // the cells without an <a> tag rely on.
    g->SetURLShow(true);
    g->SetCells(2, 2, "file:///etc/passwd");
    g->SetCells(2, 3, "javascript://alert(1)");
    g->SetCells(2, 4, "<a href=\"/usr/bin/xterm\">run</a>");
    g->SetCells(2, 5, "http://example.com/a b");
    int anchors = 0;
    g->OnAnchorClick = [&](TExtStringGrid*, int, int, const std::string&, bool&) { ++anchors; };
    for (int r = 2; r <= 4; ++r) Click({g->CellRect(2, r).Left + 6, g->CellRect(2, r).Top + 8});
    g->SetCells(2, 5, "http://example.com/x?a=1&b=$(id)");
    Click({g->CellRect(2, 5).Left + 6, g->CellRect(2, 5).Top + 8});
    std::string got;
    // The opener runs as a process of its own, so its output is polled for up to 300 * 10 ms = 3
    // seconds, until a full line is there.
    for (int i = 0; i < 300 && got.find('\n') == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!std::filesystem::exists(out)) continue;
        const auto bytes = readFile(out);
        got.assign(bytes.begin(), bytes.end());
    }
    // The opener is a global setting, so it is put back for the tests that run later in this
    // process.
    SetUrlOpener("xdg-open");
    // The click event is raised for all four cells; only the opening depends on the scheme.
    EXPECT_EQ(anchors, 4);
    // One line with one argument: the & and the $(id) arrive as written, and the file, script and
    // path anchors add no text of their own.
    EXPECT_EQ(got, "[http://example.com/x?a=1&b=$(id)]\n");
}

TEST_F(GridInputTest, ARefusedBorderDoubleClickSizesNothing) {
    g->SetOptions(g->Options() | goColSizing);
    std::vector<int> asked;
    bool allow = false;
    // The event works as a question: the grid sizes the column only if the flag comes back true.
    g->OnColumnSize = [&](TExtStringGrid*, int col, bool& a) {
        asked.push_back(col);
        a = allow;
    };
    const TRect h = g->CellRect(2, 0);
    // Two pixels left of the header cell's right edge is close enough to count as the border of
    // column 2.
    Mouse(g->viewport(), QEvent::MouseButtonDblClick, {h.Right - 2, h.Top + 5});
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_TRUE(g->autoSized.empty());
    EXPECT_EQ(g->ColWidths(2), 64);
    allow = true;
    Mouse(g->viewport(), QEvent::MouseButtonDblClick, {h.Right - 2, h.Top + 5});
    // The recording override takes the call, so the column number is checked here and not a new
    // width.
    EXPECT_EQ(g->autoSized, std::vector<int>{2});
}

TEST_F(GridInputTest, RadioClicksPickTheItemUnderThePoint) {
    Radio(2, 3, 0);
    g->SetOptions(g->Options() | goEditing);
    // Makes room for the three items, which lie below one another.
    g->SetRowHeights(3, 80);
    std::vector<int> picked;
    g->OnRadioClick = [&](TExtStringGrid*, int, int, int index) { picked.push_back(index); };
    const TRect cr = g->CellRect(2, 3);
    // The height of one item, which has to match the grid's own layout: the font's height, but at
    // least 16 pixels. With a 14 pixel font the step is 16, and the offset 18 used below falls
    // into the second item, index 1.
    const int step = std::max(16, QFontMetrics(QApplication::font()).height());
    g->RadioClickAt(2, 3, step + 2, 4);
    EXPECT_EQ(picked.back(), 1);
    Click({cr.Left + 4, cr.Top + 2});
    EXPECT_EQ(picked.back(), 0);
    EXPECT_EQ(g->Row(), 3);
}

// The block covers columns 2 to 3 and rows 3 to 4. A click aimed by its covered cell (3,4) makes
// the block's first cell (2,3) current. Only the second click, on a block that is already current,
// opens the editor.
TEST_F(GridInputTest, ASecondPressOnACurrentMergedBlockOpensItsEditor) {
    g->MergeCellBlock(2, 3, 2, 2);
    g->SetOptions(g->Options() | goEditing);
    Click(Centre(3, 4));
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_FALSE(g->EditorMode());
    Click(Centre(3, 4));
    EXPECT_TRUE(g->EditorMode());
}

TEST_F(GridInputTest, DirectEditOpensTheEditorWithTheCaretAtThePress) {
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    g->SetOptions(g->Options() | goEditing);
    g->MouseActions().DirectEdit = true;
    g->MouseActions().CaretPositioning = true;
    g->SetCells(2, 3, "abcdefgh");
    const TRect cr = g->CellRect(2, 3);
    // No release follows yet, because with DirectEdit the editor must open on the press alone.
    Mouse(g->viewport(), QEvent::MouseButtonPress, {cr.Right - 5, cr.Top + 8});
    ASSERT_TRUE(g->EditorMode());
    // Read while the editor is open, as it is closed before the second press and the caret is then
    // placed anew.
    const int atEnd = g->InplaceEditor()->textCursor().position();
    g->HideEditor();
    // Completes the first press, so that the next one starts from a state with no button down.
    Mouse(g->viewport(), QEvent::MouseButtonRelease, {cr.Right - 5, cr.Top + 8});
    Mouse(g->viewport(), QEvent::MouseButtonPress, {cr.Left + 6, cr.Top + 8});
    ASSERT_TRUE(g->EditorMode());
    EXPECT_LT(g->InplaceEditor()->textCursor().position(), atEnd);
    Mouse(g->viewport(), QEvent::MouseButtonRelease, {cr.Left + 6, cr.Top + 8});
}

TEST_F(GridInputTest, AFixedCellIsDrawnPressedWhileTheButtonIsDownWithFixedAsButtons) {
    g->SetFixedAsButtons(true);
    const TRect cr = g->CellRect(3, 0);
    // Paints the whole grid into a new image and returns one pixel of the cell's left edge,
    // halfway down, where the raised and the pressed frame differ in colour.
    const auto edge = [&] {
        QImage image(400, 300, QImage::Format_RGB32);
        g->PaintTo(&image);
        return image.pixelColor(cr.Left, cr.Top + cr.Height() / 2);
    };
    const QColor raised = edge();
    Mouse(g->viewport(), QEvent::MouseButtonPress, Centre(3, 0));
    EXPECT_EQ(g->PressedFixedCell(), (TPoint{3, 0}));
    EXPECT_NE(edge(), raised);
    Mouse(g->viewport(), QEvent::MouseButtonRelease, Centre(3, 0));
    // (-1,-1) means that no fixed cell is pressed.
    EXPECT_EQ(g->PressedFixedCell(), (TPoint{-1, -1}));
    EXPECT_EQ(edge(), raised);
}

TEST_F(GridInputTest, RightClicksSelectAndReport) {
    g->MouseActions().SelectOnRigthClick = true;
    std::vector<std::pair<int, int>> clicks;
    // This event passes the row before the column, unlike OnButtonClick or OnCheckBoxClick. The
    // handler swaps them to store column and row.
    g->OnRightClickCell = [&](TExtStringGrid*, int r, int c) { clicks.emplace_back(c, r); };
    Mouse(g->viewport(), QEvent::MouseButtonPress, Centre(3, 5), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 5);
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{3, 5}}));
}

TEST_F(GridInputTest, HeaderClicksInATreeGridSortTheChildRowsEachTime) {
    g->SetRowCount(5);
    g->SetCells(1, 1, "node");
    for (int r = 2; r < 5; ++r) g->SetCells(1, r, std::string(1, "bca"[r - 2]));
    // The 4 counts the node's own row, so the node covers rows 1 to 4 and its children are rows 2
    // to 4.
    g->AddNode(1, 4);
    g->SortSettings().SetShow(true);
    g->SortSettings().UndoSort = true;
    const auto children = [&] { return g->Cells(1, 2) + g->Cells(1, 3) + g->Cells(1, 4); };
    Click(Centre(1, 0));
    EXPECT_EQ(children(), "abc");
    Click(Centre(1, 0));
    EXPECT_EQ(children(), "cba");
    // With UndoSort on, a flat grid would go back to the first order "bca" here. In a tree the
    // third click sorts upwards again and the sort column stays 1.
    Click(Centre(1, 0));
    EXPECT_EQ(children(), "abc");
    EXPECT_EQ(g->SortSettings().Column, 1);
}

TEST_F(GridInputTest, NodeGlyphsExpandAndContractOneNodeOrAll) {
    g->SetRowCount(9);
    // Two nodes of three rows each, rows 1 to 3 and 4 to 6, leave rows 7 and 8 outside.
    // Contracting the second hides two rows, 9 - 2 = 7; contracting all hides two more, which
    // gives 5; expanding all brings back 9.
    g->AddNode(1, 3);
    g->AddNode(4, 3);
    std::vector<int> contracted;
    g->OnContractNode = [&](TExtStringGrid*, int row, int) { contracted.push_back(row); };
    const TRect node = g->CellRect(0, 4);
    // Half the node indent from the cell's left edge falls on the glyph.
    Click({node.Left + g->CellNode().NodeIndent() / 2, node.Top + 5});
    EXPECT_EQ(contracted, std::vector<int>{4});
    EXPECT_EQ(g->RowCount(), 7);
    g->MouseActions().NodeAllExpandContract = true;
    const TRect head = g->CellRect(0, 0);
    Click({head.Left + g->CellNode().NodeIndent() / 2, head.Top + 5});
    EXPECT_TRUE(g->HeaderNodeContracted());
    EXPECT_EQ(g->RowCount(), 5);
    Click({head.Left + g->CellNode().NodeIndent() / 2, head.Top + 5});
    EXPECT_EQ(g->RowCount(), 9);
}

// The width follows the pointer's x, as the fixed column starts at 0: a release at 90 gives 90. In
// the second round OnUpdateColumnSize replaces the width that the release at 120 would give with
// 70.
TEST_F(GridInputTest, SizingAFixedColumnEndsAtTheRelease) {
    std::vector<int> ended;
    g->OnEndColumnSize = [&](TExtStringGrid*, int col) { ended.push_back(col); };
    g->SetFixedColSizing(true);
    EXPECT_EQ(g->CurrentCursor().shape(), Qt::SplitHCursor);
    Mouse(g->viewport(), QEvent::MouseButtonPress, {62, 40});
    Mouse(g->viewport(), QEvent::MouseButtonRelease, {90, 40});
    EXPECT_EQ(g->ColWidths(0), 90);
    EXPECT_EQ(ended, std::vector<int>{0});
    g->OnUpdateColumnSize = [](TExtStringGrid*, int, int& width) { width = 70; };
    // The first release ended the sizing, so the mode has to be set again. The press at 88 is then
    // close to the new border at 90.
    g->SetFixedColSizing(true);
    Mouse(g->viewport(), QEvent::MouseButtonPress, {88, 40});
    Mouse(g->viewport(), QEvent::MouseButtonRelease, {120, 40});
    EXPECT_EQ(g->ColWidths(0), 70);
    EXPECT_FALSE(g->FixedColSizing());
}

// Mode 2 selects a row, mode 1 a column and mode 3 the whole body. The expected rectangles leave
// out fixed cells, so a click on the header of row 4 gives columns 1 to 5 of that row.
TEST_F(GridInputTest, HeaderPressesSelectRowsColumnsOrAllInTheirHoverModes) {
    g->MouseActions().RowSelect = true;
    g->MouseActions().ColSelect = true;
    g->MouseActions().AllSelect = true;
    struct Case {
        int mode, col, row;
        TGridRect expected;
        Qt::CursorShape shape;
    } cases[] = {
        {2, 0, 4, {1, 4, 5, 4}, Qt::BitmapCursor},
        {1, 3, 0, {3, 1, 3, 11}, Qt::BitmapCursor},
        {3, 0, 0, {1, 1, 5, 11}, Qt::BitmapCursor},
    };
    for (const Case& c : cases) {
        g->SetHoverMode(c.mode);
        EXPECT_EQ(g->CurrentCursor().shape(), c.shape);
        Click(Centre(c.col, c.row));
        EXPECT_EQ(g->Selection(), c.expected) << c.mode;
        // The click uses the mode up, which is why the loop sets it for each case.
        EXPECT_EQ(g->HoverMode(), 0);
    }
}

TEST_F(GridInputTest, FixedCellsAreEditedInTheOverlayOnADoubleClick) {
    g->MouseActions().FixedRowsEdit = TGridFixedCellEdit::fceDblClick;
    g->SetCells(2, 0, "Head");
    Mouse(g->viewport(), QEvent::MouseButtonDblClick, Centre(2, 0));
    TGridTransEdit* edit = g->TransEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    // The overlay lies one pixel inside the cell on the left and at the top, and is 62 pixels wide
    // in a 64 pixel column.
    EXPECT_EQ(edit->geometry(), QRect(g->CellRect(2, 0).Left + 1, 1, 62, 19));
    EXPECT_EQ(edit->text(), "Head");
    EXPECT_EQ(edit->Col, 2);
    EXPECT_EQ(edit->Row, 0);
    edit->setText("New");
    // Ending the edit is what writes the text to the cell and hides the overlay; setText alone
    // does neither.
    EXPECT_TRUE(edit->EndEdit());
    EXPECT_EQ(g->Cells(2, 0), "New");
    EXPECT_FALSE(edit->isVisible());
    g->OnCanEditCell = [](TExtStringGrid*, int, int, bool& canEdit) { canEdit = true; };
    g->EditFixedCell(2, 0);
    EXPECT_FALSE(edit->isVisible());
}

TEST_F(GridInputTest, AlwaysEditOpensTheEditorWhenTheGridTakesTheFocus) {
    g->Navigation().AlwaysEdit = true;
    g->FocusCell(2, 3);
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    // A widget that already has the focus gets no focus event from setFocus, so it is given up
    // first. The focus change itself has to open the editor and set goEditing.
    g->clearFocus();
    g->setFocus();
    EXPECT_TRUE(g->EditorMode());
    EXPECT_TRUE(g->Options() & goEditing);
}

// Ctrl flips the clicked row and leaves the others, so the second Ctrl click on row 5 takes just
// that row out. A plain click drops the rest and flags only row 9.
TEST_F(GridInputTest, CtrlClicksBuildADisjunctRowSelection) {
    g->MouseActions().DisjunctRowSelect = true;
    Click(Centre(2, 3));
    Click(Centre(2, 5), Qt::ControlModifier);
    Click(Centre(2, 7), Qt::ControlModifier);
    EXPECT_TRUE(g->RowFlagSet(3) && g->RowFlagSet(5) && g->RowFlagSet(7));
    Click(Centre(2, 5), Qt::ControlModifier);
    EXPECT_FALSE(g->RowFlagSet(5));
    EXPECT_TRUE(g->RowFlagSet(3) && g->RowFlagSet(7));
    Click(Centre(2, 9));
    EXPECT_FALSE(g->RowFlagSet(3) || g->RowFlagSet(7));
    EXPECT_TRUE(g->RowFlagSet(9));
}

TEST_F(GridInputTest, HoverModesShowTheirCursorsOnTheWindow) {
    g->SetHoverMode(2);
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::BitmapCursor);
    // The modes share the shape BitmapCursor, so the hot spot is what tells their pictures apart.
    EXPECT_EQ(g->viewport()->cursor().hotSpot(), QPoint(26, 16));
    g->SetHoverMode(1);
    EXPECT_EQ(g->viewport()->cursor().hotSpot(), QPoint(13, 26));
    g->SetHoverMode(5);
    EXPECT_EQ(g->viewport()->cursor().hotSpot(), QPoint(16, 16));
    g->SetHoverMode(0);
    EXPECT_EQ(g->viewport()->cursor().shape(), Qt::ArrowCursor);
    // A cursor set by someone else ends the mode.
    g->SetHoverMode(3);
    // Set on the viewport, the same widget on which the modes show their own cursors.
    g->viewport()->setCursor(Qt::IBeamCursor);
    EXPECT_EQ(g->HoverMode(), 0);
}

// ---- the hint window ----

TEST(HTMLHintWindow, WrapsAt1008PixelsAndStaysInsideTheScreen) {
    App();
    THTMLHintWindow hint;
    std::string text;
    // Adds up to 550 characters, far more than fits on one line of 1008 pixels, so the text has to
    // wrap.
    for (int i = 0; i < 80; ++i) text += "word" + std::to_string(i) + " ";
    // A single word gives the height of one line, which the wrapped text must exceed.
    const TRect one = hint.CalcHintRect(1008, "word");
    const TRect r = hint.CalcHintRect(1008, text);
    EXPECT_LE(r.Right, 1008);
    EXPECT_GT(r.Bottom, one.Bottom);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // One past the last usable pixel. QRect::right() would give one less, for historical reasons
    // in Qt.
    const int right = area.x() + area.width();
    // The hint would start 10 pixels from the screen's edge and run over it, so it is moved left
    // until it ends 2 pixels inside. Its size comes from the text, with 16 pixels added to the
    // width and 4 to the height, and not from the 10 x 20 rectangle passed in.
    hint.ActivateHint({right - 10, area.y() + 10, right, area.y() + 30}, "a hint");
    EXPECT_EQ(hint.geometry().x() + hint.geometry().width(), right - 2);
    EXPECT_EQ(hint.geometry().width(), hint.TextWidth() + 16);
    EXPECT_EQ(hint.geometry().height(), hint.TextHeight() + 4);
    EXPECT_TRUE(hint.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(hint.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // A tool-tip window without a border of the window system, with the shadow it gives them.
    EXPECT_EQ(hint.windowType(), Qt::ToolTip);
    EXPECT_TRUE(hint.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(hint.windowFlags() & Qt::NoDropShadowWindowHint);
    // The same at the lower edge: 3 pixels are too few for a line of text, so the window moves up
    // to end 2 pixels above the edge. The zeros for right and bottom do no harm.
    hint.ActivateHint({area.x() + 5, area.y() + area.height() - 3, 0, 0}, "low");
    EXPECT_EQ(hint.geometry().y() + hint.geometry().height(), area.y() + area.height() - 2);
    // The limit of 1008 pixels also holds when the hint is shown directly, without a call of
    // CalcHintRect for this text just before.
    hint.ActivateHint({area.x() + 5, area.y() + 5, 0, 0}, text);
    EXPECT_LE(hint.TextWidth(), 1008);
}

}  // namespace
