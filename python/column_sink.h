#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/record_schema.h"
#include "records/record_sink.h"
#include "records/time_axis.h"

// An array of numbers that grows at its end, in pages of its own: in
// address space set aside to grow into, or remapped, not copied, where that
// is full; past its first huge page in the system's huge pages. Handed on
// whole (Release).
class GrowingArray {
 public:
  // Memory handed on: its pages, for Free.
  struct Memory {
    void* data = nullptr;
    std::size_t bytes = 0;
  };

  GrowingArray() = default;
  explicit GrowingArray(std::size_t element_size) : element_size_(element_size) {}
  GrowingArray(GrowingArray&& other) noexcept { *this = std::move(other); }
  GrowingArray& operator=(GrowingArray&& other) noexcept;
  GrowingArray(const GrowingArray&) = delete;
  GrowingArray& operator=(const GrowingArray&) = delete;
  ~GrowingArray() { Free(Release()); }

  // Makes room for `elements` in all, `expected` being as many as it is
  // likely to hold: one expected to pass a huge page takes huge pages from
  // the first, a small one small pages alone. Raises std::bad_alloc.
  void Reserve(std::size_t elements, std::size_t expected = 0);
  // Gives up the room past the first `elements`.
  void Shrink(std::size_t elements);
  template <class T>
  T* Data() {
    return static_cast<T*>(data_);
  }
  // The memory, for the caller to Free; the array is empty then.
  Memory Release();
  static void Free(Memory memory);

 private:
  void* data_ = nullptr;
  std::size_t element_size_ = 1;
  std::size_t bytes_ = 0;  // mapped
  bool huge_ = false;      // in huge pages where the system has them
};

// The records of a conversion as the columns of its table (the schema's
// TableColumns: "record", "offset", then the values; with a time axis,
// "time" first), each an array of numbers that grows with the records,
// filled from their raw integers a batch at a time: a table in memory of the
// same numbers as the table's texts. Each Begin starts it afresh.
class ColumnSink final : public RecordSink {
 public:
  // With `time`, a first column "time": each record's instant on that axis
  // (its place in the sequence). `input_bytes`: the size of the input, where
  // known, from which the rows to expect are worked out (0: not known).
  explicit ColumnSink(std::optional<TimeAxis> time = std::nullopt, std::int64_t input_bytes = 0)
      : time_(time), input_bytes_(input_bytes) {}

  // How a column holds its values.
  enum class Form {
    kInstant,        // int64: nanoseconds since 1970-01-01T00:00:00Z
    kInteger,        // int64: the raw integer (whole numbers that every record has)
    kMaskedInteger,  // int64 and a mask, 1 where the record has none or the missing value
    kNumber,         // double: the schema's number, NaN for none
    kLabel,          // int8: the index of its raw integer's name in `labels`, -1 for none
  };
  struct Column {
    std::string name;
    std::string unit;
    Form form = Form::kNumber;
    std::vector<std::string> labels;
    GrowingArray values;
    GrowingArray mask;  // kMaskedInteger
  };

  void Begin(const RecordSchema& schema) override;
  void Record(const RecordView& record) override;
  void Records(const RecordBatch& batch) override;

  // Whether a converter began: the columns are those of its schema.
  bool Begun() const { return begun_; }
  std::int64_t Rows() const { return rows_; }
  // The columns, each array holding Rows() values once Finish is called.
  std::vector<Column>& Columns() { return columns_; }
  // Gives up the room past the rows.
  void Finish();
  // Whether an instant lay outside what nanoseconds in 64 bits hold (the
  // years 1678 to 2261): its time is the nearest that they do.
  bool InstantsClamped() const { return instants_clamped_; }

 private:
  // How a kNumber column's raw integers become its numbers.
  enum class Rule {
    kWholeUnits,  // raw x units_per_raw (a whole number) over `unit`
    kScaled,      // raw x scale rounded to its decimals: RecordSchema::NumberOf's rule
    kSchema,      // the schema's numbers (rounded to significant digits), kept once worked out
  };
  // How the raw integers of one value become the numbers of its column.
  struct Plan {
    std::size_t index = 0;  // in the schema's columns
    bool has_missing = false;
    std::int64_t missing = 0;
    Rule rule = Rule::kScaled;
    double scale = 1.0;
    double unit = 1.0;  // 10^decimals
    std::int64_t units_per_raw = 1;
    int decimals = 0;
    int significant = 0;
    // kSchema: the numbers of raw integers from kLowestKept worked out so
    // far, as their bits with those of kUnknown flipped: 0 for none yet.
    // Values of one scale, decimals and significant digits have the same
    // numbers: they share them.
    std::shared_ptr<std::uint64_t> kept;
    // kLabel: the raw integer of each name.
    std::vector<std::int64_t> label_raws;
  };

  // Makes room for `count` more rows.
  void Grow(std::size_t count);
  // Appends `count` records: their places in the file and in the sequence,
  // and their raw integers of every value, those of record i at raws + i *
  // values.
  void Append(std::size_t count, const std::int64_t* offsets, const std::int64_t* sequences,
              const std::int64_t* raws);
  double NumberOf(Plan& plan, std::int64_t raw);

  std::optional<TimeAxis> time_;
  std::optional<InstantCursor> instants_;
  bool instants_clamped_ = false;
  std::size_t first_value_ = 2;  // the column of the schema's first value
  const RecordSchema* schema_ = nullptr;
  bool begun_ = false;
  std::vector<Column> columns_;
  std::vector<Plan> plans_;  // of the columns after "record" and "offset"
  std::vector<std::size_t> all_values_;
  std::vector<std::int64_t> raws_;
  std::int64_t input_bytes_ = 0;
  std::size_t expected_rows_ = 0;  // the input's bytes over the first records' length
  std::int64_t rows_ = 0;
  std::size_t capacity_ = 0;
};
