#pragma once
// The rows of the error dialog's call-stack and modules lists: group header rows that collapse
// and expand the rows below them, spacer rows that end a group, an icon per row and the
// indentation of nested groups. This is the row model only; a window shows its visible rows and
// paints each one (the dialog's list delegate).

#include <string>
#include <vector>

namespace crash_reporter {

// Icons of the rows, in the order of the list's image list.
enum TListViewImage : int {
    liNone = -1,
    liLibrary = 0,
    liPackage = 1,
    liProgram = 2,
    liSourceUnit = 3,
};

struct TListViewItemRec {
    std::vector<std::string> Columns;
    int ImageIndex = liNone;
    int Indent = 0;           // 0 or 1 indentation step
    int CallerValue = 0;      // a call-stack group: its running-thread flag
    bool IsHeader = false;
    bool Expanded = true;
    bool Spacer = false;
    bool Visible = true;
    std::string HeaderText;
    int Header = -1;          // the header row this row belongs to, -1 for none
};

class TListViewItems {
public:
    // The sign of a header row that toggles it: from x = start + kSignLeft to start + kSignRight and
    // y from kSignTop to kSignBottom of the row, where start is 0 for a header of no other header
    // and the indentation step otherwise.
    static constexpr int kSignLeft = 2, kSignRight = 12, kSignTop = 2, kSignBottom = 12;

    // The indentation of nested rows: the run of blanks put before their first column and its
    // width in pixels (the window measures the shortest run at least 14 pixels wide).
    void SetIndentation(std::string blanks, int pixels);
    int IndentPixels() const { return indentPixels_; }

    // Appends a row; returns its index. A spacer is a row that is no header and whose columns are
    // all blank.
    int AddRow(std::vector<std::string> columns, const std::string& headerText, bool isHeader, int callerValue,
               int imageIndex);

    // The header row at index is collapsed or expanded when (x, y), relative to the row's top left
    // corner, hits its sign, or anywhere when onlyOnSign is false. True when it toggled.
    bool ToggleGroup(int index, int x, int y, bool onlyOnSign);

    const std::vector<TListViewItemRec>& Rows() const { return rows_; }
    const TListViewItemRec& Row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(rows_.size()); }
    // The indexes of the rows the list shows, in order.
    std::vector<int> VisibleRows() const;
    void Clear();

private:
    std::vector<TListViewItemRec> rows_;
    std::string indentBlanks_ = "    ";
    int indentPixels_ = 14;
    int level_ = 0;
    int lastHeader_ = -1;
};

}  // namespace crash_reporter
