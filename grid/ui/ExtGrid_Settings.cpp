// The grid's settings objects that hold bitmaps or fonts.

#include "ExtGrid.h"

namespace components {

// An equal value returns before the repaint request, so setting the current value again costs no
// redraw; the TCellNode setters below keep the same guard. The field is written before Invalidate,
// so a repaint finds the new value.
void TCellNode::SetNodeType(TNodeType value) {
    if (value == nodeType_) return;
    nodeType_ = value;
    grid_->Invalidate();
}

void TCellNode::SetShowTree(bool value) {
    if (value == showTree_) return;
    showTree_ = value;
    grid_->Invalidate();
}

void TCellNode::SetShowTreeFull(bool value) {
    if (value == showTreeFull_) return;
    showTreeFull_ = value;
    grid_->Invalidate();
}

void TCellNode::SetNodeIndent(int value) {
    if (value == nodeIndent_) return;
    nodeIndent_ = value;
    grid_->Invalidate();
}

void TCellNode::SetTreeColor(TColor value) {
    if (value == treeColor_) return;
    treeColor_ = value;
    grid_->Invalidate();
}

// Copies member by member, so a field added to the class must be added here too. grid_ is not
// copied: the target stays tied to the grid it was built for.
void TPrintSettings::Assign(const TPrintSettings& s) {
    Time = s.Time;
    Date = s.Date;
    PageNr = s.PageNr;
    PageNumSep = s.PageNumSep;
    DateFormat = s.DateFormat;
    Title = s.Title;
    font_ = s.font_;
    headerFont_ = s.headerFont_;
    footerFont_ = s.footerFont_;
    Borders = s.Borders;
    BorderStyle = s.BorderStyle;
    TitleText = s.TitleText;
    titleLines_.Assign(s.titleLines_);
    Centered = s.Centered;
    RepeatFixedRows = s.RepeatFixedRows;
    RepeatFixedCols = s.RepeatFixedCols;
    FooterSize = s.FooterSize;
    HeaderSize = s.HeaderSize;
    LeftSize = s.LeftSize;
    RightSize = s.RightSize;
    ColumnSpacing = s.ColumnSpacing;
    RowSpacing = s.RowSpacing;
    TitleSpacing = s.TitleSpacing;
    Orientation = s.Orientation;
    PagePrefix = s.PagePrefix;
    PageSuffix = s.PageSuffix;
    FixedHeight = s.FixedHeight;
    UseFixedHeight = s.UseFixedHeight;
    FixedWidth = s.FixedWidth;
    UseFixedWidth = s.UseFixedWidth;
    FitToPage = s.FitToPage;
    NoAutoSize = s.NoAutoSize;
    PrintGraphics = s.PrintGraphics;
    JobName = s.JobName;
    NoAutoSizeRow = s.NoAutoSizeRow;
    PageNumberOffset = s.PageNumberOffset;
    MaxPagesOffset = s.MaxPagesOffset;
    fixedFont_ = s.fixedFont_;
    UseDisplayFont = s.UseDisplayFont;
}

void TSortSettings::SetShow(bool value) {
    if (value == show_) return;
    show_ = value;
    grid_->Invalidate();
}

void TSortSettings::SetRow(int value) {
    // With 2 fixed rows, 0 and 1 pass and 2 throws; with no fixed rows even 0 throws. The test
    // stands before the write, which is what keeps the old value on failure.
    if (value >= grid_->GridFixedRows()) throw EExtGridError("Sort row should be smaller than number of fixed rows");
    row_ = value;
}

// There is no equality test here or in the TBackGround setters below, so each call asks for a
// repaint even when the value stays the same.
void TBackGround::SetTop(int v) {
    top_ = v;
    grid_->Invalidate();
}

void TBackGround::SetLeft(int v) {
    left_ = v;
    grid_->Invalidate();
}

void TBackGround::SetDisplay(TBackGroundDisplay v) {
    display_ = v;
    grid_->Invalidate();
}

void TBackGround::SetCells(TBackGroundCells v) {
    cells_ = v;
    grid_->Invalidate();
}

void TBackGround::SetBitmap(const QImage& v) {
    // copy() makes a deep copy, so the background keeps its own pixels even if the caller's QImage
    // wraps a buffer that is later freed or changed.
    bitmap_ = v.copy();
    grid_->Invalidate();
}

}  // namespace components
