#pragma once
// A table held entirely in memory: typed columns, an ordered list of rows, a current row, a filter
// callback and a stable sort on a list of columns. The description-table readers own one each.
//
// The table follows the usual dataset shape: it is closed (columns may be defined) or open; an open
// table browses its rows, or has one row pending in insert or edit state until that row is posted
// or cancelled. Column values are read and written through column objects (TField) that always
// refer to the active row: the current row while browsing, the pending row while editing, the row
// under test while the filter callback runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

// Errors of the table: states, column names, read-only columns, unknown types.
class EDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value that cannot be converted to the type asked for.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftLargeint,
    ftWideString,
    ftVariant,
    ftGuid,
    // Kinds a dataset may name but this storage cannot hold.
    ftCursor,
    ftReference,
    ftDataSet,
};

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsFilter, dsCalcFields };

enum class TFieldKind { fkData, fkCalculated };

// One stored value: absent (null), an integer, a floating-point number or a text (also the bytes
// of byte arrays and blobs).
using TFeldwert = std::variant<std::monostate, int64_t, double, std::string>;

struct TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
};

class TFieldDefs {
public:
    void Clear() { defs_.clear(); }
    void Add(const std::string& name, TFieldType type, int size = 0) { defs_.push_back({name, type, size}); }
    std::size_t Count() const { return defs_.size(); }
    const TFieldDef& operator[](std::size_t i) const { return defs_.at(i); }

private:
    std::vector<TFieldDef> defs_;
};

class TMemTable;

// A column object. It reads and writes the column's value in the table's active row.
class TField {
public:
    TField(TMemTable& table, std::size_t index, const std::string& name, TFieldType type, int size,
           TFieldKind kind);

    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Size() const { return size_; }
    TFieldKind FieldKind() const { return kind_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    // Notified after the value of the column was changed (also by a blob stream when it is freed).
    std::function<void(TField&)> OnChange;

    bool IsNull() const;
    // A null integer reads 0, a null float 0.0, a null text "". Texts convert to numbers (a text
    // that is no number raises EConvertError), numbers to their decimal text.
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    std::string AsString() const;
    bool AsBoolean() const;
    const TFeldwert& Value() const;

    void SetAsInteger(int32_t value) { SetAsLargeInt(value); }
    void SetAsLargeInt(int64_t value);
    void SetAsFloat(double value);
    void SetAsString(const std::string& value);
    void SetAsBoolean(bool value) { SetAsLargeInt(value ? 1 : 0); }
    void Clear();

    // The byte size of the value in the row layout (without its null byte).
    int ValueSize() const;

private:
    friend class TMemTable;
    friend class TMemBlobStream;
    void store(TFeldwert value);

    TMemTable& table_;
    std::size_t index_;
    std::string name_;
    TFieldType type_;
    int size_;
    TFieldKind kind_;
    bool readOnly_ = false;
};

// One row of the table.
struct TMemoryRecord {
    int32_t RowId = 0;
    std::vector<TFeldwert> Values;
};

// The value as an integer the way TField::AsInteger reads it (null 0, a float rounded, a text
// parsed); false when it cannot be read or does not fit 32 bits.
bool FeldwertAlsGanzzahl(const TFeldwert& value, int32_t& result);

// A bookmark is the row id; an absent one is an empty optional.
using TBookmark = int32_t;

struct TLocateOptions {
    bool CaseInsensitive = false;
    bool PartialKey = false;
};

class TMemTable {
public:
    using TFilterRecordEvent = std::function<void(TMemTable& table, bool& accept)>;
    using TCalcFieldsEvent = std::function<void(TMemTable& table)>;
    // Where errors raised inside the filter callback are reported (the row is then rejected).
    using TErrorReporter = std::function<void(const std::string& message)>;

    TMemTable();
    ~TMemTable();
    TMemTable(const TMemTable&) = delete;
    TMemTable& operator=(const TMemTable&) = delete;

    // --- columns ---------------------------------------------------------------------------------
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    // A column object that outlives opening and closing; Open rebuilds the definitions from them.
    TField& AddPersistentField(const std::string& name, TFieldType type, int size = 0,
                               TFieldKind kind = TFieldKind::fkData);
    std::size_t FieldCount() const { return fields_.size(); }
    TField& Fields(std::size_t i) { return *fields_.at(i); }
    TField* FindField(const std::string& name);
    TField& FieldByName(const std::string& name);

    // --- life cycle ------------------------------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return active_; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // --- rows ------------------------------------------------------------------------------------
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Removes every row; the columns stay.
    void EmptyTable();

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool FindFirst();
    bool FindNext();
    bool FindPrior();
    bool FindLast();

    bool Filtered() const { return filtered_; }
    void SetFiltered(bool value);
    void SetOnFilterRecord(TFilterRecordEvent event);
    // Installs a callback and switches filtering on without moving: for callers that position
    // themselves afterwards (GotoRowIndex).
    void InstallFilter(TFilterRecordEvent event);
    void SetOnCalcFields(TCalcFieldsEvent event) { onCalcFields_ = std::move(event); }
    void SetErrorReporter(TErrorReporter reporter) { errorReporter_ = std::move(reporter); }
    // The application's general error handler, used by every table without a reporter of its own.
    static void SetGeneralErrorReporter(TErrorReporter reporter);

    // Sorts on the columns named in fieldNames (separated by ";"); the current row stays current.
    void SortByFields(const std::string& fieldNames, bool caseInsensitive, bool descending);

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    int RecNo() const;
    void SetRecNo(int value);
    bool IsSequenced() const { return !filtered_; }
    int Capacity() const { return static_cast<int>(rows_.capacity()); }
    void SetCapacity(int value);
    // The byte size of one row: every column's value size plus one null byte.
    int RecordSize() const;

    bool GetBookmark(TBookmark& bookmark) const;
    bool BookmarkValid(TBookmark bookmark) const;
    static int CompareBookmarks(const TBookmark* a, const TBookmark* b);
    void GotoBookmark(TBookmark bookmark);

    bool Locate(const std::string& keyFields, const std::vector<TFeldwert>& keyValues, TLocateOptions options);

    // Raises "No data found" when there is no current row.
    void RequireCurrentRow() const;

    // --- direct access for index builders --------------------------------------------------------
    // The row list position of the current row, -1 when none.
    int CurrentIndex() const { return current_; }
    // Makes the row at list position index current when the filter accepts it; else the table is
    // positioned after its last row (Eof) and the result is false.
    bool GotoRowIndex(int index);
    // Runs the filter callback on the row at index (true when filtering is off).
    bool RowPasses(int index);
    // Reads a value of the row at list position index without moving.
    const TFeldwert& RowValue(int index, std::size_t column) const { return rows_.at(index)->Values.at(column); }
    // Counts every change of the row list or of row values; index builders compare it.
    uint64_t ChangeCount() const { return changeCount_; }
    // Changes whenever the column objects are rebuilt (open, close); holders of TField pointers
    // compare it.
    uint64_t FieldsGeneration() const { return fieldsGeneration_; }

private:
    friend class TField;
    friend class TMemBlobStream;

    const TFeldwert& activeValue(std::size_t column) const;
    TFeldwert& writableValue(std::size_t column);
    void checkActive() const;
    void checkBrowse() const;
    std::unique_ptr<TMemoryRecord> newRecord();
    bool accepts(int index);
    void report(const std::string& message) const;
    // Moves from position start in direction step (+1/-1) to the first accepted row.
    bool seek(int start, int step);
    void calculate();
    int compareRows(const TMemoryRecord& a, const TMemoryRecord& b) const;
    std::size_t dataFieldCount() const;

    TFieldDefs fieldDefs_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<std::unique_ptr<TField>> persistentFields_;
    std::unordered_map<std::string, std::size_t> fieldIndex_;  // upper-case name -> column
    std::vector<std::unique_ptr<TMemoryRecord>> rows_;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    bool active_ = false;
    TDataSetState state_ = TDataSetState::dsInactive;
    int32_t lastRowId_;
    int64_t autoIncrement_ = 1;
    bool filtered_ = false;
    TFilterRecordEvent onFilterRecord_;
    TCalcFieldsEvent onCalcFields_;
    TErrorReporter errorReporter_;
    std::unique_ptr<TMemoryRecord> pending_;
    int pendingInsertAt_ = -1;  // list position for an inserted row; -1 appends
    const TMemoryRecord* filterRecord_ = nullptr;
    std::vector<TFeldwert> calcValues_;
    std::vector<std::size_t> sortColumns_;
    bool sortCaseInsensitive_ = false;
    bool sortDescending_ = false;
    uint64_t changeCount_ = 0;
    uint64_t fieldsGeneration_ = 0;
};

// A stream over one blob column of the current row.
class TMemBlobStream {
public:
    enum class Mode { Read, Write };
    TMemBlobStream(TField& field, Mode mode);
    ~TMemBlobStream();
    TMemBlobStream(const TMemBlobStream&) = delete;
    TMemBlobStream& operator=(const TMemBlobStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count);
    std::size_t Write(const void* buffer, std::size_t count);
    std::size_t Seek(std::size_t position);
    std::size_t Size() const { return data_.size(); }

private:
    TField& field_;
    Mode mode_;
    std::string data_;
    std::size_t position_ = 0;
    bool modified_ = false;
};
