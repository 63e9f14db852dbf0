#include "python/column_sink.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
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

// The size of the system's huge pages, where it has them.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The address space that an array takes at first, to grow into.
constexpr std::size_t kReservation = std::size_t{16} << 30;

// Flipped into the bits of a kept number, so that zero bits are none: the
// bits of a signalling NaN that no number is.
constexpr std::uint64_t kUnknown = 0x7FF4'0000'0000'00A5;

std::size_t PageSize() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

GrowingArray& GrowingArray::operator=(GrowingArray&& other) noexcept {
  if (this != &other) {
    Free(Release());
    data_ = std::exchange(other.data_, nullptr);
    element_size_ = other.element_size_;
    bytes_ = std::exchange(other.bytes_, 0);
    huge_ = std::exchange(other.huge_, false);
  }
  return *this;
}

void GrowingArray::Reserve(std::size_t elements, std::size_t expected) {
  const std::size_t page = PageSize();
  const std::size_t bytes = (elements * element_size_ + page - 1) / page * page;
  if (bytes > bytes_) {
    if (!data_) {
      // Room to grow into, at a huge page's boundary, in address space
      // alone: pages are given only as they are written.
      const std::size_t room =
          std::max(kReservation, (bytes + kHugePage - 1) / kHugePage * kHugePage);
      void* mapped = mmap(nullptr, room + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (mapped != MAP_FAILED) {
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start) munmap(mapped, aligned - start);
        if (const std::size_t after = start + kHugePage - aligned; after > 0)
          munmap(reinterpret_cast<void*>(aligned + room), after);
        data_ = reinterpret_cast<void*>(aligned);
        bytes_ = room;
      }
    }
    if (bytes > bytes_) {
      // Where the system gives no such room, or it is full: the pages move
      // to a larger place, remapped, not copied.
      const std::size_t grown_bytes = std::max(bytes, bytes_ * 2);
      void* grown = data_ ? mremap(data_, bytes_, grown_bytes, MREMAP_MAYMOVE)
                          : mmap(nullptr, grown_bytes, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (grown == MAP_FAILED) throw std::bad_alloc();
      data_ = grown;
      bytes_ = grown_bytes;
      huge_ = false;
    }
  }
  // Past its first huge page, an array is in huge pages where the system
  // has them: a small one takes small pages alone.
  if (!huge_ && std::max(elements, expected) * element_size_ > kHugePage) {
    madvise(data_, bytes_, MADV_HUGEPAGE);
    huge_ = true;
  }
}

void GrowingArray::Shrink(std::size_t elements) {
  const std::size_t page = PageSize();
  const std::size_t bytes = std::max(page, (elements * element_size_ + page - 1) / page * page);
  if (!data_ || bytes >= bytes_) return;
  munmap(static_cast<char*>(data_) + bytes, bytes_ - bytes);
  bytes_ = bytes;
}

GrowingArray::Memory GrowingArray::Release() {
  return {std::exchange(data_, nullptr), std::exchange(bytes_, 0)};
}

void GrowingArray::Free(Memory memory) {
  if (memory.data) munmap(memory.data, memory.bytes);
}

void ColumnSink::Begin(const RecordSchema& schema) {
  // The records of an attempt before belong to no table of this one.
  schema_ = &schema;
  begun_ = true;
  rows_ = 0;
  capacity_ = 0;
  expected_rows_ = 0;
  columns_.clear();
  plans_.clear();
  all_values_.clear();
  if (time_) {
    instants_.emplace(*time_);
    columns_.push_back({"time", "", Form::kInstant, {}, GrowingArray(8), {}});
  }
  for (const TableColumn& column : schema.TableColumns())
    columns_.push_back({column.name, column.unit, Form::kInteger, {}, GrowingArray(8), {}});
  first_value_ = columns_.size() - schema.columns.size();
  for (std::size_t i = 0; i < schema.columns.size(); ++i) {
    const ValueColumn& value = schema.columns[i];
    Column& column = columns_[first_value_ + i];
    Plan plan;
    plan.index = i;
    plan.has_missing = value.has_missing;
    plan.missing = value.missing;
    if (!value.names.empty() &&
        value.names.size() <= static_cast<std::size_t>(std::numeric_limits<std::int8_t>::max())) {
      column.form = Form::kLabel;
      column.values = GrowingArray(1);
      for (const RawName& label : value.names) {
        column.labels.push_back(label.name);
        plan.label_raws.push_back(label.raw);
      }
    } else if (value.decimals == 0 && value.scale == 1.0 && value.significant == 0) {
      // Whole numbers, as the table writes them: the raw integers.
      if (value.has_missing || value.may_be_absent) {
        column.form = Form::kMaskedInteger;
        column.mask = GrowingArray(1);
      }
    } else {
      column.form = Form::kNumber;
      plan.scale = value.scale;
      plan.unit = std::pow(10.0, value.decimals);
      // The value's number is raw x scale with its decimals, rounded to
      // its significant digits where it has them: those the schema gives.
      const double units = value.scale * plan.unit;
      plan.units_per_raw = std::llround(units);
      plan.decimals = value.decimals;
      plan.significant = value.significant;
      if (value.significant != 0) {
        plan.rule = Rule::kSchema;
        for (const Plan& other : plans_)
          if (other.rule == Rule::kSchema && other.scale == plan.scale &&
              other.decimals == plan.decimals && other.significant == plan.significant)
            plan.kept = other.kept;
        if (!plan.kept) {
          void* kept = std::calloc(kHighestKept - kLowestKept + 1, sizeof(std::uint64_t));
          if (!kept) throw std::bad_alloc();
          plan.kept.reset(static_cast<std::uint64_t*>(kept), std::free);
        }
      } else if (plan.units_per_raw != 0 &&
                 std::abs(units - static_cast<double>(plan.units_per_raw)) < 1e-9) {
        plan.rule = Rule::kWholeUnits;
      }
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
    column.values.Reserve(capacity_, expected_rows_);
    if (column.form == Form::kMaskedInteger) column.mask.Reserve(capacity_, expected_rows_);
  }
}

double ColumnSink::NumberOf(Plan& plan, std::int64_t raw) {
  if (plan.has_missing && raw == plan.missing) return std::nan("");
  switch (plan.rule) {
    case Rule::kWholeUnits:
      // As RecordSchema::NumberOf rounds raw x scale x unit: a whole number.
      return static_cast<double>(raw * plan.units_per_raw) / plan.unit;
    case Rule::kScaled:
      return static_cast<double>(std::llround(static_cast<double>(raw) * plan.scale * plan.unit)) /
             plan.unit;
    case Rule::kSchema:
      break;
  }
  if (raw < kLowestKept || raw > kHighestKept) return schema_->NumberOf(plan.index, raw);
  std::uint64_t& kept = plan.kept.get()[raw - kLowestKept];
  if (kept == 0) kept = std::bit_cast<std::uint64_t>(schema_->NumberOf(plan.index, raw)) ^ kUnknown;
  return std::bit_cast<double>(kept ^ kUnknown);
}

void ColumnSink::Append(std::size_t count, const std::int64_t* offsets,
                        const std::int64_t* sequences, const std::int64_t* raws) {
  Grow(count);
  const std::size_t first = static_cast<std::size_t>(rows_);
  if (instants_) {
    constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max() / 1000;
    constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min() / 1000;
    std::int64_t* const nanoseconds = columns_[0].values.Data<std::int64_t>() + first;
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t instant = instants_->InstantOf(sequences[i]);
      const std::int64_t held = std::clamp(instant, kEarliest, kLatest);
      if (held != instant) instants_clamped_ = true;
      nanoseconds[i] = held * 1000;
    }
  }
  std::int64_t* const numbers = columns_[first_value_ - 2].values.Data<std::int64_t>() + first;
  std::int64_t* const places = columns_[first_value_ - 1].values.Data<std::int64_t>() + first;
  for (std::size_t i = 0; i < count; ++i) {
    numbers[i] = rows_ + static_cast<std::int64_t>(i);
    places[i] = offsets[i];
  }
  const std::size_t stride = all_values_.size();
  for (std::size_t k = 0; k < plans_.size(); ++k) {
    Plan& plan = plans_[k];
    Column& column = columns_[first_value_ + k];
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
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        if (plan.rule == Rule::kWholeUnits && !plan.has_missing) {
          // The common case, without a call per value.
          const std::int64_t units_per_raw = plan.units_per_raw;
          const double unit = plan.unit;
          for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t value = raw[i * stride];
            out[i] = value == kNoRaw ? kNone : static_cast<double>(value * units_per_raw) / unit;
          }
          break;
        }
        if (plan.rule == Rule::kSchema) {
          // The numbers kept, looked up in one pass so that the look-ups
          // overlap; those not worked out yet, and the rest, after.
          const std::uint64_t* const kept = plan.kept.get();
          bool rest = false;
          for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t value = raw[i * stride];
            const bool held = value >= kLowestKept && value <= kHighestKept;
            const std::uint64_t bits = held ? kept[value - kLowestKept] : 0;
            out[i] = std::bit_cast<double>(bits ^ kUnknown);
            rest = rest || bits == 0 || (plan.has_missing && value == plan.missing);
          }
          if (!rest) break;
        }
        for (std::size_t i = 0; i < count; ++i) {
          const std::int64_t value = raw[i * stride];
          out[i] = value == kNoRaw ? kNone : NumberOf(plan, value);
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
      case Form::kInstant:
        break;
    }
  }
  rows_ += static_cast<std::int64_t>(count);
}

void ColumnSink::Record(const RecordView& record) {
  if (!begun_) return;
  record.Raws(all_values_, raws_.data());
  const std::int64_t offset = record.Offset();
  const std::int64_t sequence = record.Sequence();
  Append(1, &offset, &sequence, raws_.data());
}

void ColumnSink::Records(const RecordBatch& batch) {
  if (!begun_ || batch.Count() == 0) return;
  batch.Raws(all_values_, raws_.data());
  std::int64_t offsets[RecordBatch::kMost];
  std::int64_t sequences[RecordBatch::kMost];
  std::int64_t lengths = 0;
  for (std::size_t i = 0; i < batch.Count(); ++i) {
    offsets[i] = batch.Offset(i);
    sequences[i] = batch.Sequence(i);
    lengths += batch.Length(i);
  }
  // The first records tell how many the input may hold.
  if (rows_ == 0 && input_bytes_ > 0 && lengths > 0)
    expected_rows_ = static_cast<std::size_t>(
        input_bytes_ /
        std::max<std::int64_t>(1, lengths / static_cast<std::int64_t>(batch.Count())));
  Append(batch.Count(), offsets, sequences, raws_.data());
}

void ColumnSink::Finish() {
  const std::size_t rows = static_cast<std::size_t>(rows_);
  for (Column& column : columns_) {
    column.values.Shrink(rows);
    if (column.form == Form::kMaskedInteger) column.mask.Shrink(rows);
  }
}
