/*
 * Frees and sizes the graphics shown in cells, and holds the settings objects of the grid. A
 * settings setter stores its value and passes the effect to the grid as a repaint, a column
 * stretch or a flag. The column and band settings also work without a grid, but the footer and
 * drag-drop settings need one before any setter runs. A start count shared by the whole program
 * guards the unit's one-time values.
 */
#include "ExtGrid.h"

#include <cmath>

namespace components {

// ---- TCellGraphic ----

TCellGraphic::~TCellGraphic() {
    // CellType selects which pointer is deleted and whether CellCreated matters, so changing the
    // type later also changes what is freed.
    switch (CellType) {
    case TCellType::ctBitmap:
    case TCellType::ctRadio:
    case TCellType::ctPicture:
    case TCellType::ctFilePicture:
    case TCellType::ctBitButton:
        if (CellCreated) delete GraphicObject;
        break;
    case TCellType::ctImages:
        // This type deletes its object whatever CellCreated says.
        delete GraphicObject;
        break;
    case TCellType::ctIcon:
        if (CellCreated) delete Icon;
        break;
    default:
        break;
    }
}

// GraphicObject and Icon are not copied, so two graphics do not delete the same object. The copied
// CellType and CellCreated then govern the pointers this one already holds.
void TCellGraphic::Assign(const TCellGraphic& source) {
    CellType = source.CellType;
    CellVAlign = source.CellVAlign;
    CellHAlign = source.CellHAlign;
    CellIndex = source.CellIndex;
    CellTransparent = source.CellTransparent;
    CellValue = source.CellValue;
    CellAngle = source.CellAngle;
    CellBoolean = source.CellBoolean;
    CellErrFrom = source.CellErrFrom;
    CellErrLen = source.CellErrLen;
    CellText = source.CellText;
    CellCreated = source.CellCreated;
}

namespace {
// To the nearest integer, halves to even.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The smaller factor wins so that both sides fit: 200 by 100 in 100 by 100 has factors 0.5 and 1
// and gives 100 by 50.
TPoint Proportional(double fx, double fy, int w, int h, int W, int H) {
    const double gx = w <= 0 ? 1.0 : fx;
    const double gy = h <= 0 ? 1.0 : fy;
    if (gx >= gy) return {RoundEven(w * gy), H};
    return {W, RoundEven(h * gx)};
}
}  // namespace

TPoint PictureSizeForMode(int mode, int margin, int w, int h, int W, int H) {
    // The margin comes off each dimension once, not once per side.
    W -= margin;
    H -= margin;
    const double fx = w != 0 ? static_cast<double>(W) / w : 1.0;
    const double fy = h != 0 ? static_cast<double>(H) / h : 1.0;
    switch (mode) {
    case 1:
        return {W, H};
    case 2:
        return Proportional(fx, fy, w, h, W, H);
    case 3:
        // A picture that fits keeps its size; a larger one takes the whole area without keeping
        // its proportions.
        if (w <= W && h <= H) return {w, h};
        return {W, H};
    case 4: {
        if (w <= W && h <= H) return {w, h};
        double gx = w <= 0 ? 1.0 : fx;
        double gy = h <= 0 ? 1.0 : fy;
        // Factors stop at 1 because this mode shrinks: 200 by 50 in 100 by 100 has factors 0.5 and
        // 2, the latter cut to 1, and gives 100 by 25.
        gx = std::min(gx, 1.0);
        gy = std::min(gy, 1.0);
        if (gx >= gy) return {RoundEven(w * gy), H};
        return {W, RoundEven(h * gx)};
    }
    default:
        return {w, h};
    }
}

TPoint TCellGraphic::GetPictureSize(int width, int height) const {
    if (CellType != TCellType::ctPicture && CellType != TCellType::ctFilePicture) return {0, 0};
    // A missing object or one of another type counts as a 0 by 0 picture.
    const auto* picture = dynamic_cast<const TPictureSize*>(GraphicObject);
    const int w = picture ? picture->PictureWidth() : 0;
    const int h = picture ? picture->PictureHeight() : 0;
    // For picture cells, CellAngle holds the sizing mode and CellIndex the margin.
    return PictureSizeForMode(CellAngle, CellIndex, w, h, width, height);
}

// ---- settings ----

void TColumnSize::SetStretch(bool value) {
    stretch_ = value;
    // Before the window exists the value is only stored.
    if (grid_ && grid_->HasParentWindow()) grid_->ApplyColumnStretch();
}

void TBands::Changed() {
    if (active_ && grid_) grid_->Invalidate();
}

void TBands::SetActive(bool value) {
    active_ = value;
    // Does not go through Changed, which would skip the repaint that removes the bands when they
    // are switched off.
    if (grid_) grid_->Invalidate();
}

void TBands::SetSecondaryLength(int value) {
    secondaryLength_ = value;
    // The total is stored, so both length setters must update it.
    totalLength_ = primaryLength_ + secondaryLength_;
    Changed();
}

void TBands::SetPrimaryLength(int value) {
    primaryLength_ = value;
    totalLength_ = primaryLength_ + secondaryLength_;
    Changed();
}

void TBands::SetSecondaryColor(TColor value) {
    secondaryColor_ = value;
    Changed();
}

void TBands::SetPrimaryColor(TColor value) {
    primaryColor_ = value;
    Changed();
}

TFilterData& TFilter::Add() {
    // Each item is allocated separately, so the returned reference stays valid while the list
    // grows, until that item is deleted.
    items_.push_back(std::make_unique<TFilterData>());
    return *items_.back();
}

TFilterData& TFilter::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError(index);
    return *items_[static_cast<std::size_t>(index)];
}

void TFilter::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError(index);
    items_.erase(items_.begin() + index);
}

void TFloatingFooter::SetColor(TColor value) {
    color_ = value;
    grid_->FooterPanelRepaint();
}

void TFloatingFooter::SetColumn(int value) {
    column_ = value;
    grid_->FooterPanelRepaint();
}

void TFloatingFooter::SetCustomTemplate(const std::string& value) {
    customTemplate_ = value;
    grid_->FooterPanelRepaint();
}

void TFloatingFooter::SetFooterStyle(TFooterStyle value) {
    footerStyle_ = value;
    // The last row is a footer only while the footer is visible and has this style.
    grid_->SetFooterRowFlag(visible_ && footerStyle_ == TFooterStyle::fsFixedLastRow);
    grid_->Invalidate();
    grid_->FooterPanelRepaint();
}

void TFloatingFooter::SetVisible(bool value) {
    visible_ = value;
    // A footer height of 22 is passed as 21; hiding passes 0.
    grid_->FooterPanelShow(value, value ? footerHeight_ - 1 : 0);
    const bool fixedLast = visible_ && footerStyle_ == TFooterStyle::fsFixedLastRow;
    grid_->SetFixedFooters(fixedLast ? 1 : 0);
    grid_->SetFooterRowFlag(fixedLast);
    grid_->Invalidate();
}

void TDragDropSettings::SetOleDropTarget(bool value) {
    oleDropTarget_ = value;
    grid_->SetOleDropTarget(value);
}

void TDragDropSettings::SetOleDropRTF(bool value) {
    grid_->SetAllowRichTextDrops(value);
    oleDropRTF_ = value;
}

}  // namespace components

namespace components {

namespace {
struct ExtGridUnitState {
    int starts = 0;
    int work = 0;
    bool datePicker = false;
    std::string clipboardFormat;
};
ExtGridUnitState& Unit() {
    // Created on first use, so it is ready even for calls made during static initialization.
    static ExtGridUnitState state;
    return state;
}
}  // namespace

void ExtGridUnitStart() {
    ExtGridUnitState& u = Unit();
    // Only a start from zero does the work. Start, start, stop, stop, start leaves starts at 1 and
    // work at 2.
    if (u.starts++ != 0) return;
    ++u.work;
    u.datePicker = true;
    u.clipboardFormat = "application/x-qt-windows-mime;value=\"TExtStringGrid Cells\"";
}

void ExtGridUnitStop() {
    ExtGridUnitState& u = Unit();
    // A surplus stop is ignored, so the count stays at 0 or above. The date picker flag and
    // clipboard format outlive the last stop.
    if (u.starts == 0) return;
    --u.starts;
}

bool ExtGridUnitActive() { return Unit().starts > 0; }
bool ComCtlDatePickerOK() { return Unit().datePicker; }
const std::string& GridCellsClipboardFormat() { return Unit().clipboardFormat; }
int ExtGridUnitStartWorkCount() { return Unit().work; }

}  // namespace components
