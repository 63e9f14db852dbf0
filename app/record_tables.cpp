/*
 * Answers a table's questions from a RecordMap: the inspector's functions make the cells as
 * std::string, and Texts turns them into Qt strings. Neither source keeps rows of its own, and
 * Fetch passes its range straight on, so the work grows with the rows asked for and not with the
 * file.
 */
#include "app/record_tables.h"

#include "exploration/record_map.h"
#include "inspection/inspector_tables.h"

namespace {

// fromStdString reads the bytes as UTF-8.
QStringList Texts(const std::vector<std::string>& texts) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(texts.size()));
  for (const std::string& text : texts) list << QString::fromStdString(text);
  return list;
}

std::vector<QStringList> Texts(const std::vector<TableRow>& rows) {
  std::vector<QStringList> lists;
  lists.reserve(rows.size());
  for (const TableRow& row : rows) lists.push_back(Texts(row));
  return lists;
}

}  // namespace

std::int64_t RecordTableSource::Rows() const { return map_->Records(); }

QStringList RecordTableSource::Columns() const { return Texts(RecordColumns(*map_)); }

std::vector<QStringList> RecordTableSource::Fetch(std::int64_t first, std::int64_t count) const {
  return Texts(RecordRows(*map_, first, count));
}

std::int64_t DamageTableSource::Rows() const { return map_->Damage().Count(); }

QStringList DamageTableSource::Columns() const { return Texts(StretchColumns()); }

std::vector<QStringList> DamageTableSource::Fetch(std::int64_t first, std::int64_t count) const {
  return Texts(StretchRows(*map_, first, count));
}
