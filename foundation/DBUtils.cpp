/*
 * Finds a table row by comparing key columns with given values, row after row. The column names
 * are resolved once, then the current row is tested before a scan from the first row on. A row
 * matches when all its columns do, and a failed scan puts the cursor back.
 */
#include "DBUtils.h"

#include "swtools10.h"

#include <cmath>
#include <cstdio>

namespace {

bool isTextField(const TField& field) {
    switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
    case TFieldType::ftGuid:
    case TFieldType::ftMemo:
        return true;
    default:
        return false;
    }
}

bool textEquals(const std::string& value, const std::string& key, TLocateOptions options) {
    std::string candidate = value;
    // With PartialKey, "Meier" is cut to "Me" for the key "Me" and matches; a value shorter than
    // the key stays whole and fails.
    if (options.PartialKey && candidate.size() > key.size()) candidate.resize(key.size());
    if (options.CaseInsensitive) return Grossbuchstaben(candidate) == Grossbuchstaben(key);
    return candidate == key;
}

std::string keyText(const TFeldwert& key) {
    if (const auto* s = std::get_if<std::string>(&key)) return *s;
    if (const auto* i = std::get_if<int64_t>(&key)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&key)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    return {};
}

bool valueEquals(const TField& field, const TFeldwert& key, TLocateOptions options) {
    // A null key matches only a null field, and a null field matches no other key, not even an
    // empty text.
    if (std::holds_alternative<std::monostate>(key)) return field.IsNull();
    if (field.IsNull()) return false;
    if (isTextField(field)) return textEquals(field.AsString(), keyText(key), options);
    try {
        if (const auto* i = std::get_if<int64_t>(&key)) return field.AsFloat() == static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&key)) return field.AsFloat() == *d;
        // A text key on a non-text column is compared exactly with the field's text form; the
        // options play no part. A conversion that throws std::exception means no match.
        return field.AsString() == std::get<std::string>(key);
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<TField*> keyColumns(TMemTable& table, const std::string& keyFields) {
    std::vector<TField*> columns;
    std::size_t start = 0;
    // For "A;B" start runs 0, 2, 4 and the loop ends, as 4 exceeds the length 3. Blank names are
    // skipped, so "A;;B" gives two columns.
    while (start <= keyFields.size()) {
        std::size_t end = keyFields.find(';', start);
        if (end == std::string::npos) end = keyFields.size();
        const std::string name = keyFields.substr(start, end - start);
        start = end + 1;
        if (name.find_first_not_of(' ') == std::string::npos) continue;
        columns.push_back(&table.FieldByName(name));
    }
    return columns;
}

}  // namespace

bool LocateByScan(TMemTable& table, const std::string& keyFields, const std::vector<TFeldwert>& keyValues,
                  TLocateOptions options) {
    if (!table.Active() || table.RecordCount() == 0) return false;
    const std::vector<TField*> columns = keyColumns(table, keyFields);
    // Checked before the cursor moves; the match test indexes both lists with the same counter.
    if (columns.empty() || columns.size() != keyValues.size()) return false;
    auto matches = [&] {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (!valueEquals(*columns[i], keyValues[i], options)) return false;
        return true;
    };
    if (table.CurrentIndex() >= 0 && matches()) return true;
    // Remembered before the scan moves the cursor; a negative index means there was no current
    // row, and then the first row is selected.
    const int previous = table.CurrentIndex();
    for (bool found = table.FindFirst(); found; found = table.FindNext())
        if (matches()) return true;
    if (previous >= 0)
        table.GotoRowIndex(previous);
    else
        table.First();
    return false;
}
