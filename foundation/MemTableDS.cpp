/*
 * Implements an in-memory data set: rows sit in a vector, a cursor marks the current one, and
 * field objects read and write the cell of their column. Opening builds the field list. Insert,
 * Append or Edit then create a pending record, the field setters change it, and Post takes it into
 * the rows while Cancel drops it. The state decides which record a field read sees: the pending
 * one, the row a filter is judging, or the current row. Filtering removes nothing; rows are judged
 * while the cursor moves. Bookmarks are row ids, not positions, so they survive sorting.
 */
#include "MemTableDS.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "DBUtils.h"
#include "number_text.h"
#include "swtools10.h"

namespace {

// Only the first "%s" is replaced and the inserted text is not scanned again, so percent signs in
// field names or values do no harm. A pattern without a placeholder comes back unchanged.
std::string format(const char* pattern, const std::string& a) {
    std::string text(pattern);
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, a);
    return text;
}

std::string upper(const std::string& text) { return Grossbuchstaben(text); }

std::string trim(const std::string& text) { return Trimmen(text); }

// These types are stored as int64_t. Boolean belongs to them and is held as 0 or 1.
bool isIntegerType(TFieldType t) {
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftBoolean:
        return true;
    default:
        return false;
    }
}

// These types are stored as double, dates and times included. Together with isIntegerType this
// fixes which alternative a column holds, and compareRows relies on that when it reads both values
// with the same std::get.
bool isFloatType(TFieldType t) {
    switch (t) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return true;
    default:
        return false;
    }
}

bool isBlobType(TFieldType t) {
    return t == TFieldType::ftBlob || t == TFieldType::ftMemo || t == TFieldType::ftGraphic;
}

bool isStorable(TFieldType t) {
    return t != TFieldType::ftUnknown && t != TFieldType::ftCursor && t != TFieldType::ftReference &&
           t != TFieldType::ftDataSet;
}

bool isSortable(TFieldType t) { return isStorable(t) && !isBlobType(t); }

// One shared null value, so that activeValue can return a reference even when there is no row to
// read.
const TFeldwert kNull{};

// The reporter is created on the first call, so installing one does not depend on the order in
// which static objects are initialised.
TMemTable::TErrorReporter& generalErrorReporter() {
    static TMemTable::TErrorReporter reporter;
    return reporter;
}

// The result is reduced to -1, 0 or 1, the same scale as compareNumbers. Characters compare as
// unsigned bytes, so those above 0x7F sort behind the ASCII letters.
int compareText(const std::string& a, const std::string& b, bool caseInsensitive) {
    const int result = caseInsensitive ? Grossbuchstaben(a).compare(Grossbuchstaben(b)) : a.compare(b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

template <typename T>
int compareNumbers(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TField
// ---------------------------------------------------------------------------------------------

TField::TField(TMemTable& table, std::size_t index, const std::string& name, TFieldType type, int size,
               TFieldKind kind)
    : table_(table), index_(index), name_(name), type_(type), size_(size), kind_(kind) {}

// The reference points into the record that the state selects at this moment. Copy the value if it
// must outlive a cursor move, Post, Cancel or Close.
const TFeldwert& TField::Value() const { return table_.activeValue(index_); }

bool TField::IsNull() const { return std::holds_alternative<std::monostate>(Value()); }

namespace {

// Reads a value as a 64-bit integer; false when it cannot be converted.
bool feldwertAlsLargeInt(const TFeldwert& v, int64_t& result) {
    if (const auto* i = std::get_if<int64_t>(&v)) {
        result = *i;
        return true;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        // Rounds in the current floating-point mode, by default halves to the even neighbour: 2.5
        // gives 2 and 3.5 gives 4.
        const double r = std::nearbyint(*d);
        // The test is negated so that NaN, for which both comparisons are false, is refused as
        // well. The limit lies just below 2^63 (about 9.22e18), so the cast cannot overflow.
        if (!(r >= -9.2e18 && r <= 9.2e18)) return false;
        result = static_cast<int64_t>(r);
        return true;
    }
    if (const auto* s = std::get_if<std::string>(&v)) return number_text::ParseInteger(trim(*s), result);
    // Null counts as 0 and as a successful conversion; a caller that must tell the two apart has
    // to ask IsNull.
    result = 0;
    return true;
}

}  // namespace

// Reports failure by its return value instead of an exception. The result is written only on
// success, so the caller's previous value survives a failure.
bool FeldwertAlsGanzzahl(const TFeldwert& value, int32_t& result) {
    int64_t v = 0;
    if (!feldwertAlsLargeInt(value, v) || v < INT32_MIN || v > INT32_MAX) return false;
    result = static_cast<int32_t>(v);
    return true;
}

int64_t TField::AsLargeInt() const {
    int64_t result = 0;
    if (!feldwertAlsLargeInt(Value(), result))
        throw EConvertError(format("'%s' ist kein g\xFC" "ltiger Integerwert", AsString()));
    return result;
}

// Reads 64 bits first and then checks the range, so 2147483648 throws instead of wrapping to a
// negative number.
int32_t TField::AsInteger() const {
    const int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX) throw EConvertError(format("Wert von Feld '%s' ist zu gro\xDF", name_));
    return static_cast<int32_t>(v);
}

// Null gives 0.0, while a text that ZahlLesen cannot read throws.
double TField::AsFloat() const {
    const TFeldwert& v = Value();
    if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) {
        double result = 0;
        if (!ZahlLesen(*s, result))
            throw EConvertError(format("'%s' ist kein g\xFC" "ltiger Gleitkommawert", *s));
        return result;
    }
    return 0.0;
}

// Null gives an empty text, which matches SetAsString, where an empty text stores null.
std::string TField::AsString() const {
    const TFeldwert& v = Value();
    if (const auto* i = std::get_if<int64_t>(&v)) {
        if (type_ == TFieldType::ftBoolean) return *i ? "True" : "False";
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) return number_text::FormatNumber(*d);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// A text must be one of the six accepted words after trimming and upper-casing, otherwise this
// throws. Numbers are true when they are not 0, and null is false through the 0.0 that AsFloat
// returns.
bool TField::AsBoolean() const {
    const TFeldwert& v = Value();
    if (const auto* s = std::get_if<std::string>(&v)) {
        const std::string u = upper(trim(*s));
        if (u == "TRUE" || u == "T" || u == "1") return true;
        if (u == "FALSE" || u == "F" || u == "0") return false;
        throw EConvertError(format("'%s' ist kein g\xFC" "ltiger Boolescher Wert", *s));
    }
    return AsFloat() != 0.0;
}

// All setters end here. The read-only test and the state check in writableValue come before the
// assignment, so a refused write leaves the value and the change count alone and does not call
// OnChange. The handler runs last and can already read the new value.
void TField::store(TFeldwert value) {
    if (readOnly_) throw EDatabaseError(format("Feld '%s' kann nicht ver\xE4" "ndert werden", name_));
    table_.writableValue(index_) = std::move(value);
    ++table_.changeCount_;
    if (OnChange) OnChange(*this);
}

void TField::Clear() { store(std::monostate{}); }

// The column type decides the stored form: float columns get a double, variant columns the integer
// itself, and columns outside the integer types go through SetAsString. Integer columns are
// checked against their own limits: 70000 into ftWord throws because the maximum is 65535, whereas
// any non-zero number becomes 1 in a Boolean column.
void TField::SetAsLargeInt(int64_t value) {
    if (isFloatType(type_)) return store(static_cast<double>(value));
    if (type_ == TFieldType::ftVariant) return store(value);
    if (!isIntegerType(type_)) return SetAsString(std::to_string(value));
    int64_t low = INT32_MIN;
    int64_t high = INT32_MAX;
    switch (type_) {
    case TFieldType::ftSmallint: low = -32768; high = 32767; break;
    case TFieldType::ftWord: low = 0; high = 65535; break;
    case TFieldType::ftLargeint: low = INT64_MIN; high = INT64_MAX; break;
    case TFieldType::ftBoolean: value = value != 0; break;
    default: break;
    }
    // The field name is joined into the pattern behind the leading "%s". As format replaces only
    // the first placeholder, a "%s" inside the name would stay as it is.
    if (value < low || value > high)
        throw EDatabaseError(format(("%s ist kein g\xFC" "ltiger Wert f\xFC" "r Feld '" + name_ + "'").c_str(),
                                    std::to_string(value)));
    store(value);
}

void TField::SetAsFloat(double value) {
    if (isFloatType(type_) || type_ == TFieldType::ftVariant) return store(value);
    if (isIntegerType(type_)) {
        // Integer columns get the rounded value, and SetAsLargeInt then applies the limits of the
        // type. The coarse check before the cast is still needed, since casting a double outside
        // the 64-bit range is undefined.
        const double r = std::nearbyint(value);
        if (!(r >= -9.2e18 && r <= 9.2e18))
            throw EDatabaseError(format("Wert au\xDF" "erhalb des zul\xE4" "ssigen Bereichs f\xFC" "r Feld '%s'", name_));
        return SetAsLargeInt(static_cast<int64_t>(r));
    }
    SetAsString(number_text::FormatNumber(value));
}

void TField::SetAsString(const std::string& value) {
    // An empty text means null for every column type, so a text column never stores an empty
    // string through this setter.
    if (value.empty()) return Clear();
    if (isIntegerType(type_)) {
        int64_t v = 0;
        if (!number_text::ParseInteger(trim(value), v))
            throw EConvertError(format("'%s' ist kein g\xFC" "ltiger Integerwert", value));
        return SetAsLargeInt(v);
    }
    if (isFloatType(type_)) {
        double v = 0;
        if (!ZahlLesen(value, v))
            throw EConvertError(format("'%s' ist kein g\xFC" "ltiger Gleitkommawert", value));
        return store(v);
    }
    switch (type_) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftGuid:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: {
        // Text beyond the declared size is cut, not refused: "abcdef" in a column of size 4
        // becomes "abcd". A size of 0 or less leaves nothing, and that is stored as null.
        const std::string cut = value.substr(0, static_cast<std::size_t>(std::max(size_, 0)));
        if (cut.empty()) return Clear();
        return store(cut);
    }
    // Memo, blob, graphic and variant columns take the text at full length.
    default:
        return store(value);
    }
}

// Nominal widths for RecordSize, not the memory a value really occupies here. Text widths include
// a terminator: size 20 gives 21 for ftString and 42 for ftWideString. Blob types count as 0.
int TField::ValueSize() const {
    switch (type_) {
    case TFieldType::ftString: return size_ + 1;
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean: return 2;
    case TFieldType::ftInteger:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftAutoInc: return 4;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime:
    case TFieldType::ftLargeint: return 8;
    case TFieldType::ftBCD: return 34;
    case TFieldType::ftBytes: return size_;
    case TFieldType::ftVarBytes: return size_ + 2;
    case TFieldType::ftWideString: return 2 * size_ + 2;
    case TFieldType::ftVariant: return 16;
    case TFieldType::ftGuid: return 39;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// TMemTable
// ---------------------------------------------------------------------------------------------

TMemTable::TMemTable() : lastRowId_(INT32_MIN) {}

void TMemTable::SetGeneralErrorReporter(TErrorReporter reporter) { generalErrorReporter() = std::move(reporter); }

TMemTable::~TMemTable() = default;

// The object created here is only a template, hence the column index 0. Open builds the working
// fields from it and copies ReadOnly and OnChange, so set these before opening and read or write
// values through the fields that FieldByName returns.
TField& TMemTable::AddPersistentField(const std::string& name, TFieldType type, int size, TFieldKind kind) {
    if (active_) throw EDatabaseError("Operation nicht zul\xE4" "ssig bei ge\xF6" "ffneter Datenmenge");
    persistentFields_.push_back(std::make_unique<TField>(*this, 0, name, type, size, kind));
    return *persistentFields_.back();
}

TField* TMemTable::FindField(const std::string& name) {
    // The name is tried as given first, which saves the conversion when the caller already passes
    // the trimmed upper-case key. The pointer returned is valid only until Close, which destroys
    // the field objects.
    auto it = fieldIndex_.find(name);
    if (it == fieldIndex_.end()) it = fieldIndex_.find(upper(trim(name)));
    return it == fieldIndex_.end() ? nullptr : fields_[it->second].get();
}

TField& TMemTable::FieldByName(const std::string& name) {
    TField* field = FindField(name);
    if (!field) throw EDatabaseError(format("Feld '%s' nicht gefunden", name));
    return *field;
}

std::size_t TMemTable::dataFieldCount() const {
    std::size_t n = 0;
    for (const auto& f : fields_)
        if (f->FieldKind() == TFieldKind::fkData) ++n;
    return n;
}

// If there are persistent fields, the field definitions are rebuilt from them; otherwise the
// existing definitions are used. The new list grows in local containers and is taken over only
// when complete, so a missing or duplicate name or an unstorable type leaves the table closed.
void TMemTable::Open() {
    if (active_) return;
    fields_.clear();
    fieldIndex_.clear();
    if (!persistentFields_.empty()) {
        fieldDefs_.Clear();
        for (const auto& f : persistentFields_) {
            if (!isStorable(f->DataType()))
                throw EDatabaseError(format("Typ f\xFC" "r Feld '%s' ist unbekannt", f->FieldName()));
            if (f->FieldKind() == TFieldKind::fkData) fieldDefs_.Add(f->FieldName(), f->DataType(), f->Size());
        }
    }
    std::vector<std::unique_ptr<TField>> built;
    std::unordered_map<std::string, std::size_t> index;
    auto add = [&](const std::string& name, TFieldType type, int size, TFieldKind kind) {
        if (!isStorable(type)) throw EDatabaseError(format("Typ f\xFC" "r Feld '%s' ist unbekannt", name));
        // The trimmed upper-case name is the key, so "Name" and " NAME" count as duplicates.
        const std::string key = upper(trim(name));
        if (key.empty()) throw EDatabaseError("Feldname fehlt");
        if (index.count(key)) throw EDatabaseError(format("Doppelter Feldname '%s'", name));
        index[key] = built.size();
        built.push_back(std::make_unique<TField>(*this, built.size(), name, type, size, kind));
    };
    // Data columns must come before the calculated ones, because a column number below the data
    // column count addresses a record's Values and the rest address calcValues_. With 3 data and 2
    // calculated columns, column 4 is calcValues_[1].
    for (std::size_t i = 0; i < fieldDefs_.Count(); ++i)
        add(fieldDefs_[i].Name, fieldDefs_[i].DataType, fieldDefs_[i].Size, TFieldKind::fkData);
    for (const auto& f : persistentFields_)
        if (f->FieldKind() == TFieldKind::fkCalculated) add(f->FieldName(), f->DataType(), f->Size(), f->FieldKind());
    // Persistent column objects keep their settings across opening and closing.
    for (auto& f : built)
        for (const auto& p : persistentFields_)
            if (upper(p->FieldName()) == upper(f->FieldName())) {
                f->SetReadOnly(p->ReadOnly());
                f->OnChange = p->OnChange;
            }
    fields_ = std::move(built);
    fieldIndex_ = std::move(index);
    ++fieldsGeneration_;
    // Must be sized before First runs, since activeValue, writableValue and newRecord derive the
    // number of data columns from the size of calcValues_.
    calcValues_.assign(fields_.size() - dataFieldCount(), TFeldwert{});
    active_ = true;
    state_ = TDataSetState::dsBrowse;
    First();
}

// Drops the rows and the working fields. Row ids and auto-increment numbers start over, so a
// bookmark taken before closing may name a different row after reopening. Persistent fields, the
// filter and the event handlers are kept.
void TMemTable::Close() {
    rows_.clear();
    rows_.shrink_to_fit();
    pending_.reset();
    filterRecord_ = nullptr;
    current_ = -1;
    eof_ = bof_ = true;
    lastRowId_ = INT32_MIN;
    autoIncrement_ = 1;
    sortColumns_.clear();
    active_ = false;
    state_ = TDataSetState::dsInactive;
    fields_.clear();
    fieldIndex_.clear();
    calcValues_.clear();
    ++changeCount_;
    ++fieldsGeneration_;
}

void TMemTable::checkActive() const {
    if (!active_) throw EDatabaseError("Operation nicht zul\xE4" "ssig bei geschlossener Datenmenge");
}

// Guards the operations that move the cursor or change the row list. While an edit is pending the
// cursor must stay put, because Post writes back to rows_[current_].
void TMemTable::checkBrowse() const {
    checkActive();
    if (state_ != TDataSetState::dsBrowse)
        throw EDatabaseError("Datenmenge nicht im Bl\xE4" "tter-Modus");
}

const TFeldwert& TMemTable::activeValue(std::size_t column) const {
    const std::size_t dataColumns = fields_.size() - calcValues_.size();
    if (column >= dataColumns) {
        // calcValues_ belongs to the current row, not to the row being judged, so a filter sees
        // calculated columns as null.
        if (state_ == TDataSetState::dsFilter) return kNull;
        return calcValues_.at(column - dataColumns);
    }
    switch (state_) {
    case TDataSetState::dsFilter:
        return filterRecord_ ? filterRecord_->Values.at(column) : kNull;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        return pending_->Values.at(column);
    // Covers browsing and also dsCalcFields, where the calculation handler reads the stored values
    // of the current row.
    default:
        if (current_ >= 0 && current_ < static_cast<int>(rows_.size())) return rows_[current_]->Values.at(column);
        return kNull;
    }
}

// Calculated columns can be written only while calculate runs its handler, data columns only while
// a pending record exists. A filter or calculation handler therefore cannot alter stored rows
// through the fields.
TFeldwert& TMemTable::writableValue(std::size_t column) {
    const std::size_t dataColumns = fields_.size() - calcValues_.size();
    if (column >= dataColumns) {
        if (state_ != TDataSetState::dsCalcFields)
            throw EDatabaseError("Datenmenge weder im Editier- noch im Einf\xFC" "gemodus");
        return calcValues_.at(column - dataColumns);
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError("Datenmenge weder im Editier- noch im Einf\xFC" "gemodus");
    return pending_->Values.at(column);
}

std::unique_ptr<TMemoryRecord> TMemTable::newRecord() {
    auto record = std::make_unique<TMemoryRecord>();
    // The id is used up even if the insert is cancelled later. Ids may have gaps, but rising
    // values still reflect the order of creation.
    record->RowId = ++lastRowId_;
    record->Values.assign(fields_.size() - calcValues_.size(), TFeldwert{});
    return record;
}

void TMemTable::Insert() {
    // An unfinished edit or insert is posted, not discarded, before the new one begins.
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
    checkBrowse();
    pending_ = newRecord();
    // The new row will stand in front of the current row, or at the top if there is no current
    // row.
    pendingInsertAt_ = current_ >= 0 ? current_ : 0;
    state_ = TDataSetState::dsInsert;
}

void TMemTable::Append() {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
    checkBrowse();
    pending_ = newRecord();
    // -1 stands for the end of the table; Post resolves it with the row count at that time.
    pendingInsertAt_ = -1;
    state_ = TDataSetState::dsInsert;
}

void TMemTable::Edit() {
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    checkBrowse();
    RequireCurrentRow();
    // Editing works on a copy, so Cancel only has to drop it and the stored row stays unchanged
    // until Post.
    pending_ = std::make_unique<TMemoryRecord>(*rows_[current_]);
    state_ = TDataSetState::dsEdit;
}

void TMemTable::Post() {
    checkActive();
    if (state_ == TDataSetState::dsInsert) {
        // Auto-increment numbers are given at posting, so a cancelled insert uses none. A value
        // set in such a column beforehand is overwritten.
        for (std::size_t c = 0; c < pending_->Values.size(); ++c)
            if (fields_[c]->DataType() == TFieldType::ftAutoInc) pending_->Values[c] = autoIncrement_++;
        int at = pendingInsertAt_ < 0 ? static_cast<int>(rows_.size()) : pendingInsertAt_;
        at = std::min(at, static_cast<int>(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(pending_));
        current_ = at;
    } else if (state_ == TDataSetState::dsEdit) {
        // Only the values are replaced. The record keeps its row id, so bookmarks to it still
        // work.
        rows_[current_]->Values = std::move(pending_->Values);
        pending_.reset();
    } else {
        return;
    }
    state_ = TDataSetState::dsBrowse;
    eof_ = bof_ = false;
    ++changeCount_;
    // The row is already stored and the state is back to browsing, so an exception from the
    // calculation handler does not undo the post. Filter and sort order are not applied here; the
    // posted row stays current.
    calculate();
}

void TMemTable::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    pending_.reset();
    state_ = TDataSetState::dsBrowse;
}

void TMemTable::Delete() {
    checkBrowse();
    RequireCurrentRow();
    rows_.erase(rows_.begin() + current_);
    ++changeCount_;
    if (rows_.empty()) {
        current_ = -1;
        eof_ = bof_ = true;
        return;
    }
    // The row that moved up becomes current, or the new last row if the last one was deleted.
    // After deleting index 2 of 5 rows, the cursor stays at 2, on the former index 3.
    int at = std::min(current_, static_cast<int>(rows_.size()) - 1);
    if (!filtered_) {
        current_ = at;
        eof_ = bof_ = false;
        calculate();
        return;
    }
    // With a filter, the search starts at that same row, goes backwards first and only then
    // forwards. If no row passes, there is no current row.
    if (!seek(at, -1) && !seek(at, +1)) {
        current_ = -1;
        eof_ = bof_ = true;
    }
}

// Unlike Close, this keeps the fields and lets row ids and auto-increment numbers run on. A
// pending record is dropped without posting.
void TMemTable::EmptyTable() {
    checkActive();
    pending_.reset();
    state_ = TDataSetState::dsBrowse;
    rows_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    ++changeCount_;
}

void TMemTable::RequireCurrentRow() const {
    if (!active_ || current_ < 0 || current_ >= static_cast<int>(rows_.size()))
        throw EDatabaseError("No data found");
}

// Judges one row without moving the cursor. Switching to dsFilter and setting filterRecord_ makes
// field reads in the handler see this row; the previous state is put back afterwards. A handler
// that leaves accept untouched lets the row pass.
bool TMemTable::accepts(int index) {
    if (!filtered_ || !onFilterRecord_) return true;
    const TDataSetState saved = state_;
    state_ = TDataSetState::dsFilter;
    filterRecord_ = rows_[index].get();
    bool accept = true;
    try {
        onFilterRecord_(*this, accept);
    } catch (const std::exception& e) {
        // A row the filter cannot judge is not shown: letting it pass would select rows whose data
        // is damaged.
        accept = false;
        report(e.what());
    } catch (...) {
        accept = false;
        report("Unbekannter Fehler im Filter");
    }
    filterRecord_ = nullptr;
    state_ = saved;
    return accept;
}

// The table's own reporter takes precedence over the general one. If neither is set, the message
// is dropped.
void TMemTable::report(const std::string& message) const {
    if (errorReporter_)
        errorReporter_(message);
    else if (generalErrorReporter())
        generalErrorReporter()(message);
}

// Needs only an open table, not browse state, because accepts restores the state and the cursor
// does not move. An index outside the rows counts as not passing.
bool TMemTable::RowPasses(int index) {
    checkActive();
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    return accepts(index);
}

// Finds the first accepted row from start in the direction of step and makes it current. If there
// is none, or start is out of range, cursor and flags stay as they were, so the caller decides
// what a failure means.
bool TMemTable::seek(int start, int step) {
    for (int i = start; i >= 0 && i < static_cast<int>(rows_.size()); i += step) {
        if (accepts(i)) {
            current_ = i;
            eof_ = bof_ = false;
            calculate();
            return true;
        }
    }
    return false;
}

void TMemTable::calculate() {
    if (calcValues_.empty()) return;
    // Cleared before the handler runs, so a column it does not set reads as null instead of
    // showing the previous row's value.
    std::fill(calcValues_.begin(), calcValues_.end(), TFeldwert{});
    if (!onCalcFields_ || current_ < 0) return;
    const TDataSetState saved = state_;
    state_ = TDataSetState::dsCalcFields;
    try {
        onCalcFields_(*this);
    } catch (...) {
        state_ = saved;
        throw;
    }
    state_ = saved;
}

void TMemTable::First() {
    checkBrowse();
    if (!seek(0, +1)) {
        current_ = -1;
        eof_ = bof_ = true;
        return;
    }
    // Set after the search, because seek clears both flags.
    bof_ = true;
}

void TMemTable::Last() {
    checkBrowse();
    if (!seek(static_cast<int>(rows_.size()) - 1, -1)) {
        current_ = -1;
        eof_ = bof_ = true;
        return;
    }
    eof_ = true;
}

// The end flag is set only by the attempt to go past the last accepted row, and the cursor stays
// on that row. With two rows, First stands on index 0, one Next moves to 1, and another sets eof_;
// a loop that runs until eof_ thus handles both rows.
void TMemTable::Next() {
    checkBrowse();
    if (eof_) return;
    if (!seek(current_ + 1, +1)) eof_ = true;
}

void TMemTable::Prior() {
    checkBrowse();
    if (bof_) return;
    if (current_ <= 0 || !seek(current_ - 1, -1)) bof_ = true;
}

bool TMemTable::FindFirst() {
    First();
    return current_ >= 0;
}

bool TMemTable::FindLast() {
    Last();
    return current_ >= 0;
}

// Tells whether the cursor moved. In contrast to Next, it does not stop early on eof_ but searches
// again from the current row.
bool TMemTable::FindNext() {
    checkBrowse();
    if (current_ < 0) return false;
    if (seek(current_ + 1, +1)) return true;
    eof_ = true;
    return false;
}

bool TMemTable::FindPrior() {
    checkBrowse();
    if (current_ <= 0) return false;
    if (seek(current_ - 1, -1)) return true;
    bof_ = true;
    return false;
}

void TMemTable::SetFiltered(bool value) {
    if (value == filtered_) return;
    filtered_ = value;
    // The cursor is repositioned only while browsing. During an edit it must remain on the row
    // that Post will write back to.
    if (active_ && state_ == TDataSetState::dsBrowse) First();
}

void TMemTable::SetOnFilterRecord(TFilterRecordEvent event) {
    onFilterRecord_ = std::move(event);
    if (active_ && filtered_ && state_ == TDataSetState::dsBrowse) First();
}

// Switches the filter on without moving the cursor, so the current row may be one the new filter
// rejects until the next cursor move.
void TMemTable::InstallFilter(TFilterRecordEvent event) {
    onFilterRecord_ = std::move(event);
    filtered_ = true;
}

// The index counts from 0 over all rows. On failure there is no current row afterwards, whereas
// GotoBookmark leaves the cursor where it was if the filter hides the target.
bool TMemTable::GotoRowIndex(int index) {
    checkBrowse();
    if (index >= 0 && index < static_cast<int>(rows_.size()) && accepts(index)) {
        current_ = index;
        eof_ = bof_ = false;
        calculate();
        return true;
    }
    current_ = -1;
    eof_ = bof_ = true;
    return false;
}

// The first sort column that differs decides. Null sorts before any value, and after it when
// descending. Variant columns count as equal, since two of their values may hold different types.
int TMemTable::compareRows(const TMemoryRecord& a, const TMemoryRecord& b) const {
    for (std::size_t column : sortColumns_) {
        const TFeldwert& x = a.Values[column];
        const TFeldwert& y = b.Values[column];
        const bool xNull = std::holds_alternative<std::monostate>(x);
        const bool yNull = std::holds_alternative<std::monostate>(y);
        int result = 0;
        if (xNull || yNull) {
            result = xNull == yNull ? 0 : (xNull ? -1 : 1);
        } else if (fields_[column]->DataType() == TFieldType::ftVariant) {
            result = 0;
        } else if (const auto* xi = std::get_if<int64_t>(&x)) {
            result = compareNumbers(*xi, std::get<int64_t>(y));
        } else if (const auto* xd = std::get_if<double>(&x)) {
            result = compareNumbers(*xd, std::get<double>(y));
        } else {
            const bool caseInsensitive = sortCaseInsensitive_ || fields_[column]->DataType() == TFieldType::ftGuid;
            result = compareText(std::get<std::string>(x), std::get<std::string>(y), caseInsensitive);
        }
        if (sortDescending_) result = -result;
        if (result != 0) return result;
    }
    // std::sort is not stable, so the row id breaks ties: equal rows come out in order of
    // creation, or in reverse order when descending.
    const int byAge = compareNumbers(a.RowId, b.RowId);
    return sortDescending_ ? -byAge : byAge;
}

void TMemTable::SortByFields(const std::string& fieldNames, bool caseInsensitive, bool descending) {
    std::vector<std::size_t> columns;
    std::size_t start = 0;
    // Splits the list at semicolons and skips empty parts, so "A;;B;" names two columns. A name
    // that is unknown or cannot be sorted by clears the stored sort columns before throwing, and
    // the rows keep their order.
    while (start <= fieldNames.size()) {
        std::size_t end = fieldNames.find(';', start);
        if (end == std::string::npos) end = fieldNames.size();
        const std::string name = trim(fieldNames.substr(start, end - start));
        start = end + 1;
        if (name.empty()) continue;
        const auto it = fieldIndex_.find(upper(name));
        if (it == fieldIndex_.end()) {
            sortColumns_.clear();
            throw EDatabaseError(format("Feld '%s' nicht gefunden", name));
        }
        const TField& field = *fields_[it->second];
        if (field.FieldKind() != TFieldKind::fkData || !isSortable(field.DataType())) {
            sortColumns_.clear();
            throw EDatabaseError(format("Nach Feld '%s' kann nicht sortiert werden", name));
        }
        columns.push_back(it->second);
    }
    // An empty list is allowed. compareRows then falls through to the row ids, which brings the
    // rows back into their order of creation.
    sortColumns_ = std::move(columns);
    sortCaseInsensitive_ = caseInsensitive;
    sortDescending_ = descending;
    if (!active_ || rows_.empty()) return;
    try {
        // Positions change during the sort, so the row id is remembered and the cursor is set to
        // the same row afterwards. INT32_MIN means there was no current row.
        const int32_t remembered = current_ >= 0 ? rows_[current_]->RowId : INT32_MIN;
        std::sort(rows_.begin(), rows_.end(),
                  [this](const std::unique_ptr<TMemoryRecord>& a, const std::unique_ptr<TMemoryRecord>& b) {
                      return compareRows(*a, *b) < 0;
                  });
        ++changeCount_;
        if (remembered != INT32_MIN)
            for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
                if (rows_[i]->RowId == remembered) current_ = i;
    } catch (...) {
        sortColumns_.clear();
        throw;
    }
}

// Counts from 1 over all rows, including those the filter hides. An empty table gives 0, and a
// table without a current row gives 1.
int TMemTable::RecNo() const {
    if (rows_.empty()) return 0;
    return current_ >= 0 ? current_ + 1 : 1;
}

void TMemTable::SetRecNo(int value) {
    checkBrowse();
    // Numbers outside the table are ignored and the cursor stays where it is.
    if (value < 1 || value > static_cast<int>(rows_.size())) return;
    current_ = value - 1;
    eof_ = bof_ = false;
    calculate();
}

void TMemTable::SetCapacity(int value) {
    // Only reserves memory ahead of time; it sets no limit on the number of rows.
    if (value > 0) rows_.reserve(static_cast<std::size_t>(value));
}

int TMemTable::RecordSize() const {
    int size = 0;
    // One extra byte is added per data field. An ftInteger and an ftString of size 10 give 5 + 12
    // = 17.
    for (const auto& f : fields_)
        if (f->FieldKind() == TFieldKind::fkData) size += f->ValueSize() + 1;
    return size;
}

bool TMemTable::GetBookmark(TBookmark& bookmark) const {
    if (!active_ || current_ < 0) return false;
    bookmark = rows_[current_]->RowId;
    return true;
}

// Checks only that the id has been given out since opening, without searching. Whether the row
// still exists shows in GotoBookmark, which throws if it does not.
bool TMemTable::BookmarkValid(TBookmark bookmark) const {
    return active_ && bookmark != INT32_MIN && bookmark <= lastRowId_;
}

// Two null pointers are equal, and a null pointer comes before any bookmark. Otherwise the order
// is that of row creation, not of the current row positions.
int TMemTable::CompareBookmarks(const TBookmark* a, const TBookmark* b) {
    if (!a || !b) return (a == nullptr) == (b == nullptr) ? 0 : (a ? 1 : -1);
    return compareNumbers(*a, *b);
}

void TMemTable::GotoBookmark(TBookmark bookmark) {
    checkBrowse();
    // A linear search is needed because Insert and sorting leave the ids in no particular order. A
    // row that exists but fails the filter leaves the cursor unchanged without an error.
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        if (rows_[i]->RowId != bookmark) continue;
        if (accepts(i)) {
            current_ = i;
            eof_ = bof_ = false;
            calculate();
        }
        return;
    }
    throw EDatabaseError("Datensatz nicht gefunden");
}

bool TMemTable::Locate(const std::string& keyFields, const std::vector<TFeldwert>& keyValues, TLocateOptions options) {
    return LocateByScan(*this, keyFields, keyValues, options);
}

// ---------------------------------------------------------------------------------------------
// TMemBlobStream
// ---------------------------------------------------------------------------------------------

TMemBlobStream::TMemBlobStream(TField& field, Mode mode) : field_(field), mode_(mode) {
    if (mode_ == Mode::Write) {
        if (field_.ReadOnly())
            throw EDatabaseError(format("Feld '%s' kann nicht ver\xE4" "ndert werden", field_.FieldName()));
        const TDataSetState state = field_.table_.State();
        if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
            throw EDatabaseError("Datenmenge weder im Editier- noch im Einf\xFC" "gemodus");
    } else if (const auto* s = std::get_if<std::string>(&field_.Value())) {
        data_ = *s;
    }
}

// Written data reaches the field only now, so the stream must be destroyed before Post. If Write
// was never called the field keeps its value, while a write of zero bytes alone stores an empty
// text and thus null.
TMemBlobStream::~TMemBlobStream() {
    if (!modified_) return;
    try {
        field_.SetAsString(data_);
    } catch (...) {
        // The row left edit state while the stream was open; nothing can be stored any more.
    }
}

std::size_t TMemBlobStream::Read(void* buffer, std::size_t count) {
    // Returns fewer bytes than requested near the end, and 0 once the end is reached.
    const std::size_t n = position_ < data_.size() ? std::min(count, data_.size() - position_) : 0;
    if (n) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t TMemBlobStream::Write(const void* buffer, std::size_t count) {
    if (mode_ != Mode::Write) return 0;
    // Overwrites from the current position and grows the data only as needed: 5 bytes written at
    // position 8 of 10 give a length of 13.
    if (data_.size() < position_ + count) data_.resize(position_ + count);
    if (count) std::memcpy(data_.data() + position_, buffer, count);
    position_ += count;
    modified_ = true;
    return count;
}

std::size_t TMemBlobStream::Seek(std::size_t position) {
    // Limited to the end of the data, so a later Write cannot leave a gap.
    position_ = std::min(position, data_.size());
    return position_;
}
