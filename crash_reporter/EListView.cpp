/*
 * Keeps the rows of a grouped list, settles each row's header and indentation when it is added,
 * and later hides or shows a group by walking forward to the next spacer. AddRow depends on
 * earlier rows through level_ and lastHeader_, so rows must come in display order, with
 * SetIndentation called before them.
 */
#include "EListView.h"

#include "ECore.h"

namespace crash_reporter {

void TListViewItems::SetIndentation(std::string blanks, int pixels) {
    indentBlanks_ = std::move(blanks);
    indentPixels_ = pixels;
}

int TListViewItems::AddRow(std::vector<std::string> columns, const std::string& headerText, bool isHeader,
                           int callerValue, int imageIndex) {
    TListViewItemRec r;
    bool blank = true;
    for (const std::string& c : columns) blank = blank && Trim(c).empty();
    r.Spacer = !isHeader && blank;
    r.IsHeader = isHeader;
    r.CallerValue = callerValue;
    r.ImageIndex = imageIndex;
    r.HeaderText = headerText;
    // level_ counts the headers since the last spacer. The first one makes it 1 and stays
    // unindented with its rows; a second makes it 2, which indents that header and what follows up
    // to the spacer.
    if (isHeader) ++level_;
    if (r.Spacer) level_ = 0;
    if (!r.Spacer && level_ >= 2) {
        if (columns.empty()) columns.emplace_back();
        columns[0] = indentBlanks_ + columns[0];
        r.Indent = 1;
    }
    r.Columns = std::move(columns);
    // Read before lastHeader_ changes, so a nested header points to the header before it and a
    // spacer still to the group it ends.
    r.Header = lastHeader_;
    const int index = static_cast<int>(rows_.size());
    if (r.Spacer) lastHeader_ = -1;
    else if (isHeader) lastHeader_ = index;
    rows_.push_back(std::move(r));
    return index;
}

bool TListViewItems::ToggleGroup(int index, int x, int y, bool onlyOnSign) {
    if (index < 0 || index >= Count() || !rows_[static_cast<std::size_t>(index)].IsHeader) return false;
    TListViewItemRec& header = rows_[static_cast<std::size_t>(index)];
    if (onlyOnSign) {
        // With the default step of 14, the sign of a nested header spans x 16 to 26.
        const int start = header.Header < 0 ? 0 : indentPixels_;
        if (x < start + kSignLeft || x > start + kSignRight || y < kSignTop || y > kSignBottom) return false;
    }
    header.Expanded = !header.Expanded;
    const bool show = header.Expanded;
    for (int i = index + 1; i < Count(); ++i) {
        TListViewItemRec& r = rows_[static_cast<std::size_t>(i)];
        if (r.Spacer) break;
        r.Visible = show;
        // The rows of a collapsed nested group stay hidden.
        if (show && r.IsHeader && !r.Expanded) break;
    }
    return true;
}

std::vector<int> TListViewItems::VisibleRows() const {
    std::vector<int> visible;
    for (int i = 0; i < Count(); ++i)
        if (rows_[static_cast<std::size_t>(i)].Visible) visible.push_back(i);
    return visible;
}

void TListViewItems::Clear() {
    rows_.clear();
    level_ = 0;
    lastHeader_ = -1;
}

}  // namespace crash_reporter
