#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/os_file.h"
#include "records/record_cursor.h"

// One stretch of the file outside the records.
struct DamagedStretch {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  StretchKind kind = StretchKind::kStray;
};

// The stretches of a file outside its records, in the order of the file,
// however many: the newest few in memory, the others in a scratch file that
// goes with the list. Also keeps how many of those bytes fall in each of a
// bounded number of equal spans of the file, for an overview.
class DamageList {
 public:
  // The number of spans of the overview.
  static constexpr std::size_t kSpans = 1024;

  // `kept_in_memory`: how many stretches wait in memory before they go to
  // the scratch file together.
  explicit DamageList(std::size_t kept_in_memory = 4096);
  ~DamageList();
  DamageList(const DamageList&) = delete;
  DamageList& operator=(const DamageList&) = delete;

  void Clear();
  // Adds the stretch `offset` to `offset + length - 1`, after every stretch
  // added before; one that continues the last one lengthens it. Raises
  // AppError when the scratch file cannot be made or written.
  void Add(std::int64_t offset, std::int64_t length, StretchKind kind = StretchKind::kStray);

  std::int64_t Count() const { return flushed_ + static_cast<std::int64_t>(pending_.size()); }
  // All the bytes of the stretches.
  std::int64_t Bytes() const { return bytes_; }
  // Stretch `index`, from 0; an empty stretch outside the list.
  DamagedStretch At(std::int64_t index) const;
  // The first stretch that ends after byte `offset`: the one holding it or
  // the next; Count() when none does.
  std::int64_t FirstEndingAfter(std::int64_t offset) const;
  // The stretch that holds byte `offset`, or -1.
  std::int64_t Find(std::int64_t offset) const;

  // The overview: the bytes of the stretches in each span of SpanBytes()
  // bytes from the start of the file, for the spans up to the last stretch.
  std::int64_t SpanBytes() const { return std::int64_t{1} << span_shift_; }
  const std::vector<std::int64_t>& Spans() const { return spans_; }

 private:
  void Flush();
  void Tally(std::int64_t offset, std::int64_t length);

  std::size_t kept_in_memory_;
  FileHandle scratch_;
  std::int64_t flushed_ = 0;  // stretches in the scratch file
  std::vector<DamagedStretch> pending_;
  std::int64_t bytes_ = 0;
  // The page of the scratch file read last.
  mutable std::int64_t page_first_ = -1;
  mutable std::vector<DamagedStretch> page_;
  std::vector<std::int64_t> spans_;
  int span_shift_ = 12;
};
