/*
 * Keeps each cell's properties record in its object slot and works out merged blocks from those
 * records. A base record's spans count the extra columns and rows of its block, while a covered
 * cell's spans are its distance back to the base. SoundBase checks the two against each other, and
 * the merge queries, merged rectangles and cell texts all go through it. Slots only point at
 * records; records_ decides which pointers may be followed and deletes them.
 */
#include "BaseGrid.h"

#include <algorithm>

#include "ExtUtil.h"

namespace components {

// ---- TCellProperties ----

void TCellProperties::Repaint() {
    // Draws at the stored owner position, whichever slot the record is in.
    if (owner_) owner_->RepaintCell(OwnerCol, OwnerRow);
}

void TCellProperties::SetBrushColor(TColor value) {
    brushColor_ = value;
    Repaint();
}

void TCellProperties::SetBrushColorTo(TColor value) {
    brushColorTo_ = value;
    Repaint();
}

void TCellProperties::SetVAlignment(TVAlignment value) {
    vAlignment_ = value;
    Repaint();
}

void TCellProperties::SetWordWrap(bool value) {
    wordWrap_ = value;
    Repaint();
}

// A covered cell at (5, 7) with spans 2 and 1 gives (3, 6). The result is not checked against the
// grid here; SoundBase does that.
TPoint TCellProperties::LocateBase(int col, int row) const {
    if (!IsBaseCell && CellSpanX != -1 && CellSpanY != -1) return {col - CellSpanX, row - CellSpanY};
    return {col, row};
}

void TCellProperties::Assign(const TCellProperties& source) {
    IsBaseCell = source.IsBaseCell;
    CellSpanX = source.CellSpanX;
    CellSpanY = source.CellSpanY;
    OwnerRow = source.OwnerRow;
    OwnerCol = source.OwnerCol;
    Alignment = source.Alignment;
    BorderColor = source.BorderColor;
    BorderWidth = source.BorderWidth;
    brushColor_ = source.brushColor_;
    BrushStyle = source.BrushStyle;
    FontColor = source.FontColor;
    FontStyle = source.FontStyle;
    FontName = source.FontName;
    FontSize = source.FontSize;
    ReadOnly = source.ReadOnly;
    Editor = source.Editor;
    vAlignment_ = source.vAlignment_;
    // The other fields are written directly, so the whole copy asks for one repaint, at the owner
    // position just copied.
    SetWordWrap(source.wordWrap_);
    NodeLevel = source.NodeLevel;
    Control = source.Control;
}

// ---- TOwnedRecords ----

TOwnedRecords::~TOwnedRecords() {
    for (TObject* o : objects_) delete o;
}

// Null is ignored, and entering an object twice still leaves one entry, so it is deleted once.
void TOwnedRecords::Own(TObject* object) {
    if (object) objects_.insert(object);
}

// The pointer is looked up by address and not followed unless it is found, so a slot's stale
// pointer just returns false.
bool TOwnedRecords::Free(TObject* object) {
    auto it = objects_.find(object);
    if (it == objects_.end()) return false;
    objects_.erase(it);
    delete object;
    return true;
}

bool TOwnedRecords::Owns(const TObject* object) const { return objects_.count(const_cast<TObject*>(object)) != 0; }

// ---- TCellModel: records ----

TCellProperties* TCellModel::CellProperties(int col, int row) const {
    // Only a record this grid holds counts: a slot still naming a record freed through another
    // slot that aliased it is never followed.
    TObject* o = data_.Cells.Object(col, row);
    if (!o || !records_.Owns(o)) return nullptr;
    // The owned set can hold other kinds of object, for instance through ReplaceCellObject; the
    // cast makes those count as no record.
    return dynamic_cast<TCellProperties*>(o);
}

TCellProperties* TCellModel::GetCellProperties(int col, int row) {
    if (TCellProperties* p = CellProperties(col, row)) return p;
    auto* p = new TCellProperties(&host_, col, row);
    // Without this entry CellProperties would ignore the record, and each call would create
    // another.
    records_.Own(p);
    data_.Cells.SetObject(col, row, p);
    return p;
}

// Passing the object already in the slot must not free it, hence the comparison. A null object
// just empties the slot.
void TCellModel::ReplaceCellObject(int col, int row, TObject* object) {
    if (TObject* old = data_.Cells.Object(col, row); old && old != object) records_.Free(old);
    records_.Own(object);
    data_.Cells.SetObject(col, row, object);
}

// ---- merge queries ----

const TCellProperties* TCellModel::SoundBase(int col, int row, const TCellProperties* rec, TPoint& base) const {
    // The cell itself is the answer unless every check below passes, so callers that need only the
    // position can ignore a null result.
    base = {col, row};
    if (!rec) return nullptr;
    if (rec->IsBaseCell || rec->CellSpanX == -1 || rec->CellSpanY == -1) return rec;
    const TPoint b = rec->LocateBase(col, row);
    // Negative distances would point forward, and distances of 0 and 0 would make a covered cell
    // its own base.
    if (rec->CellSpanX < 0 || rec->CellSpanY < 0 || (b.X == col && b.Y == row)) return nullptr;
    if (b.X < 0 || b.Y < 0 || !data_.Cells.Exists(b.X, b.Y)) return nullptr;
    const TCellProperties* br = CellProperties(b.X, b.Y);
    if (!br || !br->IsBaseCell || br->CellSpanX < 0 || br->CellSpanY < 0) return nullptr;
    // The base's block must reach this cell. If cell (5, 4) names base (3, 3) but that base has
    // CellSpanX 1, the block ends at column 4 and the link is rejected.
    if (b.X + br->CellSpanX < col || b.Y + br->CellSpanY < row) return nullptr;
    base = b;
    return br;
}

TPoint TCellModel::BaseCellOf(int col, int row) const {
    TPoint b;
    SoundBase(col, row, CellProperties(col, row), b);
    return b;
}

// Returns true when the cell is its own base, which includes unmerged cells and cells without a
// record.
bool TCellModel::ResolveBaseCell(int col, int row, int& baseCol, int& baseRow) const {
    const TPoint b = BaseCellOf(col, row);
    baseCol = b.X;
    baseRow = b.Y;
    return b.X == col && b.Y == row;
}

bool TCellModel::CellIsBase(int col, int row) const { return BaseCellOf(col, row) == TPoint{col, row}; }

bool TCellModel::InMergedBlock(int col, int row) const {
    const TCellProperties* rec = CellProperties(col, row);
    TPoint b;
    const TCellProperties* br = SoundBase(col, row, rec, b);
    if (!br) return false;
    // The cell's own spans suffice here: extent for a base, distance for a covered cell. A block
    // of one cell has spans 0 and 0 and does not count as merged.
    return rec->CellSpanX >= 1 || rec->CellSpanY >= 1;
}

bool TCellModel::BlockSpansColumns(int col, int row) const {
    TPoint b;
    const TCellProperties* br = SoundBase(col, row, CellProperties(col, row), b);
    // The base's span is used because a covered cell in the base's own column has CellSpanX 0 even
    // in a wide block.
    return br && br->CellSpanX > 0;
}

bool TCellModel::BlockSpansRows(int col, int row) const {
    TPoint b;
    const TCellProperties* br = SoundBase(col, row, CellProperties(col, row), b);
    return br && br->CellSpanY > 0;
}

TPoint TCellModel::BlockSpan(int col, int row) const {
    const TCellProperties* rec = CellProperties(col, row);
    // SoundBase returns an unmerged record as its own base, so without this test the result would
    // be {-1, -1}. A block of 3 columns by 2 rows gives {2, 1} from any of its cells.
    if (!rec || rec->CellSpanX == -1 || rec->CellSpanY == -1) return {0, 0};
    TPoint b;
    const TCellProperties* br = SoundBase(col, row, rec, b);
    if (!br) return {0, 0};
    return {br->CellSpanX, br->CellSpanY};
}

// Looks at columns where both rows lie in blocks taller than one row. One such column with
// different base rows makes the answer false, and so does having no such column.
bool TCellModel::RowsShareMergedBlocks(int row1, int row2) const {
    bool found = false;
    for (int c = 0; c < data_.Cols.Count(); ++c) {
        if (BlockSpan(c, row1).Y > 0 && BlockSpan(c, row2).Y > 0) {
            found = true;
            if (BaseCellOf(c, row1).Y != BaseCellOf(c, row2).Y) return false;
        }
    }
    return found;
}

// ---- geometry ----

namespace {
// Stopping at half the int range leaves room to add a column width or row height without overflow.
int Clamp(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }
}  // namespace

TRect TCellModel::CellRectAbsolute(int col, int row) const {
    const int x = Clamp(data_.Cols.ViewPos(col));
    const int y = Clamp(data_.Rows.ViewPos(row));
    return {x, y, x + data_.Cols.Size(col), y + data_.Rows.Size(row)};
}

TRect TCellModel::CellRectMerged(int col, int row) const {
    const TCellProperties* rec = CellProperties(col, row);
    if (rec && (rec->CellSpanX != -1 || rec->CellSpanY != -1)) {
        TPoint b;
        const TCellProperties* br = SoundBase(col, row, rec, b);
        // A record with just one span at -1 passes the outer test, and SoundBase returns it
        // unchanged; it is treated as unmerged here.
        if (br && br->CellSpanX >= 0 && br->CellSpanY >= 0) {
            const TRect a = CellRectAbsolute(b.X, b.Y);
            const TRect z = CellRectAbsolute(b.X + br->CellSpanX, b.Y + br->CellSpanY);
            // Spans the first and last cells of the block: base (2, 3) with spans 2 and 1 joins
            // the rectangles of (2, 3) and (4, 4).
            return {std::min(a.Left, z.Left), std::min(a.Top, z.Top), std::max(a.Right, z.Right),
                    std::max(a.Bottom, z.Bottom)};
        }
    }
    return CellRectAbsolute(col, row);
}

TPoint TCellModel::MergedCellSize(int col, int row) const {
    const TRect r = CellRectMerged(col, row);
    return {r.Width(), r.Height()};
}

// ---- texts ----

std::string TCellModel::GetDisplayText(int col, int row) const {
    // A covered cell shows its base's text, and the events receive the base's coordinates too.
    const TPoint b = BaseCellOf(col, row);
    std::string value = data_.Cells.Text(b.X, b.Y);
    if (b.Y < DisplTextRowLimit) {
        host_.FireGetDisplText(b.X, b.Y, value);
        // The wide event gets the text as the first event left it, and its result is final. The
        // conversions are skipped when there is no handler.
        if (host_.HasDisplWideTextEvent()) {
            std::u16string wide = WideFromCellText(value);
            host_.FireGetDisplWideText(b.X, b.Y, wide);
            value = CellTextFromWide(wide);
        }
    }
    return value;
}

void TCellModel::SetCellText(int col, int row, const std::string& text) {
    // Text for a covered cell is stored in its base, where GetDisplayText reads it.
    if (HasCellProperties(col, row)) {
        const TPoint b = BaseCellOf(col, row);
        data_.Cells.SetText(b.X, b.Y, text);
        if (host_.HasParentWindow()) host_.RepaintCell(col, row);
    } else {
        data_.Cells.SetText(col, row, text);
    }
    if (FooterRow && row == data_.Rows.Count() - 1) host_.FooterRowTextChanged();
}

TObject* TCellModel::GetCellGraphicObject(int col, int row) const {
    const TCellProperties* p = CellProperties(col, row);
    return p ? p->GraphicObject : nullptr;
}

void TCellModel::SetCellGraphicObject(int col, int row, TObject* graphic) {
    const bool empty = GetDisplayText(col, row).empty();
    if (empty) SetCellText(col, row, " ");
    GetCellProperties(col, row)->GraphicObject = graphic;
    if (empty) SetCellText(col, row, "");
}

void TCellModel::DetachColumn(int col) {
    for (int r = 0; r < data_.Rows.Count(); ++r) DetachCell(col, r);
}

void TCellModel::DetachRow(int row) {
    for (int c = 0; c < data_.Cols.Count(); ++c) DetachCell(c, row);
}

// Frees nothing: the record stays in records_, so another slot naming it can still use it.
void TCellModel::DetachCell(int col, int row) {
    // The slot is emptied first, so that the empty text lands in this cell and never in the base
    // of a block its record may name.
    data_.Cells.SetObject(col, row, nullptr);
    SetCellText(col, row, "");
}

// The slot is emptied even if the object was not owned or was already freed through another slot.
void TCellModel::FreeCellProperties(int col, int row) {
    if (TObject* o = data_.Cells.Object(col, row)) {
        records_.Free(o);
        data_.Cells.SetObject(col, row, nullptr);
    }
}

// Both ends are included. An end below its start frees nothing, as when a grid without columns
// gives 0 to -1.
void TCellModel::FreeCellPropertiesRange(int col1, int row1, int col2, int row2) {
    for (int c = col1; c <= col2; ++c)
        for (int r = row1; r <= row2; ++r) FreeCellProperties(c, r);
}

void TCellModel::FreeAllCellProperties() {
    FreeCellPropertiesRange(0, 0, data_.Cols.Count() - 1, data_.Rows.Count() - 1);
}

// Merging 3 columns by 2 rows at (2, 3) gives the base spans 2 and 1, and covered cell (3, 4) the
// distances 1 and 1. Texts of covered cells are left in place.
void TCellModel::MergeCellBlock(int col, int row, int colSpan, int rowSpan) {
    for (int i = col; i < col + colSpan; ++i)
        for (int j = row; j < row + rowSpan; ++j) {
            TCellProperties* p = GetCellProperties(i, j);
            p->IsBaseCell = i == col && j == row;
            if (p->IsBaseCell) {
                p->CellSpanX = colSpan - 1;
                p->CellSpanY = rowSpan - 1;
            } else {
                p->CellSpanX = i - col;
                p->CellSpanY = j - row;
            }
        }
    // Repainting waits until every record is written, so a host that draws at once finds the block
    // complete.
    for (int i = col; i < col + colSpan; ++i)
        for (int j = row; j < row + rowSpan; ++j) host_.RepaintCell(i, j);
}

// Any cell of the block will do, since the extent is read from its base.
void TCellModel::SplitCellBlock(int col, int row) {
    GetCellProperties(col, row);
    const TPoint b = BaseCellOf(col, row);
    const TCellProperties* br = GetCellProperties(b.X, b.Y);
    // The spans are copied first because the loop resets the base's own record. An unmerged -1
    // becomes 0, so just that cell is visited.
    const int sx = std::max(br->CellSpanX, 0);
    const int sy = std::max(br->CellSpanY, 0);
    for (int i = b.X; i <= b.X + sx; ++i)
        for (int j = b.Y; j <= b.Y + sy; ++j) {
            TCellProperties* p = GetCellProperties(i, j);
            p->IsBaseCell = true;
            p->CellSpanX = -1;
            p->CellSpanY = -1;
        }
    for (int i = b.X; i <= b.X + sx; ++i)
        for (int j = b.Y; j <= b.Y + sy; ++j) host_.RepaintCell(i, j);
}

// ---- TExtGridUndoRedo ----

TExtGridUndoRedo::~TExtGridUndoRedo() {
    // Lets the grid side drop its pointer before this object is gone.
    if (grid_) grid_->UndoRedoRemoved(this);
}

void TExtGridUndoRedo::AddChange(int col, int row, const std::string& previous, const std::string& value) {
    // With MaxLevel 3 and three steps held, the oldest goes before the new one is added. A
    // MaxLevel of 0 or less sets no limit.
    if (MaxLevel > 0 && static_cast<int>(steps_.size()) >= MaxLevel) steps_.erase(steps_.begin());
    // The item holds the new value before the original one, the reverse of the parameter order.
    steps_.push_back({value, previous, col, row});
    level_ = static_cast<int>(steps_.size());
}

}  // namespace components
