// TExtStringGrid: tree nodes in column 0, expanding and contracting, grouping by a column.

#include "ExtGrid.h"

namespace components {

namespace {
// Starting value for the current group in GroupByColumn. Neither byte occurs in valid UTF-8, so a
// first group of empty cells still differs from it and gets its header.
const std::string kNoGroup = "\xFF\xFE";
}

// Takes a real row. The span counts the node's own row, so a node over three rows has span 4; a
// span of 0 means up to the next node row, which NodeEnd finds when it is needed.
void TExtStringGrid::AddNode(int row, int span) {
    const int d = RealToDisplayRow(row);
    TCellGraphic* node = CreateCellGraphic(0, d);
    node->CellType = TCellType::ctNode;
    node->CellIndex = span;
    node->CellBoolean = false;
    node->CellAngle = d;
    node->CellHAlign = TCellHAlign::haBeforeText;
    node->CellVAlign = TCellVAlign::vaCenter;
    // Levels add up: rows covered by two nested nodes end at level 2. RemoveNode takes back one
    // level for the same rows.
    for (int r = d; r < d + span; ++r) GetCellProperties(0, r)->NodeLevel += 1;
    // The first node gives the rows an indent where FirstColumnIndent returned 0 before, so the
    // whole grid is redrawn.
    if (nodeCount_ == 0) InvalidateGrid();
    ++nodeCount_;
    if (Col() == 0) SetCol(1);
}

void TExtStringGrid::MarkSummaryRow(int row) { CreateCellGraphic(0, RealToDisplayRow(row))->CellType = TCellType::ctSummary; }

// A negative row answers false before any cell is looked up.
bool TExtStringGrid::IsNodeRow(int displayRow) { return displayRow >= 0 && GetCellType(0, displayRow) == TCellType::ctNode; }

bool TExtStringGrid::IsSummaryRow(int displayRow) {
    return displayRow >= 0 && GetCellType(0, displayRow) == TCellType::ctSummary;
}

bool TExtStringGrid::IsNodeContracted(int displayRow) { return IsNodeRow(displayRow) && GetCellGraphic(0, displayRow)->CellBoolean; }

int TExtStringGrid::GetNodeLevel(int displayRow) {
    return IsNodeRow(displayRow) ? GetCellProperties(0, displayRow)->NodeLevel : -1;
}

int TExtStringGrid::GetNodeSpan(int displayRow) { return IsNodeRow(displayRow) ? GetCellGraphic(0, displayRow)->CellIndex : -1; }

// Expands first because the span is walked in display rows, and with rows hidden the walk would
// run into those after the node. Levels drop by one, not to zero, so those of enclosing nodes
// survive.
void TExtStringGrid::RemoveNode(int row) {
    ExpandNode(row);
    // Taken after ExpandNode, which with ExpandOne can hide rows above and so move this one.
    const int d = RealToDisplayRow(row);
    if (!IsNodeRow(d)) return;
    const int span = GetNodeSpan(d);
    for (int r = d; r < d + span; ++r)
        if (HasCellProperties(0, r)) GetCellProperties(0, r)->NodeLevel -= 1;
    RemoveCellGraphicOfType(0, d, TCellType::ctNode);
    if (nodeCount_ > 0) --nodeCount_;
}

void TExtStringGrid::RemoveAllNodes() {
    for (int r = 0; r < RowCount();) {
        if (!IsNodeRow(r)) {
            ++r;
            continue;
        }
        ExpandNode(DisplayToRealRow(r));
        const int span = GetNodeSpan(r);
        for (int k = r; k < r + span; ++k)
            if (HasCellProperties(0, k)) GetCellProperties(0, k)->NodeLevel = 0;
        RemoveCellGraphicOfType(0, r, TCellType::ctNode);
        if (nodeCount_ > 0) --nodeCount_;
        // Nested nodes inside the span are removed too: the walk goes on with the next row.
        ++r;
    }
}

int TExtStringGrid::NodeEnd(int displayRow) {
    int e = displayRow + 1;
    while (e < RowCount() && !IsNodeRow(e)) ++e;
    return e;
}

void TExtStringGrid::ExpandNode(int row) {
    if (cellNode_.ExpandOne) {
        const int self = RealToDisplayRow(row);
        // Compares real rows as well, because each contraction above the node shifts the display
        // rows and leaves self out of date.
        for (int r = FixedRows(); r < RowCount(); ++r)
            if (r != self && IsNodeRow(r) && !IsNodeContracted(r) && DisplayToRealRow(r) != row) ContractNode(DisplayToRealRow(r));
    }
    const int a = RealToDisplayRow(row);
    if (!IsNodeContracted(a)) return;
    TCellGraphic* node = GetCellGraphic(0, a);
    node->CellBoolean = false;
    // With a fixed span the first row past a contracted node lies directly below it. A node at
    // real row 5 with span 4 hides 6 to 8; display row a + 1 is then real row 9, so 6 to 8 are
    // restored.
    const int e = node->CellIndex > 0 ? a + 1 : NodeEnd(a);
    RestoreRowRange(DisplayToRealRow(a) + 1, DisplayToRealRow(e) - 1);
    RecalcFooter();
}

// Contracted children are hidden with the node but marked expanded again, since ExpandNode
// restores the whole range at once, their rows included.
void TExtStringGrid::ContractNode(int row) {
    CloseInplaceEditor();
    const int b = RealToDisplayRow(row);
    if (!IsNodeRow(b) || IsNodeContracted(b)) return;
    TCellGraphic* node = GetCellGraphic(0, b);
    node->CellBoolean = true;
    // The end counts the rows of contracted children too; it comes down as they are hidden.
    int end = node->CellIndex > 0 ? b + node->CellIndex : NodeEnd(b);
    for (int i = b + 1; i < end && i < RowCount();) {
        if (IsNodeContracted(i)) {
            TCellGraphic* child = GetCellGraphic(0, i);
            child->CellBoolean = false;
            const int childSpan = child->CellIndex;
            HideRowRange(DisplayToRealRow(b + 1), DisplayToRealRow(i));
            // Takes off the child's full span and the rows between node and child. With b = 2,
            // span 8 and a contracted child of span 3 at i = 5, end goes from 10 to 10 - 3 - 2 =
            // 5: the two rows after the child are now display rows 3 and 4.
            end = end - childSpan - (i - b - 1);
            i = b + 1;
            continue;
        }
        ++i;
    }
    const int last = std::min(end, RowCount()) - 1;
    if (last >= b + 1) HideRowRange(DisplayToRealRow(b + 1), DisplayToRealRow(last));
    RecalcFooter();
}

void TExtStringGrid::ExpandAllNodes() {
    // Rows come back before the walk, which could not reach nodes hidden inside contracted ones.
    RestoreAllRows();
    for (int r = FixedRows(); r < RowCount(); ++r)
        if (IsNodeRow(r)) GetCellGraphic(0, r)->CellBoolean = false;
    RecalcFooter();
}

void TExtStringGrid::ContractAllNodes() {
    BeginUpdate();
    // Starts from a fully expanded grid, where a span is the true distance in display rows to the
    // node's end.
    ExpandAllNodes();
    std::vector<int> rows;
    for (int r = FixedRows(); r < RowCount();) {
        if (!IsNodeRow(r)) {
            ++r;
            continue;
        }
        TCellGraphic* node = GetCellGraphic(0, r);
        node->CellBoolean = true;
        const int end = node->CellIndex > 0 ? r + node->CellIndex : NodeEnd(r);
        // Rows are only collected here and hidden together after the walk, so the indexes stay
        // valid. A node at 1 with span 4 adds 2, 3 and 4.
        for (int k = r + 1; k < end && k < RowCount(); ++k) rows.push_back(k);
        r = std::max(end, r + 1);
    }
    HideRowList(rows);
    RecalcFooter();
    EndUpdate();
}

// Sets span only when it returns true, and turns a stored span of 0 into the real distance to the
// next node, the node row included.
bool TExtStringGrid::NodeRowExpanded(int row, int& span) {
    if (!IsNodeRow(row) || IsNodeContracted(row)) return false;
    span = GetNodeSpan(row);
    if (span == 0) span = NodeEnd(row) - row;
    return true;
}

// Gives 0 for a node row, 1 where nothing follows or the level drops below, and 2 where the next
// row is as deep or deeper: level 2 above level 1 gives 1.
int TExtStringGrid::GetTreeLineKind(int displayRow) {
    if (IsNodeRow(displayRow)) return 0;
    if (displayRow >= RowCount() - FixedFooters() - 1 || !HasCellProperties(0, displayRow + 1)) return 1;
    const int below = GetCellProperties(0, displayRow + 1)->NodeLevel;
    const int own = HasCellProperties(0, displayRow) ? GetCellProperties(0, displayRow)->NodeLevel : 0;
    return below < own ? 1 : 2;
}

bool TExtStringGrid::IsOnNodeGlyph(int displayRow, int x) {
    x = MirrorX(x);
    const int level = GetNodeLevel(displayRow);
    const int indent = cellNode_.NodeIndent();
    // With an indent of 16 a level 2 node is hit for x from 17 to 31. A row without a node has
    // level -1, which puts the range below zero.
    return (level - 1) * indent < x && x < level * indent;
}

int TExtStringGrid::FirstColumnIndent(int row) {
    if (nodeCount_ == 0 || row < 0 || !HasCellProperties(0, row)) return 0;
    return GetCellProperties(0, row)->NodeLevel * cellNode_.NodeIndent();
}

void TExtStringGrid::ColourGroupRow(int row, int textCol, bool summary) {
    const TColor color = summary ? grouping_.SummaryColor : grouping_.HeaderColor;
    const TColor colorTo = summary ? grouping_.SummaryColorTo : grouping_.HeaderColorTo;
    const TColor text = summary ? grouping_.SummaryTextColor : grouping_.HeaderTextColor;
    if (summary ? grouping_.MergeSummary : grouping_.MergeHeader) {
        if (ColCount() - textCol > 1) MergeCellBlock(textCol, row, ColCount() - textCol, 1);
        // The merged block is drawn from its base cell, so only that cell takes the colours;
        // unmerged rows are coloured across. A colour of clNone leaves the cells as they are.
        TCellProperties* p = GetCellProperties(textCol, row);
        if (color != clNone) p->SetBrushColor(ColorToRGB(color));
        if (colorTo != clNone) p->SetBrushColorTo(ColorToRGB(colorTo));
        if (text != clNone) p->FontColor = ColorToRGB(text);
    } else {
        if (color != clNone) SetRowColor(row, ColorToRGB(color));
        if (text != clNone) SetRowFontColor(row, ColorToRGB(text));
    }
}

void TExtStringGrid::GroupByColumn(int col) {
    // Column 0 holds the tree: grouping it would remove the nodes' own column.
    if (col < FixedCols() || col <= 0 || col >= ColCount()) return;
    if (RowCount() - FixedFooters() <= FixedRows()) return;
    if (groupColumn_ > 0) Ungroup();
    BeginUpdate();
    groupColumn_ = col;
    // Width and header text are kept because the column is removed below; Ungroup needs them to
    // rebuild it.
    groupColumnWidth_ = ColWidths(col);
    if (FixedRows() > 0) groupHeaderText_ = Cells(col, 0);
    // Header text goes to column 1, or to 2 when column 1 is the one being removed.
    const int t = col == 1 ? 2 : 1;
    // A group is a run of equal neighbours, so without sorting the same value can head several
    // groups.
    if (sortSettings_.AutoSortForGrouping) {
        sortSettings_.Column = col;
        SortRows();
    }
    std::vector<std::pair<int, bool>> coloured;  // rows to colour once the column is gone
    std::string current = kNoGroup;
    int h = -1;
    int j = FixedRows();
    // Adds the node for the open group, whose rows are h to j - 1. The summary inserted above its
    // header belongs to the group before, so the first group inserts none and the last one's
    // follows the loop. Rows already noted for colouring at or below h move down with the insert.
    auto closeGroup = [&] {
        if (h > FixedRows() && grouping_.Summary) {
            InsertRows(h, 1);
            MarkSummaryRow(DisplayToRealRow(h));
            for (auto& [r, summary] : coloured)
                if (r >= h) ++r;
            coloured.emplace_back(h, true);
            ++h;
            ++j;
        }
        AddNode(DisplayToRealRow(h), j - h);
    };
    while (j <= RowCount() - FixedFooters() - 1) {
        if (Cells(col, j) != current) {
            if (h >= 0) closeGroup();
            InsertRows(j, 1);
            // The insert pushed the group's first row down, hence j + 1.
            SetCells(t, j, Cells(col, j + 1));
            h = j;
            coloured.emplace_back(h, false);
            ++j;
            if (j < RowCount()) current = Cells(col, j);
        }
        ++j;
    }
    closeGroup();
    if (grouping_.Summary) {
        InsertRows(j, 1);
        MarkSummaryRow(DisplayToRealRow(j));
        coloured.emplace_back(j, true);
    }
    RemoveCols(col, 1);
    // Comes to 1 in both cases, the column where Ungroup looks for the merged blocks.
    const int textCol = t > col ? t - 1 : t;
    for (const auto& [r, summary] : coloured) ColourGroupRow(r, textCol, summary);
    FocusCell(Col(), FixedRows());
    EndUpdate();
}

void TExtStringGrid::Ungroup() {
    if (groupColumn_ <= 0) return;
    BeginUpdate();
    ExpandAllNodes();
    const int g = groupColumn_;
    const int t = g == 1 ? 2 : 1;
    InsertCols(g, 1);
    SetColWidths(g, groupColumnWidth_);
    if (FixedRows() > 0) SetCells(g, 0, groupHeaderText_);
    std::string current;
    for (int i = FixedRows(); i <= RowCount() - FixedFooters() - 1;) {
        if (!IsNodeRow(i)) {
            // Body rows get back the value of the last header passed.
            SetCells(g, i, current);
            ++i;
            continue;
        }
        // Read before RemoveNode, after which the row has no span. The summary row, if there is
        // one, sits right after the span and goes first, which leaves i valid.
        const int span = GetNodeSpan(i);
        if (grouping_.Summary) {
            const int s = i + span;
            if (s < RowCount() && IsSummaryRow(s)) {
                int bc = 0, br = 0;
                if (grouping_.MergeSummary && InMergedBlock(1, s) && ResolveBaseCell(1, s, bc, br))
                    SplitCellBlock(bc, br);
                else if (grouping_.SummaryColor != clNone)
                    SetRowColor(s, clNone);
                RemoveCellGraphic(0, s);
                RemoveRows(s, 1);
            }
        }
        current = Cells(t, i);
        RemoveNode(DisplayToRealRow(i));
        int bc = 0, br = 0;
        if (grouping_.MergeHeader && InMergedBlock(1, i) && ResolveBaseCell(1, i, bc, br))
            SplitCellBlock(bc, br);
        else if (!grouping_.MergeHeader && grouping_.HeaderColor != clNone)
            SetRowColor(i, clNone);
        ClearRows(i, 1);
        // The next row moves up into i, so i is not advanced.
        RemoveRows(i, 1);
    }
    groupColumn_ = -1;
    EndUpdate();
}

}  // namespace components
