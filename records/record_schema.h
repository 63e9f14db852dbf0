#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "records/conversion_account.h"

class AnemometerFormat;

// A raw integer that names something rather than counts, and its name.
struct ValueLabel {
  std::int64_t raw = 0;
  std::string name;
};

// One value of the records of a conversion, as their format describes it.
struct ValueColumn {
  // The table's name of the column: no spaces ("SonicT_C").
  std::string name;
  // Its unit as the instruments commonly report it ("m/s", "degrees", "K",
  // "°C", "V"); empty for status words and kinds.
  std::string unit;
  // The number that a raw integer stands for: raw x scale, written with
  // `decimals` decimals, rounded to `significant` significant digits where
  // that is not 0.
  double scale = 1.0;
  int decimals = 0;
  int significant = 0;
  // Whether one raw value, `missing`, stands for no value.
  bool has_missing = false;
  std::int64_t missing = 0;
  // The lane of the explorer's plot (WindEnvelope) that shows it, -1 for
  // none.
  int channel = -1;
  // Whether every record has a raw integer for it (perhaps the missing
  // value): a Veltrane message has only those of its kind.
  bool in_every_record = true;
  // Where its raw integers name things (a Veltrane message's kind): the name
  // of each, which is its text in the table; empty for a quantity.
  std::vector<ValueLabel> labels{};
};

// A column of the table, as the outputs that describe the table list it: its
// name, and its unit ("" for none).
struct TableColumn {
  std::string name;
  std::string unit;

  friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

class RecordView;

// The raw integer that RecordView::Raws gives for a value a record has not.
inline constexpr std::int64_t kNoRaw = std::numeric_limits<std::int64_t>::min();

// The most bytes a decoder takes to give a record again
// (RecordView::DecoderBytes).
inline constexpr std::size_t kMostDecoderBytes = 32;

// Decodes a record again from the bytes it was decoded from before, for a
// reader that goes back to the file: the record's bytes (for a Zelnar
// record, its payload buffer), where it lies, and what to hand the view to.
class RecordDecoder {
 public:
  virtual ~RecordDecoder() = default;
  virtual void Decode(const std::uint8_t* bytes, std::int64_t offset, std::int64_t length,
                      const std::function<void(const RecordView&)>& use) const = 0;
};

// What the records of one conversion hold: the format whose converter
// decodes them, and their values in the order of the table's columns after "record" and
// "offset".
struct RecordSchema {
  const AnemometerFormat* format = nullptr;
  std::vector<ValueColumn> columns;
  // Decodes a record again from its bytes; none where the format's records
  // need no such help.
  std::shared_ptr<const RecordDecoder> decoder;
  // Whether a lane of the plot is named only once a record that has a
  // value for it comes (the records being of kinds that hold different
  // quantities), rather than at once.
  bool lanes_named_by_records = false;
  // The number that raw integer `raw` of column `index` stands for, as
  // RecordView::Number gives it; none where the column's scale and decimals
  // say it (NumberOf). A column's numbers rise, or fall, with its raw
  // integers, so the least and greatest raw integers of some records stand
  // for their least and greatest numbers.
  std::function<double(std::size_t index, std::int64_t raw)> number;

  // The table's header row: "record,offset," and the columns' names.
  std::string TableHeader() const {
    std::string header = "record,offset";
    for (const ValueColumn& column : columns) header += "," + column.name;
    return header;
  }
  // The table's columns, in the order of its header: "record" and "offset",
  // which have no unit, then the columns' names and units.
  std::vector<TableColumn> TableColumns() const {
    std::vector<TableColumn> table = {{"record", ""}, {"offset", ""}};
    for (const ValueColumn& column : columns) table.push_back({column.name, column.unit});
    return table;
  }
  // The number that raw integer `raw` of column `index` stands for: NaN for
  // the missing value, otherwise raw x scale rounded to the column's
  // decimals, unless the schema says otherwise (`number`).
  double NumberOf(std::size_t index, std::int64_t raw) const {
    if (number) return number(index, raw);
    const ValueColumn& column = columns[index];
    if (column.has_missing && raw == column.missing) return std::nan("");
    const double unit = std::pow(10.0, column.decimals);
    return static_cast<double>(std::llround(static_cast<double>(raw) * column.scale * unit)) / unit;
  }
  // The index of the column named `name`, if there is one.
  std::optional<std::size_t> Find(const std::string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].name == name) return i;
    return std::nullopt;
  }
};

// The sequence number of a record read again from the file on its own (the
// explorer), whose place in the instrument's sequence is not known.
inline constexpr std::int64_t kNoSequence = -1;

// One decoded record, as its schema describes it: valid while it is handed
// on.
class RecordView {
 public:
  RecordView(std::int64_t offset, std::int64_t length, std::int64_t sequence = kNoSequence)
      : offset_(offset), length_(length), sequence_(sequence) {}
  virtual ~RecordView() = default;

  // Where the record lies in the file, and its bytes there.
  std::int64_t Offset() const { return offset_; }
  std::int64_t Length() const { return length_; }
  // Its place in the instrument's sequence, from 0: the records before it,
  // and those that the damaged stretches before it are estimated to have
  // held, so that it keeps its time (TimeAxis) across the gaps. A
  // converter's records all have one; kNoSequence elsewhere.
  std::int64_t Sequence() const { return sequence_; }
  // The raw integer of the value in column `index`; none where the record
  // has no such value (a Veltrane message of a kind without it).
  virtual std::optional<std::int64_t> Raw(std::size_t index) const = 0;
  // The raw integers of `columns` in turn, as Raw gives them, kNoRaw for
  // none, at `out`.
  virtual void Raws(std::span<const std::size_t> columns, std::int64_t* out) const {
    for (std::size_t column : columns) *out++ = Raw(column).value_or(kNoRaw);
  }
  // Its number, as its text in the table stands for it; NaN where the
  // record has none, or it is the missing value.
  virtual double Number(std::size_t index) const = 0;
  // The numbers of `columns` in turn, as Number gives them, at `out`.
  virtual void Numbers(std::span<const std::size_t> columns, double* out) const {
    for (std::size_t column : columns) *out++ = Number(column);
  }
  // Writes "," and the table's text of each value in turn: without the
  // ".log"'s padding, nothing for none. Returns the end; like every writer
  // named "...Spilling", it may spill up to 12 scratch bytes past the end of
  // each value.
  virtual char* WriteTableValuesSpilling(char* out) const = 0;
  // The bytes that RecordDecoder::Decode takes to give this record again.
  virtual std::span<const std::uint8_t> DecoderBytes() const { return {}; }

 private:
  std::int64_t offset_;
  std::int64_t length_;
  std::int64_t sequence_;
};
