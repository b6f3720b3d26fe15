#pragma once
// Searching a memory table by key values.

#include <string>
#include <vector>

#include "MemTableDS.h"

// Moves to the first row whose key columns (names separated by ";") equal the key values, one
// value per column. Text columns compare as texts (ignoring case with CaseInsensitive; with
// PartialKey only as many characters as the given value has), other columns by value. The current
// row stays when it matches already. An empty table, or no matching row, gives false; the table
// then keeps its previous position.
bool LocateByScan(TMemTable& table, const std::string& keyFields, const std::vector<TFeldwert>& keyValues,
                  TLocateOptions options);
