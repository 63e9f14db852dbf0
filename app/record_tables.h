#pragma once

#include <memory>

#include "app/row_table.h"

class RecordMap;

// The records of a record map as a table: the record's number, its offset
// and a column per field, read again from the file for the rows asked.
class RecordTableSource : public TableSource {
 public:
  explicit RecordTableSource(std::shared_ptr<const RecordMap> map) : map_(std::move(map)) {}
  std::int64_t Rows() const override;
  QStringList Columns() const override;
  std::vector<QStringList> Fetch(std::int64_t first, std::int64_t count) const override;

 private:
  std::shared_ptr<const RecordMap> map_;
};

// The stretches outside the records as a table: their number, offset,
// length and what went wrong in them.
class DamageTableSource : public TableSource {
 public:
  explicit DamageTableSource(std::shared_ptr<const RecordMap> map) : map_(std::move(map)) {}
  std::int64_t Rows() const override;
  QStringList Columns() const override;
  std::vector<QStringList> Fetch(std::int64_t first, std::int64_t count) const override;

 private:
  std::shared_ptr<const RecordMap> map_;
};
