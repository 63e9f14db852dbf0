#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/input_file.h"
#include "common/viewed_file.h"
#include "records/conversion_account.h"
#include "records/record_schema.h"

// What a stretch of a file outside the records is, as far as the
// conversion knows it; the explorer may look closer at the bytes.
enum class StretchKind : std::int32_t {
  kStray,                // bytes between or around the records
  kConfigurationHeader,  // the text before the first record (a Zelnar header)
  kCutFrame,             // a record cut short by the end of the file
  kDroppedFrames,        // records dropped between records, not ending on a boundary
};

// Where a record lies in its file.
struct RecordPlace {
  std::int64_t offset = -1;  // -1: no such record
  std::int64_t length = 0;
};

// What a stretch of `kind` is, where nothing more is known of it:
// "configuration header", "cut frame", "stray bytes".
inline std::string StretchText(StretchKind kind) {
  switch (kind) {
    case StretchKind::kConfigurationHeader:
      return "configuration header";
    case StretchKind::kCutFrame:
      return "cut frame";
    case StretchKind::kDroppedFrames:
    case StretchKind::kStray:
      break;
  }
  return "stray bytes";
}

// How a format finds its records again in a file it converted, for a reader
// that goes back to it (the explorer): from a record whose place and
// decoder bytes were noted, on through the records and the stretches
// between them; and what those stretches are.
class RecordCursor {
 public:
  virtual ~RecordCursor() = default;

  // Reads the records in the order of the file from the one at `offset`,
  // whose decoder bytes are `decoder_bytes` (RecordView::DecoderBytes),
  // giving each to `use` until it returns false, the file ends, or it holds
  // no record where one should be. `first` is where the file's first record
  // lies; `stretch_at(position)` is the length of the stretch between
  // records known to begin at `position`, 0 where none does.
  virtual void Read(InputFile& input, RecordPlace first, std::int64_t offset,
                    std::span<const std::uint8_t> decoder_bytes,
                    const std::function<std::int64_t(std::int64_t)>& stretch_at,
                    const std::function<bool(const RecordView&)>& use) const = 0;

  // What the stretch before the first record (or, with no record, the
  // whole file) is, one between two records, and the one after the last
  // where the conversion ended as `account` says.
  virtual StretchKind Lead() const { return StretchKind::kStray; }
  virtual StretchKind Between() const { return StretchKind::kStray; }
  virtual StretchKind Tail(const ConversionAccount& account) const {
    (void)account;
    return StretchKind::kStray;
  }

  // What went wrong in the stretch of `length` bytes at `offset` of `file`
  // (of `file_bytes` bytes, its first record at `first`): "configuration
  // header", "cut frame", or the format's own words; "stray bytes" where
  // it knows no better.
  virtual std::string Describe(const ViewedFile& file, RecordPlace first, std::int64_t offset,
                               std::int64_t length, StretchKind kind,
                               std::int64_t file_bytes) const {
    (void)file, (void)first, (void)offset, (void)length, (void)file_bytes;
    return StretchText(kind);
  }
};
