#pragma once
// TExtStringGrid, the string grid of the pack. Its settings objects that hold bitmaps or fonts are
// ExtGrid_Settings.h, its in-cell editors ExtGrid_Editors.h; this header includes both. The
// screen-free settings, the cell graphic record and the enumerations are ../ExtGrid.h.
// What later parts of the grid fill (footer panel, hints, column widths, drop target, theme
// colours, header lists, the timer's work) is reached through virtual members that do nothing
// here.

#include <QCheckBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QImage>
#include <QPushButton>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ExtGrid.h"
#include "../ExtObj.h"
#include "../esgcheck.h"
#include "../grid_sort.h"
#include "../column_calc.h"
#include "../hidden_rows.h"
#include "../cell_stream.h"
#include "../clipboard_text.h"
#include "BaseGrid.h"
#include "EsgHTMLE.h"
#include "ExtObj.h"
#include "PictureContainer.h"
#include "component_texts.h"
#include "EsgUni.h"
#include "ESGEdit.h"
#include "ExtGrid_Settings.h"
#include "esgcombo.h"
#include "esgspin.h"

namespace components {

// ---- the grid ----

// Cell borders: top, left, right, bottom.
using TCellBorders = uint8_t;
inline constexpr TCellBorders cbTop = 1;
inline constexpr TCellBorders cbLeft = 2;
inline constexpr TCellBorders cbRight = 4;
inline constexpr TCellBorders cbBottom = 8;
// The ordinal of a sort style (the sort names them).
using TSortStyle = uint8_t;
enum class TBorderStyle { bsNone, bsSingle };

class TEditLink;
class TFooterPanel;
class TExtStringGrid;
class TExtInplaceEdit;
class TGridCheckBox;
class TGridSpin;
class TGridUniEdit;
class TGridUniCombo;
class TGridCombo;
class TGridDatePicker;
class TGridEditBtn;
class TGridUnitEditBtn;
class TGridButton;
class TExtRichEdit;
class TControlEdit;
class TControlCombo;
class TGridTransEdit;
class THTMLHintWindow;

// The grid's version: 2.8.7.4 of January 2005.
inline constexpr uint32_t kExtStringGridVersion = 0x02080704;

// Simple published properties: the value is stored; its behaviour comes with the part that owns it.
#define EXTGRID_PROPERTY(Type, Name, Init)                   \
public:                                                      \
    Type Name() const { return Name##_; }                    \
    void Set##Name(Type value) { Name##_ = value; }          \
                                                             \
private:                                                     \
    Type Name##_ = Init;

#define EXTGRID_TEXT_PROPERTY(Name, Init)                                    \
public:                                                                      \
    const std::string& Name() const { return Name##_; }                      \
    void Set##Name(const std::string& value) { Name##_ = value; }            \
                                                                             \
private:                                                                     \
    std::string Name##_ = Init;

// Published properties whose write repaints: onlyChanged skips a write of the current value;
// after runs once the value is stored.
#define EXTGRID_REPAINT_PROPERTY(Type, Name, Init, onlyChanged, after) \
public:                                                               \
    Type Name() const { return Name##_; }                             \
    void Set##Name(Type value) {                                      \
        if ((onlyChanged) && value == Name##_) return;                \
        Name##_ = value;                                              \
        after;                                                        \
    }                                                                 \
                                                                      \
private:                                                              \
    Type Name##_ = Init;

class TExtStringGrid : public TBaseGrid, public TGridSettingsHost, public platform::ComponentTexts {
    Q_OBJECT
public:
    explicit TExtStringGrid(QWidget* parent = nullptr);
    ~TExtStringGrid() override;

    using G = TExtStringGrid;
    // Event types, sender first, in/out arguments by reference.
    using TCustomCellDrawEvent = std::function<void(G*, TCanvas&, int col, int row, TGridDrawState, TRect, bool printing)>;
    using TCustomCellSizeEvent = std::function<void(G*, TCanvas&, int col, int row, TPoint& size, bool printing)>;
    using TGridColorEvent = std::function<void(G*, int row, int col, TGridDrawState, TBrush&, TFont&)>;
    using TGridBorderEvent = std::function<void(G*, int row, int col, TPen&, TCellBorders&)>;
    using TGridBorderPropEvent = std::function<void(G*, int row, int col, TPen& left, TPen& top, TPen& right, TPen& bottom)>;
    using TGridAlignEvent = std::function<void(G*, int row, int col, TAlignment&, TVAlignment&)>;
    using TGridFormatEvent = std::function<void(G*, int col, TSortStyle&, std::string& prefix, std::string& suffix)>;
    using TGetCheckEvent = std::function<void(G*, int col, int row, std::string& text)>;
    using TGridHintEvent = std::function<void(G*, int row, int col, std::string& hint)>;
    using TRowChangedEvent = std::function<void(G*, int oldRow, int newRow)>;
    using TRowChangingEvent = std::function<void(G*, int oldRow, int newRow, bool& allow)>;
    using TColChangingEvent = std::function<void(G*, int oldCol, int newCol, bool& allow)>;
    using TCellChangingEvent = std::function<void(G*, int oldRow, int oldCol, int newRow, int newCol, bool& allow)>;
    using TGridPrintPageEvent = std::function<void(G*, TCanvas&, int pageNr, int pageWidth, int pageHeight)>;
    using TGridPrintPageDoneEvent = std::function<void(G*, TCanvas&, int lastRow, int lastRowOffset, int lastPage,
                                                       int pageWidth, int pageHeight)>;
    using TGridPrintStartEvent = std::function<void(G*, int nrOfPages, int& fromPage, int& toPage)>;
    using TGridPrintCancelEvent = std::function<void(G*, int pageNr, bool& cancel)>;
    using TDoFitToPageEvent = std::function<void(G*, double& scaleFactor, bool& allow)>;
    using TGridPrintNewPageEvent = std::function<void(G*, int row, bool& newPage)>;
    using TGridPrintColumnWidthEvent = std::function<void(G*, int col, int& width)>;
    using TGridPrintRowHeightEvent = std::function<void(G*, int row, int& height)>;
    using TCanAddRowEvent = std::function<void(G*, bool& canAdd)>;
    using TAutoAddRowEvent = std::function<void(G*, int row)>;
    using TCanInsertRowEvent = std::function<void(G*, int row, bool& canInsert)>;
    using TAutoInsertRowEvent = std::function<void(G*, int row)>;
    using TAutoInsertColEvent = std::function<void(G*, int col)>;
    using TCanDeleteRowEvent = std::function<void(G*, int row, bool& canDelete)>;
    using TAutoDeleteRowEvent = std::function<void(G*, int row)>;
    using TClickSortEvent = std::function<void(G*, int col)>;
    using TCanSortEvent = std::function<void(G*, int col, bool& doSort)>;
    using TNodeClickEvent = std::function<void(G*, int row, int realRow)>;
    using TNodeAllowEvent = std::function<void(G*, int row, int realRow, bool& allow)>;
    using TCustomCompareEvent = std::function<void(G*, const std::string& s1, const std::string& s2, int& result)>;
    using TRawCompareEvent = std::function<void(G*, int col, int row1, int row2, int& result)>;
    using TClickCellEvent = std::function<void(G*, int row, int col)>;
    using TDblClickCellEvent = std::function<void(G*, int row, int col)>;
    using TCanEditCellEvent = std::function<void(G*, int row, int col, bool& canEdit)>;
    using TIsFixedCellEvent = std::function<void(G*, int row, int col, bool& isFixed)>;
    using TIsPasswordCellEvent = std::function<void(G*, int row, int col, bool& isPassword)>;
    using TAnchorClickEvent = std::function<void(G*, int row, int col, const std::string& anchor, bool& autoHandle)>;
    using TAnchorEvent = std::function<void(G*, int row, int col, const std::string& anchor)>;
    using TAnchorHintEvent = std::function<void(G*, int row, int col, std::string& anchor)>;
    using TCellControlEvent = std::function<void(G*, int row, int col, const std::string& ctrlID,
                                                 const std::string& ctrlType, const std::string& ctrlVal)>;
    using TCellComboControlEvent =
        std::function<void(G*, int row, int col, const std::string& ctrlID, const std::string& ctrlType,
                           const std::string& ctrlVal, TStringList& values, bool& edit, int& dropCount)>;
    using TClipboardEvent = std::function<void(G*, bool& allow)>;
    using TBeforeCellPasteEvent = std::function<void(G*, int col, int row, std::string& value, bool& allow)>;
    using TBeforeCellPasteWideEvent = std::function<void(G*, int col, int row, std::u16string& value, bool& allow)>;
    using TCellValidateEvent = std::function<void(G*, int col, int row, std::string& value, bool& valid)>;
    using TCellValidateWideEvent = std::function<void(G*, int col, int row, std::u16string& value, bool& valid)>;
    using TCellsChangedEvent = std::function<void(G*, TRect r)>;
    using TGridProgressEvent = std::function<void(G*, int16_t progress)>;
    using THasComboEvent = std::function<void(G*, int col, int row, bool& hasCombo)>;
    using TGetEditorTypeEvent = std::function<void(G*, int col, int row, TEditorType& editor)>;
    using TGetEditorPropEvent = std::function<void(G*, int col, int row, TEditLink* editLink)>;
    using TFloatFormatEvent = std::function<void(G*, int col, int row, bool& isFloat, std::string& floatFormat)>;
    using TEllipsClickEvent = std::function<void(G*, int col, int row, std::string& value)>;
    using TButtonClickEvent = std::function<void(G*, int col, int row)>;
    using TCheckBoxClickEvent = std::function<void(G*, int col, int row, bool state)>;
    using TRadioClickEvent = std::function<void(G*, int col, int row, int index)>;
    using TComboChangeEvent = std::function<void(G*, int col, int row, int itemIndex, const std::string& selection)>;
    using TComboObjectChangeEvent = std::function<void(G*, int col, int row, int itemIndex,
                                                       const std::string& selection, TObject* object)>;
    using TSpinClickEvent = std::function<void(G*, int col, int row, int32_t value, bool upDown)>;
    using TFloatSpinClickEvent = std::function<void(G*, int col, int row, double value, bool upDown)>;
    using TDateTimeSpinClickEvent = std::function<void(G*, int col, int row, double value, bool upDown)>;
    using TGridNotifyEvent = std::function<void(G*)>;
    using TEditChangeEvent = std::function<void(G*, int col, int row, const std::string& value)>;
    using TSelectionChanged = std::function<void(G*, int left, int top, int right, int bottom)>;
    using TOleDragDropEvent = std::function<void(G*, int row, int col, const std::string& data, bool& allow)>;
    using TOleDroppedEvent = std::function<void(G*, TGridRect gr)>;
    using TOleDragOverEvent = std::function<void(G*, int row, int col, bool& allow)>;
    using TOleDragStartEvent = std::function<void(G*, int row, int col)>;
    using TOleDragStopEvent = std::function<void(G*, int32_t oleEffect)>;
    using TOleDropColEvent = std::function<void(G*, int row, int col, int dropCol)>;
    using TOleDropFileEvent = std::function<void(G*, int row, int col, const std::string& fileName, bool& allow)>;
    using TScrollHintEvent = std::function<void(G*, int row, std::string& hint)>;
    using TColumnSizeEvent = std::function<void(G*, int col, bool& allow)>;
    using TRowSizeEvent = std::function<void(G*, int row, bool& allow)>;
    using TEndColumnSizeEvent = std::function<void(G*, int col)>;
    using TUpdateColumnSizeEvent = std::function<void(G*, int col, int& width)>;
    using TEndRowSizeEvent = std::function<void(G*, int row)>;
    using TSelectionResizeEvent = std::function<void(G*, TGridRect previous, TGridRect current)>;

    // ---- the 101 published events ----
    TCustomCellDrawEvent OnCustomCellDraw;
    TCustomCellSizeEvent OnCustomCellSize;
    TGridColorEvent OnGetCellColor, OnGetCellPrintColor;
    TGridBorderEvent OnGetCellBorder, OnGetCellPrintBorder;
    TGridBorderPropEvent OnGetCellBorderProp;
    TGridAlignEvent OnGetAlignment;
    TGridFormatEvent OnGetFormat;
    TGetCheckEvent OnGetCheckTrue, OnGetCheckFalse;
    TGridHintEvent OnGridHint;
    TRowChangedEvent OnRowUpdate;
    TRowChangingEvent OnRowChanging;
    TColChangingEvent OnColChanging;
    TCellChangingEvent OnCellChanging;
    TGridPrintPageEvent OnPrintPage;
    TGridPrintPageDoneEvent OnPrintPageDone;
    TGridPrintStartEvent OnPrintStart;
    TGridPrintCancelEvent OnPrintCancel;
    TDoFitToPageEvent OnFitToPage;
    TGridPrintNewPageEvent OnPrintNewPage;
    TGridPrintColumnWidthEvent OnPrintSetColumnWidth;
    TGridPrintRowHeightEvent OnPrintSetRowHeight;
    TCanAddRowEvent OnCanAddRow;
    TAutoAddRowEvent OnAutoAddRow;
    TCanInsertRowEvent OnCanInsertRow;
    TAutoInsertRowEvent OnAutoInsertRow;
    TAutoInsertColEvent OnAutoInsertCol;
    TCanDeleteRowEvent OnCanDeleteRow;
    TAutoDeleteRowEvent OnAutoDeleteRow;
    TClickSortEvent OnClickSort;
    TCanSortEvent OnCanSort;
    TNodeClickEvent OnExpandNode, OnContractNode;
    TNodeAllowEvent OnBeforeExpandNode, OnBeforeContractNode;
    TCustomCompareEvent OnCustomCompare;
    TRawCompareEvent OnRawCompare;
    TClickCellEvent OnClickCell, OnRightClickCell, OnComboCloseUp;
    TDblClickCellEvent OnDblClickCell;
    TCanEditCellEvent OnCanEditCell;
    TIsFixedCellEvent OnIsFixedCell;
    TIsPasswordCellEvent OnIsPasswordCell;
    TAnchorClickEvent OnAnchorClick;
    TAnchorEvent OnAnchorEnter, OnAnchorExit;
    TAnchorHintEvent OnAnchorHint;
    TCellControlEvent OnControlClick, OnControlEditDone;
    TCellComboControlEvent OnControlComboList;
    TClipboardEvent OnClipboardPaste, OnClipboardCopy, OnClipboardCut;
    TBeforeCellPasteEvent OnClipboardBeforePasteCell;
    TBeforeCellPasteWideEvent OnClipboardBeforePasteWideCell;
    TCellValidateEvent OnCellValidate;
    TCellValidateWideEvent OnCellValidateWide;
    TCellsChangedEvent OnCellsChanged;
    TGridProgressEvent OnFileProgress, OnFilterProgress;
    THasComboEvent OnHasComboBox;
    TGetEditorTypeEvent OnGetEditorType;
    TGetEditorPropEvent OnGetEditorProp;
    TFloatFormatEvent OnGetFloatFormat;
    TEllipsClickEvent OnEllipsClick;
    TButtonClickEvent OnButtonClick;
    TCheckBoxClickEvent OnCheckBoxClick, OnCheckBoxMouseUp;
    TRadioClickEvent OnRadioClick, OnRadioMouseUp;
    TComboChangeEvent OnComboChange;
    TComboObjectChangeEvent OnComboObjectChange;
    TSpinClickEvent OnSpinClick;
    TFloatSpinClickEvent OnFloatSpinClick;
    TDateTimeSpinClickEvent OnTimeSpinClick, OnDateSpinClick;
    TGridNotifyEvent OnRichEditSelectionChange, OnEditingDone, OnResize;
    TEditChangeEvent OnEditChange;
    TSelectionChanged OnSelectionChanged;
    TOleDragDropEvent OnOleDrop, OnOleDrag;
    TOleDroppedEvent OnOleDropped;
    TOleDragOverEvent OnOleDragOver;
    TOleDragStartEvent OnOleDragStart;
    TOleDragStopEvent OnOleDragStop;
    TOleDropColEvent OnOleDropCol;
    TOleDropFileEvent OnOleDropFile;
    TScrollHintEvent OnScrollHint;
    TColumnSizeEvent OnColumnSize, OnColumnMove;
    TRowSizeEvent OnRowSize, OnRowMove;
    TEndColumnSizeEvent OnEndColumnSize;
    TUpdateColumnSizeEvent OnUpdateColumnSize;
    TEndRowSizeEvent OnEndRowSize;
    TSelectionResizeEvent OnSelectionResize;

    // ---- the published properties besides the inherited ones ----
    // The user cursor (crDefault 0, crHandPoint -21, ...): shown whenever no cursor of the grid's
    // own applies.
    int Cursor() const { return cursor_; }
    void SetCursor(int value);
    void SetDefaultRowHeight(int height) override;
    TScrollStyle ScrollBars() const { return scrollBarsValue_; }
    // The bars follow the style at once, shown by the cells outside the view.
    void SetScrollBars(TScrollStyle value) override;
    EXTGRID_REPAINT_PROPERTY(bool, ActiveCellShow, false, false, Invalidate())
public:
    const TFont& ActiveCellFont() const { return activeCellFont_; }
    void SetActiveCellFont(const TFont& value);
    EXTGRID_REPAINT_PROPERTY(TColor, ActiveCellColor, clGray, false, Invalidate())
    EXTGRID_REPAINT_PROPERTY(TColor, ActiveCellColorTo, clNone, false, Invalidate())
    EXTGRID_PROPERTY(bool, AnchorHint, false)
public:
    bool AutoThemeAdapt() const { return autoThemeAdapt_; }
    // Switched on: the theme colours are adapted and the grid repainted.
    void SetAutoThemeAdapt(bool value);
    TBands& Bands() { return bands_; }
    EXTGRID_PROPERTY(bool, AutoNumAlign, false)
public:
    bool AutoSize() const { return autoSize_; }
    // Switched on, every column is sized to its content with 10 pixels more.
    void SetAutoSize(bool value);
    EXTGRID_REPAINT_PROPERTY(TVAlignment, VAlignment, TVAlignment::vtaTop, false, if (UpdateCount() == 0) Invalidate())
    EXTGRID_PROPERTY(bool, EnhTextSize, false)
    EXTGRID_PROPERTY(bool, EditWithTags, false)
    EXTGRID_PROPERTY(bool, EnhRowColMove, true)
    EXTGRID_PROPERTY(bool, SizeWithForm, false)
    EXTGRID_PROPERTY(bool, Multilinecells, false)
public:
    TDragDropSettings& DragDropSettings() { return dragDropSettings_; }
    TSortSettings& SortSettings() { return sortSettings_; }
    TFloatingFooter& FloatingFooter() { return floatingFooter_; }
    TControlLook& ControlLook() { return controlLook_; }
    EXTGRID_PROPERTY(bool, EnableBlink, false)
    EXTGRID_PROPERTY(bool, EnableHTML, true)
    EXTGRID_PROPERTY(bool, EnableWheel, true)
    EXTGRID_PROPERTY(bool, ExcelStyleDecimalSeparator, false)
    EXTGRID_REPAINT_PROPERTY(bool, Flat, false, false, Invalidate())
    EXTGRID_REPAINT_PROPERTY(TGridLook, Look, TGridLook::glXP, true, (Invalidate(), InvalidateFooterPanel()))
    EXTGRID_PROPERTY(TColor, HintColor, clInfoBk)
    EXTGRID_REPAINT_PROPERTY(TColor, SelectionColor, 0xEACAB6, true, Invalidate())
    EXTGRID_REPAINT_PROPERTY(TColor, SelectionTextColor, clBlack, true, Invalidate())
    EXTGRID_REPAINT_PROPERTY(bool, SelectionRectangle, false, true, Invalidate())
    EXTGRID_REPAINT_PROPERTY(bool, SelectionResizer, false, true, Invalidate())
    EXTGRID_PROPERTY(bool, SelectionRTFKeep, false)
    EXTGRID_PROPERTY(bool, HintShowCells, false)
    EXTGRID_PROPERTY(bool, HintShowLargeText, false)
    EXTGRID_PROPERTY(bool, HintShowSizing, false)
    EXTGRID_PROPERTY(bool, HTMLHint, false)
public:
    TPrintSettings& PrintSettings() { return printSettings_; }
    THTMLSettings& HTMLSettings() { return htmlSettings_; }
    TNavigation& Navigation() { return navigation_; }
    TColumnSize& ColumnSize() { return columnSize_; }
    TCellNode& CellNode() { return cellNode_; }
    TSizeWhileTyping& SizeWhileTyping() { return sizeWhileTyping_; }
public:
    TMouseActions& MouseActions() { return mouseActions_; }
    TGrouping& Grouping() { return grouping_; }
    EXTGRID_PROPERTY(TImageList*, GridImages, nullptr)
    EXTGRID_PROPERTY(TIntelliPan, IntelliPan, TIntelliPan::ipVertical)
    EXTGRID_PROPERTY(bool, IntelliZoom, true)
    EXTGRID_REPAINT_PROPERTY(TColor, URLColor, clBlue, false, if (URLShow()) Invalidate())
    EXTGRID_REPAINT_PROPERTY(bool, URLShow, false, false, Invalidate())
    EXTGRID_REPAINT_PROPERTY(bool, URLFull, false, false, if (URLShow()) Invalidate())
    EXTGRID_PROPERTY(bool, URLEdit, false)
    EXTGRID_PROPERTY(TPictureContainer*, PictureContainer, nullptr)
    EXTGRID_PROPERTY(TExtStringGridCheck*, CellChecker, nullptr)
    EXTGRID_PROPERTY(bool, ScrollSynch, false)
    EXTGRID_PROPERTY(TScrollHintType, ScrollHints, TScrollHintType::shNone)
    EXTGRID_PROPERTY(bool, OemConvert, false)
public:
    int FixedFooters() const { return fixedFooters_; }
    void SetFixedFooters(int count) override {
        fixedFooters_ = count;
        Invalidate();
    }
    EXTGRID_REPAINT_PROPERTY(int, FixedRightCols, 0, false, Invalidate())
    EXTGRID_PROPERTY(bool, FixedRowAlways, false)
    EXTGRID_PROPERTY(bool, FixedColAlways, false)
public:
    const TFont& FixedFont() const { return fixedFont_; }
    void SetFixedFont(const TFont& value);
    EXTGRID_PROPERTY(bool, FixedAsButtons, false)
    EXTGRID_TEXT_PROPERTY(FloatFormat, "%.2f")
    EXTGRID_REPAINT_PROPERTY(bool, WordWrap, true, false, (ApplyEditorWordWrap(value), UpdateCount() == 0 ? Invalidate() : void()))
public:
    TStringList& ColumnHeaders() { return columnHeaders_; }
    TStringList& RowHeaders() { return rowHeaders_; }
    TStringList& LookupItems() { return lookupItems_; }
    EXTGRID_PROPERTY(bool, Lookup, false)
    EXTGRID_PROPERTY(bool, LookupCaseSensitive, false)
    EXTGRID_PROPERTY(bool, LookupHistory, false)
    EXTGRID_REPAINT_PROPERTY(bool, ShowSelection, true, true, Invalidate())
    EXTGRID_PROPERTY(bool, HideFocusRect, false)
public:
    const QImage& RowIndicator() const { return rowIndicator_; }
    // Takes a copy; the indicator cell of the current row is repainted.
    void SetRowIndicator(const QImage& value) {
        rowIndicator_ = value.copy();
        InvalidateCell(0, Row());
    }
    TBackGround& BackGround() { return backGround_; }
    EXTGRID_PROPERTY(bool, Hovering, false)
public:
    TFilter& Filter() { return filter_; }

    // ---- column calculations, zoom, row filter, floating footer ----
    // Over display rows; a range reaching past RowCount counts real rows, hidden ones included.
    // Node and summary rows of a grouped grid, covered cells and texts that are no number are
    // skipped; the average divides by the counted cells.
    double ColumnSum(int col, int fromRow, int toRow);
    double ColumnAvg(int col, int fromRow, int toRow);
    double ColumnMin(int col, int fromRow, int toRow);
    double ColumnMax(int col, int fromRow, int toRow);
    // Every column from 0 (from FixedCols without includeFixed) sized to its content, then widened
    // by the extra width within the column limits.
    void AutoSizeColumns(bool includeFixed, int extraWidth);
    // Moves ZoomLevel by the step within -10..10 and every column width and row height with it.
    void ZoomBy(int step);
    // Visible and hidden columns.
    int TotalColCount() const { return ColCount() + GetHiddenColCount(); }
    // The saved texts of a hidden real row; none for a shown row.
    const TStringList* HiddenRowItems(int realRow) const;
    // Switched on, the body rows the filter refuses are hidden; switched off, every hidden row is
    // shown again. The footer is recalculated on every write.
    bool FilterActive() const { return filterActive_; }
    void SetFilterActive(bool value);
    int FilterFixedRows() const { return filterFixedRows_; }
    // Whether a display row passes the filter.
    virtual bool RowMatchesFilter(int row);
    // Hides every body row that does not pass the filter.
    void ApplyFilter();
    // The calculated footer cells of a column (-1: of every column) written again.
    virtual void CalcFooter(int col);
    virtual void UpdateFooter(int col) { CalcFooter(col); }
    // The calculation kind of a footer cell (0 for a cell without properties); a cell gets
    // properties when a kind is set.
    uint8_t GetCellFooterKind(int col, int row);
    void SetCellFooterKind(int col, int row, uint8_t kind);
    // The footer template with every "<#n>" replaced by column n of the current row.
    std::string ExpandFooterTemplate(const std::string& text);
    TFooterPanel* FooterPanel() const { return footerPanel_; }
    void InvalidateFooterPanel();
    void FooterPanelShow(bool visible, int height) override;
    void FooterPanelRepaint() override { InvalidateFooterPanel(); }
    void FooterRowTextChanged() override;
    // The panel's picture in its style on a canvas of the panel's size.
    void PaintFooterPanel(TCanvas& canvas, const TRect& client);
    // The width the columns occupy as scrolled: fixed columns, then from LeftCol on.
    int FooterDataWidth() const;

    // ---- scroll bars, sizing and property accessors ----
    // The flat scroll bar functions of the window system; the default finds none, so the flat
    // bars stay off and every flat call does nothing. Bars: 0 horizontal, 1 vertical.
    class TFlatScrollBarApi {
    public:
        virtual ~TFlatScrollBarApi() = default;
        virtual bool Initialize(TExtStringGrid* grid) { return (void)grid, false; }
        virtual void Uninitialize(TExtStringGrid* grid) { (void)grid; }
        virtual void SetScrollInfo(TExtStringGrid* grid, int bar, const TScrollThumb& info, bool redraw) {
            (void)grid, (void)bar, (void)info, (void)redraw;
        }
        virtual void SetScrollProp(TExtStringGrid* grid, int property, int value, bool redraw) {
            (void)grid, (void)property, (void)value, (void)redraw;
        }
        virtual void ShowScrollBar(TExtStringGrid* grid, int bar, bool show) { (void)grid, (void)bar, (void)show; }
    };
    // Installs the flat scroll bar functions (not owned; nullptr: the default without any).
    static void SetFlatScrollBarApi(TFlatScrollBarApi* api);
    bool FlatScrollBarsOn() const { return flatScrollBarsOn_; }
    void InitFlatScrollBars();
    void DoneFlatScrollBars();
    void FlatSetScrollInfo(int bar, const TScrollThumb& info, bool redraw);
    void FlatSetScrollProp(int property, int value);
    void FlatShowScrollBar(int bar, bool show);
    void ApplyFlatScrollStyle();
    void ApplyFlatScrollColor();
    void ApplyFlatScrollWidth();
    void SyncFlatHScroll();
    void SyncFlatVScroll();
    void UpdateFlatScrollBars();
    TScrollType ScrollType() const { return scrollType_; }
    void SetScrollType(TScrollType value);
    TColor ScrollColor() const { return scrollColor_; }
    void SetScrollColor(TColor value);
    int ScrollWidth() const { return scrollWidth_; }
    void SetScrollWidth(int value);
    bool ScrollProportional() const { return scrollProportional_; }
    void SetScrollProportional(bool value);
    // Thumbs whose size shows the visible part of the columns (rows): the scroll bars keep their
    // 0..127 range and change their page; nothing when everything fits.
    void UpdateProportionalHScroll();
    void UpdateProportionalVScroll();
    // A scroll thumb dragged to a position of 0..127: the scroll hint "Col : " n / "Row : " n
    // (OnScrollHint may change it) beside the pointer, with ScrollHints for the bar.
    void ThumbTrack(bool horizontal, int position);
    // The end of scrolling: the hint goes; the footer panel follows a horizontal scroll.
    void EndScroll(bool horizontal);
    bool GridHintShown() const { return gridHintShown_; }
    THTMLHintWindow* ScrollHintWindow() const { return scrollHint_; }
    // The sizing drag of the mouse handling: a column (row) border is being dragged.
    bool ColSizing = false;
    bool RowSizing = false;
    int SizedCol = -1;
    int SizedRow = -1;
    int SizedColStartWidth = 0;
    int SizedRowStartHeight = 0;
    // False while a column stretch runs; set whenever column widths change.
    bool StretchIdle() const { return stretchIdle_; }
    bool ColWidthsDirty() const { return colWidthsDirty_; }
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    // After a change of the counts: the flat bars shown as needed; with footer rows or right fixed
    // columns a repaint.
    void ScrollBarsAfterSizeChange();
    // OnUpdateColumnSize (sender, column, in/out width).
    virtual void ColumnSizeUpdate(int col, int& width);
    // Whether a point (client coordinates) lies within 3 pixels of a sizable border of a fixed cell.
    bool IsOnSizingBorder(int x, int y);
    // Reads 1 for no fixed row (column) with FixedRowAlways (FixedColAlways).
    int FixedRows() const;
    int FixedCols() const;
    // Remembers the wanted fixed-row count.
    void SetFixedRows(int count) override;
    // The count with the FixedRowAlways (FixedColAlways) rules, the footer panel and the
    // proportional thumbs following.
    void SetRowCount(int count) override;
    void SetColCount(int count) override;
    virtual void IncRowCount() { SetRowCount(RowCount() + 1); }
    // The width of column 0; writes act only at design time, never here.
    int FixedColWidth() const { return ColWidths(0); }
    void SetFixedColWidth(int value) { (void)value; }
    // The remembered fixed-row height; writes only remember it here.
    int FixedRowHeight() const { return rowHeightRemembered_; }
    void SetFixedRowHeight(int value) { rowHeightRemembered_ = value; }
    int MaxEditLength() const { return maxEditLength_; }
    void SetMaxEditLength(int value);
    // The list takes over the given one; nothing for none.
    void SetLookupItems(const TStringList* value);
    // Takes over the given background settings; the grid is repainted.
    void SetBackGround(const TBackGround& value);
    void FontChanged() { Invalidate(); }
    void RichEditSelectionChanged() {
        if (OnRichEditSelectionChange) OnRichEditSelectionChange(this);
    }
    void NotifyColumnMoved(int fromIndex, int toIndex) { ColumnMoved(fromIndex, toIndex); }
    void NotifyRowMoved(int fromIndex, int toIndex) { RowMoved(fromIndex, toIndex); }

    // ---- merge columns, thumb positions, scroll bars by rule ----
    // The columns whose runs of equal texts are merged: every change splits the merged cells of
    // all columns and merges the listed ones again, the first on equal texts alone, the others
    // within the merges of the earlier ones. A header-click sort with AutoColumnMerge merges
    // them again after the sort.
    TIntList& MergeColumns() { return mergeColumns_; }
    void MergeColumnsChanged();
    void MergeListedColumns();
    // The thumb let go at a position of 0..127: with flat scroll bars the horizontal position is
    // converted to the flat bar's scale before the grid scrolls to it.
    void ThumbPosition(bool horizontal, int position);
    // Shows each scroll bar the style allows exactly when the rule asks for it (else hides it).
    void ShowScrollBarsByRule(bool horizontal, bool vertical);
    // The rule of a settled size: a bar wherever columns (rows) lie outside the visible ones.
    void ShowScrollBarsForCells();

    // One wheel notch: with Ctrl and IntelliZoom a zoom by the wheel's scroll lines (in towards the
    // user), else with EnableWheel the current row moves by them within the body rows.
    void WheelTurned(bool towardsUser, TShiftState shift);
    bool DoMouseWheelDown(TShiftState shift, int x, int y) override;
    bool DoMouseWheelUp(TShiftState shift, int x, int y) override;
    // Middle-button panning: a middle click (IntelliPan not ipNone, body rows present) starts it
    // at the click point, any mouse button or key ends it; every 10 ms the current cell steps
    // towards the pointer where it lies more than 5 pixels away. The cursors 8000..8008 show the
    // direction, the glyph (vertical, horizontal or both) marks the origin.
    bool Panning() const { return panning_; }
    void StartPanning(int x, int y);
    void EndPanning();
    // One step of panning for a pointer position (viewport coordinates).
    void PanStep(int x, int y);
    // 8000 none, 8001 down, 8002 left, 8003 right, 8004 up, 8005 up-right, 8006 up-left,
    // 8007 down-right, 8008 down-left.
    int PanCursorId() const { return panCursorId_; }
    QWidget* PanGlyph() const { return panGlyph_; }
    // Page keys, End, arrows, Insert and Delete end the incremental search; with AlwaysEdit an
    // arrow (Tab with goTabs) shows the editor.
    void KeyUp(int& key, TShiftState shift) override;
    // A column (row) sizing found by the base grid asks OnColumnSize (OnRowSize) for the column
    // (row) whose border is dragged; a refusal cancels it.
    void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs) override;
    // The hint of the cell under a point (viewport coordinates), as the tool-tip event shows it:
    // the grid's hint text, an anchor's with AnchorHint, a comment, the cell text with
    // HintShowCells or HintShowLargeText, then OnGridHint. place is where the hint goes (viewport
    // coordinates); false outside the cells.
    bool CellHintAt(int x, int y, std::string& hint, TPoint& place);
    // After a scroll: the fixed background picture repainted, an open editor control hidden, the
    // flat bars, the footer panel and the embedded controls following.
    void TopLeftChanged() override;

protected:
    void wheelEvent(QWheelEvent* event) override;
    // Moves an open editor control of the grid over the current cell after widths changed (the
    // editors fill it); the base grid places its own text editor itself.
    virtual void PlaceOpenEditor();
    // The editor of a check-box cell goes when the cell moves under it.
    void HideCheckBoxEditor();
    // An open text editor follows WordWrap.
    void ApplyEditorWordWrap(bool on);

private:
    TFooterPanel* CreateFooterPanel();
    bool filterActive_ = false;
    int filterFixedRows_ = 0;
    TFooterPanel* footerPanel_ = CreateFooterPanel();
    bool flatScrollBarsOn_ = false;
    TScrollType scrollType_ = TScrollType::ssNormal;
    TColor scrollColor_ = clNone;
    int scrollWidth_ = 0;
    bool scrollProportional_ = false;
    bool gridHintShown_ = false;
    THTMLHintWindow* scrollHint_ = nullptr;
    bool colWidthsDirty_ = false;
    int maxEditLength_ = 0;
    bool scrollBarsLinked_ = LinkScrollBars();
    bool LinkScrollBars();
    bool panning_ = false;
    std::optional<QCursor> cursorBeforePanning_;
    int panOriginX_ = 0;
    int panOriginY_ = 0;
    int panCursorId_ = 8000;
    QTimer* panTimer_ = nullptr;
    QWidget* panGlyph_ = nullptr;
    QObject* windowWatcher_ = CreateWindowWatcher();
    QObject* CreateWindowWatcher();
    TIntList mergeColumns_{0, 0};
    bool mergeColumnsLinked_ = LinkMergeColumns();
    bool LinkMergeColumns();

public:
    std::string Version() const;
    void SetVersion(const std::string&) {}
    TBorderStyle BorderStyle() const;
    void SetBorderStyle(TBorderStyle value);

    // ---- the per-cell queries ----
    virtual void GetCellHint(int col, int row, std::string& hint);
    virtual void GetCellColor(int col, int row, TGridDrawState state, TBrush& brush, TFont& font);
    virtual void GetCellPrintColor(int col, int row, TGridDrawState state, TBrush& brush, TFont& font);
    virtual void GetCellBorder(int col, int row, TPen& pen, TCellBorders& borders);
    virtual void GetCellPrintBorder(int col, int row, TPen& pen, TCellBorders& borders);
    virtual void GetCellAlignment(int col, int row, TAlignment& hAlign, TVAlignment& vAlign);
    virtual void GetColumnFormat(int col, TSortStyle& style, std::string& prefix, std::string& suffix);
    virtual void GetCellEditorType(int col, int row, TEditorType& editor);
    virtual void IsCellFixed(int col, int row, bool& isFixed);
    virtual void GetCellEditable(int col, int row, bool& canEdit);
    virtual void IsCellPassword(int col, int row, bool& isPassword);
    virtual bool CellHasComboBox(int col, int row);
    virtual void GetCheckTrueText(int col, int row, std::string& text);
    virtual void GetCheckFalseText(int col, int row, std::string& text);
    virtual bool ColumnHasFilterButton(int col);

    // ---- painting ----
    // The visual properties of a cell: fonts, records, bands, the fixed look, the cell colour
    // query, the three kinds of disjunct selection, the normal selection and the alignment.
    void QueryCellAppearance(int col, int row, TGridDrawState& state, bool print, bool select, bool remap, TBrush& brush,
                             TColor& gradientTo, TFont& font, TAlignment& hAlign, TVAlignment& vAlign,
                             uint8_t& spare) override;
    // Footer rows, right fixed columns and what IsCellFixed calls fixed.
    bool DrawAsFixedCell(int col, int row) override;
    // 0: no theme is ever active here.
    int DetectThemeColorScheme() const { return 0; }
    void AdaptThemeColors();
    void ResolveCellAlignment(int col, int row, TAlignment& hAlign, TVAlignment& vAlign);
    // Width (X) and height (Y) the text of a cell needs; the column is a real column.
    TPoint GetCellTextExtent(int realCol, int row, bool wordWrap);
    // Whether a cell counts as selected (the disjunct flags, else the selection rectangle).
    bool IsCellSelected(int col, int row);
    std::u16string GetWideCell(int col, int row);
    // Moves the rectangle's left and top to the origin of the text drawn at the angle.
    void PlaceRotatedText(TCanvas& canvas, TRect& rect, int angle, TAlignment hAlign, TVAlignment vAlign,
                          const std::string& text);
    // The cell painter: every layer of a cell in its order.
    void DrawCellContent(TCanvas& canvas, int col, int row, TRect rect, TGridDrawState state) override;
    void DrawCellBorders(TCanvas& canvas, int realCol, int row, TRect rect);
    void DrawCheckBox(TCanvas& canvas, TRect rect, bool checked, bool enabled, TControlStyle style);
    void DrawRadioGroup(TCanvas& canvas, TRect rect, int count, int itemIndex, const TStringList* items, bool disabled,
                        bool horizontal, const std::string& cellText, bool selected);
    // The rich text of a cell onto any canvas, within the rectangle less the cell margins.
    void DrawRichTextCell(int col, int row, TRect rect, TCanvas& canvas);
    void DrawSortIndicator(TCanvas& canvas, int col, int y, int x);
    // The border of the soft looks on the grid's frame (its whole window).
    void DrawSoftBorder(TCanvas& canvas);
    bool HasSoftBorder() const;
    // Hooks of copying, pasting and the cell point; nothing here.
    virtual void CopyProgress(int stage, int row) { (void)stage, (void)row; }
    virtual void PasteProgress(int stage, int row) { (void)stage, (void)row; }
    virtual void CellPointHook(const std::string& text, TPoint point) { (void)text, (void)point; }
    using TDrawCellEvent = std::function<void(G*, int col, int row, TRect rect, TGridDrawState state)>;
    TDrawCellEvent OnDrawCell;
    TGridNotifyEvent AfterPaintEvent;
    // The zoom step added to every cell font's size (-10..10).
    int ZoomLevel() const { return zoomLevel_; }
    void SetZoomLevel(int value) { zoomLevel_ = value; }
    // Set by the mouse handling while a range is being selected over disjunct flags.
    bool RangeSelectedState() const { return rangeSelectedState_; }
    void SetRangeSelectedState(bool value) { rangeSelectedState_ = value; }
    TColor SelectionRectangleColor() const { return selectionRectangleColor_; }
    void SetSelectionRectangleColor(TColor value) { selectionRectangleColor_ = value; }
    // An edit is in progress (the editors set it).
    bool Editing() const { return editing_; }
    void SetEditing(bool value) { editing_ = value; }
    // The text width (+ 2) the last painted text handed to the graphic step.
    int LastTextWidth() const { return lastTextWidth_; }

    // ---- hidden rows and columns ----
    int RealToDisplayRow(int row) const { return hiddenRows_.RealToDisplayRow(row); }
    int DisplayToRealRow(int row) const { return hiddenRows_.DisplayToRealRow(row); }
    bool IsRowHidden(int row) const { return hiddenRows_.IsRowHidden(row); }
    int GetHiddenRowCount() const { return hiddenRows_.Count(); }
    const THiddenRowStore& HiddenRowStore() const { return hiddenRows_; }
    bool IsColumnHidden(int col) const { return components::IsColumnHidden(columnVisible_, col); }
    int GetHiddenColCount() const { return hiddenColCount_; }
    int RealToDisplayCol(int col) const { return components::RealToDisplayCol(columnVisible_, hiddenColCount_, col); }
    int DisplayToRealCol(int col) const { return components::DisplayToRealCol(columnVisible_, hiddenColCount_, col); }
    int CurrentRealCol() const { return DisplayToRealCol(Col()); }
    // The cell under a point in screen coordinates; -1 outside cells.
    void ScreenToCell(TPoint point, int& col, int& row) const;
    // Hides (shows) rows by real index; the list is of display rows.
    void HideRowRange(int first, int last);
    void HideRowList(const std::vector<int>& displayRows);
    void RestoreRowRange(int first, int last);
    void RestoreAllRows();
    // Saves the selection and moves it to the single cell just outside the grid; back again.
    void HideSelection();
    void RestoreSelection();
    bool SelectionHidden() const { return selectionHidden_; }
    const TGridRect& SavedSelection() const { return savedSelection_; }
    // The whole cell area of range operations: with IncludeFixedCells every cell, else the body
    // without the fixed rows and columns on either side.
    int FirstRangeCol() const { return IncludeFixedCells() ? 0 : FixedCols(); }
    int FirstRangeRow() const { return IncludeFixedCells() ? 0 : FixedRows(); }
    int LastRangeCol() const { return IncludeFixedCells() ? ColCount() - 1 : ColCount() - FixedRightCols() - 1; }
    int LastRangeRow() const { return IncludeFixedCells() ? RowCount() - 1 : RowCount() - FixedFooters() - 1; }
    EXTGRID_PROPERTY(bool, IncludeFixedCells, true)
public:

    // ---- disjunct selection flags ----
    // One entry per row, non-zero while the row is selected by disjunct row selection; the entries
    // are per display row, or per real row with MouseActions.RowSelectPersistent. One entry per
    // column likewise. An entry beyond a list counts as clear; the lists grow on demand. Row
    // insertions, removals and swaps keep the row entries in step with their rows.
    std::vector<int32_t>& RowSelectFlags() { return rowSelectFlags_; }
    std::vector<int32_t>& ColSelectFlags() { return colSelectFlags_; }
    // The disjunct selected cells: the column in the low 16 bits, the row in the high 16 bits.
    std::vector<int32_t>& SelectedCellList() { return selectedCells_; }
    // The flag of a display row (read at its real row under RowSelectPersistent) or column.
    bool RowFlagSet(int displayRow) const;
    bool ColFlagSet(int col) const;

    // ---- controls embedded in cells ----
    // A control placed over a cell (display column and row); row insertions and removals move it
    // with its row, a removal of its row frees it. Hiding and showing rows keep it on its real row:
    // while that row is hidden the control is not shown and the entry names the hidden row's item.
    struct TCellControlEntry {
        int Col = 0;
        int Row = 0;
        TObject* Control = nullptr;
        const TGridItem* HiddenWith = nullptr;
    };
    // The grid owns the control from here on.
    void AddCellControl(int col, int row, TObject* control);
    const std::vector<TCellControlEntry>& CellControls() const { return cellControls_; }
    // Places every embedded control over its cell after rows moved (the window handling fills it).
    virtual void PlaceCellControls();

    // ---- inserting, removing and clearing rows and columns ----
    // Row indexes are display rows, column indexes display columns.
    virtual void InsertRows(int row, int count);
    // Frees the rows' cell records, then removes the rows.
    virtual void RemoveRows(int row, int count);
    // Removes rows without freeing their records (they stay the grid's until it is destroyed);
    // nothing when row is not below RowCount, the count cut to the rows that exist.
    void DeleteRowRange(int row, int count, bool adjustHidden);
    virtual void InsertCols(int col, int count);
    virtual void RemoveCols(int col, int count);
    // Empties every cell of the rectangle and frees its record and cell graphic (a virtual check
    // box only detached); while a sort runs the records are detached, not freed.
    virtual void ClearRect(int col1, int row1, int col2, int row2);
    void ClearRows(int row, int count);
    void ClearCols(int col, int count);
    // Exchanges two rows: texts and records of every column (with SortSettings.SingleColumn only
    // the sort column's cells), heights; the current row follows its row.
    void SwapRows(int a, int b);
    int SwapCount() const { return swapCount_; }
    // Sets the background (font) colour of the row's cells from FixedCols on, creating their
    // records; clNone only resets the colour in the records that exist.
    void SetRowColor(int row, TColor color);
    void SetRowFontColor(int row, TColor color);
    // ---- cell graphics and typed values ----
    virtual TCellGraphic* GetCellGraphic(int col, int row);
    virtual TCellType GetCellType(int col, int row);
    // Frees the cell's old graphic and attaches a new one (owned by the grid).
    TCellGraphic* CreateCellGraphic(int col, int row);
    // Frees the graphic (a virtual check box is only detached); false without one.
    bool RemoveCellGraphic(int col, int row);
    bool RemoveCellGraphicOfType(int col, int row, TCellType type);
    TIntList* GetCellImages(int col, int row);
    // The bitmap or icon (as an address) or the image index; -1 for other types.
    int64_t GetCellPayload(int col, int row);
    bool GetRadioIndex(int col, int row, int& index);
    TStringList* GetRadioItems(int col, int row);
    bool IsRadioCell(int col, int row);
    bool GetCellComment(int col, int row, std::string& text);
    void GetCellErrorRange(int col, int row, int& from, int& length);
    void SetCellFlag(int col, int row, bool value);
    bool IsButtonCell(int col, int row);
    bool HasCheckBox(int col, int row);
    bool IsControlCell(int col, int row);
    bool GetCheckState(int col, int row, bool& ticked);
    bool SetCheckState(int col, int row, bool ticked);
    virtual bool ToggleCheckBox(int col, int row, bool byUser);
    void AdvanceRadio(int col, int row, bool byUser);
    void CheckColumn(int col);
    void UncheckColumn(int col);
    bool GetRotation(int col, int row, int& angle);
    // The graphic's size on screen (width in X, height in Y).
    virtual TPoint GetCellGraphicSize(int col, int row);
    // The graphic's size for printing at a scale, in a printed cell of the given size.
    virtual TPoint GetCellGraphicPrintSize(int col, int row, double scale, int cellWidth, int cellHeight);
    // The graphic (or none) with its alignments, whether text may stand beside it and its size.
    struct TGraphicLayout {
        TCellGraphic* Graphic = nullptr;
        TCellVAlign VAlign = TCellVAlign::vaTop;
        TCellHAlign HAlign = TCellHAlign::haLeft;
        bool TextBeside = true;
        int Height = 0;
        int Width = 0;
    };
    TGraphicLayout GetCellGraphicLayout(int col, int row);
    // Whether a point of the cell (client coordinates) lies on its check box.
    bool IsOnCheckBox(int col, int row, int x, int y);
    // The button of a button cell at a display column; false for other cells.
    bool GetButtonRect(int col, int row, TRect& rect);
    // EExtGridError "Cell does not contain integer value" / "Cell does not contain a float value".
    int64_t GetCellInt(int col, int row);
    double GetCellFloat(int col, int row);
    // The row is a real row; a hidden row's text comes from its stored item.
    double GetAllCellFloat(int col, int realRow);
    void SetCellFloat(int col, int row, double value);
    void SetCellDate(int col, int row, double date);
    virtual void GetFormattedText(int col, int row, std::string& text);
    virtual void GetCalcText(int col, int row, std::string& text) { text = GetDisplayText(col, row); }
    virtual void GetStoreText(int col, int row, std::string& text);
    virtual void SetStoreText(int col, int row, const std::string& text) { SetRawCell(col, row, text); }
    // The text of a cell in a real row, hidden or not.
    std::string GetCellTextInRealRow(int col, int realRow);
    EXTGRID_PROPERTY(bool, WriteZeroDates, true)
    EXTGRID_PROPERTY(bool, SaveFormattedText, true)
    EXTGRID_PROPERTY(bool, KeepMarkupOnSave, true)
public:
    // ---- tree nodes and grouping ----
    // Rows are real rows unless named display rows.
    void AddNode(int row, int span);
    void MarkSummaryRow(int row);
    void RemoveNode(int row);
    void RemoveAllNodes();
    bool IsNodeRow(int displayRow);
    bool IsSummaryRow(int displayRow);
    bool IsNodeContracted(int displayRow);
    int GetNodeLevel(int displayRow);
    int GetNodeSpan(int displayRow);
    void ExpandNode(int row);
    void ContractNode(int row);
    void ExpandAllNodes();
    void ContractAllNodes();
    // 0 node row, 1 last row of its level, 2 a row with more rows of its level below.
    int GetTreeLineKind(int displayRow);
    bool IsOnNodeGlyph(int displayRow, int x);
    int FirstColumnIndent(int row) override;
    bool OmitFirstColumnBottomLine() override { return nodeCount_ > 0; }
    int NodeCount() const { return nodeCount_; }
    // Builds a tree of the rows by the values of a real column (which is removed); column 0,
    // which holds the tree, and columns left of FixedCols are never grouped.
    void GroupByColumn(int col);
    void Ungroup();
    const std::string& GroupHeaderText() const { return groupHeaderText_; }
    int GroupColumnWidth() const { return groupColumnWidth_; }

    // ---- sorting ----
    // 1 when the cell of row1 sorts after that of row2, -1 before, 0 equal (event results as set).
    int CompareCellValues(int col, int row1, int row2, bool descending);
    int CompareRows(int col, int row1, int row2);
    int CompareRowsIndexed(int index, int row1, int row2);
    // Sort the body rows on SortSettings.Column, on the sort index list (EExtGridError "No
    // indexes specified for indexed sort" when it is empty), or the children of every expanded
    // node. An exception from an event takes the sort back to a whole grid and goes on.
    virtual void SortRows();
    virtual void SortRowsIndexed();
    virtual void SortNodeRows();
    // Every row back at its home position; nothing when rows were added since the last reset.
    virtual void RestoreRowOrder();
    void ResetHomeRowIndexes();
    const std::vector<int>& HomeRowIndexes() const { return homeIndexes_; }
    // The first body row whose sort-column text (markup removed, upper-cased) starts with the
    // upper-cased prefix; -1 when none.
    int FindPrefixInSortColumn(const std::string& prefix);
    // True while a sort moves rows.
    bool Sorting() const { return sorting_; }

    // ---- header lists ----
    // Copies the list into ColumnHeaders; with fixed rows, row 0 is emptied first.
    void SetColumnHeaders(const TStringList& value);
    // Copies the list into RowHeaders (column 0 is emptied only at design time, never here).
    void SetRowHeaders(const TStringList& value);
    void CopyColumnHeaders();
    void CopyRowHeaders();

    // ---- update count ----
    // Painting does nothing while the count is above 0.
    void BeginUpdate();
    void BeginUpdateSilent() { ++updateCount_; }
    // Lowers a count above 0 (visible or not); the outermost end repaints a visible grid once.
    void EndUpdate();
    void ResetUpdateCount() { updateCount_ = 0; }
    int UpdateCount() const { return updateCount_; }

    // ---- life cycle ----
    // Called by whoever sets the grid up, after its properties are set.
    virtual void Loaded();
    // The grid's window exists (its first showing): footer panel, column widths, the 500 ms timer.
    virtual void CreateWnd();
    bool WindowCreated() const { return windowCreated_; }
    // The timer's identifier: 111 while it runs, else 0.
    int TimerID() const { return timer_.isActive() ? 111 : 0; }
    void Invalidate() override;
    // Skips the next Invalidate (the cell selection sets it).
    void SkipNextInvalidate() { skipNextInvalidate_ = true; }
    // Moves and sizes the grid; with IntegralHeight the height shows whole rows.
    void SetBounds(int left, int top, int width, int height);
    virtual void Resize();

    // ---- state set up by the constructor ----
    bool ThemedLook() const { return themed_; }
    bool ComCtl6() const { return comCtl6_; }
    int WheelMessage() const { return wheelMessage_; }
    int WheelScrollLines() const { return wheelScrollLines_; }
    bool ColumnVisible(int col) const { return col >= 0 && col <= 512 ? columnVisible_[static_cast<std::size_t>(col)] : true; }
    // The horizontal and vertical margins of cell texts.
    TPoint XYOffset() const { return {cellMarginX_, cellMarginY_}; }
    void SetXYOffset(TPoint value) {
        cellMarginX_ = value.X;
        cellMarginY_ = value.Y;
        Invalidate();
    }
    int XYOffsetX() const { return cellMarginX_; }
    int XYOffsetY() const { return cellMarginY_; }
    TPoint MouseDownCell() const { return mouseDownCell_; }
    int GroupColumn() const { return groupColumn_; }
    int ConstructionRowHeight() const { return constructionRowHeight_; }
    char PasswordChar() const { return passwordChar_; }
    TColor FixedGradientFrom() const { return fixedGradFrom_; }
    TColor FixedGradientTo() const { return fixedGradTo_; }
    bool LinkedToForm() const { return !form_.isNull(); }
    int RememberedFixedRows() const { return fixedRowsRemembered_; }
    int RememberedRowHeight() const { return rowHeightRemembered_; }
    TArrowWindow* ArrowWindow(int direction) const { return arrows_.at(static_cast<std::size_t>(direction)); }
    TPopupButton* PopupButton() const { return popupButton_; }
    THTMLPictureCache& PictureCache() { return pictureCache_; }
    TSortIndexList& SortIndexes() { return sortIndexes_; }
    TOwnedRecords& OwnedRecords() { return model_.Records(); }

    // ---- imports, clipboard, drag and drop, column widths ----
    // The CSV settings: #0 detects the delimiter for each import; "~" as line break inside fields.
    EXTGRID_PROPERTY(char, CsvDelimiter, '\0')
    EXTGRID_PROPERTY(bool, CsvTildeLineBreaks, false)
    // Multi-line cells are copied with VT line breaks.
    EXTGRID_PROPERTY(bool, ClipboardLineBreaksAsVT, false)
public:
    // Reads a delimited text file into the grid (below the rows there are with append). Raises
    // EExtGridError "Cannot open file " + name when it cannot be opened (the grid unchanged).
    void ImportCsvFile(const std::string& fileName, bool append);
    void LoadFromCSV(const std::string& fileName) { ImportCsvFile(fileName, false); }
    // Reads a workbook's sheet (by name; empty: the active sheet) into the grid.
    void ImportExcelFile(const std::string& fileName) { ImportExcelSheet(fileName, ""); }
    void ImportExcelSheet(const std::string& fileName, const std::string& sheetName);

private:
    class TImportSink;
    friend class TImportSink;
public:
    // The cell stream of a range (appended to out) and its placing with the first cell at (col,
    // row); a full-grid stream places every cell at its own position.
    void WriteCellStream(const TGridRect& range, std::string& out);
    TCellStreamResult ReadCellStream(int col, int row, const std::string& stream);
    // This grid's identifier in the streams it writes.
    int32_t StreamID() const { return streamID_; }
    // The clipboard: text/plain (Windows-1252 converted at the boundary), text/rtf and the private
    // format of cell streams. The forms added by the RTF and stream copies keep what is there.
    void CopyCellStreamToClipboard(const TGridRect& range);
    void CopyRtfCellToClipboard(int col, int row);
    void CopyRangeToClipboard(const TGridRect& range, bool disjunct);
    void CopySelectionToClipboard();
    void CutSelectionToClipboard();
    void ExtendSelectionOverMergedCells();
    // Pastes the best form the clipboard holds with its top-left at the cell; the fields counted.
    int PasteFromClipboardAt(int col, int row);
    int PasteTextAt(int col, int row, const std::string& text);
    void PasteSelectionFromClipboard();
    void MeasureClipboardText(const std::string& text, int& cols, int& rows);
    // Stores one pasted value at the real column of the display column.
    virtual void PasteCellText(int col, int row, const std::string& text);
    // Called after every pasted block: the copy origin ((-1, -1) for a stream of another grid),
    // the range pasted, whether the last clipboard action was a copy.
    virtual void AfterPaste(TPoint origin, TGridRect range, bool wasCopy) { (void)origin, (void)range, (void)wasCopy; }
    TPoint CopyOrigin() const { return copyOrigin_; }
    bool LastClipboardActionCopy() const { return lastClipboardCopy_; }

    // ---- drag and drop ----
    // The selection's text as a drag carries it.
    std::string BuildDragText();
    // The left button went down inside the selection at (x, y) of the viewport: a movement may
    // start a drag.
    void ArmOleDrag(int x, int y);
    bool OleDragArmed() const { return oleDragArmed_; }
    // The drag start of the mouse movement, at (x, y) of the viewport over a cell; true when it
    // took the movement (a drag ran, was refused by OnOleDrag, or the grid entered selecting).
    bool OleDragStart(int x, int y);
    const TGridRect& DragSourceRect() const { return dragSourceRect_; }
    bool DropTargetRegistered() const { return dropTargetRegistered_; }
    // TGridSettingsHost: registration as drop target and the rich-text switch.
    void SetOleDropTarget(bool on) override;
    void SetAllowRichTextDrops(bool on) override;
    // The selection resizer's handle is under the point: the 4 x 4 pixel square at the bottom
    // right corner of the selection's bottom-right cell, with SelectionResizer and
    // SelectionRectangle.
    virtual bool OnSelectionResizer(int x, int y);
    // A column is being sized (a border dragged, or a fixed column sized).
    virtual bool SizingColumn() const;
    // Removes the rows selected by disjunct row selection (the row operations fill it).
    virtual void RemoveSelectedRowsForDrag();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class TStreamSink;
    class TPasteSink;
    class TGridDropTarget;
    class TGridDropSource;
    friend class TStreamSink;
    friend class TPasteSink;
    friend class TGridDropTarget;
    friend class TGridDropSource;
    // A paste at the cell and what it pasted (for the smart fill).
    int PasteAt(int col, int row, int& fields, int& rows, int& cols);
    void AddClipboardForm(const QString& mimeType, const QByteArray& bytes);
    void HideDropArrows();
    void DragFeedback(QPoint screen, bool& allow, bool columnDrag);
    void DropTextAt(QPoint screen, const std::string& text);
    int32_t streamID_ = NewGridStreamID();
    TPoint copyOrigin_{0, 0};
    TPastedBlock lastPaste_;
    bool lastClipboardCopy_ = true;
    std::shared_ptr<TGridDropTarget> dropTarget_;
    bool dropTargetRegistered_ = false;
    TGridRect dragSourceRect_{0, 0, -1, -1};
    // A drop of this grid's own drag: where it wrote (the move's clear skips it).
    bool ownDragRunning_ = false;
    bool ownDropped_ = false;
    TGridRect ownDropArea_{0, 0, -1, -1};
    bool oleDragArmed_ = false;
    TPoint olePressPos_{0, 0};
public:

    // TGridSettingsHost.
    int GridFixedRows() const override { return FixedRows(); }
    bool HasParentWindow() const override { return TBaseGrid::HasParentWindow(); }
    void SetFooterRowFlag(bool on) override { model_.FooterRow = on; }

    // ComponentTexts.
    bool isKind(Kind kind) const override { return kind == Kind::ExtStringGrid; }
    std::string hintText() const override;
    void setHintText(const std::string& text) override;
    std::size_t columnHeaderCount() const override { return static_cast<std::size_t>(columnHeaders_.Count()); }
    std::string columnHeader(std::size_t i) const override { return columnHeaders_.Strings(static_cast<int>(i)); }
    void setColumnHeader(std::size_t i, const std::string& t) override { columnHeaders_.Put(static_cast<int>(i), t); }
    std::size_t rowHeaderCount() const override { return static_cast<std::size_t>(rowHeaders_.Count()); }
    std::string rowHeader(std::size_t i) const override { return rowHeaders_.Strings(static_cast<int>(i)); }
    void setRowHeader(std::size_t i, const std::string& t) override { rowHeaders_.Put(static_cast<int>(i), t); }

    // The base painting, the frame around the edited cell, then AfterPaintEvent.
    void Paint() override;
    // A cell's painting; what it raises is reported and the other cells are painted.
    void DrawCell(int col, int row, const TRect& rect, TGridDrawState state) override;
    // The display-text events reach every row: the limit follows the row count.
    void SizeChanged(int oldColCount, int oldRowCount) override;

    // ==== cell selection, navigation, row and column operations, keys, mouse, messages ====
    // (ExtGrid_Selection.cpp, ExtGrid_Rows.cpp, ExtGrid_Input.cpp)
public:
    // The control's own events: keys the grid consumes, characters, clicks and presses.
    using TKeyEvent = std::function<void(G*, int& key, TShiftState shift)>;
    using TKeyPressEvent = std::function<void(G*, char& key)>;
    using TMouseEvent = std::function<void(G*, TMouseButton button, TShiftState shift, int x, int y)>;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TGridNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    // The cell-selection rules: footer row, changing events, the per-cell editing switch, the
    // check of an edit open in an editor without the focus, decorations that follow the cell.
    bool SelectCell(int col, int row) override;
    // The flags of disjunct selection by real row (EExtGridError "Invalid row accessed" outside
    // 0 .. RowCount + hidden rows - 1) and by column ("Invalid column accessed").
    bool GetRowSelected(int realRow);
    void SetRowSelected(int realRow, bool value);
    bool GetColSelected(int col);
    void SetColSelected(int col, bool value);
    void SelectionToRowFlags(bool all);
    void SelectionToColFlags(bool all);
    void RepaintCellAt(int col, int row);
    void RepaintRow(int row);
    void RepaintCol(int col);
    void RepaintRange(const TGridRect& range);
    void RepaintCellRange(const TGridRect& range);
    void RepaintSelectedRows();
    void RepaintSelectedCols();
    void RepaintActiveHeaders(int oldCol, int oldRow, int newRow, int newCol);
    void ScrollCellIntoView(int col, int row);
    virtual void AutoInsertRow(int row);
    virtual void AutoDeleteRow(int row);
    virtual void SelectionChanged(int left, int top, int right, int bottom);
    TInplaceEdit* InplaceEditor() const { return TStringGrid::InplaceEditor(); }
    const std::string& LookupText() const { return lookupText_; }
    bool EditingSwitchedOff() const { return editingSwitchedOff_; }
    void SetSuppressCellChanging(bool value) { suppressCellChanging_ = value; }
    // Stretches a column over the client width that the others leave (-1: the last column);
    // "Stretch column index out of range" for an index it cannot use.
    void StretchColumn(int col);
    void ApplyColumnStretch() override;

    // ---- more row and column operations ----
    virtual void RemoveRowsAndControls(int row, int count);
    virtual void ShiftRemoveRows(int row, int count);
    // Removes exactly the rows whose selection flag is set (without disjunct row selection,
    // the rows of the selection).
    void RemoveSelectedRows();
    void ClearAll();
    void SplitColumnCells(int col);
    void MergeEqualColumnCells(int col, bool ignoreOtherMerges);
    void RowMoved(int fromIndex, int toIndex) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    // A row or column move happened since the last press (the release then clicks nothing).
    bool MoveHappened() const { return moveHappened_; }

    // ---- per-cell accessors ----
    std::string GetPlainCellText(int col, int row);
    TColor GetCellBrushColor(int col, int row);
    void SetCellBrushColor(int col, int row, TColor color);
    void SetCellBrushColorTo(int col, int row, TColor color);
    void SetCellFontColor(int col, int row, TColor color);
    bool GetCellReadOnly(int col, int row);
    TObject* GetCellControl(int col, int row);
    bool IntegralHeight() const { return integralHeight_; }
    // Stores the value and applies the current bounds again (fitted to whole rows when on).
    void SetIntegralHeight(bool value);

    // ---- keys, mouse and messages ----
    void KeyDown(int& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Picks the radio item at a point relative to the cell's top left.
    void RadioClickAt(int col, int row, int y, int x);
    // Opens the overlay edit over a fixed cell.
    void EditFixedCell(int col, int row);
    // The hover cursor mode (0 none, 1 column, 2 row, 3 all, 5 selection resize).
    int HoverMode() const { return hoverMode_; }
    // The mouse-move handling sets it; the window shows the mode's cursor at once.
    void SetHoverMode(int mode);
    // The cursor the window shows now (Qt's shape, or the grid's own for the hover modes).
    QCursor CurrentCursor() const;
    // The cell of a pressed HTML "BUTTON" control, (-1, -1) when none.
    TPoint PressedFormButton() const { return pressedFormButton_; }
    bool AnchorPressed() const { return anchorPressed_; }
    // The state of the header's node glyph (NodeAllExpandContract).
    bool HeaderNodeContracted() const { return headerNodeContracted_; }
    // The fixed cell drawn pressed while the button is down (FixedAsButtons), (-1, -1) when none.
    TPoint PressedFixedCell() const { return pressedFixedCell_; }
    // Draws the pressed fixed cell sunken over the painted grid.
    void PaintPressedFixedCell(TCanvas& canvas);
    bool FixedColSizing() const { return fixedColSizing_; }
    void SetFixedColSizing(bool on) { fixedColSizing_ = on; }
    bool BlinkOn() const { return blinkOn_; }
    // The cells the last blink tick repainted.
    const std::vector<TPoint>& LastBlinkCells() const { return lastBlinkCells_; }
    // The grid timer's work: hover selection and blinking cells.
    virtual void TimerTick();
    // The size reaction: stretch, SynchWithGrid scaling, scroll bars by rule.
    void SizeReaction(int newWidth);
    // Empty: a descendant handles a press itself while the press-hook switch is on.
    virtual void CellPressHook(int col, int row) { (void)col, (void)row; }
    bool PressHook() const { return pressHook_; }
    void SetPressHook(bool on) { pressHook_ = on; }
    // The edit limit of the inplace editor.
    int EditLimit() const { return MaxEditLength(); }

protected:
    // Operations of the inplace editing that this part calls.
    void GridRowNotify(int row) { SetRowNotify(row); }
    void GridAdvanceAfterEdit(int col, int row, bool continuing, bool forward, bool showEditor, bool force) {
        AdvanceAfterEdit(col, row, continuing, forward, showEditor, force);
    }
    void GridTabNavigate(bool backward) { TabNavigate(backward); }
    // The edit of the cell being left, open in an editor without the focus, is validated.
    bool GridValidateOpenEdit(int col, int row);
    void GridRememberEditCell() { RememberEditCell(Col(), Row()); }
    void GridFocusCellControl(int col, int row, const std::string& controlID) { FocusCellControl(col, row, controlID); }
    void GridStartControlEdit(int col, int row, const TRect& rect, const std::string& controlID,
                              const std::string& controlType, const std::string& controlValue);
    void GridCloseControlEdit() { EndFormControlEdit(); }
    // The transparent overlay edit over a fixed cell: open, visible, asked to finish (false when
    // its text was refused).
    void GridShowOverlayEdit(int col, int row, const TRect& rect, const std::string& text);
    bool GridOverlayEditVisible();
    bool GridFinishOverlayEdit();
    // The clipboard operations and the column auto-size the keys and clicks call (overridable).
    virtual void GridCutToClipboard() { CutSelectionToClipboard(); }
    virtual void GridCopyToClipboard() { CopySelectionToClipboard(); }
    virtual void GridPasteFromClipboard() { PasteSelectionFromClipboard(); }
    virtual void GridCopySelectionToClipboard() { CopySelectionToClipboard(); }
    virtual void GridPasteSelectionFromClipboard() { PasteSelectionFromClipboard(); }
    virtual void GridAutoSizeCol(int col) { AutoSizeCol(col); }

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A cursor set by anyone but the grid ends the hover mode.
    bool viewportEvent(QEvent* event) override;

private:
    void WmLButtonDown(TShiftState shift, int x, int y);
    void WmLButtonUp(TShiftState shift, int x, int y);
    void WmLButtonDblClk(TShiftState shift, int x, int y);
    void WmRButtonDown(TShiftState shift, int x, int y);
    void WmSetFocus();
    void WmChar(char ch, TShiftState shift, bool keypad);
    // The cell's control (check box, radio, button) reacts to Return or Space.
    void ControlCellByKey(int key);
    void HeaderClickSort(int col, TShiftState shift);
    bool HandleAnchorOrControl(int col, int row, int x, int y);
    void FollowAnchor(const std::string& anchor);
    bool SkipFixedCellsKey(int key);
    void DisjunctKeySelection(int key, TShiftState shift);
    void EnsureRowFlag(int index);
    void EnsureColFlag(int index);
    // Removes the display rows of an ascending list in one pass, as DeleteRowRange does a range.
    void DeleteRowSet(const std::vector<int>& rows);
    // The selection turned goEditing off because the current cell may not be edited (set and
    // cleared by SelectCell); while it is set a cell with a record still counts as editable.
    bool editingSwitchedOff_ = false;
    bool editingSwitchedByGrid_ = false;
    bool moveHappened_ = false;
    int hoverMode_ = 0;
    bool hoverModeByGrid_ = false;
    bool fixedColSizing_ = false;
    int fixedColSized_ = -1;
    bool blinkOn_ = false;
    bool stretchIdle_ = true;
    bool inSizeReaction_ = false;
    int lastClientWidth_ = 0;
    bool pressHook_ = false;
    bool integralHeight_ = false;
    TPoint pressedButton_{-1, -1};
    TPoint pressCell_{-1, -1};
    int moveStartCol_ = -1;
    int moveStartRow_ = -1;
    int unselectAtRelease_ = -1;
    int unselectColAtRelease_ = -1;
    bool pendingClick_ = false;
    bool selectionResizing_ = false;
    TGridRect selectionBeforeResize_{};
    std::vector<TPoint> lastBlinkCells_;
    bool dblClickSizing_ = false;
    bool anchorPressed_ = false;
    TPoint anchorCell_{-1, -1};
    TPoint pressedFormButton_{-1, -1};
    TPoint pressedFixedCell_{-1, -1};
    bool headerNodeContracted_ = false;
    // ==== end of selection, navigation and input ====
public:

    // ==== mouse movement, sizing feedback and enhanced moves (ExtGrid_Mouse.cpp) ====
    // Hot tracking, the row, column, all and resizer hover modes and their drags, fixed-column
    // sizing, the drag start, enhanced row and column moves, anchor hovering, sizing hints.
    void MouseMove(TShiftState shift, int x, int y) override;
    // The pointer left the cell area: the hot header cell of glListView is repainted.
    void CMMouseLeave();
    // The window lost the mouse: an enhanced row or column move ends without moving anything.
    void WmCancelMode();
    // The fixed cell under the pointer for the glListView look; (-1, -1) for none.
    TPoint HotCell() const { return hotCell_; }
    // The cell whose tool-tip hint shows; (-1, -1) for none.
    TPoint HintCell() const { return hintCell_; }
    // The anchor under the pointer (empty for none) and its cell.
    const std::string& HoveredAnchor() const { return hoveredAnchor_; }
    TPoint HoveredAnchorCell() const { return hoveredAnchorCell_; }
    // The fixed column whose border is under the pointer, armed for sizing with SizeFixedCol; -1.
    int FixedColToSize() const { return fixedColToSize_; }
    // The sizing line drawn while a border is dragged (viewport x; -1 for none): painted over the
    // cells, a move repaints the strip it leaves.
    void DrawSizingLine(int x);
    int SizingLineX() const { return sizingLineX_; }
    int SizingLineY() const { return sizingLineY_; }
    // The hint window of the "cw=" and "rh=" sizing hints.
    THTMLHintWindow* SizingHint() const { return sizingHint_; }
    bool SizingHintShown() const { return sizingHintShown_; }
    void ReleaseSizingHint();
    // The drag cursor of an enhanced move shows.
    bool DragCursorShown() const { return dragCursorShown_; }
    // The hover and press state of the anchor in a cell, handed to the HTML painting.
    void AnchorStateFor(int col, int row, TMarkupRender& m) const;
    // Where the markup of a shown cell is laid out for hit tests: the cell as drawn, moved by dx and
    // dy at its drawn left and top, in client coordinates, and keeping clear of the room the
    // painting keeps for a cell graphic before, after, above or under the text (a graphic at the
    // cell's edge leaves the text where it is). Right to left it keeps the text margin at the
    // drawn right, as the painting does, so the text starts where it is drawn.
    TRect MarkupHitRect(int col, int row, int dx, int dy);
    // The pixel distance around the press point within which an enhanced move shows nothing.
    static inline int EnhancedMoveSlack = 0;

protected:
    bool LiveSizing() const override { return false; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void WmRButtonUp(TShiftState shift, int x, int y);
    // The user cursor, or the cursor of the grid's own that applies now.
    void ApplyMouseCursor(bool special, Qt::CursorShape shape);
    void HotTrack(int col, int row);
    void SelectDrag(int x, int y, int col, int row);
    void EnhancedMoveFeedback(int x, int y);
    void EndEnhancedMove(int x, int y);
    void HideMoveFeedback();
    void HoverAnchor(int col, int row, int x, int y, bool& special, Qt::CursorShape& shape);
    void ShowSizingHint(int x, int y);
    void DrawRowSizingLine(int y);
    // The drag button in the look's colours: the fixed cells' gradient for glStudio and glXP.
    void ApplyDragButtonLook(TPopupButton* button);
    TPoint hotCell_{-1, -1};
    TPoint hintCell_{-1, -1};
    std::string hoveredAnchor_;
    TPoint hoveredAnchorCell_{-1, -1};
    int hoveredAnchorIndex_ = -1;
    TPoint lastMouse_{-1, -1};
    bool leftDown_ = false;
    int selectAnchorRow_ = -1;
    int selectAnchorCol_ = -1;
    int fixedColToSize_ = -1;
    int sizingLineX_ = -1;
    int sizingLineY_ = -1;
    THTMLHintWindow* sizingHint_ = nullptr;
    bool sizingHintShown_ = false;
    TGridRect lastDrawnSelection_{-1, -1, -1, -1};
    int keepLeftCol_ = -1;
    bool keepScroll_ = false;
    bool rangeEditing_ = false;
    TPoint pressPoint_{0, 0};
    TPoint pressOffset_{0, 0};
    bool dragCursorShown_ = false;
    TPoint moveTargetCell_{-1, -1};
    // ==== end of mouse movement ====
public:

    // ---- in-cell editing ----
    // The editor kinds the text inplace editor serves; every other kind has its own control.
    static bool IsTextEditorKind(TEditorType kind);
    TEditorType ActiveEditorType() const { return activeEditorType_; }
    bool EditorShown() const { return editorShown_; }
    // The control now used as editor; none for the text editor and the check box.
    QWidget* ActiveEditorControl() const { return activeEditorControl_; }
    const std::string& EditStartText() const { return editStartText_; }
    void SetEditStartText(const std::string& text) { editStartText_ = text; }
    // The character that opened the editor; handed to it as a key press once it is placed.
    char PendingKey() const { return pendingKey_; }
    void SetPendingKey(char key) { pendingKey_ = key; }
    bool UsesTextEditor() const { return usesTextEditor_; }
    EXTGRID_PROPERTY(int, ComboDefaultIndex, -1)
    EXTGRID_PROPERTY(bool, SuppressEditor, false)
    EXTGRID_PROPERTY(int, MinAutoColWidth, 0)
    EXTGRID_PROPERTY(int, MaxAutoColWidth, 0)
    EXTGRID_PROPERTY(int, MinAutoRowHeight, 0)
    EXTGRID_PROPERTY(int, MaxAutoRowHeight, 0)
    EXTGRID_PROPERTY(bool, AutoSizeOnlyGrow, false)
public:
    TPoint AutoSizePadding{2, 2};
    // Set by the mouse handling when a click opened the editor; the editors put the caret under
    // the mouse and clear it.
    bool EditorOpenedByClick = false;
    // The popup of a custom editor link closed because it lost the activation.
    bool PopupDeactivated() const { return popupDeactivated_; }
    // The custom editor link of edCustom cells (not owned).
    TEditLink* EditLink() const { return editLink_; }
    void SetEditLink(TEditLink* link) { editLink_ = link; }

    // Decides whether the base grid shows its text editor; places the cell's own editor otherwise.
    bool CanEditShow() override;
    TInplaceEdit* CreateEditor() override;
    // The edit text: markup removed unless EditWithTags ("<BR>" and "<HR>" become CR LF).
    std::string GetEditText(int col, int row) override;
    void SetEditText(int col, int row, const std::string& value) override;
    void PlaceCellEditor(int col, int row);
    void CloseCellEditor(int col, int row);
    // The current cell gets back the text it had when editing began.
    void RestoreEditText();
    virtual void StoreEditText(int realCol, int row, const std::string& text);
    bool IsCellEditable(int col, int row);
    bool IsPasswordCell(int col, int row);
    virtual std::string GetCurrentCellRaw();
    virtual void SetCurrentCellRaw(const std::string& text);
    void SetWideCell(int col, int row, const std::u16string& text);
    // Whether the cell's stored text is in the wide-text form.
    bool IsWideTextCell(int col, int row) const;
    void LoadRichTextIntoEdit(int col, int row, TExtRichEdit* edit);
    std::string SaveRichTextFromEdit(TExtRichEdit* edit);
    // Fires OnComboChange and OnComboObjectChange for the current cell with the combo's selection.
    void ComboChanged(int index, const std::string& text, TObject* object);

    // ---- end of editing, validation, change notification ----
    virtual void RememberEditCell(int col, int row);
    virtual bool ValidateEdit(const std::string& newText);
    virtual bool ValidateEditWide(const std::u16string& newText);
    virtual void CellChanged(int col, int row);
    virtual void RecalcFooters();
    void Click() override;
    // The cell whose edit ValidateEdit checks next (display column and row).
    TPoint EditCell() const { return {editCol_, editRow_}; }
    // Set when an editor of a cell was used; ValidateEdit checks only then.
    bool EditPending() const { return editPending_; }
    void SetEditPending(bool value) { editPending_ = value; }

    // ---- moving on after editing ----
    void AdvanceAfterEdit(int col, int row, bool continuing, bool forward, bool showEditor, bool force);
    void SetRowNotify(int row);
    virtual void QueryCanAddRow(bool& canAdd);
    virtual void QueryCanInsertRow(int row, bool& canInsert);
    void FocusCellControl(int col, int row, const std::string& controlID);
    // Adds a row at the end (above the footer row while the floating footer shows).
    void AddRow();
    void TabNavigate(bool backward);
    void KeyPress(char& key) override;
    int LastUpdateRow() const { return lastUpdateRow_; }
    bool SuppressCellChanging() const { return suppressCellChanging_; }

    // ---- auto-size ----
    void AutoSizeCol(int col) { AutoSizeColumn(col, AutoSizeOnlyGrow()); }
    void AutoSizeColumn(int col, bool onlyGrow);
    void AutoSizeRow(int row) { AutoSizeRowEx(row, AutoSizeOnlyGrow()); }
    void AutoSizeRowEx(int row, bool onlyGrow);
    int MaxLinesInRow(int row);
    void SetRowHeightForLines(int row, int lines, int extra);
    // Called by the text editor with 1 while its text starts with "=", else 0; does nothing here.
    virtual void RowHook(int row) { (void)row; }

    // ---- editor visibility ----
    void ShowEditorIfAllowed();
    void HideInplaceEditor();
    void EditorKeyExit(int key, TShiftState shift);
    void FireEditingDone();
    virtual std::string EllipsClick(const std::string& text);

    // ---- form controls inside HTML cells ----
    void StartFormControlEdit(const std::string& cellText, const std::string& ctrlType, int row, int realCol, int col,
                              TRect rect, const std::string& ctrlVal, const std::string& ctrlID);
    void EndFormControlEdit();
    bool FormControlEditOpen() const { return formEditOpen_; }

    // ---- custom editor link ----
    void StoreLinkValue(const std::string& text);
    void RestoreLinkControl();
    void EndLinkEdit();
    void CloseLinkPopup();
    void LinkPopupDeactivate();

    // ---- the editor controls (created hidden with the grid) ----
    TExtInplaceEdit* TextEditor() const;
    TGridSpin* SpinEditor() const { return spinEdit_; }
    TGridCombo* ComboEditor() const { return combo_; }
    TGridCheckBox* CheckEditor() const { return checkBox_; }
    TGridEditBtn* EditBtnEditor() const { return editBtn_; }
    TGridUnitEditBtn* UnitEditor() const { return unitEditBtn_; }
    TGridDatePicker* DateEditor() const { return datePicker_; }
    TGridButton* ButtonEditor() const { return button_; }
    TExtRichEdit* RichEditor() const { return richEdit_; }
    TExtRichEdit* RichMeasure() const { return richMeasure_; }
    TGridUniEdit* UniEditor() const { return uniEdit_; }
    TGridUniCombo* UniComboEditor() const { return uniCombo_; }
    TControlEdit* FormControlEdit() const { return controlEdit_; }
    TControlCombo* FormControlCombo() const { return controlCombo_; }
    TGridTransEdit* TransEdit() const { return transEdit_; }

protected:
    // Copies both header lists into the fixed row and column (when the grid has them).
    virtual void CopyHeadersToFixedCells();
    // What later parts fill; nothing here.
    virtual void ColumnHeadersChanged() {}
    virtual void RowHeadersChanged() {}
    // The owner form was resized: with SizeWithForm the grid follows its change of size; the
    // stretch column is stretched again.
    virtual void FormResized();
    virtual void SaveColumnWidths();
    virtual void LoadColumnWidths();
    virtual void ApplyDropTargetAccept();
    virtual void AdaptToTheme() { AdaptThemeColors(); }
    virtual void PaintBorder() {}
    virtual void CellListChanged(int col, int row) { (void)col, (void)row; }
    // Closes an open inplace editor, keeping its value (the editors fill it).
    virtual void CloseInplaceEditor();
    // The floating footer's values are calculated again (the footer fills it).
    virtual void RecalcFooter();
    // The cells of the rectangle changed (the cells-changed report and the footer follow it).
    virtual void CellsChanged(TRect r);
    bool sorting_ = false;
    int swapCount_ = 0;
    std::vector<int> homeIndexes_;
    int trackedRow_ = -1;
    // The current year while a sort runs (dates without a year); 0 outside sorts.
    int sortYear_ = 0;
    // Runs one sort driver: spare rows, hidden columns, column 0 kept, update bracket.
    template <class F>
    void RunSort(bool rowUpdate, F&& sort);
    int CopyPivotRow(int row, bool textsOnly);
    // One column of a row comparison: ties go on to the next entry; a negated entry turns its
    // result round (a descending entry of the sort index list).
    struct TSortEntry {
        int Col = 0;
        bool Descending = false;
        bool Negate = false;
    };
    // The entries a comparison of rows walks: SortSettings.Column and, with Full, the columns
    // after it; or the sort index list.
    std::vector<TSortEntry> SortEntries(bool indexed);
    // Sorts the rows lo..hi: by keys read once per row when every comparison can be made on keys,
    // else by the partition sort on the grid's comparisons.
    void SortRowRange(bool indexed, int lo, int hi, int target);
    // Runs of rows to be ordered by a sort entry: the places begin..end - 1 of the order.
    struct TSortRun {
        int Begin = 0;
        int End = 0;
    };
    // Orders the rows in each run of the order (offsets from lo) stably by the entry e and, where
    // its keys are equal, by the entries after it; false when a comparison it needs has no keys
    // (an event's, or a column of automatic style that mixes styles among rows it compares).
    bool OrderRunsByKeys(const std::vector<TSortEntry>& entries, std::size_t e, int lo, int* order,
                         const std::vector<TSortRun>& runs, int target);
    // The keys of a column's rows lo + offset and which of their display texts are empty.
    enum class TColumnKeys { Built, None, MixedStyles };
    TColumnKeys ColumnSortKeys(int col, int lo, const std::vector<int>& offsets, TColumnSortKeys& keys,
                               std::vector<char>& empty);
    // Moves the rows lo.. into the order given (order[k] is the offset from lo of the row that
    // goes to lo + k) through the row swap.
    void MoveRowsIntoOrder(const std::vector<int>& order, int lo);
    // Whether a display row is an expanded node and how many rows it spans.
    bool NodeRowExpanded(int row, int& span);
    // The display row after a node's children.
    int NodeEnd(int displayRow);
    void ColourGroupRow(int row, int textCol, bool summary);
    int nodeCount_ = 0;
    std::string groupHeaderText_;
    int groupColumnWidth_ = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Owned objects in the order of their creation.
    TFloatingFooter floatingFooter_{this};
    TPrintSettings printSettings_{this};
    THTMLSettings htmlSettings_;
    TSortSettings sortSettings_{this};
    TDragDropSettings dragDropSettings_{this};
    TControlLook controlLook_{this};
    TNavigation navigation_;
    TColumnSize columnSize_{this};
    TCellNode cellNode_{this};
    TBands bands_{this};
    TSizeWhileTyping sizeWhileTyping_;
    TMouseActions mouseActions_{this};
    TGrouping grouping_;
    TStringList columnHeaders_;
    THTMLPictureCache pictureCache_;
    TFont fixedFont_;
    TFont activeCellFont_;
    TStringList rowHeaders_;
    TStringList cellStreamList_;
    TStringList lookupItems_;
    std::vector<TObject*> list1_, list2_;
    TSortIndexList sortIndexes_;
    std::array<std::unique_ptr<TIntList>, 4> intLists_;
    QImage backgroundBitmap_;
    TBackGround backGround_{this};
    TControlList controlList_;
    THiddenRowStore hiddenRows_;
    std::vector<int32_t> rowSelectFlags_, colSelectFlags_, selectedCells_;
    std::vector<TCellControlEntry> cellControls_;
    // The index of a display row in the row-selection flags.
    int RowFlagIndex(int displayRow) const;
    // Keeps the flags and the embedded controls in step with an insertion or removal of rows.
    void RowsInserted(int flagIndex, int row, int count);
    void RowsRemoved(const std::vector<int>& flagIndexes, int row, int count);
    // The same for the ascending removed rows of a set; the flag indexes in any order.
    void RowSetRemoved(std::vector<int> flagIndexes, const std::vector<int>& rows);
    // The current cell, top row and shape after rows went; ends the update the removal began.
    void SettleAfterRowRemoval(int oldCols, int oldRows, int top, int current, int col);
    int hiddenColCount_ = 0;
    TGridRect savedSelection_{0, 0, 0, 0};
    bool selectionHidden_ = false;
    bool autoThemeAdapt_ = false;
    int zoomLevel_ = 0;
    bool rangeSelectedState_ = false;
    TColor selectionRectangleColor_ = clBlack;
    bool editing_ = false;
    int lastTextWidth_ = 0;
    // The painting layers (Paint.cpp).
    struct TCellPaint;
    int PaintCellText(TCanvas& canvas, TCellPaint& cell);
    void PaintCellGraphic(TCanvas& canvas, TCellPaint& cell);
    void PaintNode(TCanvas& canvas, const TCellPaint& cell, const TRect& gr);
    void PaintButton(TCanvas& canvas, TCellPaint& cell, const TRect& gr);
    void PaintBackgroundPicture(TCanvas& canvas, const TRect& rect, bool fixed);
    void PaintSortGlyph(TCanvas& canvas, int col, int row, const TRect& cellRect, int x, int y);
    bool SortGlyphShown(int col, int row);
    void PaintFixedLook(TCanvas& canvas, int col, int row, TRect rect, bool fixed);
    void PaintTreeLines(TCanvas& canvas, int row, const TRect& rect);
    void CellSelectionColours(TGridDrawState& state, TBrush& brush, TFont& font);
    THiddenRowsContext HiddenContext() { return {data_, hiddenRows_, hiddenColCount_}; }
    // Runs an operation that moves whole rows (true when it changed the grid), then refreshes.
    template <class F>
    void MoveWholeRows(F&& operation);
    // A hiding or showing of rows (no real row changes): the embedded controls follow their rows.
    template <class F>
    void HideOrShowRows(F&& operation);
    // Splits the merged blocks that reach across the border above row (and, with count, the
    // border above row + count).
    void SplitBlocksAcrossRows(int row, int count);
    void SplitBlocksAcrossCols(int col, int count);
    TFilter filter_{this};
    std::vector<TObject*> list3_;
    TIntList intList5_{-1, -1};
    std::array<TArrowWindow*, 4> arrows_{};
    TPopupButton* popupButton_ = nullptr;

    int fixedFooters_ = 0;
    int cursor_ = 0;
    int loadedCursor_ = 0;
    TScrollStyle scrollBarsValue_ = TScrollStyle::ssBoth;
    bool autoSize_ = false;
    QImage rowIndicator_;

    bool themed_ = false;
    bool comCtl6_ = true;
    int wheelMessage_ = 522;
    int wheelScrollLines_ = 0;
    TColumnVisibleMap columnVisible_{};
    int cellMarginX_ = 2;
    int cellMarginY_ = 2;
    TPoint mouseDownCell_{-1, -1};
    int groupColumn_ = -1;
    int constructionRowHeight_ = 21;
    char passwordChar_ = '*';
    std::string checkTrue_ = "Y";
    std::string checkFalse_ = "N";
    TColor fixedGradFrom_ = clWhite;
    TColor fixedGradTo_ = clWhite;
    QPointer<QWidget> form_;
    int formWidth_ = 0;
    int formHeight_ = 0;
    TPoint scrollPos_{0, 0};
    int fixedRowsRemembered_ = 0;
    int rowHeightRemembered_ = 0;
    int updateCount_ = 0;
    bool skipNextInvalidate_ = false;
    bool windowCreated_ = false;
    QTimer timer_;

    // In-cell editing.
    void CreateEditorControls();
    void EditorPlaced(QWidget* control);
    void PostKeyF4(QWidget* control);
    // The popup's deactivation and the leaving keys of a custom editor link's control.
    bool LinkEvent(QObject* watched, QEvent* event);
    TEditorType activeEditorType_ = TEditorType::edNormal;
    bool editorShown_ = false;
    QWidget* activeEditorControl_ = nullptr;
    std::string editStartText_;
    char pendingKey_ = 0;
    bool usesTextEditor_ = false;
    bool popupDeactivated_ = false;
    TEditLink* editLink_ = nullptr;
    bool hidingEditor_ = false;
    int editCol_ = -1;
    int editRow_ = -1;
    std::string editText_;
    std::u16string editWideText_;
    bool editPending_ = false;
    bool validating_ = false;
    // ValidateEdit and ValidateEditWide: the same steps for narrow and wide cell texts.
    template <class Text>
    bool ValidateEditedText(const Text& newText);
    int lastUpdateRow_ = -1;
    bool suppressCellChanging_ = false;
    TPoint advanceOrigin_{-1, -1};
    std::string lookupText_;
    int formEditCol_ = -1;
    int formEditRow_ = -1;
    std::string formEditID_;
    std::string formEditType_;
    bool formEditOpen_ = false;
    TGridSpin* spinEdit_ = nullptr;
    TGridCombo* combo_ = nullptr;
    TGridCheckBox* checkBox_ = nullptr;
    TGridEditBtn* editBtn_ = nullptr;
    TGridUnitEditBtn* unitEditBtn_ = nullptr;
    TGridDatePicker* datePicker_ = nullptr;
    TGridButton* button_ = nullptr;
    TExtRichEdit* richEdit_ = nullptr;
    TExtRichEdit* richMeasure_ = nullptr;
    TGridUniEdit* uniEdit_ = nullptr;
    TGridUniCombo* uniCombo_ = nullptr;
    TControlEdit* controlEdit_ = nullptr;
    TControlCombo* controlCombo_ = nullptr;
    TGridTransEdit* transEdit_ = nullptr;
    QWidget* linkPopup_ = nullptr;

    // ---- combo notifications, the cell hint window, the end of the grid ----
public:
    // The combo editor closed its list: OnComboCloseUp for the current cell.
    void ComboClosedUp();
    // Text typed into the combo editor: OnComboChange with index -1 and the combo's text.
    void ComboTextEdited(const std::string& text);
    // The window of a cell hint with HTMLHint (created with the first such hint).
    THTMLHintWindow* CellHintWindow() const { return cellHint_; }
    // Shows the cell hint for a point of the cell area: the HTML hint window with HTMLHint, else a
    // plain tool tip; hides both where no cell or no hint is. The answer: whether a hint shows.
    bool ShowCellHint(int x, int y);
    void HideCellHint();
    // While the grid is destroyed nothing is stretched any more.
    bool Destroying() const { return destroying_; }

private:
    QMetaObject::Connection linkComboConnection_;
    THTMLHintWindow* cellHint_ = nullptr;
    bool destroying_ = false;
};

#undef EXTGRID_PROPERTY
#undef EXTGRID_TEXT_PROPERTY
#undef EXTGRID_REPAINT_PROPERTY

// The unit-wide cursor shown over anchors.
int& AnchorCursor();

// ==== the hint window of HTML hints ====
// A frameless tool-tip window that never takes the focus: the hint measured and painted by the
// markup renderer (at most 1008 pixels wide), a light 3D frame, kept inside its screen.
class THTMLHintWindow : public QWidget {
public:
    explicit THTMLHintWindow(QWidget* parent = nullptr);
    TColor Color = clInfoBk;
    TFont Font;
    // (0, 0, width, height) of the hint wrapped at the width.
    TRect CalcHintRect(int maxWidth, const std::string& hint);
    // Shows the hint at the rectangle's left and top, sized to it and moved inside the screen.
    void ActivateHint(TRect rect, const std::string& hint);
    const std::string& Caption() const { return caption_; }
    // Repaints only.
    void SetCaption(const std::string& text);
    int TextWidth() const { return textWidth_; }
    int TextHeight() const { return textHeight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TMarkupRender Renderer(const std::string& text, TRect rect, bool measure);
    std::string caption_;
    int textWidth_ = 0;
    int textHeight_ = 0;
};

// The grid's cursors 8010 (row selection), 8011 (column selection) and 8012 (select all).
QCursor GridCursor(int id);

}  // namespace components

// The in-cell editors need the whole grid above.
#include "ExtGrid_Editors.h"
