// The string grid's cell graphics, check boxes, radio groups and typed values.

#include <gtest/gtest.h>

#include "ExtGrid.h"
#include "canvas.h"
#include "gui_app.h"

using namespace components;
using namespace krbsw_test;

namespace {

// Checks what a string grid stores and reports for cells that carry a graphic (check box, radio
// group, picture, button, rotated text), and how cell text turns into numbers, dates and stored
// text. The fixture builds a fresh grid for each test once App() has run, since the grid is a
// widget and Qt wants its application object first. Tests put a graphic on a cell with Make, fill
// in its fields by hand, then ask the grid for state, text or size. Pictures local to a test are
// taken off the graphic before the test ends, because the fixture's grid outlives the test body.
struct ExtGridGraphicsTest : ::testing::Test {
    ExtGridGraphicsTest() {
        App();
        g = std::make_unique<TExtStringGrid>();
    }
    std::unique_ptr<TExtStringGrid> g;
    // Sets nothing but the type, so a test fills in whatever other fields that type reads. The
    // returned pointer refers to the graphic in the grid, so later changes through it take effect
    // at once.
    TCellGraphic* Make(int col, int row, TCellType type) {
        TCellGraphic* graphic = g->CreateCellGraphic(col, row);
        graphic->CellType = type;
        return graphic;
    }
};

TEST_F(ExtGridGraphicsTest, GraphicsAreCreatedQueriedAndRemoved) {
    // Row -1 lies outside the grid and still answers ctEmpty, the same as a real cell without a
    // graphic.
    EXPECT_EQ(g->GetCellType(1, -1), TCellType::ctEmpty);
    EXPECT_EQ(g->GetCellType(1, 1), TCellType::ctEmpty);
    EXPECT_FALSE(g->RemoveCellGraphic(1, 1));
    // The comment text lives in the graphic, apart from the cell text: Cells(1, 1) stays empty
    // while GetCellComment returns "note".
    Make(1, 1, TCellType::ctComment)->CellText = "note";
    EXPECT_EQ(g->Cells(1, 1), "");
    std::string comment;
    EXPECT_TRUE(g->GetCellComment(1, 1, comment));
    EXPECT_EQ(comment, "note");
    EXPECT_EQ(g->GetCellPayload(1, 1), -1);
    // A type that doesn't match removes nothing; the call with ctComment below still finds the
    // graphic.
    EXPECT_FALSE(g->RemoveCellGraphicOfType(1, 1, TCellType::ctRotated));
    // Counted before the removal, so the drop by exactly one shows that the record itself is given
    // up and not merely unlinked from the cell.
    const std::size_t owned = g->OwnedRecords().Count();
    EXPECT_TRUE(g->RemoveCellGraphicOfType(1, 1, TCellType::ctComment));
    EXPECT_EQ(g->OwnedRecords().Count(), owned - 1);
    EXPECT_EQ(g->GetCellType(1, 1), TCellType::ctEmpty);
    // A virtual check box is only detached.
    TCellGraphic* virt = Make(2, 2, TCellType::ctVirtCheckBox);
    EXPECT_TRUE(g->RemoveCellGraphic(2, 2));
    EXPECT_TRUE(g->OwnedRecords().Owns(virt));
    int angle = 0;
    Make(3, 3, TCellType::ctRotated)->CellAngle = 90;
    EXPECT_TRUE(g->GetRotation(3, 3, angle));
    EXPECT_EQ(angle, 90);
}

TEST_F(ExtGridGraphicsTest, CheckBoxes) {
    Make(1, 1, TCellType::ctCheckBox);
    Make(2, 1, TCellType::ctDataCheckBox);
    // A data check box takes its state from the cell text, while the plain box in column 1 keeps
    // its state without any text being set.
    g->SetCells(2, 1, "maybe");
    // Starts as true so that the false expected below can only come from GetCheckState writing to
    // it.
    bool ticked = true;
    EXPECT_TRUE(g->GetCheckState(1, 1, ticked));
    EXPECT_FALSE(ticked);
    EXPECT_TRUE(g->ToggleCheckBox(1, 1, false));
    EXPECT_TRUE(g->GetCheckState(1, 1, ticked) && ticked);
    // A data check box whose text is neither check text becomes checked.
    EXPECT_TRUE(g->ToggleCheckBox(2, 1, false));
    EXPECT_EQ(g->Cells(2, 1), "Y");
    EXPECT_TRUE(g->ToggleCheckBox(2, 1, false));
    EXPECT_EQ(g->Cells(2, 1), "N");
    // The handler refuses every edit. With true as the last argument ToggleCheckBox obeys it: the
    // call returns false and the text stays "N".
    g->OnCanEditCell = [](TExtStringGrid*, int, int, bool& canEdit) { canEdit = false; };
    EXPECT_FALSE(g->ToggleCheckBox(2, 1, true));
    EXPECT_EQ(g->Cells(2, 1), "N");
    // Cell (3, 1) has no check box, so there is nothing to toggle and the result is false.
    EXPECT_FALSE(g->ToggleCheckBox(3, 1, false));
    EXPECT_TRUE(g->HasCheckBox(2, 1));
    EXPECT_TRUE(g->IsControlCell(1, 1));
    // The refusing handler is still installed, yet the column call turns "N" into "Y": CheckColumn
    // isn't held back by OnCanEditCell.
    g->CheckColumn(2);
    EXPECT_EQ(g->Cells(2, 1), "Y");
    g->UncheckColumn(1);
    EXPECT_TRUE(g->GetCheckState(1, 1, ticked));
    EXPECT_FALSE(ticked);
    // The stored text of an empty check box cell is its check text.
    std::string text;
    g->GetStoreText(1, 1, text);
    EXPECT_EQ(text, "N");
}

TEST_F(ExtGridGraphicsTest, RadioCells) {
    TCellGraphic* radio = Make(1, 1, TCellType::ctRadio);
    auto* items = new TStringList;
    for (const char* s : {"a", "b", "c"}) items->Add(s);
    radio->GraphicObject = items;
    radio->CellCreated = true;
    // The last of the three items is current, so advancing wraps round: from index 2 to index 0,
    // and the cell text becomes "a".
    radio->CellIndex = 2;
    g->AdvanceRadio(1, 1, false);
    int index = -1;
    EXPECT_TRUE(g->GetRadioIndex(1, 1, index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(g->Cells(1, 1), "a");
    EXPECT_TRUE(g->IsRadioCell(1, 1));
    EXPECT_EQ(g->GetRadioItems(1, 1), items);
    // Without an index the cell text names the item.
    radio->CellIndex = -1;
    // "b" is item 1, so the next item is 2 and the text becomes "c". CellIndex stays at -1, which
    // leaves the text as the only record of the choice.
    g->SetCells(1, 1, "b");
    g->AdvanceRadio(1, 1, false);
    EXPECT_EQ(g->Cells(1, 1), "c");
    EXPECT_EQ(radio->CellIndex, -1);
    // A radio cell without items changes nothing.
    TCellGraphic* empty = Make(2, 1, TCellType::ctRadio);
    // An empty list must not lead to a step modulo zero or a read of item 0; both the text "x" and
    // the index stay as they were.
    empty->GraphicObject = new TStringList;
    empty->CellCreated = true;
    g->SetCells(2, 1, "x");
    g->AdvanceRadio(2, 1, false);
    EXPECT_EQ(g->Cells(2, 1), "x");
    EXPECT_EQ(empty->CellIndex, 0);
    // Here the graphic has no list object at all, unlike the empty list above, and the text stays
    // empty.
    Make(3, 1, TCellType::ctRadio);
    g->AdvanceRadio(3, 1, false);
    EXPECT_EQ(g->Cells(3, 1), "");
}

TEST_F(ExtGridGraphicsTest, TypedValues) {
    // The expected values count only where their flag is true; where it is false the getter must
    // throw instead.
    struct Case {
        std::string text;
        bool isInt;
        int64_t intValue;
        bool isFloat;
        double floatValue;
    };
    // Empty text and a lone minus sign read as zero in both getters. The comma is the decimal sign
    // and the dot groups thousands, so "1.234,5" is 1234.5 as a float and is refused as an
    // integer.
    for (const Case& c : std::vector<Case>{{"", true, 0, true, 0},
                                           {"-", true, 0, true, 0},
                                           {"42", true, 42, true, 42},
                                           {"-7", true, -7, true, -7},
                                           {"1.234,5", false, 0, true, 1234.5},
                                           {"abc", false, 0, false, 0},
                                           {"1,5", false, 0, true, 1.5}}) {
        g->SetCells(1, 1, c.text);
        if (c.isInt)
            EXPECT_EQ(g->GetCellInt(1, 1), c.intValue) << c.text;
        else
            EXPECT_THROW(g->GetCellInt(1, 1), EExtGridError) << c.text;
        if (c.isFloat) {
            EXPECT_DOUBLE_EQ(g->GetCellFloat(1, 1), c.floatValue) << c.text;
        } else {
            // The message matters as well as the type, so the exception is caught by hand;
            // ADD_FAILURE reports the case where nothing was thrown.
            try {
                g->GetCellFloat(1, 1);
                ADD_FAILURE() << c.text;
            } catch (const EExtGridError& e) {
                EXPECT_STREQ(e.what(), "Cell does not contain a float value");
            }
        }
        // Reading a value, whether it works or throws, must leave the cell text as it was.
        EXPECT_EQ(g->Cells(1, 1), c.text);
    }
    try {
        // The cell still holds the last case, "1,5", for which the loop has already required an
        // exception; this time its message is compared.
        g->GetCellInt(1, 1);
    } catch (const EExtGridError& e) {
        EXPECT_STREQ(e.what(), "Cell does not contain integer value");
    }
    // Without a format set by the test, 1.5 is written with two decimals.
    g->SetCellFloat(1, 1, 1.5);
    EXPECT_EQ(g->Cells(1, 1), "1,50");
    // The number comes out as "1.234,500", nine characters and so longer than the width of 8: the
    // width pads but doesn't cut. The text after the directive is copied as it stands.
    g->SetFloatFormat("%8.3n EUR");
    g->SetCellFloat(1, 1, 1234.5);
    EXPECT_EQ(g->Cells(1, 1), "1.234,500 EUR");
    // The %s directives have no string to show and add nothing; the number still reaches %n.
    g->SetFloatFormat("%s%s%n");
    g->SetCellFloat(1, 1, 2.5);
    EXPECT_EQ(g->Cells(1, 1), "2,5");
    // Day zero of the date type is 30.12.1899. It is written like other dates until
    // SetWriteZeroDates(false), after which the same call empties the cell.
    g->SetCellDate(1, 1, 0);
    EXPECT_EQ(g->Cells(1, 1), "30.12.1899");
    g->SetWriteZeroDates(false);
    g->SetCellDate(1, 1, 0);
    EXPECT_EQ(g->Cells(1, 1), "");
}

TEST_F(ExtGridGraphicsTest, FormattedAndStoredTexts) {
    g->SetCells(1, 1, "2,5");
    g->SetCells(2, 1, "<b>bold</b>");
    std::string text;
    g->GetFormattedText(1, 1, text);
    EXPECT_EQ(text, "2,5");
    // The handler chooses by column: "2,5" in column 1 is shown as "2,500", while column 2 isn't
    // treated as a float.
    g->OnGetFloatFormat = [](TExtStringGrid*, int col, int, bool& isFloat, std::string& format) {
        isFloat = col == 1;
        format = "%.3f";
    };
    g->GetFormattedText(1, 1, text);
    EXPECT_EQ(text, "2,500");
    g->GetStoreText(2, 1, text);
    EXPECT_EQ(text, "<b>bold</b>");
    // Only the stored text loses its tags, "<b>bold</b>" becoming "bold"; the same call just above
    // returned them.
    g->SetKeepMarkupOnSave(false);
    g->GetStoreText(2, 1, text);
    EXPECT_EQ(text, "bold");
    // The float format handler is still in place and would give "2,500", so "2,5" shows that the
    // stored text now skips the formatting.
    g->SetSaveFormattedText(false);
    g->GetStoreText(1, 1, text);
    EXPECT_EQ(text, "2,5");
}

TEST_F(ExtGridGraphicsTest, HiddenRowValues) {
    g->SetRowCount(6);
    // Rows 1 to 5 hold "1,5" to "5,5", so a value tells which row it was read from.
    for (int r = 1; r < 6; ++r) g->SetCells(1, r, std::to_string(r) + ",5");
    g->HideRowRange(2, 3);
    // Rows 2 and 3 are hidden, but the row number here still counts them: row 3 gives 3.5 and row
    // 4 gives 4.5, with no shift by two.
    EXPECT_DOUBLE_EQ(g->GetAllCellFloat(1, 3), 3.5);
    EXPECT_DOUBLE_EQ(g->GetAllCellFloat(1, 4), 4.5);
    EXPECT_EQ(g->GetCellTextInRealRow(1, 2), "2,5");
}

// Width and height differ so that a swapped or dropped dimension shows up in the expected sizes.
// It is a TObject as well, so it fits GraphicObject.
struct SizedPicture : TObject, TPictureSize {
    int PictureWidth() const override { return 30; }
    int PictureHeight() const override { return 20; }
};

TEST_F(ExtGridGraphicsTest, GraphicSizes) {
    SizedPicture picture;
    auto* items = new TStringList;
    items->Add("eins");
    items->Add("zwei");
    struct Case {
        const char* name;
        TCellType type;
        std::string text;
        TCellHAlign h;
        TCellVAlign v;
        bool flag;
        int index;
        TPoint size;  // X -1: computed below
    };
    const int check = g->ControlLook().CheckSize();
    // A graphic reserves room only where the text must give way. A 30 x 20 bitmap sharing its
    // place with text reports 0 x 0, one before the text reports its width alone, one under the
    // text its height alone. For buttons CellIndex packs the height above the width: (18 << 16) |
    // 40 is 40 wide and 18 high. With vaFull the row height replaces the graphic's own.
    const std::vector<Case> cases = {
        {"bitmap alone", TCellType::ctBitmap, "", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {30, 20}},
        {"bitmap over text", TCellType::ctBitmap, "t", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {0, 0}},
        {"bitmap before text", TCellType::ctBitmap, "t", TCellHAlign::haBeforeText, TCellVAlign::vaTop, false, 0, {30, 0}},
        {"bitmap under text", TCellType::ctBitmap, "t", TCellHAlign::haLeft, TCellVAlign::vaUnderText, false, 0, {0, 20}},
        {"icon with text", TCellType::ctIcon, "t", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {0, 20}},
        {"check box", TCellType::ctCheckBox, "t", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {check, check}},
        {"virtual check box", TCellType::ctVirtCheckBox, "", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {check, check}},
        {"button", TCellType::ctButton, "", TCellHAlign::haLeft, TCellVAlign::vaTop, false, (18 << 16) | 40, {40, 18}},
        {"button after text", TCellType::ctButton, "t", TCellHAlign::haAfterText, TCellVAlign::vaTop, false, (18 << 16) | 40, {40, 0}},
        {"pie", TCellType::ctProgressPie, "", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {20, 20}},
        {"rotated", TCellType::ctRotated, "", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {0, 0}},
        {"progress", TCellType::ctProgress, "", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {0, 0}},
        {"full height", TCellType::ctProgressPie, "", TCellHAlign::haLeft, TCellVAlign::vaFull, false, 0, {20, g->RowHeights(1)}},
        {"image list without images", TCellType::ctImageList, "", TCellHAlign::haLeft, TCellVAlign::vaTop, false, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        TCellGraphic* graphic = Make(1, 1, c.type);
        // Both fields get the same picture so that one loop serves bitmap and icon cells alike.
        graphic->GraphicObject = &picture;
        graphic->Icon = &picture;
        graphic->CellHAlign = c.h;
        graphic->CellVAlign = c.v;
        graphic->CellIndex = c.index;
        g->SetCells(1, 1, c.text);
        EXPECT_EQ(g->GetCellGraphicSize(1, 1), c.size) << c.name;
        // The picture is a local object and the grid lives on after the test, so the graphic must
        // not keep pointing at it.
        graphic->GraphicObject = nullptr;
        graphic->Icon = nullptr;
    }
    // A radio group measured with the grid's font.
    TCellGraphic* radio = Make(2, 1, TCellType::ctRadio);
    radio->GraphicObject = items;
    radio->CellCreated = true;
    // One pixel is enough, as the canvas only measures text here.
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas canvas(&scratch);
    canvas.Font = g->Font();
    const int line = canvas.TextHeight("gh");
    const int w1 = canvas.TextWidth("eins"), w2 = canvas.TextWidth("zwei");
    // Stacked items take the widest item plus 12, and one line each. With CellBoolean set they
    // stand side by side and the widths add up: words 25 and 30 wide would give 42 stacked and 79
    // in a row.
    EXPECT_EQ(g->GetCellGraphicSize(2, 1), (TPoint{12 + std::max(w1, w2), 2 * line}));
    radio->CellBoolean = true;
    EXPECT_EQ(g->GetCellGraphicSize(2, 1), (TPoint{w1 + 12 + w2 + 12, line}));
}

TEST_F(ExtGridGraphicsTest, PreciseCheckBoxHit) {
    TCellGraphic* box = Make(1, 1, TCellType::ctCheckBox);
    // Without PreciseCheckBoxCheck the position is ignored: a point far outside still counts, as
    // long as the cell has a check box.
    EXPECT_TRUE(g->IsOnCheckBox(1, 1, -100, -100));
    EXPECT_FALSE(g->IsOnCheckBox(2, 1, 0, 0));
    g->MouseActions().PreciseCheckBoxCheck = true;
    const TRect r = g->CellRect(1, 1);
    // Now the point must lie on the box, which sits at the top left by default: 3 pixels in is a
    // hit, the right edge of the cell is not.
    EXPECT_TRUE(g->IsOnCheckBox(1, 1, r.Left + 3, r.Top + 3));
    EXPECT_FALSE(g->IsOnCheckBox(1, 1, r.Right - 2, r.Top + 3));
    // Moving the box to the bottom moves the hit area with it, so the earlier hit becomes a miss.
    box->CellVAlign = TCellVAlign::vaBottom;
    EXPECT_FALSE(g->IsOnCheckBox(1, 1, r.Left + 3, r.Top + 3));
    EXPECT_TRUE(g->IsOnCheckBox(1, 1, r.Left + 3, r.Bottom - 4));
}

TEST_F(ExtGridGraphicsTest, PrintSizesAndLayout) {
    SizedPicture picture;
    TCellGraphic* bitmap = Make(1, 1, TCellType::ctBitmap);
    bitmap->GraphicObject = &picture;
    g->SetCells(1, 1, "text");
    // The print size gives the full 30 x 20 even beside text, where the screen size is 0 x 0, and
    // the factor 2.0 doesn't scale it. The 50 x 10 button below behaves the same way.
    EXPECT_EQ(g->GetCellGraphicPrintSize(1, 1, 2.0, 100, 100), (TPoint{30, 20}));
    EXPECT_EQ(g->GetCellGraphicSize(1, 1), (TPoint{0, 0}));
    auto layout = g->GetCellGraphicLayout(1, 1);
    EXPECT_EQ(layout.Graphic, bitmap);
    EXPECT_TRUE(layout.TextBeside);
    bitmap->GraphicObject = nullptr;
    Make(2, 1, TCellType::ctButton)->CellIndex = (10 << 16) | 50;
    EXPECT_EQ(g->GetCellGraphicPrintSize(2, 1, 2.0, 100, 100), (TPoint{50, 10}));
    Make(3, 1, TCellType::ctDataCheckBox);
    layout = g->GetCellGraphicLayout(3, 1);
    EXPECT_FALSE(layout.TextBeside);
    EXPECT_EQ(layout.Width, g->ControlLook().CheckSize());
    // A cell without a graphic yields a null Graphic and a zero print size, so callers have to
    // test the pointer.
    EXPECT_EQ(g->GetCellGraphicLayout(4, 1).Graphic, nullptr);
    EXPECT_EQ(g->GetCellGraphicPrintSize(4, 1, 1.0, 10, 10), (TPoint{0, 0}));
}

TEST_F(ExtGridGraphicsTest, ImageListGraphicSizes) {
    TImageList images(16, 12);
    QImage picture(16, 12, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    for (int i = 0; i < 3; ++i) images.Add(picture);
    g->SetGridImages(&images);
    auto* three = new TIntList(1, 1);
    // Three images of 16 x 12 measure 16 x 36 when stacked and 48 x 12 when side by side.
    for (int i : {0, 1, 2}) three->AddValue(i);
    struct Case {
        const char* name;
        TCellType type;
        std::string text;
        TCellHAlign h;
        bool flag;
        TPoint size;
        TPoint printSize;
    };
    // Screen and print sizes differ in one case: a data image sharing its place with the text
    // reserves no width on screen but 16 in print.
    const std::vector<Case> cases = {
        {"image alone", TCellType::ctImageList, "", TCellHAlign::haLeft, false, {16, 12}, {16, 12}},
        {"image over text", TCellType::ctImageList, "t", TCellHAlign::haLeft, false, {0, 12}, {0, 12}},
        {"image before text", TCellType::ctImageList, "t", TCellHAlign::haBeforeText, false, {16, 12}, {16, 12}},
        {"image after text", TCellType::ctImageList, "t", TCellHAlign::haAfterText, false, {16, 12}, {16, 12}},
        {"data image", TCellType::ctDataImage, "1", TCellHAlign::haLeft, false, {0, 12}, {16, 12}},
        {"data image before text", TCellType::ctDataImage, "1", TCellHAlign::haBeforeText, false, {16, 12}, {16, 12}},
        {"images stacked", TCellType::ctImages, "", TCellHAlign::haLeft, false, {16, 36}, {16, 36}},
        {"images side by side", TCellType::ctImages, "", TCellHAlign::haLeft, true, {48, 12}, {48, 12}},
    };
    for (const Case& c : cases) {
        TCellGraphic* graphic = Make(1, 1, c.type);
        graphic->CellHAlign = c.h;
        graphic->CellBoolean = c.flag;
        // An index outside the list does not change the size: it depends on the list only.
        graphic->CellIndex = 7;
        if (c.type == TCellType::ctImages) graphic->GraphicObject = three;
        g->SetCells(1, 1, c.text);
        EXPECT_EQ(g->GetCellGraphicSize(1, 1), c.size) << c.name;
        EXPECT_EQ(g->GetCellGraphicPrintSize(1, 1, 1.0, 100, 100), c.printSize) << c.name;
        // The list is shared between cases and deleted by the test, so no graphic may still hold
        // it by then.
        graphic->GraphicObject = nullptr;
    }
    delete three;
    // Detaches the local image list before it is destroyed, and also sets up the last check:
    // without a list the size is zero.
    g->SetGridImages(nullptr);
    Make(1, 1, TCellType::ctImageList);
    EXPECT_EQ(g->GetCellGraphicSize(1, 1), (TPoint{0, 0}));
}

}  // namespace
