// The grid's in-cell editors: the editor choice with placing and taking values back, the editor
// controls' keys, the text inplace editor, the rich, form-control and transparent editors,
// validation with its notifications, and moving on after an edit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QWheelEvent>
#include <memory>

#include "ExtGrid.h"
#include "grid_test_support.h"
#include "ExtSpin.h"
#include "clock.h"
#include "component_errors.h"
#include "gui_app.h"
#include "rich_text.h"

using namespace components;
using namespace krbsw_test;

namespace {

// A grid whose footer member sums column 1 of the body, as the footer calculation will.
class FooterGrid : public TExtStringGrid {
public:
    using TExtStringGrid::TExtStringGrid;
    using TExtStringGrid::CellsChanged;
    double Sum = 0;
    int FooterRuns = 0;

protected:
    void RecalcFooter() override {
        ++FooterRuns;
        Sum = 0;
        for (int r = FixedRows(); r < RowCount(); ++r) {
            try {
                Sum += std::stod(GetRawCell(1, r));
            } catch (...) {
            }
        }
    }
};

struct GridEditorsTest : ::testing::Test {
    GridEditorsTest() {
        App();
        window = std::make_unique<QWidget>();
        window->resize(600, 400);
        g = new FooterGrid(window.get());
        g->setGeometry(0, 0, 600, 400);
        g->SetColCount(4);
        g->SetRowCount(5);
        g->SetOptions(g->Options() | goEditing);
        g->Loaded();
        window->show();
        QApplication::setActiveWindow(window.get());
        g->setFocus();
        QApplication::processEvents();
        SetComponentErrorReporter([this](const std::string& where, const std::string& message) {
            errors.push_back(where + ": " + message);
        });
    }
    ~GridEditorsTest() override { SetComponentErrorReporter(nullptr); }

    void EditorKind(TEditorType kind) { UseEditorKind(*g, kind); }
    void Open(int col, int row) { OpenEditorAt(*g, col, row); }
    QWidget* Focus() const { return QApplication::focusWidget(); }

    std::unique_ptr<QWidget> window;
    FooterGrid* g = nullptr;
    std::vector<std::string> errors;
};

// ---- editor choice, placing and taking the value back ----

TEST_F(GridEditorsTest, NoneKindKeepsTheCellFromEditingAndDataCheckBoxPlacesNothing) {
    g->SetCells(1, 1, "x");
    EditorKind(TEditorType::edNone);
    Open(1, 1);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_FALSE(g->EditorShown());
    EditorKind(TEditorType::edDataCheckBox);
    Open(1, 1);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->ActiveEditorControl(), nullptr);
    EXPECT_FALSE(g->CheckEditor()->isVisible());
}

TEST_F(GridEditorsTest, ListComboWithoutTheCellTextSelectsItemZeroOrTheDefaultIndex) {
    for (const char* item : {"rot", "gruen", "blau"}) g->ComboEditor()->AddItem(item);
    EditorKind(TEditorType::edComboList);
    struct Case {
        int defaultIndex;
        const char* cell;
        int selected;
    };
    for (const Case& c : {Case{-1, "lila", 0}, Case{2, "lila", 2}, Case{-1, "gruen", 1}}) {
        g->SetComboDefaultIndex(c.defaultIndex);
        g->SetCells(1, 1, c.cell);
        Open(1, 1);
        ASSERT_TRUE(g->ComboEditor()->isVisible()) << c.cell;
        EXPECT_EQ(g->ComboEditor()->currentIndex(), c.selected) << c.cell << " " << c.defaultIndex;
        g->HideInplaceEditor();
        // A list-only combo writes the item it selects.
        EXPECT_EQ(g->Cells(1, 1), g->ComboEditor()->Item(c.selected));
    }
}

TEST_F(GridEditorsTest, UnitEditorSplitsTheLeadingNumberAndWritesTheTextBackUnchanged) {
    EditorKind(TEditorType::edUnitEditBtn);
    struct Case {
        const char* cell;
        const char* number;
        const char* unit;
    };
    for (const Case& c : {Case{"12.5 kg", "12.5", " kg"}, Case{"10 m2", "10", " m2"}, Case{"5 sq.m", "5", " sq.m"},
                          Case{"-3,25", "-3,25", ""}, Case{"abc", "", "abc"}}) {
        g->SetCells(1, 1, c.cell);
        Open(1, 1);
        ASSERT_TRUE(g->UnitEditor()->isVisible());
        EXPECT_EQ(g->UnitEditor()->Text(), c.number) << c.cell;
        EXPECT_EQ(g->UnitEditor()->UnitID(), c.unit) << c.cell;
        g->HideInplaceEditor();
        EXPECT_EQ(g->Cells(1, 1), c.cell);
        EXPECT_FALSE(g->UnitEditor()->isVisible());
    }
}

TEST_F(GridEditorsTest, KeyTypedToStartEditingArrivesInTheUnitEditor) {
    EditorKind(TEditorType::edUnitEditBtn);
    g->SetCells(1, 1, "");
    g->FocusCell(1, 1, true);
    Key(g, Qt::Key_7, Qt::NoModifier, "7");
    ASSERT_TRUE(g->UnitEditor()->isVisible());
    EXPECT_EQ(g->UnitEditor()->Text(), "7");
    EXPECT_EQ(g->PendingKey(), 0);
}

TEST_F(GridEditorsTest, DateEditorOnAnEmptyCellStartsTodayAndAnUncheckedPickerEmptiesTheCell) {
    EditorKind(TEditorType::edDateEdit);
    g->SetCells(1, 1, "");
    Open(1, 1);
    ASSERT_TRUE(g->DateEditor()->isVisible());
    EXPECT_EQ(static_cast<long>(g->DateEditor()->DateValue()), static_cast<long>(platform::LocalNowDateTime()));
    g->DateEditor()->SetShowCheckbox(true);
    g->DateEditor()->SetChecked(false);
    g->HideInplaceEditor();
    EXPECT_EQ(g->Cells(1, 1), "");
    g->SetCells(1, 2, "29.02.2024");
    Open(1, 2);
    EXPECT_TRUE(g->DateEditor()->Checked());
    g->HideInplaceEditor();
    EXPECT_EQ(g->Cells(1, 2), "29.02.2024");
}

// Every kind opened and closed without typing leaves the cell's text, but for the kinds that
// write through their own conversions.
TEST_F(GridEditorsTest, EveryEditorKindOpenedAndClosedWithoutTypingLeavesTheText) {
    for (const char* item : {"eins", "zwei"}) {
        g->ComboEditor()->AddItem(item);
        g->UniComboEditor()->addItem(item);
    }
    struct Case {
        TEditorType kind;
        const char* cell;
        const char* after;  // what the cell holds after closing
    };
    const Case cases[] = {
        {TEditorType::edNormal, "Text", "Text"},
        {TEditorType::edNumeric, "42", "42"},
        {TEditorType::edFloat, "1,5", "1,5"},
        {TEditorType::edPassword, "geheim", "geheim"},
        {TEditorType::edSpinEdit, "17", "17"},
        {TEditorType::edTimeSpinEdit, "10:20:30", "10:20:30"},
        {TEditorType::edComboEdit, "frei", "frei"},
        {TEditorType::edComboList, "zwei", "zwei"},
        {TEditorType::edEditBtn, "mit Knopf", "mit Knopf"},
        {TEditorType::edNumericEditBtn, "12", "12"},
        {TEditorType::edUnitEditBtn, "3 m", "3 m"},
        {TEditorType::edCheckBox, "Haken", "Haken"},
        {TEditorType::edButton, "Knopf", "Knopf"},
        {TEditorType::edDateEdit, "01.03.2025", "01.03.2025"},
        {TEditorType::edTimeEdit, "08:15:00", "08:15:00"},
        {TEditorType::edUniEdit, "breit", "breit"},
        {TEditorType::edUniComboList, "eins", "eins"},
        {TEditorType::edUniComboEdit, "frei", "frei"},
        {TEditorType::edFloatEditBtn, "1,5", "1,5"},
        {TEditorType::edDateSpinEdit, "01.03.2025", "01.03.2025"},
        // The documented exceptions: unreadable text becomes the spin's minimum, a list-only combo
        // writes the item it selects, the float spin writes its value in FloatFormat.
        {TEditorType::edFloatSpinEdit, "2,5", "2,50"},
        {TEditorType::edSpinEdit, "abc", "0"},
        {TEditorType::edComboList, "fehlt", "eins"},
    };
    for (const Case& c : cases) {
        EditorKind(c.kind);
        g->SetCells(2, 2, c.cell);
        Open(2, 2);
        EXPECT_TRUE(g->EditorShown()) << static_cast<int>(c.kind);
        g->HideInplaceEditor();
        const std::string after = c.kind == TEditorType::edUniEdit || c.kind == TEditorType::edUniComboList ||
                                          c.kind == TEditorType::edUniComboEdit
                                      ? FromQString(QString::fromStdU16String(g->GetWideCell(2, 2)))
                                      : g->Cells(2, 2);
        EXPECT_EQ(after, c.after) << static_cast<int>(c.kind);
        EXPECT_FALSE(g->EditorShown());
        EXPECT_FALSE(g->Editing());
    }
}

TEST_F(GridEditorsTest, EditingDoneFiresWhenAnOwnEditorCloses) {
    int done = 0;
    g->OnEditingDone = [&](TExtStringGrid*) { ++done; };
    EditorKind(TEditorType::edEditBtn);
    Open(1, 1);
    g->HideInplaceEditor();
    EXPECT_EQ(done, 1);
}

// ---- editor controls ----

TEST_F(GridEditorsTest, EscInTheCheckBoxEditorRestoresItsTextClosesAndKeepsTheCell) {
    EditorKind(TEditorType::edCheckBox);
    g->SetCells(2, 3, "Haken");
    Open(2, 3);
    ASSERT_TRUE(g->CheckEditor()->isVisible());
    g->CheckEditor()->setText("anders");
    Key(g->CheckEditor(), Qt::Key_Escape);
    EXPECT_FALSE(g->CheckEditor()->isVisible());
    EXPECT_EQ(g->CheckEditor()->text(), "Haken");
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 3);
}

TEST_F(GridEditorsTest, TabMovesOnOnlyWithGoTabs) {
    EditorKind(TEditorType::edEditBtn);
    for (bool tabs : {true, false}) {
        g->SetOptions(tabs ? g->Options() | goTabs : g->Options() & ~goTabs);
        Open(1, 1);
        ASSERT_TRUE(g->EditBtnEditor()->isVisible());
        Key(g->EditBtnEditor(), Qt::Key_Tab);
        if (tabs) {
            EXPECT_EQ(g->Col(), 2);
            EXPECT_FALSE(g->EditBtnEditor()->isVisible());
        } else {
            // The editor does not claim Tab: Qt's focus chain takes it away from the editor.
            EXPECT_EQ(g->Col(), 1);
            EXPECT_NE(Focus(), g->EditBtnEditor());
        }
        g->HideInplaceEditor();
    }
}

TEST_F(GridEditorsTest, SpinPageUpStaysWithinMaxValue) {
    EditorKind(TEditorType::edSpinEdit);
    struct Case {
        int increment;
        int expected;
    };
    for (const Case& c : {Case{2, 99}, Case{1, 100}}) {
        g->SetCells(1, 1, "99");
        Open(1, 1);
        g->SpinEditor()->model().Increment = c.increment;
        Key(g->SpinEditor(), Qt::Key_PageUp);
        EXPECT_EQ(g->SpinEditor()->Value(), c.expected) << c.increment;
        g->HideInplaceEditor();
        EXPECT_EQ(g->Cells(1, 1), std::to_string(c.expected));
    }
}

TEST_F(GridEditorsTest, SpinKeysAndButtonsFireTheSpinEvents) {
    EditorKind(TEditorType::edSpinEdit);
    std::vector<std::pair<int, bool>> clicks;
    g->OnSpinClick = [&](TExtStringGrid*, int, int, int32_t v, bool up) { clicks.emplace_back(v, up); };
    g->SetCells(1, 1, "5");
    Open(1, 1);
    Key(g->SpinEditor(), Qt::Key_PageDown);
    g->SpinEditor()->StepUp();
    Key(g->SpinEditor(), Qt::Key_End);
    const std::vector<std::pair<int, bool>> expected = {{4, false}, {5, true}, {0, false}};
    EXPECT_EQ(clicks, expected);
}

TEST_F(GridEditorsTest, EditButtonFiltersCharactersByKind) {
    struct Case {
        TEditorType kind;
        const char* typed;
        const char* text;
    };
    for (const Case& c : {Case{TEditorType::edNumericEditBtn, "-1-2a", "-12"}, Case{TEditorType::edNumericEditBtn, "1-", "1"},
                          Case{TEditorType::edFloatEditBtn, "1x,5,3.", "1,53"}, Case{TEditorType::edEditBtn, "a-1", "a-1"}}) {
        EditorKind(c.kind);
        g->SetCells(1, 1, "");
        Open(1, 1);
        Type(g->EditBtnEditor(), c.typed);
        EXPECT_EQ(g->EditBtnEditor()->Text(), c.text) << c.typed;
        g->HideInplaceEditor();
    }
}

TEST_F(GridEditorsTest, EllipsisButtonReplacesTheTextByTheEventsText) {
    EditorKind(TEditorType::edEditBtn);
    g->OnEllipsClick = [](TExtStringGrid*, int col, int row, std::string& v) {
        v += "+" + std::to_string(col) + std::to_string(row);
    };
    g->SetCells(1, 2, "a");
    Open(1, 2);
    g->EditBtnEditor()->ButtonPressed(g->EditBtnEditor());
    EXPECT_EQ(g->EditBtnEditor()->Text(), "a+12");
}

TEST_F(GridEditorsTest, ComboWheelOnTheLastItemKeepsItAndStillFiresTheEvents) {
    for (const char* item : {"a", "b"}) g->ComboEditor()->AddItem(item);
    EditorKind(TEditorType::edComboList);
    std::vector<int> changes;
    int objectChanges = 0;
    g->OnComboChange = [&](TExtStringGrid*, int, int, int index, const std::string&) { changes.push_back(index); };
    g->OnComboObjectChange = [&](TExtStringGrid*, int, int, int, const std::string&, TObject*) { ++objectChanges; };
    g->SetCells(1, 1, "b");
    Open(1, 1);
    QWheelEvent towardsUser(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->ComboEditor(), &towardsUser);
    QWheelEvent away(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->ComboEditor(), &away);
    EXPECT_EQ(changes, (std::vector<int>{1, 0}));
    EXPECT_EQ(objectChanges, 2);
}

TEST_F(GridEditorsTest, ComboCompletesFromItemsThenFromLookupItems) {
    g->SetLookup(true);
    g->LookupItems().Add("Hamburg");
    for (const char* item : {"Berlin", "bonn"}) g->ComboEditor()->AddItem(item);
    EditorKind(TEditorType::edComboEdit);
    struct Case {
        bool caseSensitive;
        const char* typed;
        const char* text;
    };
    for (const Case& c : {Case{false, "BO", "BOnn"}, Case{false, "be", "berlin"}, Case{true, "Bo", "Bo"},
                          Case{false, "ha", "hamburg"}, Case{true, "ha", "ha"}}) {
        g->SetLookupCaseSensitive(c.caseSensitive);
        g->SetCells(1, 1, "");
        Open(1, 1);
        Type(g->ComboEditor(), c.typed);
        EXPECT_EQ(g->ComboEditor()->Text(), c.text) << c.typed << c.caseSensitive;
        g->HideInplaceEditor();
    }
}

TEST_F(GridEditorsTest, RefusedValueOnEnterKeepsTheEditorWithTheCellTextAndTheCaretAtTheEnd) {
    EditorKind(TEditorType::edEditBtn);
    g->OnCellValidate = [](TExtStringGrid*, int, int, std::string&, bool& valid) { valid = false; };
    g->SetCells(1, 1, "alt");
    Open(1, 1);
    g->EditBtnEditor()->SetText("neu");
    Key(g->EditBtnEditor(), Qt::Key_Return);
    EXPECT_TRUE(g->EditBtnEditor()->isVisible());
    EXPECT_EQ(g->EditBtnEditor()->Text(), "alt");
    EXPECT_EQ(g->EditBtnEditor()->cursorPosition(), 3);
    EXPECT_EQ(g->Cells(1, 1), "alt");
}

// ---- the text inplace editor ----

TEST_F(GridEditorsTest, EscRestoresTheTextEditingBeganWith) {
    g->SetCells(1, 1, "start");
    Open(1, 1);
    TExtInplaceEdit* e = g->TextEditor();
    ASSERT_NE(e, nullptr);
    e->SetEditText("zwischen");
    Key(e, Qt::Key_Escape);
    EXPECT_EQ(g->Cells(1, 1), "start");
    EXPECT_FALSE(g->EditorMode());
}

TEST_F(GridEditorsTest, LengthLimitDropsCharactersButNotBackspaceAndRefusesLongPastes) {
    g->SetMaxEditLength(5);
    g->SetCells(1, 1, "");
    Open(1, 1);
    TExtInplaceEdit* e = g->TextEditor();
    EXPECT_EQ(e->LengthLimit, 5);
    Type(e, "abcdef");
    EXPECT_EQ(e->EditText(), "abcde");
    Key(e, Qt::Key_Backspace);
    EXPECT_EQ(e->EditText(), "abcd");
    QApplication::clipboard()->setText("xy");
    e->Paste();
    EXPECT_EQ(e->EditText(), "abcd");
    QApplication::clipboard()->setText("x");
    e->Paste();
    EXPECT_EQ(e->EditText(), "abcdx");
    EXPECT_EQ(g->Cells(1, 1), "abcdx");
}

TEST_F(GridEditorsTest, TextEditorKindsFilterAndCaseTheTypedCharacters) {
    struct Case {
        TEditorType kind;
        const char* typed;
        const char* text;
    };
    for (const Case& c : {Case{TEditorType::edPositiveNumeric, "1-2", "12"}, Case{TEditorType::edNumeric, "-1-2", "-12"},
                          Case{TEditorType::edNumeric, "1-", "1"}, Case{TEditorType::edFloat, "2,5,x.1", "2,51"},
                          Case{TEditorType::edUpperCase, "abc", "ABC"}, Case{TEditorType::edLowerCase, "AbC", "abc"},
                          Case{TEditorType::edMixedCase, "john mcdonald iii", "John McDonald III"}}) {
        EditorKind(c.kind);
        g->SetCells(1, 1, "");
        Open(1, 1);
        Type(g->TextEditor(), c.typed);
        EXPECT_EQ(g->TextEditor()->EditText(), c.text) << c.typed;
        EXPECT_EQ(g->Cells(1, 1), c.text);
        g->HideInplaceEditor();
    }
}

TEST_F(GridEditorsTest, PasteIntoANumericEditorOnlyTakesAnInteger) {
    EditorKind(TEditorType::edNumeric);
    for (const auto& [pasted, text] : std::vector<std::pair<const char*, const char*>>{{"12", "12"}, {"1,5", ""}, {"a", ""}}) {
        g->SetCells(1, 1, "");
        Open(1, 1);
        QApplication::clipboard()->setText(pasted);
        g->TextEditor()->Paste();
        EXPECT_EQ(g->TextEditor()->EditText(), text) << pasted;
        g->HideInplaceEditor();
    }
}

TEST_F(GridEditorsTest, PasswordEditorShowsPasswordCharactersAndStoresTheTypedOnes) {
    EditorKind(TEditorType::edPassword);
    g->SetCells(1, 1, "");
    Open(1, 1);
    Type(g->TextEditor(), "abc");
    EXPECT_EQ(g->TextEditor()->Text(), "***");
    EXPECT_EQ(g->Cells(1, 1), "abc");
    Key(g->TextEditor(), Qt::Key_Backspace);
    EXPECT_EQ(g->Cells(1, 1), "ab");
}

TEST_F(GridEditorsTest, UpInTheSecondLineMovesTheCaretAndInTheFirstLineLeaves) {
    g->SetCells(1, 2, "eins\r\nzwei");
    Open(1, 2);
    TExtInplaceEdit* e = g->TextEditor();
    e->moveCursor(QTextCursor::End);
    Key(e, Qt::Key_Up);
    EXPECT_TRUE(g->EditorMode());
    EXPECT_EQ(g->Row(), 2);
    Key(e, Qt::Key_Up);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Row(), 1);
}

TEST_F(GridEditorsTest, LosingTheFocusToAnotherControlValidatesAndClosesTheEditor) {
    auto* other = new QLineEdit(window.get());
    other->show();
    int validations = 0;
    g->OnCellValidate = [&](TExtStringGrid*, int, int, std::string&, bool&) { ++validations; };
    g->SetCells(1, 1, "a");
    Open(1, 1);
    ASSERT_TRUE(g->TextEditor()->hasFocus());
    Type(g->TextEditor(), "b");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(validations, 1);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(g->Cells(1, 1), "b");
    // Losing it to the grid leaves validation to the grid.
    Open(1, 2);
    Type(g->TextEditor(), "c");
    g->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(validations, 1);
}

TEST_F(GridEditorsTest, TypedCharacterOpensTheTextEditorThroughItsFilters) {
    EditorKind(TEditorType::edNumeric);
    g->SetCells(1, 1, "77");
    g->FocusCell(1, 1, true);
    Key(g, Qt::Key_A, Qt::NoModifier, "a");
    ASSERT_TRUE(g->EditorMode());
    EXPECT_EQ(g->TextEditor()->EditText(), "77");
    Key(g->TextEditor(), Qt::Key_5, Qt::NoModifier, "5");
    EXPECT_EQ(g->Cells(1, 1), "5");
}

TEST_F(GridEditorsTest, LookupCompletesFromLookupItemsWithAndWithoutCase) {
    g->SetLookup(true);
    g->LookupItems().Add("Mannheim");
    for (const auto& [cs, text] : std::vector<std::pair<bool, const char*>>{{false, "mannheim"}, {true, "ma"}}) {
        g->SetLookupCaseSensitive(cs);
        g->SetCells(1, 1, "");
        Open(1, 1);
        Type(g->TextEditor(), "ma");
        EXPECT_EQ(g->TextEditor()->EditText(), text);
        g->HideInplaceEditor();
    }
}

// ---- rich and transparent editors ----

TEST_F(GridEditorsTest, RichEditorGrowsTheRowWhileTypingOncePerGrowth) {
    g->SizeWhileTyping().Height = true;
    g->SetRowHeights(1, 20);
    EditorKind(TEditorType::edRichEdit);
    std::vector<int> ends;
    g->OnEndRowSize = [&](TExtStringGrid*, int row) { ends.push_back(row); };
    Open(1, 1);
    ASSERT_TRUE(g->RichEditor()->isVisible());
    g->RichEditor()->RequestResize(50, 40);
    EXPECT_EQ(g->RowHeights(1), 45);
    EXPECT_EQ(g->RichEditor()->height(), 44);
    g->RichEditor()->RequestResize(50, 40);
    EXPECT_EQ(ends, std::vector<int>{1});
    g->RichEditor()->RequestResize(50, 60);
    EXPECT_EQ(g->RowHeights(1), 65);
    EXPECT_EQ(ends, (std::vector<int>{1, 1}));
}

TEST_F(GridEditorsTest, RichEditorTakesAndGivesBackTheCellsRichText) {
    g->SetCells(1, 1, "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 a \\b fett\\b0  b}");
    EditorKind(TEditorType::edRichEdit);
    Open(1, 1);
    EXPECT_EQ(g->RichEditor()->toPlainText(), "a fett b");
    g->HideInplaceEditor();
    TRichText rich;
    ASSERT_TRUE(ReadRichText(g->Cells(1, 1), rich));
    EXPECT_EQ(rich.PlainText(), u"a fett b");
    bool bold = false;
    for (const TRichRun& run : rich.Runs) bold |= run.Bold && run.Text == u"fett";
    EXPECT_TRUE(bold);
}

TEST_F(GridEditorsTest, RefusedTransparentEditKeepsTheFocusAndTheCell) {
    g->SetCells(2, 2, "alt");
    g->OnCellValidate = [](TExtStringGrid*, int, int, std::string& v, bool& valid) { valid = v != "schlecht"; };
    TGridTransEdit* t = g->TransEdit();
    t->Col = 2;
    t->Row = 2;
    t->setText("schlecht");
    t->show();
    t->setFocus();
    EXPECT_FALSE(t->EndEdit());
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(g->Cells(2, 2), "alt");
    EXPECT_EQ(g->Row(), 2);
    t->setText("gut");
    EXPECT_TRUE(t->EndEdit());
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(g->Cells(2, 2), "gut");
}

// ---- validation ----

TEST_F(GridEditorsTest, UnchangedTextFiresNeitherValidationNorFooter) {
    int validations = 0;
    g->OnCellValidate = [&](TExtStringGrid*, int, int, std::string&, bool&) { ++validations; };
    g->SetCells(1, 1, "5");
    Open(1, 1);
    const int runs = g->FooterRuns;
    Key(g->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(validations, 0);
    EXPECT_EQ(g->FooterRuns, runs);
}

TEST_F(GridEditorsTest, RefusedEditPutsTheOldTextBackWithoutUndoStepOrFooterCount) {
    TExtGridUndoRedo undo;
    g->SetUndoRedo(&undo);
    g->SetCells(1, 1, "5");
    g->SetCells(1, 2, "1");
    g->OnCellValidate = [](TExtStringGrid*, int, int, std::string&, bool& valid) { valid = false; };
    Open(1, 1);
    g->TextEditor()->SetEditText("100");
    Key(g->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 1), "5");
    EXPECT_TRUE(g->EditorMode());
    EXPECT_EQ(g->Row(), 1);
    EXPECT_TRUE(undo.Steps().empty());
    g->OnCellValidate = nullptr;
    g->CellsChanged({1, 1, 1, 1});
    EXPECT_EQ(g->Sum, 6);
    g->SetUndoRedo(nullptr);
}

TEST_F(GridEditorsTest, ValueChangedByTheValidationIsStoredRecordedAndCounted) {
    TExtGridUndoRedo undo;
    g->SetUndoRedo(&undo);
    g->SetCells(1, 1, "5");
    std::string seen;
    g->OnCellValidate = [&](TExtStringGrid*, int, int, std::string& v, bool&) {
        seen = v;
        v = "7";
    };
    Open(1, 1);
    g->TextEditor()->SetEditText("9");
    Key(g->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(seen, "9");
    EXPECT_EQ(g->Cells(1, 1), "7");
    EXPECT_EQ(g->Sum, 7);
    ASSERT_EQ(undo.Steps().size(), 1u);
    EXPECT_EQ(undo.Steps()[0].OrigValue, "5");
    EXPECT_EQ(undo.Steps()[0].Value, "7");
    g->SetUndoRedo(nullptr);
}

TEST_F(GridEditorsTest, RefusedChangedValueIsStoredAndTheEditorReopensOnIt) {
    g->SetCells(1, 1, "5");
    g->OnCellValidate = [](TExtStringGrid*, int, int, std::string& v, bool& valid) {
        if (v == "x") {
            v = "korrigiert";
            valid = false;
        }
    };
    Open(1, 1);
    g->TextEditor()->SetEditText("x");
    Key(g->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 1), "korrigiert");
    EXPECT_TRUE(g->EditorMode());
    EXPECT_EQ(g->TextEditor()->EditText(), "korrigiert");
}

TEST_F(GridEditorsTest, CheckerCorrectsBeforeTheEventAndMarksWhatIsStored) {
    struct Checker : TExtStringGridCheck {
        std::string CorrectText(int, int, const std::string& t) override { return t + "!"; }
        std::string MarkTextErrors(int, int, const std::string& t) override { return "<E>" + t; }
    } checker;
    checker.AutoCorrect = true;
    checker.AutoMarkError = true;
    g->SetCellChecker(&checker);
    std::string seen;
    g->OnCellValidate = [&](TExtStringGrid*, int, int, std::string& v, bool&) { seen = v; };
    g->SetCells(1, 1, "");
    Open(1, 1);
    g->TextEditor()->SetEditText("a");
    Key(g->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(seen, "a!");
    EXPECT_EQ(g->Cells(1, 1), "<E>a!");
    g->SetCellChecker(nullptr);
}

// ---- form controls inside HTML cells ----

TEST_F(GridEditorsTest, FormControlEditsWriteTheStoredTextBackOnce) {
    const std::string cell = "Name: <CONTROL TYPE=\"EDIT\" ID=\"n\" VALUE=\"alt\" WIDTH=\"60\">";
    g->SetCells(1, 1, cell);
    g->OnGetDisplText = [](TBaseGrid*, int, int, std::string& t) { t = "<B>" + t + "</B>"; };
    std::vector<std::string> done;
    g->OnControlEditDone = [&](TExtStringGrid*, int, int, const std::string& id, const std::string& type,
                               const std::string& v) { done.push_back(id + type + v); };
    g->StartFormControlEdit(cell, "EDIT", 1, 1, 1, {10, 10, 80, 30}, "alt", "n");
    TControlEdit* e = g->FormControlEdit();
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->text(), "alt");
    e->setText("neu");
    // A second control clicked while the edit is open writes the first back.
    g->EndFormControlEdit();
    g->EndFormControlEdit();
    EXPECT_EQ(done, std::vector<std::string>{"nEDITneu"});
    EXPECT_EQ(g->Cells(1, 1).find("<B>"), std::string::npos);
    EXPECT_NE(g->Cells(1, 1).find("VALUE=\"neu\""), std::string::npos);
    EXPECT_FALSE(e->isVisible());
}

TEST_F(GridEditorsTest, PasswordFormControlShowsStarsAndStoresTheCharacters) {
    const std::string cell = "<CONTROL TYPE=\"PASSWORD\" ID=\"p\" VALUE=\"\" WIDTH=\"60\">";
    g->SetCells(1, 1, cell);
    g->StartFormControlEdit(cell, "PASSWORD", 1, 1, 1, {10, 10, 80, 30}, "", "p");
    EXPECT_EQ(g->FormControlEdit()->echoMode(), QLineEdit::Password);
    Type(g->FormControlEdit(), "ab");
    Key(g->FormControlEdit(), Qt::Key_Return);
    EXPECT_NE(g->Cells(1, 1).find("VALUE=\"ab\""), std::string::npos);
}

TEST_F(GridEditorsTest, FormComboTakesItsListFromTheEvent) {
    const std::string cell = "<CONTROL TYPE=\"COMBO\" ID=\"c\" VALUE=\"b\" WIDTH=\"60\">";
    g->SetCells(1, 1, cell);
    struct Case {
        bool edit;
        TComboBoxStyle style;
    };
    for (const Case& c : {Case{false, TComboBoxStyle::csDropDownList}, Case{true, TComboBoxStyle::csDropDown}}) {
        g->OnControlComboList = [&](TExtStringGrid*, int, int, const std::string&, const std::string&,
                                    const std::string&, TStringList& values, bool& edit, int& count) {
            values.Add("a");
            values.Add("b");
            edit = c.edit;
            EXPECT_EQ(count, 8);
        };
        g->StartFormControlEdit(g->Cells(1, 1), "COMBO", 1, 1, 1, {10, 10, 80, 30}, "b", "c");
        TControlCombo* cb = g->FormControlCombo();
        EXPECT_EQ(cb->Style(), c.style);
        EXPECT_EQ(cb->currentIndex(), 1);
        EXPECT_EQ(cb->height(), cb->fontMetrics().height() * 10);
        EXPECT_TRUE(g->FormControlEditOpen());
        cb->hidePopup();
        if (c.edit) cb->SetText("frei");
        g->EndFormControlEdit();
        EXPECT_NE(g->Cells(1, 1).find(c.edit ? "VALUE=\"frei\"" : "VALUE=\"b\""), std::string::npos) << g->Cells(1, 1);
    }
}

// ---- moving on after an edit ----

TEST_F(GridEditorsTest, EnterAdvancesWrapsSkipsReadOnlyCellsAndAddsRows) {
    g->Navigation().AdvanceOnEnter = true;
    g->SetFixedCols(1);
    g->SetFixedRows(1);
    g->GetCellProperties(2, 1)->ReadOnly = true;
    Open(1, 1);
    Key(g->TextEditor(), Qt::Key_Return);
    EXPECT_EQ(g->Col(), 3);  // the read-only cell is passed over
    EXPECT_EQ(g->Row(), 1);
    // Enter at the last cell wraps to the first body cell.
    g->FocusCell(3, 4, true);
    g->AdvanceAfterEdit(3, 4, false, true, false, false);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    // AdvanceInsert: OnCanAddRow refusing keeps the rows and goes to the first column.
    g->Navigation().AdvanceInsert = true;
    g->OnCanAddRow = [](TExtStringGrid*, bool& can) { can = false; };
    g->FocusCell(3, 4, true);
    g->AdvanceAfterEdit(3, 4, false, true, false, false);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 4);
    int added = -1;
    g->OnCanAddRow = nullptr;
    g->OnAutoAddRow = [&](TExtStringGrid*, int row) { added = row; };
    g->FocusCell(3, 4, true);
    g->AdvanceAfterEdit(3, 4, false, true, false, false);
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(g->Row(), 5);
    EXPECT_EQ(g->Col(), 1);
}

TEST_F(GridEditorsTest, AdvanceWithoutAnyEditableCellStopsAfterOnePass) {
    g->Navigation().AdvanceOnEnter = true;
    g->OnCanEditCell = [](TExtStringGrid*, int, int, bool& can) { can = false; };
    g->FocusCell(1, 1, true);
    g->AdvanceAfterEdit(1, 1, false, true, false, false);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    // Top to bottom with AdvanceInsert: a new column without an editable cell ends the advance.
    g->Navigation().AdvanceDirection = TAdvanceDirection::adTopBottom;
    g->Navigation().AdvanceInsert = true;
    g->FocusCell(3, 4, true);
    g->AdvanceAfterEdit(3, 4, false, true, false, false);
    EXPECT_EQ(g->ColCount(), 5);
}

TEST_F(GridEditorsTest, AddRowInsertsAboveAVisibleFooter) {
    g->SetCells(0, 4, "Summe");
    g->FloatingFooter().SetVisible(true);
    g->AddRow();
    EXPECT_EQ(g->RowCount(), 6);
    EXPECT_EQ(g->Cells(0, 5), "Summe");
    EXPECT_EQ(g->Cells(0, 4), "");
    g->FloatingFooter().SetVisible(false);
    g->AddRow();
    EXPECT_EQ(g->Cells(0, 5), "Summe");
}

TEST_F(GridEditorsTest, TabNavigateWrapsAndGoesBack) {
    g->SetFixedCols(1);
    g->SetFixedRows(1);
    g->FocusCell(3, 1, true);
    g->TabNavigate(false);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 2);
    g->TabNavigate(true);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 1);
    g->FocusCell(1, 1, true);
    g->TabNavigate(true);
    EXPECT_EQ(g->Col(), 3);
    EXPECT_EQ(g->Row(), 4);
}

// ---- errors from events ----

TEST_F(GridEditorsTest, ThrowingEventsAreReportedAndTheEditorStaysUsable) {
    for (const char* item : {"a", "b"}) g->ComboEditor()->AddItem(item);
    g->OnComboChange = [](TExtStringGrid*, int, int, int, const std::string&) { throw std::runtime_error("combo"); };
    g->OnSpinClick = [](TExtStringGrid*, int, int, int32_t, bool) { throw std::runtime_error("spin"); };
    g->OnCellValidate = [](TExtStringGrid*, int, int, std::string&, bool&) { throw std::runtime_error("validate"); };
    EditorKind(TEditorType::edComboList);
    g->SetCells(1, 1, "a");
    Open(1, 1);
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->ComboEditor(), &wheel);
    EXPECT_TRUE(g->ComboEditor()->isVisible());
    g->HideInplaceEditor();
    EditorKind(TEditorType::edSpinEdit);
    Open(1, 2);
    Key(g->SpinEditor(), Qt::Key_PageUp);
    g->SpinEditor()->OnKeyPress = [](QObject*, char&) { throw std::runtime_error("key"); };
    Type(g->SpinEditor(), "4");
    g->SpinEditor()->OnKeyPress = nullptr;
    EXPECT_TRUE(g->SpinEditor()->isVisible());
    g->SpinEditor()->setText("3");
    Key(g->SpinEditor(), Qt::Key_Return);
    EXPECT_TRUE(g->SpinEditor()->isVisible());
    g->OnCellValidate = nullptr;
    Key(g->SpinEditor(), Qt::Key_Return);
    EXPECT_FALSE(g->SpinEditor()->isVisible());
    EXPECT_EQ(g->Cells(1, 2), "3");
    const std::string all = [&] {
        std::string s;
        for (const std::string& e : errors) s += e + "\n";
        return s;
    }();
    for (const char* what : {"combo", "spin", "validate", "key"}) EXPECT_NE(all.find(what), std::string::npos) << all;
}

}  // namespace

namespace {

// ---- auto-size, tab out of the grid, the form control's Tab, the editor link, history ----

// The text editor shows its text where the cell shows it: at the top, in the middle or at the
// bottom of a tall cell, by the cell's vertical alignment.
TEST_F(GridEditorsTest, TheTextEditorTakesTheCellsVerticalAlignment) {
    g->SetRowHeights(2, 80);
    g->SetCells(2, 2, "text");
    struct Case {
        TVAlignment align;
        int expected;  // where the middle of the text line stands in the cell, in per cent
    };
    for (const Case& c : {Case{TVAlignment::vtaTop, 10}, Case{TVAlignment::vtaCenter, 50}, Case{TVAlignment::vtaBottom, 90}}) {
        g->HideEditor();
        g->OnGetAlignment = [&](TExtStringGrid*, int row, int col, TAlignment&, TVAlignment& v) {
            if (col == 2 && row == 2) v = c.align;
        };
        Open(2, 2);
        TExtInplaceEdit* e = g->TextEditor();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(g->EditorMode());
        const QRect caret = e->cursorRect();
        const int middle = e->viewport()->mapTo(g->viewport(), caret.center()).y();
        const TRect cell = g->CellRect(2, 2);
        EXPECT_NEAR(100 * (middle - cell.Top) / cell.Height(), c.expected, 10) << static_cast<int>(c.align);
    }
}

TEST_F(GridEditorsTest, AutoSizeFitsColumnsAndRowsToTheirTexts) {
    g->SetCells(1, 1, "ein ziemlich langer Text");
    g->SetColWidths(1, 10);
    g->AutoSizeColumn(1, false);
    const int wide = g->ColWidths(1);
    EXPECT_GT(wide, 60);
    g->SetCells(1, 1, "kurz");
    g->AutoSizeColumn(1, true);
    EXPECT_EQ(g->ColWidths(1), wide);  // only grows
    g->AutoSizeColumn(1, false);
    EXPECT_LT(g->ColWidths(1), wide);
    g->SetMaxAutoColWidth(20);
    g->AutoSizeColumn(1, false);
    EXPECT_EQ(g->ColWidths(1), 20);

    g->SetMultilinecells(true);
    g->SetCells(2, 2, "a\r\nb\r\nc");
    EXPECT_EQ(g->MaxLinesInRow(2), 3);
    EXPECT_EQ(g->MaxLinesInRow(1), 1);
    g->AutoSizeRowEx(2, false);
    const int three = g->RowHeights(2);
    g->SetCells(2, 2, "a");
    g->AutoSizeRowEx(2, false);
    EXPECT_LT(g->RowHeights(2), three);
    const QFontMetrics fm(g->Font().ToQFont());
    const int line = fm.height() + fm.height() / 8;
    g->SetRowHeightForLines(3, 4, 4);
    EXPECT_EQ(g->RowHeights(3), 4 * line + 4);
}

TEST_F(GridEditorsTest, TabAtTheLastCellWrapsAndWithTabToNextAtEndLeavesTheGrid) {
    auto* next = new QLineEdit(window.get());
    next->show();
    g->SetFixedCols(1);
    g->SetFixedRows(1);
    g->Navigation().TabToNextAtEnd = true;
    g->setFocus();
    g->FocusCell(3, 4, true);
    g->TabNavigate(false);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(Focus(), next);
}

TEST_F(GridEditorsTest, TabInAFormControlEditWithAdvanceAutoMovesToTheNextCell) {
    const std::string cell = "<CONTROL TYPE=\"EDIT\" ID=\"e\" VALUE=\"x\" WIDTH=\"60\">";
    g->SetCells(1, 1, cell);
    g->Navigation().AdvanceAuto = true;
    g->FocusCell(1, 1, true);
    g->StartFormControlEdit(cell, "EDIT", 1, 1, 1, {10, 10, 80, 30}, "x", "e");
    g->FormControlEdit()->setText("y");
    Key(g->FormControlEdit(), Qt::Key_Tab);
    EXPECT_FALSE(g->FormControlEdit()->isVisible());
    EXPECT_NE(g->Cells(1, 1).find("VALUE=\"y\""), std::string::npos);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 1);
}

class LineLink : public TEditLink {
public:
    QWidget* GetEditControl() override { return edit_; }
    void CreateEditor(QWidget* parent) override {
        if (!edit_) edit_ = new QLineEdit(parent);
    }
    std::string GetEditorValue() override { return FromQString(edit_->text()); }
    void SetEditorValue(const std::string& value) override { edit_->setText(ToQString(value)); }
    QLineEdit* edit_ = nullptr;
};

TEST_F(GridEditorsTest, CustomEditorLinkEditsTheCellAndGivesItsControlBack) {
    LineLink link;
    g->SetEditLink(&link);
    int props = 0;
    g->OnGetEditorProp = [&](TExtStringGrid*, int col, int row, TEditLink* l) {
        EXPECT_EQ(l, &link);
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 2);
        ++props;
    };
    EditorKind(TEditorType::edCustom);
    g->SetCells(1, 2, "vorher");
    Open(1, 2);
    ASSERT_NE(link.edit_, nullptr);
    EXPECT_EQ(g->ActiveEditorControl(), link.edit_);
    EXPECT_EQ(link.edit_->text(), "vorher");
    EXPECT_EQ(props, 1);
    link.edit_->setText("nachher");
    Key(link.edit_, Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 2), "nachher");
    EXPECT_FALSE(link.edit_->isVisible());
    // The grid's event filter is gone: Enter in the control now reaches only the control.
    link.edit_->show();
    link.edit_->setText("frei");
    Key(link.edit_, Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 2), "nachher");
    g->SetEditLink(nullptr);
}

TEST_F(GridEditorsTest, ALinksPopupFormStoresOnDeactivationClosesUnlessKeptOpenAndTheNextEditorClearsTheMark) {
    struct Case {
        bool keepOpen;
        bool closed;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.keepOpen);
        LineLink link;
        link.EditStyle = TEditStyle::esPopup;
        link.PopupKeepOpen = c.keepOpen;
        link.PopupWidth = 120;
        link.PopupHeight = 40;
        g->SetEditLink(&link);
        EditorKind(TEditorType::edCustom);
        g->SetCells(1, 2, "vorher");
        Open(1, 2);
        ASSERT_NE(link.PopupForm, nullptr);
        ASSERT_NE(link.edit_, nullptr);
        EXPECT_TRUE(link.PopupForm->isVisible());
        EXPECT_EQ(link.edit_->parentWidget(), link.PopupForm);
        EXPECT_EQ(link.PopupForm->size(), QSize(120, 40));
        link.edit_->setText("im Fenster");
        g->LinkPopupDeactivate();
        EXPECT_EQ(g->Cells(1, 2), "im Fenster");
        EXPECT_EQ(link.PopupForm->isVisible(), !c.closed);
        EXPECT_EQ(g->PopupDeactivated(), c.closed);
        // The next editor shown clears the mark.
        g->CloseLinkPopup();
        EditorKind(TEditorType::edNormal);
        Open(2, 3);
        EXPECT_FALSE(g->PopupDeactivated());
        g->HideInplaceEditor();
        g->SetEditLink(nullptr);
        delete link.PopupForm;  // with the edit, its child
    }
}

TEST_F(GridEditorsTest, WideCellsAreValidatedThroughOnCellValidateWide) {
    struct Case {
        const char16_t* typed;
        bool valid;
        const char16_t* handlerValue;  // nullptr: the handler leaves the value
        const char16_t* cell;          // after Enter
        int validations;
    };
    const std::vector<Case> cases = {
        {u"neu", true, nullptr, u"neu", 1},
        {u"klein", true, u"KLEIN", u"KLEIN", 1},
        {u"schlecht", false, nullptr, u"alt\u03a9", 1},
        {u"alt\u03a9", true, nullptr, u"alt\u03a9", 0},  // unchanged: no validation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FromQString(QString::fromStdU16String(c.typed)));
        int validations = 0;
        g->OnCellValidateWide = [&](TExtStringGrid*, int col, int row, std::u16string& value, bool& valid) {
            ++validations;
            EXPECT_EQ(col, 1);
            EXPECT_EQ(row, 2);
            EXPECT_EQ(value, c.typed);
            if (c.handlerValue) value = c.handlerValue;
            valid = c.valid;
        };
        g->SetWideCell(1, 2, u"alt\u03a9");
        ASSERT_TRUE(g->IsWideTextCell(1, 2));
        EditorKind(TEditorType::edUniEdit);
        Open(1, 2);
        ASSERT_TRUE(g->UniEditor()->isVisible());
        g->UniEditor()->SetText(c.typed);
        Key(g->UniEditor(), Qt::Key_Return);
        EXPECT_EQ(validations, c.validations);
        EXPECT_EQ(g->GetWideCell(1, 2), c.cell);
        g->HideInplaceEditor();
    }
    g->OnCellValidateWide = nullptr;
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridEditorsTest, ValidationOutcomesStoreRecordNotifyAndReopenForNarrowAndWideCells) {
    // What each outcome leaves behind: the stored text, the undo steps, the change notifications
    // and whether the editor opens again. Narrow cells start as "5", wide ones as "altΩ" (UTF-8
    // here). A wide cell records no undo step and reports a refused value the handler changed even
    // where it came back to the cell's text.
    struct Case {
        bool wide;
        const char* typed;
        bool valid;
        const char* handlerValue;  // nullptr: the handler leaves the value
        const char* cell;          // after Enter
        int undoSteps;
        int cellsChanged;
        bool reopened;
    };
    const std::vector<Case> cases = {
        {false, "9", true, nullptr, "9", 1, 1, false},
        {false, "9", true, "7", "7", 1, 1, false},
        {false, "9", true, "5", "5", 1, 1, false},
        {false, "9", false, nullptr, "5", 0, 0, true},
        {false, "x", false, "korrigiert", "korrigiert", 1, 1, true},
        {false, "x", false, "5", "5", 0, 0, true},
        {true, "neu", true, nullptr, "neu", 0, 1, false},
        {true, "neu", true, "NEU", "NEU", 0, 1, false},
        {true, "neu", false, nullptr, "alt\u03a9", 0, 0, true},
        {true, "x", false, "korrigiert\u03a9", "korrigiert\u03a9", 0, 1, true},
        {true, "x", false, "alt\u03a9", "alt\u03a9", 0, 1, true},
    };
    const auto wide = [](const char* utf8) { return QString::fromUtf8(utf8).toStdU16String(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wide ? "wide " : "narrow ") + c.typed + " -> " +
                     (c.handlerValue ? c.handlerValue : "(kept)"));
        TExtGridUndoRedo undo;
        g->SetUndoRedo(&undo);
        int cellsChanged = 0;
        g->OnCellsChanged = [&](TExtStringGrid*, TRect) { ++cellsChanged; };
        int validations = 0;
        const auto check = [&](int col, int row, auto& value, const auto& typed, const auto& handlerValue,
                               bool& valid) {
            ++validations;
            EXPECT_EQ(col, 1);
            EXPECT_EQ(row, 2);
            EXPECT_EQ(value, typed);
            if (c.handlerValue) value = handlerValue;
            valid = c.valid;
        };
        g->OnCellValidate = [&](TExtStringGrid*, int col, int row, std::string& value, bool& valid) {
            check(col, row, value, std::string(c.typed), std::string(c.handlerValue ? c.handlerValue : ""), valid);
        };
        g->OnCellValidateWide = [&](TExtStringGrid*, int col, int row, std::u16string& value, bool& valid) {
            check(col, row, value, wide(c.typed), wide(c.handlerValue ? c.handlerValue : ""), valid);
        };
        if (c.wide) {
            g->SetWideCell(1, 2, u"alt\u03a9");
            EditorKind(TEditorType::edUniEdit);
            Open(1, 2);
            ASSERT_TRUE(g->UniEditor()->isVisible());
            g->UniEditor()->SetText(wide(c.typed));
            Key(g->UniEditor(), Qt::Key_Return);
            EXPECT_EQ(g->GetWideCell(1, 2), wide(c.cell));
            EXPECT_EQ(g->UniEditor()->isVisible(), c.reopened);
        } else {
            g->SetCells(1, 2, "5");
            EditorKind(TEditorType::edNormal);
            Open(1, 2);
            g->TextEditor()->SetEditText(c.typed);
            Key(g->TextEditor(), Qt::Key_Return);
            EXPECT_EQ(g->Cells(1, 2), c.cell);
            EXPECT_EQ(g->EditorMode(), c.reopened);
        }
        EXPECT_EQ(validations, 1);
        EXPECT_EQ(static_cast<int>(undo.Steps().size()), c.undoSteps);
        if (c.undoSteps > 0) {
            EXPECT_EQ(undo.Steps().back().OrigValue, "5");
            EXPECT_EQ(undo.Steps().back().Value, c.cell);
        }
        EXPECT_EQ(cellsChanged, c.cellsChanged);
        g->HideInplaceEditor();
        g->SetEditPending(false);
        g->SetUndoRedo(nullptr);
    }
    g->OnCellValidate = nullptr;
    g->OnCellValidateWide = nullptr;
    g->OnCellsChanged = nullptr;
    EXPECT_TRUE(errors.empty());
}

TEST_F(GridEditorsTest, LookupHistoryKeepsTypedTexts) {
    g->SetLookupHistory(true);
    EditorKind(TEditorType::edComboEdit);
    Open(1, 1);
    g->ComboEditor()->SetText("neu");
    Key(g->ComboEditor(), Qt::Key_Return);
    EXPECT_GE(g->ComboEditor()->findText("neu"), 0);
    EditorKind(TEditorType::edNormal);
    Open(1, 2);
    g->TextEditor()->SetEditText("getippt");
    auto* other = new QLineEdit(window.get());
    other->show();
    other->setFocus();
    QApplication::processEvents();
    EXPECT_GE(g->LookupItems().IndexOf("getippt"), 0);
}

}  // namespace

namespace {

TEST_F(GridEditorsTest, MovingTheCurrentCellEndsTheTextEdit) {
    g->SetCells(1, 1, "a");
    Open(1, 1);
    ASSERT_TRUE(g->Editing());
    Type(g->TextEditor(), "b");
    g->FocusCell(2, 2, true);
    QApplication::processEvents();
    EXPECT_FALSE(g->EditorMode());
    EXPECT_FALSE(g->Editing());
    EXPECT_FALSE(g->EditorShown());
    EXPECT_EQ(g->Cells(1, 1), "b");
}

}  // namespace

namespace {

TEST_F(GridEditorsTest, DatePickerModesAndEscRestoringFromTheCell) {
    EditorKind(TEditorType::edDateEditUpDown);
    g->SetCells(1, 1, "15.06.2024");
    Open(1, 1);
    EXPECT_TRUE(g->DateEditor()->UpDown());
    double d = 0;
    ASSERT_TRUE(ParseShortDate("15.06.2024", d));
    EXPECT_EQ(g->DateEditor()->DateValue(), d);
    g->DateEditor()->SetDateValue(d + 3);
    Key(g->DateEditor(), Qt::Key_Escape);
    EXPECT_FALSE(g->DateEditor()->isVisible());
    EXPECT_EQ(g->Cells(1, 1), "15.06.2024");
    EditorKind(TEditorType::edTimeEdit);
    g->SetCells(1, 2, "07:30:15");
    Open(1, 2);
    EXPECT_FALSE(g->DateEditor()->UpDown());
    EXPECT_TRUE(g->DateEditor()->TimeKind());
    Key(g->DateEditor(), Qt::Key_Return);
    EXPECT_EQ(g->Cells(1, 2), "07:30:15");
}

}  // namespace

namespace {

TEST_F(GridEditorsTest, TypingLinesIntoTheRichEditorGrowsItsRow) {
    g->SizeWhileTyping().Height = true;
    g->SetRowHeights(1, 20);
    EditorKind(TEditorType::edRichEdit);
    int ends = 0;
    g->OnEndRowSize = [&](TExtStringGrid*, int) { ++ends; };
    Open(1, 1);
    TExtRichEdit* re = g->RichEditor();
    for (int i = 0; i < 3; ++i) {
        Type(re, "Zeile");
        Key(re, Qt::Key_Return, Qt::ShiftModifier, "\r");
    }
    EXPECT_GT(g->RowHeights(1), 20);
    EXPECT_EQ(g->RowHeights(1), re->RequestedHeight() + 5);
    EXPECT_GE(ends, 1);
    g->HideInplaceEditor();
    EXPECT_NE(g->Cells(1, 1).find("Zeile"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(GridEditorsTest, AdvanceOntoACheckBoxCellMovesThereAndReportsTheMove) {
    g->Navigation().AdvanceOnEnter = true;
    g->CreateCellGraphic(2, 1)->CellType = TCellType::ctCheckBox;
    std::vector<std::string> moves;
    g->OnCellChanging = [&](TExtStringGrid*, int oldRow, int oldCol, int newRow, int newCol, bool&) {
        moves.push_back(std::to_string(oldCol) + std::to_string(oldRow) + ">" + std::to_string(newCol) +
                        std::to_string(newRow));
    };
    g->FocusCell(1, 1, true);
    g->AdvanceAfterEdit(1, 1, false, true, false, false);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(moves, (std::vector<std::string>{"11>21", "11>21"}));
    EXPECT_FALSE(g->EditorMode());
}

}  // namespace

namespace {

TEST_F(GridEditorsTest, TabLeavesEveryOwnEditorWithGoTabs) {
    g->SetOptions(g->Options() | goTabs);
    for (TEditorType kind : {TEditorType::edComboEdit, TEditorType::edSpinEdit, TEditorType::edUniEdit,
                             TEditorType::edUnitEditBtn, TEditorType::edDateEdit}) {
        EditorKind(kind);
        Open(1, 1);
        QWidget* control = g->ActiveEditorControl();
        ASSERT_NE(control, nullptr) << static_cast<int>(kind);
        QWidget* focus = Focus();
        ASSERT_TRUE(focus == control || control->isAncestorOf(focus)) << static_cast<int>(kind);
        Key(focus, Qt::Key_Tab);
        EXPECT_FALSE(control->isVisible()) << static_cast<int>(kind);
        EXPECT_EQ(g->Col(), 2) << static_cast<int>(kind);
        EXPECT_FALSE(g->EditorShown());
    }
}

}  // namespace

namespace {

TEST_F(GridEditorsTest, AnOpenEditorFollowsItsCellWhenColumnWidthsChange) {
    for (TEditorType kind : {TEditorType::edSpinEdit, TEditorType::edComboEdit, TEditorType::edEditBtn,
                             TEditorType::edUnitEditBtn, TEditorType::edButton, TEditorType::edUniEdit,
                             TEditorType::edDateEdit, TEditorType::edCheckBox}) {
        for (int c = 0; c < g->ColCount(); ++c) g->SetColWidths(c, 64);
        EditorKind(kind);
        Open(2, 2);
        QWidget* control = kind == TEditorType::edCheckBox ? g->CheckEditor() : g->ActiveEditorControl();
        ASSERT_NE(control, nullptr) << static_cast<int>(kind);
        ASSERT_TRUE(control->isVisible()) << static_cast<int>(kind);
        const QRect before = control->geometry();
        // A wider column left of the cell moves the editor; its own column widens it; a column
        // right of it changes nothing.
        g->SetColWidths(1, 84);
        EXPECT_EQ(control->geometry(), before.translated(20, 0)) << static_cast<int>(kind);
        g->SetColWidths(2, 100);
        EXPECT_EQ(control->geometry(), before.translated(20, 0).adjusted(0, 0, 36, 0)) << static_cast<int>(kind);
        g->SetColWidths(3, 30);
        EXPECT_EQ(control->geometry(), before.translated(20, 0).adjusted(0, 0, 36, 0)) << static_cast<int>(kind);
        g->HideInplaceEditor();
        // A closed editor stays where it was.
        const QRect closed = control->geometry();
        g->SetColWidths(1, 64);
        EXPECT_EQ(control->geometry(), closed) << static_cast<int>(kind);
    }
}

}  // namespace

namespace {

TEST_F(GridEditorsTest, RightToLeftAnOpenEditorFollowsItsMirroredCell) {
    g->setLayoutDirection(Qt::RightToLeft);
    for (int c = 0; c < g->ColCount(); ++c) g->SetColWidths(c, 64);
    EditorKind(TEditorType::edSpinEdit);
    Open(2, 2);
    QWidget* control = g->ActiveEditorControl();
    ASSERT_NE(control, nullptr);
    const QRect before = control->geometry();
    // Wider columns at the cell's right edge and of the cell itself move it to the left.
    g->SetColWidths(1, 84);
    EXPECT_EQ(control->geometry(), before.translated(-20, 0));
    g->SetColWidths(2, 100);
    EXPECT_EQ(control->geometry(), before.translated(-56, 0).adjusted(0, 0, 36, 0));
    g->HideInplaceEditor();
}

}  // namespace
