/*
 * Holds the state behind the grid's look, printing and sorting in small objects that each keep a
 * pointer to the host grid, plus a sized bitmap object that needs no grid. Values reach the grid
 * in two ways: some setters store and then call Invalidate on the host, while public fields and
 * the remaining setters only store, so their change shows when something else causes a repaint or
 * the next operation reads it. Setters that take an image store a deep copy, and getters hand out
 * const references into the settings object, valid only as long as that object lives.
 */
#pragma once
// The grid's settings objects that hold bitmaps or fonts: the tree's node look, the print, sort,
// background and control-look settings, and the bitmap a cell graphic shows. They belong to
// TExtStringGrid (ExtGrid.h), which includes this header.

#include <QImage>
#include <string>

#include "../ExtGrid.h"
#include "../ExtObj.h"
#include "ExtObj.h"
#include "PictureContainer.h"

namespace components {

// ---- settings with bitmaps or fonts (bitmaps and fonts are copied, never kept) ----

class TCellNode {
public:
    // The pointer is kept without a null check and the repainting setters call through it, so the
    // grid must be non-null and must outlive this object. The same holds for the other settings
    // classes here that repaint.
    explicit TCellNode(TGridSettingsHost* grid) : grid_(grid) {}
    // Plain field: assigning it requests no repaint, unlike SetTreeColor.
    TColor Color = clSilver;
    TNodeType NodeType() const { return nodeType_; }
    void SetNodeType(TNodeType value);
    TColor NodeColor = clBlack;
    const QImage& ExpandGlyph() const { return expandGlyph_; }
    // Stores without calling Invalidate, and SetContractGlyph does the same, so code that swaps a
    // glyph on a visible grid has to trigger the redraw itself.
    void SetExpandGlyph(const QImage& value) { expandGlyph_ = value.copy(); }
    bool ExpandOne = false;
    const QImage& ContractGlyph() const { return contractGlyph_; }
    void SetContractGlyph(const QImage& value) { contractGlyph_ = value.copy(); }
    bool ShowTree() const { return showTree_; }
    void SetShowTree(bool value);
    bool ShowTreeFull() const { return showTreeFull_; }
    void SetShowTreeFull(bool value);
    int NodeIndent() const { return nodeIndent_; }
    void SetNodeIndent(int value);
    TColor TreeColor() const { return treeColor_; }
    void SetTreeColor(TColor value);

private:
    TGridSettingsHost* grid_;
    TNodeType nodeType_ = TNodeType::cnXP;
    QImage expandGlyph_;
    QImage contractGlyph_;
    bool showTree_ = true;
    bool showTreeFull_ = true;
    int nodeIndent_ = 12;
    TColor treeColor_ = clSilver;
};

// Nothing in this class repaints the grid: the host pointer is only handed out through Grid(), and
// the setters just store their value.
class TPrintSettings {
public:
    explicit TPrintSettings(TGridSettingsHost* grid) : grid_(grid) {}
    TGridSettingsHost* Grid() const { return grid_; }
    TPrintPosition Time = TPrintPosition::ppNone;
    TPrintPosition Date = TPrintPosition::ppNone;
    TPrintPosition PageNr = TPrintPosition::ppNone;
    std::string PageNumSep = "/";
    std::string DateFormat = "dd/mm/yyyy";
    TPrintPosition Title = TPrintPosition::ppNone;
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& value) { font_ = value; }
    const TFont& HeaderFont() const { return headerFont_; }
    void SetHeaderFont(const TFont& value) { headerFont_ = value; }
    const TFont& FooterFont() const { return footerFont_; }
    void SetFooterFont(const TFont& value) { footerFont_ = value; }
    TPrintBorders Borders = TPrintBorders::pbSingle;
    TPenStyle BorderStyle = TPenStyle::psSolid;
    std::string TitleText;
    const TStringList& TitleLines() const { return titleLines_; }
    // Goes through Assign on the list already held, so the reference TitleLines() returned earlier
    // stays bound to the same object and sees the new lines.
    void SetTitleLines(const TStringList& value) { titleLines_.Assign(value); }
    bool Centered = true;
    bool RepeatFixedRows = false;
    bool RepeatFixedCols = false;
    int FooterSize = 0;
    int HeaderSize = 0;
    int LeftSize = 0;
    int RightSize = 0;
    int ColumnSpacing = 0;
    int RowSpacing = 0;
    int TitleSpacing = 0;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    std::string PagePrefix;
    std::string PageSuffix;
    // The size and its switch are independent: setting FixedHeight leaves UseFixedHeight as it
    // was, and the same goes for the width pair. Set both.
    int FixedHeight = 0;
    bool UseFixedHeight = false;
    int FixedWidth = 0;
    bool UseFixedWidth = false;
    TFitToPage FitToPage = TFitToPage::fpNever;
    bool NoAutoSize = false;
    bool PrintGraphics = false;
    std::string JobName;
    bool NoAutoSizeRow = false;
    int PageNumberOffset = 0;
    int MaxPagesOffset = 0;
    const TFont& FixedFont() const { return fixedFont_; }
    void SetFixedFont(const TFont& value) { fixedFont_ = value; }
    bool UseDisplayFont = true;

    // Copies every published field, fonts and title lines by content.
    void Assign(const TPrintSettings& source);

private:
    TGridSettingsHost* grid_;
    TFont font_;
    TFont headerFont_;
    TFont footerFont_;
    TStringList titleLines_;
    TFont fixedFont_;
};

// Read by the sort methods of TExtStringGrid at the moment they run. Changing Column, Direction or
// a flag here does not reorder rows; a new sort has to be started.
class TSortSettings {
public:
    explicit TSortSettings(TGridSettingsHost* grid) : grid_(grid) {}
    bool AutoSortForGrouping = true;
    bool AutoColumnMerge = false;
    int Column = 0;
    bool Show() const { return show_; }
    void SetShow(bool value);
    bool IndexShow = false;
    TColor IndexColor = clYellow;
    // When true, rows equal on the sort column are compared on the columns to its right, or on the
    // next entries of the sort index list in an indexed sort. When false, the first column alone
    // decides.
    bool Full = true;
    // When true, sorting by prepared keys is used only if the sort has a single entry and that
    // entry is Column; otherwise rows are compared pair by pair.
    bool SingleColumn = false;
    // Switches on the special placing of cells whose display text is empty. The sort code consults
    // BlankPos only while this is true.
    bool IgnoreBlanks = false;
    TSortBlankPosition BlankPos = TSortBlankPosition::blFirst;
    // Picks the starting style for a column, automatic or alphabetic, before the column's own
    // format is asked. Automatic derives the style from the cell contents.
    bool AutoFormat = true;
    // Applies to sorts on Column and inside nodes. An indexed sort ignores it, since each entry of
    // the index list carries its own direction.
    TSortDirection Direction = TSortDirection::sdAscending;
    const QImage& UpGlyph() const { return upGlyph_; }
    void SetUpGlyph(const QImage& v) { upGlyph_ = v.copy(); }
    const QImage& DownGlyph() const { return downGlyph_; }
    void SetDownGlyph(const QImage& v) { downGlyph_ = v.copy(); }
    const QImage& IndexUpGlyph() const { return indexUpGlyph_; }
    void SetIndexUpGlyph(const QImage& v) { indexUpGlyph_ = v.copy(); }
    const QImage& IndexDownGlyph() const { return indexDownGlyph_; }
    void SetIndexDownGlyph(const QImage& v) { indexDownGlyph_ = v.copy(); }
    TSortDirection InitSortDirection = TSortDirection::sdAscending;
    bool FixedCols = false;
    // When true and the grid has fixed columns, the texts and objects of column 0 are saved before
    // a sort and written back afterwards, so that column stays in place while the rows move.
    bool NormalCellsOnly = false;
    int Row() const { return row_; }
    // Refused (EExtGridError, the old value kept) unless below the grid's fixed rows.
    void SetRow(int value);
    bool UndoSort = false;

private:
    TGridSettingsHost* grid_;
    bool show_ = false;
    QImage upGlyph_, downGlyph_, indexUpGlyph_, indexDownGlyph_;
    // The initial 0 does not pass through SetRow, so it stands even on a grid without fixed rows,
    // where SetRow(0) would throw.
    int row_ = 0;
};

class TBackGround {
public:
    explicit TBackGround(TGridSettingsHost* grid) : grid_(grid) {}
    int Top() const { return top_; }
    void SetTop(int v);
    int Left() const { return left_; }
    void SetLeft(int v);
    TBackGroundDisplay Display() const { return display_; }
    void SetDisplay(TBackGroundDisplay v);
    TBackGroundCells Cells() const { return cells_; }
    void SetCells(TBackGroundCells v);
    const QImage& Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage& v);

private:
    TGridSettingsHost* grid_;
    int top_ = 0;
    int left_ = 0;
    TBackGroundDisplay display_ = TBackGroundDisplay::bdTile;
    TBackGroundCells cells_ = TBackGroundCells::bcNormal;
    QImage bitmap_;
};

class TControlLook {
public:
    explicit TControlLook(TGridSettingsHost* grid) : grid_(grid) {}
    TColor Color() const { return color_; }
    void SetColor(TColor v) { Set(color_, v); }
    TColor CommentColor() const { return commentColor_; }
    void SetCommentColor(TColor v) { Set(commentColor_, v); }
    const QImage& CheckedGlyph() const { return checkedGlyph_; }
    // The copy is a temporary that Set assigns to the field before it is destroyed, so the stored
    // image shares no pixels with the caller's.
    void SetCheckedGlyph(const QImage& v) { Set(checkedGlyph_, v.copy()); }
    const QImage& UnCheckedGlyph() const { return unCheckedGlyph_; }
    void SetUnCheckedGlyph(const QImage& v) { Set(unCheckedGlyph_, v.copy()); }
    const QImage& RadioOnGlyph() const { return radioOnGlyph_; }
    void SetRadioOnGlyph(const QImage& v) { Set(radioOnGlyph_, v.copy()); }
    const QImage& RadioOffGlyph() const { return radioOffGlyph_; }
    void SetRadioOffGlyph(const QImage& v) { Set(radioOffGlyph_, v.copy()); }
    int CheckSize() const { return checkSize_; }
    void SetCheckSize(int v) { Set(checkSize_, v); }
    int RadioSize() const { return radioSize_; }
    void SetRadioSize(int v) { Set(radioSize_, v); }
    TControlStyle ControlStyle() const { return controlStyle_; }
    void SetControlStyle(TControlStyle v) { Set(controlStyle_, v); }
    bool DropDownAlwaysVisible() const { return dropDownAlwaysVisible_; }
    void SetDropDownAlwaysVisible(bool v) { Set(dropDownAlwaysVisible_, v); }
    bool FlatButton() const { return flatButton_; }
    void SetFlatButton(bool v) { Set(flatButton_, v); }
    bool NoDisabledCheckRadioLook() const { return noDisabledCheckRadioLook_; }
    void SetNoDisabledCheckRadioLook(bool v) { Set(noDisabledCheckRadioLook_, v); }
    bool NoDisabledButtonLook() const { return noDisabledButtonLook_; }
    void SetNoDisabledButtonLook(bool v) { Set(noDisabledButtonLook_, v); }
    int ProgressMarginX() const { return progressMarginX_; }
    void SetProgressMarginX(int v) { Set(progressMarginX_, v); }
    int ProgressMarginY() const { return progressMarginY_; }
    void SetProgressMarginY(int v) { Set(progressMarginY_, v); }
    bool ProgressXP() const { return progressXP_; }
    void SetProgressXP(bool v) { Set(progressXP_, v); }

private:
    // Common path of the setters above. T is deduced from both arguments, so the field and the
    // value must have exactly the same type. The value is stored first and the repaint requested
    // after it, with no test for an unchanged value.
    template <class T>
    void Set(T& field, const T& value) {
        field = value;
        grid_->Invalidate();
    }
    TGridSettingsHost* grid_;
    TColor color_ = clBlack;
    TColor commentColor_ = clRed;
    QImage checkedGlyph_, unCheckedGlyph_, radioOnGlyph_, radioOffGlyph_;
    int checkSize_ = 15;
    int radioSize_ = 10;
    TControlStyle controlStyle_ = TControlStyle::csWinXP;
    bool dropDownAlwaysVisible_ = false;
    bool flatButton_ = false;
    bool noDisabledCheckRadioLook_ = false;
    bool noDisabledButtonLook_ = false;
    int progressMarginX_ = 2;
    int progressMarginY_ = 2;
    bool progressXP_ = false;
};

// A bitmap or icon a cell graphic shows (the graphic's object or icon slot).
class TGraphicBitmap : public TObject, public TPictureSize {
public:
    // Leaves Image null, for which the size methods below report 0 by 0.
    TGraphicBitmap() = default;
    explicit TGraphicBitmap(const QImage& image) : Image(image.copy()) {}
    int PictureWidth() const override { return Image.width(); }
    int PictureHeight() const override { return Image.height(); }
    // Public, so assigning it directly shares the pixels in Qt's copy-on-write manner; only the
    // constructor above makes a deep copy.
    QImage Image;
};

}  // namespace components
