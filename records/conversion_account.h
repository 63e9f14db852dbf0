#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The converters, as an account names the one that gave the records.
enum class Converter { kNone, kVeltrane, kZelnar };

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
  std::int64_t file_bytes = 0;    // the input's size, as far as it was read
  std::int64_t record_bytes = 0;  // the bytes of the records themselves

  // Damaged candidates. Veltrane: positions the scan looked at that start
  // with a doubled kind byte 0xB1 to 0xB4 whose checksum fails for that
  // kind's length.
  std::int64_t damaged_messages = 0;
  // Zelnar: a frame cut short by the end of the file (0 or 1), complete
  // frames of more than the 32-byte payload buffer, and a frame that
  // stepped over the frame length and ended the framing (0 or 1).
  std::int64_t cut_frames = 0;
  std::int64_t long_frames = 0;
  std::int64_t overstepped_frames = 0;

  // The bytes before, between and after the records.
  std::int64_t SkippedBytes() const { return file_bytes - record_bytes; }
  // Every damaged candidate, of either converter.
  std::int64_t Damaged() const {
    return damaged_messages + cut_frames + long_frames + overstepped_frames;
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
    damaged_messages = cut_frames = long_frames = overstepped_frames = 0;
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
