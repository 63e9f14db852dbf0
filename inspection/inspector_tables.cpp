/*
 * Turns a record map into rows of text for two tables, one of records and one of the stretches
 * outside them, working out just the rows asked for and keeping none between calls.
 */
#include "inspection/inspector_tables.h"

#include "exploration/record_map.h"

const std::vector<std::string>& RecordColumns(const RecordMap& map) { return map.Columns(); }

std::vector<TableRow> RecordRows(const RecordMap& map, std::int64_t first, std::int64_t count) {
  std::vector<TableRow> rows;
  map.Visit(first, count, [&](const RecordRow& row) {
    TableRow texts{std::to_string(row.record), std::to_string(row.place.offset)};
    texts.insert(texts.end(), row.fields.begin(), row.fields.end());
    rows.push_back(std::move(texts));
    return true;
  });
  return rows;
}

const std::vector<std::string>& StretchColumns() {
  static const std::vector<std::string> columns{"stretch", "offset", "length", "what"};
  return columns;
}

std::vector<TableRow> StretchRows(const RecordMap& map, std::int64_t first, std::int64_t count) {
  std::vector<TableRow> rows;
  const DamageList& damage = map.Damage();
  // The start is raised to 0 but the end still counts from the `first` given, so first -2 with
  // count 5 yields rows 0 to 2.
  for (std::int64_t i = std::max<std::int64_t>(first, 0); i < first + count && i < damage.Count();
       ++i) {
    const DamagedStretch stretch = damage.At(i);
    rows.push_back({std::to_string(i), std::to_string(stretch.offset),
                    std::to_string(stretch.length), map.Describe(stretch)});
  }
  return rows;
}
