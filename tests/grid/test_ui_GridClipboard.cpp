// The grid's clipboard: the text, rich-text and private forms on QClipboard, copy, cut, paste,
// the paste events, the progress hooks, AfterPaste, the change report and the smart fill.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "ExtGrid.h"
#include "ExtUtil.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Base classes are constructed before members, so a fixture that derives from this runs App()
// before its grid member exists. A call in the fixture's own constructor body would come too late.
struct AppFirst {
    AppFirst() { App(); }
};

// Records the hooks a paste or copy reaches.
class ClipGrid : public TExtStringGrid {
public:
    // Collects the rectangles the grid reports as changed, in the order they arrive; the last one
    // covers the latest change.
    std::vector<TRect> changes;
    struct Paste {
        TPoint origin;
        TGridRect range;
        bool copy;
    };
    std::vector<Paste> pastes;
    // Pairs of stage and row. The row is -1 for the stages that belong to no single row, such as
    // the start and the end.
    std::vector<std::pair<int, int>> copyProgress, pasteProgress;
    void AfterPaste(TPoint origin, TGridRect range, bool wasCopy) override { pastes.push_back({origin, range, wasCopy}); }
    void CopyProgress(int stage, int row) override { copyProgress.emplace_back(stage, row); }
    void PasteProgress(int stage, int row) override { pasteProgress.emplace_back(stage, row); }

protected:
    void CellsChanged(TRect r) override { changes.push_back(r); }
};

QString ClipText() { return QGuiApplication::clipboard()->text(); }
// The clipboard owns the returned object and replaces it with each new content, so it is fetched
// afresh for every check and not kept.
const QMimeData* Clip() { return QGuiApplication::clipboard()->mimeData(); }
// The name under which Qt carries a Windows clipboard format that has no mime type of its own; the
// quoted part is the format's name.
const QString kCells = QStringLiteral("application/x-qt-windows-mime;value=\"TExtStringGrid Cells\"");

// Replaces the whole clipboard content, so forms from an earlier copy are gone. The clipboard
// takes ownership of the mime object, which must not be deleted here.
void SetClipText(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
}

// The order of the bases matters: App() has run by the time the grid g is built.
struct GridClipboardTest : ::testing::Test, AppFirst {
    ClipGrid g;
    GridClipboardTest() {
        g.SetColCount(5);
        g.SetRowCount(8);
        // Without this option the grid refuses to paste and the paste calls return 0.
        g.SetOptions(g.Options() | goEditing);
    }
    // Both ends are included, so 1 to 6 gives six texts.
    std::vector<std::string> Column(int col, int from, int to) {
        std::vector<std::string> v;
        for (int r = from; r <= to; ++r) v.push_back(g.Cells(col, r));
        return v;
    }
};

}  // namespace

TEST_F(GridClipboardTest, CopyPutsTheTextFormOnTheClipboard) {
    g.SetCells(1, 1, "a");
    g.SetCells(2, 1, "M\xFCller");
    g.SetCells(1, 2, "x\r\ny");
    // Quotes inside a single-line cell are copied unchanged; only the cell with a line break is
    // put in quotes.
    g.SetCells(2, 2, "say \"hi\"");
    g.SetSelection({1, 1, 2, 1});
    g.CopySelectionToClipboard();
    // One row: no line end; the text is Windows-1252 converted at the boundary.
    EXPECT_EQ(ClipText(), QString::fromUtf8("a\tM\u00fcller"));
    // The private form is written only when AllowFmtClipboard is on, which it is not here.
    EXPECT_FALSE(Clip()->hasFormat(kCells));
    EXPECT_EQ(g.CopyOrigin().X, 1);
    EXPECT_EQ(g.CopyOrigin().Y, 1);
    // Two rows: CR LF after every row; a multi-line cell quoted without its CRs.
    g.SetSelection({1, 1, 2, 2});
    // Drops the entries of the first copy, so that the list below holds the second one alone.
    g.copyProgress.clear();
    g.CopySelectionToClipboard();
    EXPECT_EQ(ClipText(), QString::fromUtf8("a\tM\u00fcller\r\n\"x\ny\"\tsay \"hi\"\r\n"));
    // Progress: stage 0, the measuring pass (3: a part of the body), the writing pass, stage 2.
    const std::vector<std::pair<int, int>> expected{{0, -1}, {3, 1}, {3, 2}, {1, 1}, {1, 2}, {2, -1}};
    EXPECT_EQ(g.copyProgress, expected);
}

TEST_F(GridClipboardTest, TextPastesWithEventsAfterPasteAndTheChangeReport) {
    SetClipText(QString::fromUtf8("1\t\u00e4\r\n\"a\nb\"\t4\r\n"));
    std::vector<std::string> seen;
    // The handler may refuse a cell or change its text before it is stored: "4" is refused and
    // leaves its cell empty, and "1" arrives as "one".
    g.OnClipboardBeforePasteCell = [&](TExtStringGrid*, int col, int row, std::string& text, bool& allow) {
        seen.push_back(std::to_string(col) + "," + std::to_string(row) + "=" + text);
        if (text == "4") allow = false;
        if (text == "1") text = "one";
    };
    EXPECT_EQ(g.PasteFromClipboardAt(2, 3), 5);  // four cells and the remainder after the last line break
    EXPECT_EQ(g.Cells(2, 3), "one");
    EXPECT_EQ(g.Cells(3, 3), "\xE4");
    EXPECT_EQ(g.Cells(2, 4), "a\nb");
    EXPECT_EQ(g.Cells(3, 4), "");
    // The empty remainder counts in the return value but does not reach the event.
    EXPECT_EQ(seen.size(), 4u);
    ASSERT_EQ(g.pastes.size(), 1u);
    // The range covers the whole pasted block, columns 2 to 3 and rows 3 to 4, with the refused
    // cell included.
    EXPECT_EQ(g.pastes[0].range, (TGridRect{2, 3, 3, 4}));
    ASSERT_FALSE(g.changes.empty());
    EXPECT_EQ(g.changes.back().Left, 2);
    EXPECT_EQ(g.changes.back().Bottom, 4);
    // The wide event gets the decoded text of a wide cell.
    std::u16string wideSeen;
    g.OnClipboardBeforePasteWideCell = [&](TExtStringGrid*, int, int, std::u16string& text, bool&) { wideSeen = text; };
    // The letter does not exist in Windows-1252, so the cell keeps it in an encoded form. The
    // event sees the letter itself, while the cell holds the encoded text.
    const std::string wide = CellTextFromWide(u"\u0416");
    g.PasteTextAt(1, 1, wide);
    EXPECT_EQ(wideSeen, u"\u0416");
    EXPECT_EQ(g.Cells(1, 1), wide);
}

TEST_F(GridClipboardTest, NothingIsPastedWithoutEditingOrAtANegativeCell) {
    EXPECT_EQ(g.PasteTextAt(-1, 1, "x"), 0);
    g.SetOptions(g.Options() & ~goEditing);
    EXPECT_EQ(g.PasteTextAt(1, 1, "x"), 0);
    EXPECT_EQ(g.Cells(1, 1), "");
    // Lets a paste through although goEditing is off; the same call that gave 0 now writes one
    // cell.
    g.Navigation().AllowClipboardAlways = true;
    EXPECT_EQ(g.PasteTextAt(1, 1, "x"), 1);
    EXPECT_EQ(g.Cells(1, 1), "x");
}

TEST_F(GridClipboardTest, ThreeLinesIntoTheLastRowGrowTheGrid) {
    // Row 7 is the last of eight. The lines go to rows 7, 8 and 9, so the grid grows to ten rows.
    g.PasteTextAt(1, 7, "a\r\nb\r\nc");
    EXPECT_EQ(g.RowCount(), 10);
    EXPECT_EQ(g.Cells(1, 9), "c");
    ClipGrid h;
    h.SetColCount(3);
    h.SetRowCount(3);
    h.SetOptions(h.Options() | goEditing);
    // With growing switched off the count stays at 3, and the third line is dropped.
    h.Navigation().AllowClipboardRowGrow = false;
    h.PasteTextAt(1, 2, "a\r\nb\r\nc");
    EXPECT_EQ(h.RowCount(), 3);
    EXPECT_EQ(h.Cells(1, 3), "b");  // one row past the end is written and shows when the grid grows
    EXPECT_EQ(h.Cells(1, 4), "");
}

TEST_F(GridClipboardTest, CellStreamsTravelWithPropertiesAndPictures) {
    g.Navigation().AllowFmtClipboard = true;
    g.SetCells(1, 1, "red");
    g.GetCellProperties(1, 1)->SetBrushColor(clRed);
    g.SetCells(2, 1, "pic");
    TCellGraphic* graphic = g.CreateCellGraphic(2, 1);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    graphic->CellType = TCellType::ctBitmap;
    graphic->GraphicObject = new TGraphicBitmap(image);
    // Marks the picture as created for this cell. The copy then takes it along, unlike the picture
    // in the next test, where the flag is false.
    graphic->CellCreated = true;
    g.SetSelection({1, 1, 2, 1});
    g.CopySelectionToClipboard();
    ASSERT_TRUE(Clip()->hasFormat(kCells));
    // The text form is written beside the private one, and the picture cell appears in it with its
    // text.
    EXPECT_EQ(ClipText(), QStringLiteral("red\tpic"));

    // Into another grid: the origin is unknown there.
    ClipGrid h;
    h.SetColCount(6);
    h.SetRowCount(6);
    h.SetOptions(h.Options() | goEditing);
    h.Navigation().AllowFmtClipboard = true;
    EXPECT_EQ(h.PasteFromClipboardAt(3, 4), 2);
    EXPECT_EQ(h.Cells(3, 4), "red");
    // The result is null for a cell without properties, so it is asserted before use. The same
    // holds for the graphic and the cast below.
    ASSERT_NE(h.Model().CellProperties(3, 4), nullptr);
    EXPECT_EQ(h.Model().CellProperties(3, 4)->BrushColor(), clRed);
    TCellGraphic* copied = h.GetCellGraphic(4, 4);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->CellType, TCellType::ctBitmap);
    auto* bitmap = dynamic_cast<TGraphicBitmap*>(copied->GraphicObject);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Image.size(), QSize(4, 3));
    EXPECT_EQ(bitmap->Image.pixelColor(1, 1), QColor(Qt::blue));
    ASSERT_EQ(h.pastes.size(), 1u);
    // The second grid has copied nothing itself, so it reports -1 as the column of origin.
    EXPECT_EQ(h.pastes[0].origin.X, -1);
    EXPECT_EQ(h.pastes[0].range, (TGridRect{3, 4, 4, 4}));
    EXPECT_FALSE(h.changes.empty());

    // Into the same grid: the copy origin, and a cut is no copy.
    g.CutSelectionToClipboard();
    EXPECT_EQ(g.Cells(1, 1), "");
    EXPECT_EQ(g.Model().CellProperties(1, 1), nullptr);
    g.PasteFromClipboardAt(1, 5);
    EXPECT_EQ(g.Cells(1, 5), "red");
    ASSERT_EQ(g.pastes.size(), 1u);
    // The grid remembers where its own cut began, and the paste hook gets that cell, with the copy
    // flag false.
    EXPECT_EQ(g.pastes[0].origin.X, 1);
    EXPECT_EQ(g.pastes[0].origin.Y, 1);
    EXPECT_FALSE(g.pastes[0].copy);
}

TEST_F(GridClipboardTest, AForeignGraphicTravelsWithoutItsPicture) {
    g.Navigation().AllowFmtClipboard = true;
    g.SetCells(1, 1, "t");
    // This picture lives on the stack and ends with the test body, before the fixture's grid does.
    // The cell may therefore neither own it nor keep pointing to it, hence the false flag and the
    // removal below.
    TGraphicBitmap foreign(QImage(2, 2, QImage::Format_RGB32));
    TCellGraphic* graphic = g.CreateCellGraphic(1, 1);
    graphic->CellType = TCellType::ctBitmap;
    graphic->GraphicObject = &foreign;
    graphic->CellCreated = false;
    g.SetSelection({1, 1, 1, 1});
    g.CopySelectionToClipboard();
    g.RemoveCellGraphic(1, 1);
    g.PasteFromClipboardAt(3, 3);
    EXPECT_EQ(g.Cells(3, 3), "t");
    // Not even an empty graphic is created: the pasted cell has its text and nothing more.
    EXPECT_EQ(g.GetCellGraphic(3, 3), nullptr);
}

TEST_F(GridClipboardTest, ABrokenPrivateFormEndsThePasteWithTheReadError) {
    g.Navigation().AllowFmtClipboard = true;
    g.SetCells(1, 1, "keep");
    auto* mime = new QMimeData;
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. The stream stops after 24 bytes, before any value for RowCount, and so the read fails.
    mime->setData(kCells, QByteArray("TPF0\x0bTGridPropIO\x00\x08RowCount\x02", 24));
    // A usable text lies beside the broken form. The exception shows that the paste does not fall
    // back to it while the format switch is on.
    mime->setText("text form");
    QGuiApplication::clipboard()->setMimeData(mime);
    EXPECT_THROW(g.PasteFromClipboardAt(1, 1), EStreamReadError);
    // The failed read must leave both the cells and the size of the grid as they were.
    EXPECT_EQ(g.Cells(1, 1), "keep");
    EXPECT_EQ(g.RowCount(), 8);
    // Without the format switch the text form is taken.
    g.Navigation().AllowFmtClipboard = false;
    EXPECT_EQ(g.PasteFromClipboardAt(1, 1), 1);
    EXPECT_EQ(g.Cells(1, 1), "text form");
}

TEST_F(GridClipboardTest, RichTextForm) {
    const std::string rtf = "{\\rtf1\\ansi bold}";
    g.SetCells(1, 1, rtf);
    g.Navigation().AllowRTFClipboard = true;
    g.SetSelection({1, 1, 1, 1});
    g.CopySelectionToClipboard();
    ASSERT_TRUE(Clip()->hasFormat("text/rtf"));
    EXPECT_EQ(Clip()->data("text/rtf").toStdString(), rtf);
    // The text form holds the readable text without the control words.
    EXPECT_EQ(ClipText(), QStringLiteral("bold"));
    // The rich text is written to the cell although the return value is 0, so the result cannot be
    // used to tell whether this form was pasted.
    EXPECT_EQ(g.PasteFromClipboardAt(2, 2), 0);
    EXPECT_EQ(g.Cells(2, 2), rtf);
    // A cell without rich text puts no rich-text form there.
    g.SetCells(3, 3, "plain");
    g.SetSelection({3, 3, 3, 3});
    g.CopySelectionToClipboard();
    // The copy also replaced the old clipboard content, or the rich text of the first copy would
    // still be found.
    EXPECT_FALSE(Clip()->hasFormat("text/rtf"));
}

TEST_F(GridClipboardTest, SmartFillSeriesAndExactFills) {
    g.Navigation().AllowSmartClipboard = true;
    // Two numbers over six selected rows are continued with their difference: 1 and 3 give a step
    // of 2 and end at 11.
    SetClipText("1\r\n3\r\n");
    g.SetSelection({1, 1, 1, 6});
    g.PasteSelectionFromClipboard();
    EXPECT_EQ(Column(1, 1, 6), (std::vector<std::string>{"1", "3", "5", "7", "9", "11"}));
    EXPECT_EQ(g.pasteProgress.front(), (std::pair<int, int>{0, -1}));
    // "a" CR LF "b" pasted into a column of four repeats the block.
    SetClipText("a\r\nb\r\n");
    g.SetSelection({2, 1, 2, 4});
    g.PasteSelectionFromClipboard();
    EXPECT_EQ(Column(2, 1, 4), (std::vector<std::string>{"a", "b", "a", "b"}));
    // Two cells copied as a stream onto two cells: an exact fill, nothing overwritten.
    g.Navigation().AllowFmtClipboard = true;
    g.SetCells(3, 1, "x");
    g.SetCells(3, 2, "y");
    g.SetSelection({3, 1, 3, 2});
    g.CopySelectionToClipboard();
    g.SetSelection({4, 1, 4, 2});
    g.PasteSelectionFromClipboard();
    EXPECT_EQ(Column(4, 1, 2), (std::vector<std::string>{"x", "y"}));
    // One value fills the selection.
    g.Navigation().AllowFmtClipboard = false;
    SetClipText("z");
    g.SetSelection({1, 7, 3, 7});
    g.PasteSelectionFromClipboard();
    EXPECT_EQ(g.Cells(2, 7), "z");
    EXPECT_EQ(g.Cells(3, 7), "z");
}

TEST_F(GridClipboardTest, TheSelectionWidensOverMergedBlocks) {
    g.SetCells(1, 1, "base");
    g.MergeCellBlock(1, 1, 2, 2);
    // Selects only the lower right cell of the block; the selection must grow back to the base
    // cell at 1, 1.
    g.SetSelection({2, 2, 2, 2});
    g.ExtendSelectionOverMergedCells();
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 2, 2}));
}

TEST_F(GridClipboardTest, DisjunctRowsCopyAndCut) {
    g.MouseActions().DisjunctRowSelect = true;
    for (int r = 1; r < 4; ++r) g.SetCells(1, r, "r" + std::to_string(r));
    // One flag for each of the eight rows, all cleared first. Setting 1 and 3 selects two rows
    // with a gap between them.
    g.RowSelectFlags().assign(8, 0);
    g.RowSelectFlags()[1] = 1;
    g.RowSelectFlags()[3] = 1;
    // Column 0 is fixed and left out, so each row gives columns 1 to 4: one text and three tabs.
    g.SetIncludeFixedCells(false);
    g.SetFixedCols(1);
    g.CutSelectionToClipboard();
    EXPECT_EQ(ClipText(), QStringLiteral("r1\t\t\t\r\nr3\t\t\t\r\n"));
    EXPECT_EQ(g.Cells(1, 1), "");
    // The row between the two selected ones is neither copied nor cleared.
    EXPECT_EQ(g.Cells(1, 2), "r2");
    EXPECT_EQ(g.Cells(1, 3), "");
}

TEST_F(GridClipboardTest, TheStreamAndRichTextCopiesKeepWhatTheClipboardHolds) {
    SetClipText("there before");
    g.SetCells(1, 1, "{\\rtf1 r}");
    // Unlike CopySelectionToClipboard, these two calls add their form to what is there. After
    // both, the clipboard holds the old text, the private form and the rich text together.
    g.CopyCellStreamToClipboard({1, 1, 1, 1});
    g.CopyRtfCellToClipboard(1, 1);
    EXPECT_EQ(ClipText(), QStringLiteral("there before"));
    EXPECT_TRUE(Clip()->hasFormat(kCells));
    EXPECT_EQ(Clip()->data("text/rtf"), QByteArray("{\\rtf1 r}"));
}
