#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/file_identity.h"

// The converters, as an account names the one that gave the records.
enum class Converter { kNone, kVeltrane, kZelnar };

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
  // "Unknown" mode: the Veltrane messages that were found and dropped
  // because the file is recognisably Zelnar.
  std::int32_t dropped_veltrane_records = 0;
  // The ".log" written, empty when none was.
  std::string log_path;
  // No ".log" was written because a file of its name was there to keep.
  bool log_existed = false;
  // Why no ".log" was written, when none was and the converter knows.
  std::string no_log_reason;

  // The converter whose figures follow: the one that gave the records, in
  // "Unknown" mode the Zelnar one when it ran after the Veltrane one.
  Converter converter = Converter::kNone;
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

  // Damaged candidates. Veltrane: positions the scan looked at that start
  // with a doubled kind byte 0xB1 to 0xB4 whose checksum fails for that
  // kind's length.
  std::int64_t damaged_messages = 0;
  // Zelnar: a frame after the last record cut short by the end of the file
  // (0 or 1), and records of more than the 32-byte payload buffer.
  std::int64_t cut_frames = 0;
  std::int64_t long_frames = 0;
  // Zelnar: the stretches dropped between records because their frames did
  // not end on a record boundary: how many, their bytes, the records they
  // held by their length (each one's length over the frame length,
  // rounded), those of them whose first frame stepped over the frame
  // length, and the first kListedStretches of them.
  static constexpr std::size_t kListedStretches = 100;
  std::int64_t dropped_stretches = 0;
  std::int64_t dropped_bytes = 0;
  std::int64_t dropped_records = 0;
  std::int64_t overstepped_frames = 0;
  std::vector<DroppedStretch> stretches;

  // The bytes before, between and after the records.
  std::int64_t SkippedBytes() const { return file_bytes - record_bytes; }
  // Every damaged candidate, of either converter.
  std::int64_t Damaged() const {
    return damaged_messages + cut_frames + long_frames + dropped_stretches;
  }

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
    converter = Converter::kNone;
    no_log_reason = "the file could not be opened";
  }

  // A converter starts on the file: its figures replace those of an
  // earlier attempt. The open error, the drop, the ".log" and the choice stay.
  void Start(Converter which) {
    converter = which;
    no_log_reason.clear();
    header.clear();
    records = file_bytes = record_bytes = 0;
    file_grew = false;
    file_stamp = {};
    damaged_messages = cut_frames = long_frames = 0;
    dropped_stretches = dropped_bytes = dropped_records = overstepped_frames = 0;
    stretches.clear();
  }
};

// "Veltrane", "Zelnar", or "" for none.
inline const char* ConverterName(Converter converter) {
  switch (converter) {
    case Converter::kVeltrane:
      return "Veltrane";
    case Converter::kZelnar:
      return "Zelnar";
    case Converter::kNone:
      break;
  }
  return "";
}
