#pragma once
// Small lists the grid keeps: TIntList (integers of one cell that report their changes),
// TSortIndexList (the columns of an indexed sort, bit 31 marking a descending one) and
// TControlList (a list that owns its objects), and TPictureSize, what a picture cell asks of the
// pictures it shows. The marker windows, the popup caption and the file picture are ui/ExtObj.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "string_list.h"

namespace components {

class TIntList : public TObject {
public:
    using TIntListChangeEvent = std::function<void(TIntList* sender, int col, int row)>;

    TIntList(int col, int row) : col_(col), row_(row) {}

    int Count() const { return static_cast<int>(items_.size()); }
    int32_t Items(int index) const;
    int Col() const { return col_; }
    int Row() const { return row_; }

    // The list operation, then OnChange.
    void SetValue(int index, int32_t value);
    int AddValue(int32_t value);
    void DeleteValue(int index);
    // No notification.
    void InsertValue(int index, int32_t value);
    void Clear() { items_.clear(); }

    // The items as decimal numbers joined by ",". Writing splits the text as comma text and adds
    // each piece (OnChange for each); a piece that is no whole number raises EConvertError and
    // leaves the list as it was.
    std::string AsCommaText() const;
    void SetAsCommaText(const std::string& text);

    TIntListChangeEvent OnChange;

private:
    void Check(int index) const;
    void Notify() {
        if (OnChange) OnChange(this, col_, row_);
    }
    std::vector<int32_t> items_;
    int col_;
    int row_;
};

class TSortIndexList : public TIntList {
public:
    static constexpr uint32_t kDescending = 0x80000000u;

    TSortIndexList() : TIntList(-1, -1) {}

    void AddSortColumn(int col, bool ascending);
    // Position of the first item for the column; -1 when none.
    int SortColumnPos(int col) const;
    // Turns the direction of the column's first item (through SetValue); nothing when none.
    void FlipSortColumn(int col);
    int SortColumn(int index) const { return static_cast<int>(static_cast<uint32_t>(Items(index)) & ~kDescending); }
    bool SortAscending(int index) const { return (static_cast<uint32_t>(Items(index)) & kDescending) == 0; }
};

// A picture whose natural size a picture cell needs.
class TPictureSize {
public:
    virtual int PictureWidth() const = 0;
    virtual int PictureHeight() const = 0;

protected:
    ~TPictureSize() = default;
};

class TControlList : public TObject {
public:
    TControlList() = default;
    TControlList(const TControlList&) = delete;
    TControlList& operator=(const TControlList&) = delete;
    ~TControlList() override;

    int Count() const { return static_cast<int>(items_.size()); }
    // The list owns what is added.
    int Add(TObject* object);
    TObject* ControlAt(int index) const;
    // Frees the object and removes its entry.
    void FreeControl(int index);

private:
    std::vector<TObject*> items_;
};

}  // namespace components
