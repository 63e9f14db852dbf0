#include "app/record_tables.h"

#include "exploration/record_map.h"

std::int64_t RecordTableSource::Rows() const { return map_->Records(); }

QStringList RecordTableSource::Columns() const {
  QStringList columns;
  for (const std::string& column : map_->Columns()) columns << QString::fromStdString(column);
  return columns;
}

std::vector<QStringList> RecordTableSource::Fetch(std::int64_t first, std::int64_t count) const {
  std::vector<QStringList> rows;
  map_->Visit(first, count, [&](const RecordRow& row) {
    QStringList texts{QString::number(row.record), QString::number(row.place.offset)};
    for (const std::string& field : row.fields) texts << QString::fromStdString(field);
    rows.push_back(texts);
    return true;
  });
  return rows;
}

std::int64_t DamageTableSource::Rows() const { return map_->Damage().Count(); }

QStringList DamageTableSource::Columns() const {
  return {QStringLiteral("stretch"), QStringLiteral("offset"), QStringLiteral("length"),
          QStringLiteral("what")};
}

std::vector<QStringList> DamageTableSource::Fetch(std::int64_t first, std::int64_t count) const {
  std::vector<QStringList> rows;
  for (std::int64_t i = first; i < first + count && i < Rows(); ++i) {
    const DamagedStretch stretch = map_->Damage().At(i);
    rows.push_back({QString::number(i), QString::number(stretch.offset),
                    QString::number(stretch.length),
                    QString::fromStdString(map_->Describe(stretch))});
  }
  return rows;
}
