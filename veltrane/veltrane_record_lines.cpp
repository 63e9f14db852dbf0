/*
 * Makes an output line on demand by scanning the file again: the header comes from the first
 * message's kind, and line n shows message n - 1. The position kept after each data line lets the
 * next one continue from there, so ascending requests need little rescanning.
 */
#include "veltrane/veltrane_record_lines.h"

#include <limits>
#include <utility>

#include "veltrane/veltrane_formatter.h"
#include "veltrane/veltrane_message_reader.h"

VeltraneRecordLines::VeltraneRecordLines(std::shared_ptr<const ViewedFile> file)
    : file_(std::move(file)) {}

const std::string& VeltraneRecordLines::Rendered(std::int64_t line) const {
  if (line == rendered_line_) return rendered_;
  rendered_line_ = line;
  rendered_.clear();
  if (line < 0 || line >= Count()) return rendered_;
  if (line == 0) {
    rendered_ = VeltraneHeader(first_kind_);
    return rendered_;
  }
  InputFile* input = file_->Input();
  if (!input) return rendered_;
  const std::int64_t wanted = line - 1;
  // From the nearest note, or from where the line before left off.
  auto [record, position] = index_.Before(wanted);
  // The scan only moves forward. With a note at record 100 and the last scan at 120, wanted 125
  // resumes at 120, but wanted 110 restarts at 100.
  if (next_record_ >= record && next_record_ <= wanted && next_position_ >= position) {
    record = next_record_;
    position = next_position_;
  }
  VeltraneMessage message;
  std::int64_t damaged = 0;
  for (;;) {
    const VeltraneRead read = ReadVeltraneMessageAt(*input, position, message, damaged);
    if (read == VeltraneRead::kEndOfData || read == VeltraneRead::kReadError) return rendered_;
    if (read == VeltraneRead::kNone) {
      position =
          NextVeltraneCandidate(*input, position + 1, std::numeric_limits<std::int64_t>::max());
      continue;
    }
    position += message.length;
    // The increment also happens on the match, so record names the message at position.
    if (record++ == wanted) break;
  }
  next_record_ = record;
  next_position_ = position;
  char text[kVeltraneLineCapacity];
  rendered_.assign(text, WriteVeltraneLine(text, message));
  return rendered_;
}
