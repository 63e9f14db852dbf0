#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RecordMap;

// The texts of a row of an inspector's table, a field each.
using TableRow = std::vector<std::string>;

// The records table: the record's number, its offset, then the table's
// text of each field, read again from the file for the rows asked only.
const std::vector<std::string>& RecordColumns(const RecordMap& map);
// Records `first` to `first + count - 1`, fewer past the last or where the
// file no longer holds them.
std::vector<TableRow> RecordRows(const RecordMap& map, std::int64_t first, std::int64_t count);

// The stretches table: the stretch's number, offset, length and what went
// wrong in it.
const std::vector<std::string>& StretchColumns();
std::vector<TableRow> StretchRows(const RecordMap& map, std::int64_t first, std::int64_t count);
