/*
 * Holds a grid's contents and geometry: TGridCells keeps rows as vectors of differing length that
 * grow on demand, and TGridAxis keeps one size per entry with prefix sums for offsets. Neither
 * class knows the other, so a caller that moves, removes or spreads rows must do the same to the
 * cells (MoveRow, RemoveRowSet, SpreadRows) and to the axis (MoveSize, RemoveEntries,
 * SpreadEntries), or texts and heights part. A changed size or count marks the sums stale through
 * Dirty, and the next Offset that needs them rebuilds them.
 */
#include "string_grid.h"

#include <algorithm>

namespace components {

namespace {
// Text returns a reference, so for unwritten cells it needs an object that outlives the call.
const std::string kEmpty;
}

// Creates the cell if needed, widening only its own row. Neither index may be negative, which the
// callers test first.
TGridCells::Cell& TGridCells::At(int col, int row) {
    if (row >= static_cast<int>(rows_.size())) rows_.resize(static_cast<std::size_t>(row) + 1);
    auto& line = rows_[static_cast<std::size_t>(row)];
    if (col >= static_cast<int>(line.size())) line.resize(static_cast<std::size_t>(col) + 1);
    return line[static_cast<std::size_t>(col)];
}

const TGridCells::Cell* TGridCells::Find(int col, int row) const {
    if (col < 0 || row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const auto& line = rows_[static_cast<std::size_t>(row)];
    if (col >= static_cast<int>(line.size())) return nullptr;
    return &line[static_cast<std::size_t>(col)];
}

const std::string& TGridCells::Text(int col, int row) const {
    const Cell* c = Find(col, row);
    return c ? c->text : kEmpty;
}

void TGridCells::SetText(int col, int row, const std::string& text) {
    if (col < 0 || row < 0) return;
    // Clearing a cell that was never written stays a no-op, so the store does not grow and Exists
    // stays false.
    if (text.empty() && !Find(col, row)) return;
    At(col, row).text = text;
}

TObject* TGridCells::Object(int col, int row) const {
    const Cell* c = Find(col, row);
    return c ? c->object : nullptr;
}

void TGridCells::SetObject(int col, int row, TObject* object) {
    if (col < 0 || row < 0) return;
    if (!object && !Find(col, row)) return;
    At(col, row).object = object;
}

bool TGridCells::Exists(int col, int row) const { return Find(col, row) != nullptr; }

void TGridCells::DropRowsFrom(int row) {
    if (row < 0) row = 0;
    if (row < static_cast<int>(rows_.size())) rows_.resize(static_cast<std::size_t>(row));
}

// Grows the store until both indexes exist, then rotates the range between them: moving 1 to 3
// turns A B C D into A C D B.
void TGridCells::MoveRow(int from, int to) {
    if (from == to || from < 0 || to < 0) return;
    const int need = std::max(from, to) + 1;
    if (static_cast<int>(rows_.size()) < need) rows_.resize(static_cast<std::size_t>(need));
    auto b = rows_.begin();
    if (from < to)
        std::rotate(b + from, b + from + 1, b + to + 1);
    else
        std::rotate(b + to, b + from, b + from + 1);
}

void TGridCells::MoveColumn(int from, int to) {
    if (from == to || from < 0 || to < 0) return;
    const std::size_t need = static_cast<std::size_t>(std::max(from, to)) + 1;
    for (auto& line : rows_) {
        // A row that ends before the smaller index has no cell in the moved range, so it is left
        // short.
        if (line.size() <= static_cast<std::size_t>(std::min(from, to))) continue;
        if (line.size() < need) line.resize(need);
        auto b = line.begin();
        if (from < to)
            std::rotate(b + from, b + from + 1, b + to + 1);
        else
            std::rotate(b + to, b + from, b + from + 1);
    }
}

void TGridCells::SwapRows(int a, int b) {
    if (a == b || a < 0 || b < 0) return;
    const int need = std::max(a, b) + 1;
    if (static_cast<int>(rows_.size()) < need) rows_.resize(static_cast<std::size_t>(need));
    std::swap(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
}

void TGridCells::SwapCells(int col, int a, int b) {
    if (a == b || a < 0 || b < 0 || col < 0) return;
    if (!Find(col, a) && !Find(col, b)) return;
    // The second At may grow rows_, but that moves the row vectors without touching their cell
    // buffers, and a and b differ, so the first reference stays valid.
    std::swap(At(col, a), At(col, b));
}

// Compacts in one pass with a single cursor into the list. An entry out of order or repeated would
// stall that cursor, and the entries after it would not be removed.
void TGridCells::RemoveRowSet(const std::vector<int>& rows) {
    std::size_t out = 0, next = 0;
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (next < rows.size() && static_cast<std::size_t>(rows[next]) == r) {
            ++next;
            continue;
        }
        // The test avoids moving a row onto itself, which could lose its cells.
        if (out != r) rows_[out] = std::move(rows_[r]);
        ++out;
    }
    rows_.resize(out);
}

// Trailing empty rows are left out first, so they do not make the store grow. Ascending positions
// from 0 up mean that no row moves towards the front.
void TGridCells::SpreadRows(const std::vector<int>& positions) {
    std::size_t n = std::min(positions.size(), rows_.size());
    while (n > 0 && rows_[n - 1].empty()) --n;
    if (n == 0) return;
    const std::size_t need = static_cast<std::size_t>(positions[n - 1]) + 1;
    if (rows_.size() < need) rows_.resize(need);
    // Going from the last row down, each target has already been vacated: positions 0, 2, 3 move
    // row 2 to 3, then row 1 to 2, and leave row 1 empty.
    for (std::size_t i = n; i-- > 0;) {
        const auto to = static_cast<std::size_t>(positions[i]);
        if (to == i) continue;
        rows_[to] = std::move(rows_[i]);
        rows_[i].clear();
    }
}

TGridAxis::TGridAxis(int count, int fixed, int defaultSize, int first)
    : count_(count), fixed_(fixed), defaultSize_(defaultSize), first_(first),
      sizes_(static_cast<std::size_t>(count), defaultSize) {}

// Keeps at least one entry and restores the order fixed < count and fixed <= first < count.
// Shrinking 10 entries to 4 with one fixed and first at 8 puts first at 3.
void TGridAxis::SetCount(int count) {
    if (count < 1) count = 1;
    sizes_.resize(static_cast<std::size_t>(count), defaultSize_);
    count_ = count;
    if (fixed_ >= count_) fixed_ = count_ - 1;
    if (first_ >= count_) first_ = std::max(fixed_, count_ - 1);
    if (first_ < fixed_) first_ = fixed_;
    Dirty();
}

void TGridAxis::SetFixed(int fixed) {
    if (fixed < 0) fixed = 0;
    if (fixed >= count_) fixed = count_ - 1;
    fixed_ = fixed;
    if (first_ < fixed_) first_ = fixed_;
    Dirty();
}

void TGridAxis::SetDefaultSize(int size) {
    defaultSize_ = size;
    std::fill(sizes_.begin(), sizes_.end(), size);
    Dirty();
}

int TGridAxis::Size(int index) const {
    // Entries outside the count report the default size, as Offset assumes for those beyond it.
    if (index < 0 || index >= count_) return defaultSize_;
    return sizes_[static_cast<std::size_t>(index)];
}

void TGridAxis::SetSize(int index, int size) {
    if (index < 0 || index >= count_) return;
    if (size < 0) size = 0;
    sizes_[static_cast<std::size_t>(index)] = size;
    Dirty();
}

// With sizes 24, 24, 30 and default 24, Offset(2) is 48 and Offset(5) is 78 + 2 * 24 = 126.
int64_t TGridAxis::Offset(int index) const {
    if (index <= 0) return 0;
    if (!prefixValid_) {
        prefix_.resize(sizes_.size() + 1);
        prefix_[0] = 0;
        for (std::size_t i = 0; i < sizes_.size(); ++i) prefix_[i + 1] = prefix_[i] + sizes_[i];
        prefixValid_ = true;
    }
    if (index <= count_) return prefix_[static_cast<std::size_t>(index)];
    return prefix_[static_cast<std::size_t>(count_)] + static_cast<int64_t>(index - count_) * defaultSize_;
}

// Fixed entries do not scroll; the others shift by what lies between the fixed part and first_.
// With 24-pixel rows, one fixed and first 3, row 4 sits at 96 - 72 + 24 = 48.
int64_t TGridAxis::ViewPos(int index) const {
    if (index < fixed_) return Offset(index);
    return Offset(index) - Offset(first_) + Offset(fixed_);
}

int TGridAxis::VisibleCount(int extent) const {
    int64_t pos = Offset(fixed_);
    int n = 0;
    for (int i = first_; i < count_; ++i) {
        pos += Size(i);
        // An entry ending exactly at the extent still counts. Rows of 24 with one fixed, first 1
        // and extent 100 end at 48, 72, 96 and 120, so three fit.
        if (pos > extent) break;
        ++n;
    }
    return n;
}

// Walks the fixed entries, then jumps to first_, since those in between are scrolled out of view.
// An entry of size 0 is passed over, as its end adds nothing to p.
int TGridAxis::EntryAt(int pos, bool clamp) const {
    if (pos < 0) return clamp ? 0 : -1;
    int64_t p = 0;
    for (int i = 0; i < fixed_; ++i) {
        p += Size(i);
        if (pos < p) return i;
    }
    for (int i = first_; i < count_; ++i) {
        p += Size(i);
        if (pos < p) return i;
    }
    return clamp ? count_ - 1 : -1;
}

// Collects entries backwards from the last while they fit beside the fixed part. Five rows of 24
// with one fixed and extent 100 leave 76, room for three, so the result is 2. The last entry is
// taken even if it alone is too large.
int TGridAxis::MaxFirst(int extent) const {
    int64_t room = extent - static_cast<int64_t>(Offset(fixed_));
    int first = count_ - 1;
    int64_t used = Size(first);
    while (first - 1 >= fixed_ && used + Size(first - 1) <= room) {
        --first;
        used += Size(first);
    }
    return std::max(first, fixed_);
}

void TGridAxis::MoveSize(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= count_ || to >= count_) return;
    auto b = sizes_.begin();
    if (from < to)
        std::rotate(b + from, b + from + 1, b + to + 1);
    else
        std::rotate(b + to, b + from, b + from + 1);
    Dirty();
}

void TGridAxis::RemoveEntries(const std::vector<int>& entries) {
    if (entries.empty()) return;
    std::size_t out = 0, next = 0;
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
        if (next < entries.size() && static_cast<std::size_t>(entries[next]) == i) {
            ++next;
            continue;
        }
        sizes_[out++] = sizes_[i];
    }
    sizes_.resize(out);
    // SetCount also lowers the fixed count and first_ to fit. If every entry was removed, it
    // brings back one of the default size.
    SetCount(static_cast<int>(out));
}

// Sizes whose position falls outside newCount are dropped. Sizes 24, 30 at positions 0, 2 with
// newCount 4 and default 24 become 24, 24, 30, 24.
void TGridAxis::SpreadEntries(const std::vector<int>& positions, int newCount) {
    std::vector<int> sizes(static_cast<std::size_t>(std::max(newCount, 1)), defaultSize_);
    for (std::size_t i = 0; i < positions.size() && i < sizes_.size(); ++i)
        if (positions[i] >= 0 && positions[i] < newCount) sizes[static_cast<std::size_t>(positions[i])] = sizes_[i];
    sizes_ = std::move(sizes);
    SetCount(newCount);
}

TGridRect GridRectOf(int c1, int r1, int c2, int r2) {
    return {std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
}

}  // namespace components
