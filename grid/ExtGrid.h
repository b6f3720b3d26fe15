#pragma once
// The string grid's data that needs no screen: the cell graphic record, the settings objects that
// hold no bitmap or font, and the enumerations of the grid's properties. The settings with bitmaps
// or fonts and the grid itself are ui/ExtGrid.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "ExtObj.h"
#include "graphics_types.h"
#include "string_list.h"

namespace components {

// The grid's errors with their fixed messages.
class EExtGridError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TCellType {
    ctBitmap, ctIcon, ctNone, ctImageList, ctCheckBox, ctDataCheckBox, ctRotated, ctDataImage, ctNode, ctRadio,
    ctEmpty, ctImages, ctPicture, ctFilePicture, ctValue, ctProgress, ctComment, ctButton, ctBitButton,
    ctVirtCheckBox, ctProgressPie, ctSummary
};
enum class TCellVAlign { vaTop, vaBottom, vaCenter, vaUnderText, vaAboveText, vaFull };
enum class TCellHAlign { haLeft, haRight, haCenter, haBeforeText, haAfterText, haFull };

enum class TNodeType { cnFlat, cn3D, cnGlyph, cnLeaf, cnXP };
enum class TGridFixedCellEdit { fceNone, fceDblClick, fceLeftClick, fceRightClick };
enum class TColumnSizeLocation { clRegistry, clIniFile };
enum class TAdvanceDirection { adLeftRight, adTopBottom };
enum class TInsertPosition { pInsertBefore, pInsertAfter };
enum class THomeEndAction { heFirstLastColumn, heFirstLastRow };
enum class TPrintPosition { ppNone, ppTopLeft, ppTopRight, ppTopCenter, ppBottomLeft, ppBottomRight, ppBottomCenter };
enum class TPrintBorders {
    pbNoborder, pbSingle, pbDouble, pbVertical, pbHorizontal, pbAround, pbAroundVertical, pbAroundHorizontal, pbCustom
};
enum class TPrinterOrientation { poPortrait, poLandscape };
enum class TFitToPage { fpNever, fpGrow, fpShrink, fpAlways, fpCustom };
enum class TSortBlankPosition { blFirst, blLast };
enum class TSortDirection { sdAscending, sdDescending };
enum class TBackGroundDisplay { bdTile, bdFixed };
enum class TBackGroundCells { bcNormal, bcFixed, bcAll };
enum class TControlStyle { csClassic, csFlat, csWinXP, csBorland, csStudio, csGlyph, csTheme };
enum class TFilterOperation { foSHORT, foNONE, foAND, foXOR, foOR };
enum class TFooterStyle { fsFixedLastRow, fsColumnPreview, fsCustomPreview };
enum class TGridLook { glStandard, glSoft, glClassic, glStudio, glXP, glListView };
enum class TScrollType { ssNormal, ssFlat, ssEncarta };
enum class TScrollHintType { shNone, shVertical, shHorizontal, shBoth };
enum class TIntelliPan { ipVertical, ipHorizontal, ipBoth, ipNone };

// What the settings objects ask of their grid. The grid widget implements it; what belongs to
// later parts of the grid (footer panel, drop target, column stretching) does nothing until those
// parts fill it.
class TGridSettingsHost {
public:
    virtual void Invalidate() = 0;
    virtual int GridFixedRows() const = 0;
    virtual bool HasParentWindow() const = 0;
    virtual void ApplyColumnStretch() {}
    virtual void SetFooterRowFlag(bool on) = 0;
    virtual void SetFixedFooters(int count) = 0;
    virtual void FooterPanelShow(bool visible, int height) { (void)visible, (void)height; }
    virtual void FooterPanelRepaint() {}
    virtual void SetOleDropTarget(bool on) { (void)on; }
    virtual void SetAllowRichTextDrops(bool on) { (void)on; }

protected:
    ~TGridSettingsHost() = default;
};

using TVariantValue = std::variant<std::monostate, bool, int64_t, double, std::string>;

// What a cell shows besides or instead of its text.
class TCellGraphic : public TObject {
public:
    TCellGraphic() = default;
    TCellGraphic(const TCellGraphic&) = delete;
    TCellGraphic& operator=(const TCellGraphic&) = delete;
    // Frees the graphic object of a bitmap, radio, picture, file picture or bit button graphic that
    // the grid created, an image-index list always, and a created icon.
    ~TCellGraphic() override;

    TCellType CellType = TCellType::ctNone;
    TObject* GraphicObject = nullptr;
    TObject* Icon = nullptr;
    TCellVAlign CellVAlign = TCellVAlign::vaTop;
    TCellHAlign CellHAlign = TCellHAlign::haLeft;
    int CellIndex = 0;
    bool CellTransparent = false;
    bool CellCreated = false;
    bool CellBoolean = false;
    int CellAngle = 0;
    double CellValue = 0;
    int16_t CellErrFrom = 0;
    int16_t CellErrLen = 0;
    std::string CellText;
    TVariantValue Variant;
    // Typed colours where a progress or pie graphic keeps them.
    TColor ProgressColor = clNone;
    TColor ProgressBackColor = clNone;

    // Copies the values, not the objects, icon or variant.
    void Assign(const TCellGraphic& source);
    // The size at which a picture or file picture is drawn in an area of the given size (margin
    // CellIndex, mode CellAngle); (0, 0) for other graphics.
    TPoint GetPictureSize(int width, int height) const;
};

// The drawn size of a picture of natural size (w, h) in an area (W, H) less margin, by mode.
TPoint PictureSizeForMode(int mode, int margin, int w, int h, int W, int H);

class TSizeWhileTyping {
public:
    bool Height = false;
    bool Width = false;
};

class TMouseActions {
public:
    explicit TMouseActions(TGridSettingsHost* grid) : grid_(grid) {}
    TGridSettingsHost* Grid() const { return grid_; }
    bool ColSelect = false;
    bool RowSelect = false;
    bool AllSelect = false;
    bool DirectEdit = false;
    bool DirectComboDrop = false;
    bool DirectDateDrop = false;
    bool DisjunctRowSelect = false;
    bool DisjunctColSelect = false;
    bool AllColumnSize = false;
    bool AllRowSize = false;
    bool CaretPositioning = false;
    bool SizeFixedCol = false;
    bool DisjunctCellSelect = false;
    TGridFixedCellEdit FixedRowsEdit = TGridFixedCellEdit::fceNone;
    TGridFixedCellEdit FixedColsEdit = TGridFixedCellEdit::fceNone;
    bool RangeSelectAndEdit = false;
    bool NoAutoRangeScroll = false;
    bool PreciseCheckBoxCheck = false;
    bool CheckAllCheck = false;
    bool NodeAllExpandContract = false;
    bool MoveRowOnNodeClick = false;
    bool RowSelectPersistent = false;
    bool SelectOnRigthClick = false;

private:
    TGridSettingsHost* grid_;
};

class TColumnSize {
public:
    explicit TColumnSize(TGridSettingsHost* grid) : grid_(grid) {}
    TGridSettingsHost* Grid() const { return grid_; }
    bool Save = false;
    std::string Key;
    std::string Section;
    bool Stretch() const { return stretch_; }
    // Stores the value and, when the grid has a parent, applies the column stretching.
    void SetStretch(bool value);
    int StretchColumn = -1;
    bool SynchWithGrid = false;
    TColumnSizeLocation Location = TColumnSizeLocation::clRegistry;

private:
    TGridSettingsHost* grid_;
    bool stretch_ = false;
};

class TNavigation {
public:
    bool AllowInsertRow = false;
    bool AllowDeleteRow = false;
    bool AdvanceOnEnter = false;
    bool AdvanceInsert = false;
    bool AutoGotoWhenSorted = false;
    bool AutoGotoIncremental = false;
    bool AutoComboDropSize = false;
    bool AllowClipboardShortCuts = false;
    bool AllowRTFClipboard = false;
    bool AllowSmartClipboard = false;
    bool AllowClipboardAlways = false;
    bool AllowClipboardColGrow = true;
    bool AllowClipboardRowGrow = true;
    bool CopyHTMLTagsToClipboard = true;
    TAdvanceDirection AdvanceDirection = TAdvanceDirection::adLeftRight;
    bool AdvanceAuto = false;
    bool CursorWalkEditor = false;
    bool MoveRowOnSort = false;
    bool ImproveMaskSel = false;
    bool AlwaysEdit = false;
    TInsertPosition InsertPosition = TInsertPosition::pInsertBefore;
    bool LineFeedOnEnter = false;
    THomeEndAction HomeEndKey = THomeEndAction::heFirstLastColumn;
    bool KeepHorizScroll = false;
    bool AllowFmtClipboard = false;
    bool TabToNextAtEnd = false;
    bool EditSelectAll = true;
    TAdvanceDirection TabAdvanceDirection = TAdvanceDirection::adLeftRight;
    bool SkipFixedCells = true;
    bool AllowCtrlEnter = true;
    bool AppendOnArrowDown = false;
};

class THTMLSettings {
public:
    bool AutoPreview = false;
    bool ConvertSpecialChars = false;
    bool NonBreakingText = false;
    bool SaveColor = true;
    bool SaveFonts = true;
    std::string FooterFile;
    std::string HeaderFile;
    int BorderSize = 1;
    int CellSpacing = 0;
    int CellPadding = 0;
    std::string TableStyle;
    std::string PrefixTag;
    std::string SuffixTag;
    int Width = 100;
    TIntList ColWidths{-1, -1};
    bool XHTML = false;
};

class TBands {
public:
    explicit TBands(TGridSettingsHost* grid) : grid_(grid) {}
    bool Print = false;
    bool Active() const { return active_; }
    void SetActive(bool value);
    int SecondaryLength() const { return secondaryLength_; }
    void SetSecondaryLength(int value);
    int PrimaryLength() const { return primaryLength_; }
    void SetPrimaryLength(int value);
    TColor SecondaryColor() const { return secondaryColor_; }
    void SetSecondaryColor(TColor value);
    TColor PrimaryColor() const { return primaryColor_; }
    void SetPrimaryColor(TColor value);
    // PrimaryLength + SecondaryLength.
    int TotalLength() const { return totalLength_; }

private:
    void Changed();
    TGridSettingsHost* grid_;
    bool active_ = false;
    int secondaryLength_ = 1;
    int primaryLength_ = 1;
    TColor secondaryColor_ = clWindow;
    TColor primaryColor_ = clInfoBk;
    int totalLength_ = 2;
};

class TGrouping {
public:
    TColor HeaderColor = clNone;
    TColor HeaderColorTo = clNone;
    TColor HeaderTextColor = clNone;
    bool MergeHeader = false;
    bool MergeSummary = false;
    bool Summary = false;
    TColor SummaryColor = clNone;
    TColor SummaryColorTo = clNone;
    TColor SummaryTextColor = clNone;
};

class TFilterData {
public:
    int16_t Column = 0;
    std::string Condition;
    bool CaseSensitive = true;
    std::string Prefix;
    std::string Suffix;
    TFilterOperation Operation = TFilterOperation::foSHORT;
};

// The filter conditions; the grid owns the collection and is its owner.
class TFilter {
public:
    explicit TFilter(TGridSettingsHost* grid) : grid_(grid) {}
    TGridSettingsHost* Owner() const { return grid_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TFilterData& Add();
    TFilterData& Items(int index) const;
    void Delete(int index);
    void Clear() { items_.clear(); }

private:
    TGridSettingsHost* grid_;
    std::vector<std::unique_ptr<TFilterData>> items_;
};

// One hidden row or column: its real index, its size before hiding and its cell texts.
class TGridItem {
public:
    int Idx = 0;
    int Height = 0;
    TStringList& Items() { return items_; }
    const TStringList& Items() const { return items_; }
    // Copies the strings (and their objects) into the item's own list.
    void SetItems(const TStringList& items) { items_.Assign(items); }

private:
    TStringList items_;
};

class TExtStringGrid;  // the grid's widget (ui/ExtGrid.h), the sender of the footer's event

class TFloatingFooter {
public:
    explicit TFloatingFooter(TGridSettingsHost* grid) : grid_(grid) {}
    // The grid, the column, the row the calculation reaches (RowCount - 1, plus the hidden rows
    // when they are counted) and the value the handler leaves.
    using TCalcFooterEvent =
        std::function<void(TExtStringGrid* sender, int footerCol, int footerRow, std::string& footerValue)>;

    bool CalculateHiddenRows = false;
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    int Column() const { return column_; }
    void SetColumn(int value);
    TFooterStyle FooterStyle() const { return footerStyle_; }
    void SetFooterStyle(TFooterStyle value);
    const std::string& CustomTemplate() const { return customTemplate_; }
    void SetCustomTemplate(const std::string& value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    TCalcFooterEvent OnCalcFooter;

    // Height of the strip; the grid keeps it equal to its default row height.
    int FooterHeight() const { return footerHeight_; }
    void SetFooterHeight(int value) { footerHeight_ = value; }

private:
    TGridSettingsHost* grid_;
    TColor color_ = clBtnFace;
    int column_ = 0;
    TFooterStyle footerStyle_ = TFooterStyle::fsFixedLastRow;
    std::string customTemplate_;
    bool visible_ = false;
    int footerHeight_ = 0;
};

class TDragDropSettings {
public:
    explicit TDragDropSettings(TGridSettingsHost* grid) : grid_(grid) {}
    bool OleDropTarget() const { return oleDropTarget_; }
    // Registers the grid as a drop target or revokes it.
    void SetOleDropTarget(bool value);
    bool OleDropSource = false;
    bool OleAcceptText = true;
    bool OleAcceptFiles = true;
    bool OleDropRTF() const { return oleDropRTF_; }
    void SetOleDropRTF(bool value);
    bool OleEntireRows = false;
    bool OleInsertRows = false;
    bool OleRemoveRows = false;
    bool OleCopyAlways = false;
    bool OleColumnDragDrop = false;

private:
    TGridSettingsHost* grid_;
    bool oleDropTarget_ = false;
    bool oleDropRTF_ = false;
};

}  // namespace components

namespace components {

// The grid unit's start-up and shut-down, counted: only the first start and the matching last stop
// act. The start-up decides that the date picker is available and names the private clipboard
// format; there is no OLE or class registration to do on this platform.
void ExtGridUnitStart();
void ExtGridUnitStop();
bool ExtGridUnitActive();
// True once the unit has started.
bool ComCtlDatePickerOK();
// The identifier of the private clipboard format "TExtStringGrid Cells": its MIME type.
const std::string& GridCellsClipboardFormat();
// How many times the start-up's work has run in this process.
int ExtGridUnitStartWorkCount();

}  // namespace components
