#include "python/column_sink.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace {

// The raw integers whose numbers a column keeps once worked out: those of
// 16-bit fields, signed or not.
constexpr std::int64_t kLowestKept = -32768;
constexpr std::int64_t kHighestKept = 65535;

// The rows that the columns first make room for.
constexpr std::size_t kFirstRows = 4096;

}  // namespace

GrowingArray& GrowingArray::operator=(GrowingArray&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    element_size_ = other.element_size_;
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void GrowingArray::Reserve(std::size_t elements) {
  if (elements <= capacity_) return;
  // Large blocks are moved by remapping their pages, not copied.
  void* grown = std::realloc(data_, elements * element_size_);
  if (!grown) throw std::bad_alloc();
  data_ = grown;
  capacity_ = elements;
}

void GrowingArray::Shrink(std::size_t elements) {
  if (elements >= capacity_ || elements == 0) return;
  if (void* shrunk = std::realloc(data_, elements * element_size_)) {
    data_ = shrunk;
    capacity_ = elements;
  }
}

void* GrowingArray::Release() {
  capacity_ = 0;
  return std::exchange(data_, nullptr);
}

void ColumnSink::Begin(const RecordSchema& schema) {
  // The records of an attempt before belong to no table of this one.
  schema_ = &schema;
  begun_ = true;
  rows_ = 0;
  capacity_ = 0;
  columns_.clear();
  plans_.clear();
  all_values_.clear();
  for (const TableColumn& column : schema.TableColumns())
    columns_.push_back({column.name, column.unit, Form::kInteger, {}, GrowingArray(8), {}});
  for (std::size_t i = 0; i < schema.columns.size(); ++i) {
    const ValueColumn& value = schema.columns[i];
    Column& column = columns_[2 + i];
    Plan plan;
    plan.index = i;
    plan.has_missing = value.has_missing;
    plan.missing = value.missing;
    if (!value.labels.empty() &&
        value.labels.size() <= static_cast<std::size_t>(std::numeric_limits<std::int8_t>::max())) {
      column.form = Form::kLabel;
      column.values = GrowingArray(1);
      for (const ValueLabel& label : value.labels) {
        column.labels.push_back(label.name);
        plan.label_raws.push_back(label.raw);
      }
    } else if (value.decimals == 0 && value.scale == 1.0 && value.significant == 0) {
      // Whole numbers, as the table writes them: the raw integers.
      if (value.has_missing || !value.in_every_record) {
        column.form = Form::kMaskedInteger;
        column.mask = GrowingArray(1);
      }
    } else {
      column.form = Form::kNumber;
      plan.scale = value.scale;
      plan.unit = std::pow(10.0, value.decimals);
      plan.own_numbers = static_cast<bool>(schema.number);
    }
    plans_.push_back(std::move(plan));
    all_values_.push_back(i);
  }
  raws_.resize(RecordBatch::kMost * all_values_.size());
}

void ColumnSink::Grow(std::size_t count) {
  const std::size_t rows = static_cast<std::size_t>(rows_) + count;
  if (rows <= capacity_) return;
  capacity_ = std::max({rows, capacity_ * 2, kFirstRows});
  for (Column& column : columns_) {
    column.values.Reserve(capacity_);
    if (column.form == Form::kMaskedInteger) column.mask.Reserve(capacity_);
  }
}

double ColumnSink::NumberOf(Plan& plan, std::int64_t raw) {
  if (!plan.own_numbers) {
    // RecordSchema::NumberOf, with the power of ten worked out once.
    if (plan.has_missing && raw == plan.missing) return std::nan("");
    return static_cast<double>(std::llround(static_cast<double>(raw) * plan.scale * plan.unit)) /
           plan.unit;
  }
  if (raw < kLowestKept || raw > kHighestKept) return schema_->NumberOf(plan.index, raw);
  if (plan.numbers.empty()) {
    plan.numbers.resize(kHighestKept - kLowestKept + 1);
    plan.known.resize(plan.numbers.size());
  }
  const std::size_t at = static_cast<std::size_t>(raw - kLowestKept);
  if (!plan.known[at]) {
    plan.numbers[at] = schema_->NumberOf(plan.index, raw);
    plan.known[at] = 1;
  }
  return plan.numbers[at];
}

void ColumnSink::Append(std::size_t count, const std::int64_t* offsets, const std::int64_t* raws) {
  Grow(count);
  const std::size_t first = static_cast<std::size_t>(rows_);
  std::int64_t* const numbers = columns_[0].values.Data<std::int64_t>() + first;
  std::int64_t* const places = columns_[1].values.Data<std::int64_t>() + first;
  for (std::size_t i = 0; i < count; ++i) {
    numbers[i] = rows_ + static_cast<std::int64_t>(i);
    places[i] = offsets[i];
  }
  const std::size_t stride = all_values_.size();
  for (std::size_t k = 0; k < plans_.size(); ++k) {
    Plan& plan = plans_[k];
    Column& column = columns_[2 + k];
    const std::int64_t* raw = raws + k;
    switch (column.form) {
      case Form::kInteger: {
        std::int64_t* out = column.values.Data<std::int64_t>() + first;
        for (std::size_t i = 0; i < count; ++i) out[i] = raw[i * stride];
        break;
      }
      case Form::kMaskedInteger: {
        std::int64_t* out = column.values.Data<std::int64_t>() + first;
        std::uint8_t* none = column.mask.Data<std::uint8_t>() + first;
        for (std::size_t i = 0; i < count; ++i) {
          const std::int64_t value = raw[i * stride];
          const bool missing = value == kNoRaw || (plan.has_missing && value == plan.missing);
          out[i] = missing ? 0 : value;
          none[i] = missing ? 1 : 0;
        }
        break;
      }
      case Form::kNumber: {
        double* out = column.values.Data<double>() + first;
        for (std::size_t i = 0; i < count; ++i) {
          const std::int64_t value = raw[i * stride];
          out[i] = value == kNoRaw ? std::nan("") : NumberOf(plan, value);
        }
        break;
      }
      case Form::kLabel: {
        std::int8_t* out = column.values.Data<std::int8_t>() + first;
        for (std::size_t i = 0; i < count; ++i) {
          const auto label =
              std::find(plan.label_raws.begin(), plan.label_raws.end(), raw[i * stride]);
          out[i] = label == plan.label_raws.end()
                       ? std::int8_t{-1}
                       : static_cast<std::int8_t>(label - plan.label_raws.begin());
        }
        break;
      }
    }
  }
  rows_ += static_cast<std::int64_t>(count);
}

void ColumnSink::Record(const RecordView& record) {
  if (!begun_) return;
  record.Raws(all_values_, raws_.data());
  const std::int64_t offset = record.Offset();
  Append(1, &offset, raws_.data());
}

void ColumnSink::Records(const RecordBatch& batch) {
  if (!begun_ || batch.Count() == 0) return;
  batch.Raws(all_values_, raws_.data());
  std::int64_t offsets[RecordBatch::kMost];
  for (std::size_t i = 0; i < batch.Count(); ++i) offsets[i] = batch.Offset(i);
  Append(batch.Count(), offsets, raws_.data());
}

void ColumnSink::Finish() {
  const std::size_t rows = static_cast<std::size_t>(rows_);
  for (Column& column : columns_) {
    column.values.Shrink(rows);
    if (column.form == Form::kMaskedInteger) column.mask.Shrink(rows);
  }
}
