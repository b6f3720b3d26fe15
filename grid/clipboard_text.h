#pragma once
// The grid's clipboard text without a screen: the text a copy takes from one cell and from a range
// (TAB between fields, CR LF after every row of a copy of two or more rows), the parse and placing
// of pasted text (lines at CR, fields at TAB, quoted multi-line fields, growth of the grid), its
// measure, and the smart fill that follows a paste onto a larger selection (one value, integer,
// float, date and copy series). The grid widget implements TPasteTarget; its clipboard and events
// stay in the widget. Texts are Windows-1252.

#include <functional>
#include <string>
#include <vector>

#include "BaseGrid.h"
#include "graphics_types.h"

namespace components {

struct TClipboardCopyOptions {
    bool CopyHTMLTags = true;     // Navigation.CopyHTMLTagsToClipboard
    bool LineBreaksAsVT = false;  // ClipboardLineBreaksAsVT
};

// The clipboard text of a cell from its store text. A text with line breaks is quoted with every
// inner quote doubled (with LineBreaksAsVT each CR LF becomes VT, else the CRs are dropped).
// Markup is replaced by plainText() when tags are not copied; rich text by richPlainText().
std::string ClipboardCellText(const std::string& storeText, const TClipboardCopyOptions& options,
                              const std::function<std::string()>& plainText,
                              const std::function<std::string()>& richPlainText);

// The text of a range: the copied cells of each copied row joined by TAB; with more than one row
// in the range, CR LF after every copied row. cellText(col, row) gives a cell's clipboard text.
std::string ClipboardRangeText(const TGridRect& range, const std::function<bool(int row)>& rowCopied,
                               const std::function<bool(int col)>& colCopied,
                               const std::function<std::string(int col, int row)>& cellText);

// A pasted field as a cell text: a field with a line break (LF or VT) that is enclosed in quotes
// with all inner quotes doubled is unwrapped and undoubled; another field with an LF loses a
// leading quote and a last quote when that is the first one left; VT becomes CR LF.
std::string PastedFieldText(std::string field);

// What a paste sees of the grid. Display columns, rows as they are.
class TPasteTarget {
public:
    virtual ~TPasteTarget() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual void SetColCount(int count) = 0;
    virtual void SetRowCount(int count) = 0;
    // RowCount, or RowCount - 1 while the footer panel shows the last row.
    virtual int RowLimit() const { return RowCount(); }
    // Hidden columns lie beyond the column count: nothing may be stored there.
    virtual bool HasHiddenColumns() const { return false; }
    virtual bool AllowColGrow() const { return true; }
    virtual bool AllowRowGrow() const { return true; }
    // Editable (at its real column) or the clipboard may write always.
    virtual bool CanStore(int col, int row) = 0;
    // The paste events; false when a handler refused the cell. text may be changed. A text that
    // begins "|\" is a wide-text cell: the widget hands its decoded form to the wide event.
    virtual bool BeforePasteCell(int col, int row, std::string& text) { (void)col, (void)row, (void)text; return true; }
    virtual void PasteCellText(int col, int row, const std::string& text) = 0;
    virtual void PasteProgress(int stage, int row) { (void)stage, (void)row; }
    // Smart fill: the cell's text; a cell filled with one value was pasted on its own.
    virtual std::string CellText(int col, int row) = 0;
    virtual void AfterPasteCell(int col, int row) { (void)col, (void)row; }
    // The grid's FloatFormat for a float series.
    virtual std::string FloatFormat() const { return "%g"; }
};

struct TPasteResult {
    // Fields counted, the empty remainder after a final line break included.
    int Count = 0;
    // Fields without that remainder.
    int Fields = 0;
    // Lines and the most fields of a line, without the remainder.
    int Rows = 0;
    int Cols = 0;
    // From the target cell to the furthest cell reached (Left > Right when nothing was reached).
    TGridRect Range{0, 0, -1, -1};
};

// Places tab/CR text with its top-left at (col, row). Nothing (count 0) for a negative cell.
TPasteResult PasteTextAt(TPasteTarget& target, int col, int row, const std::string& text);

// The size of tab/CR text: the most fields of a line and the number of CRs.
void MeasureClipboardText(const std::string& text, int& cols, int& rows);

// What was pasted, for the smart fill.
struct TPastedBlock {
    int Fields = 0;  // cells pasted (a stream: its columns x rows)
    int Rows = 0;
    int Cols = 0;
};

enum class TSmartFillKind { sfNone, sfExact, sfOneValue, sfDateSeries, sfIntSeries, sfCopySeries, sfFloatSeries, sfNoSeries };

// The smart fill over the selection after a paste; returns what it did.
TSmartFillKind SmartFill(TPasteTarget& target, const TGridRect& selection, const TPastedBlock& pasted);

// The selection widened to whole merged blocks: its top-left out to the base of the block there,
// its bottom-right out to the end of the block there.
TGridRect ExtendOverMergedCells(const TCellModel& model, const TGridRect& selection);

// A move inside one grid. The drag-source rectangle after the drop inserted rows at display row
// `at`: rows from there on moved down by `inserted` (0 when the drop inserted none).
TGridRect SourceAfterInsert(const TGridRect& source, int at, int inserted);
// The cells of the (shifted) source rectangle that the move clears: all but those the drop wrote.
std::vector<TPoint> CellsToClearAfterMove(const TGridRect& source, const TGridRect& dropped);

}  // namespace components
