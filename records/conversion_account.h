#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/file_identity.h"

class AnemometerFormat;

// A stretch of the file that a converter dropped between two records (or
// between a record and the end): where, how many bytes, how many records it
// held by its length, and what was wrong there.
struct DroppedStretch {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  std::int64_t records = 0;
  std::string reason;
};

// What one conversion did besides its lines and its count, for the front
// ends: filled by the converters and the dispatch, cleared by the dispatch
// at the start of every conversion.
struct ConversionAccount {
  // Why the chosen file could not be opened; empty when every attempt
  // opened it.
  std::string open_error;
  // The first read of the file that failed: at which byte, and why; the
  // conversion stopped there. An offset of -1: no read failed.
  std::int64_t read_error_offset = -1;
  std::string read_error;
  // "Unknown" mode: the records that an attempt found and dropped because
  // the file is recognisably of a format tried after it, by the key of the
  // attempt's count (FormatCount::Role::kDropped).
  std::map<std::string, std::int64_t, std::less<>> dropped;
  // The ".log" written, empty when none was.
  std::string log_path;
  // No ".log" was written because a file of its name was there to keep.
  bool log_existed = false;
  // Why no ".log" was written, when none was and the converter knows.
  std::string no_log_reason;

  // The converter whose figures follow: the one that gave the records, in
  // "Unknown" mode the Zelnar one when it ran after the Veltrane one.
  const AnemometerFormat* converter = nullptr;
  // "Unknown" mode: why that converter gave the records, or that none could
  // read the file; empty otherwise.
  std::string choice;
  // Zelnar: the text lines of the configuration header before the first
  // frame (serial number, firmware, rate, units), without their line ends;
  // empty for other files.
  std::vector<std::string> header;

  std::int64_t records = 0;
  std::int64_t file_bytes = 0;  // the input's size, as far as it was read
  // The input grew while it was converted: the bytes after the size it had
  // at the start (file_bytes) were not read.
  bool file_grew = false;
  // The input's stamp when the converter began on it, which the views and
  // the explorer check before they read it again; not known where it could
  // not be taken.
  FileStamp file_stamp;
  std::int64_t record_bytes = 0;  // the bytes of the records themselves

  // The converter's counts of its own (AnemometerFormat::Counts), by key:
  // damaged candidates and details such as a Veltrane file's messages whose
  // checksum fails.
  std::map<std::string, std::int64_t, std::less<>> counts;
  // The stretches dropped between records because they held no whole
  // record: how many, their bytes, the records they held by their length
  // (each one's length over the record length, rounded), and the first
  // kListedStretches of them.
  static constexpr std::size_t kListedStretches = 100;
  std::int64_t dropped_stretches = 0;
  std::int64_t dropped_bytes = 0;
  std::int64_t dropped_records = 0;
  std::vector<DroppedStretch> stretches;

  // The bytes before, between and after the records.
  std::int64_t SkippedBytes() const { return file_bytes - record_bytes; }
  // The count of `key`, dropped records or the converter's own; 0 where
  // none was noted.
  std::int64_t Count(std::string_view key) const;
  // Every damaged candidate: the converter's damage counts and the
  // stretches dropped.
  std::int64_t Damaged() const;

  // Notes a stretch of `length` bytes at `offset` dropped between records
  // of `record_length` bytes, for `reason`.
  void NoteDropped(std::int64_t offset, std::int64_t length, std::int64_t record_length,
                   std::string reason) {
    const std::int64_t held = record_length > 0 ? (length + record_length / 2) / record_length : 0;
    ++dropped_stretches;
    dropped_bytes += length;
    dropped_records += held;
    if (stretches.size() < kListedStretches)
      stretches.push_back({offset, length, held, std::move(reason)});
  }

  // The file could not be opened: no converter read it.
  void OpenFailed(std::string reason) {
    open_error = std::move(reason);
    converter = nullptr;
    no_log_reason = "the file could not be opened";
  }

  // A converter starts on the file: its figures replace those of an
  // earlier attempt. The open error, the drop, the ".log" and the choice stay.
  void Start(const AnemometerFormat* which) {
    converter = which;
    no_log_reason.clear();
    header.clear();
    records = file_bytes = record_bytes = 0;
    file_grew = false;
    file_stamp = {};
    counts.clear();
    dropped_stretches = dropped_bytes = dropped_records = 0;
    stretches.clear();
  }
};

// The name of `converter` ("Zelnar"), or "" for none.
std::string ConverterName(const AnemometerFormat* converter);
