/*
 * Makes the text of one line at a time by framing the file again through Visit, and keeps the last
 * line made so that asking for it again reads nothing.
 */
#include "zelnar/zelnar_frame_lines.h"

#include <algorithm>
#include <utility>

#include "common/number_text.h"

ZelnarFrames::ZelnarFrames(std::shared_ptr<const ViewedFile> file, std::int64_t frame_length,
                           std::int64_t measured, const ZelnarDecoder& decoder)
    : file_(std::move(file)), frame_length_(frame_length), measured_(measured), decoder_(decoder) {}

const std::string& ZelnarFrameLines::Rendered(std::int64_t line) const {
  if (line == rendered_line_) return rendered_;
  rendered_line_ = line;
  // Cleared before Visit, so a frame that the file no longer holds gives an empty line, which is
  // then kept like any other.
  rendered_.clear();
  frames_->Visit(line, [&](const std::uint8_t* payload, std::size_t stored) {
    const std::size_t shown = std::min(stored, kZelnarPayloadSize);
    rendered_.resize(3 * shown);
    AppendHexBytes(rendered_.data(), {payload, shown}, ' ');
  });
  return rendered_;
}

const std::string& ZelnarRecordLines::Rendered(std::int64_t line) const {
  if (line == rendered_line_) return rendered_;
  rendered_line_ = line;
  rendered_.clear();
  if (line == 0) {
    if (frames_->Count() > 0) rendered_ = frames_->Decoder().Header();
    return rendered_;
  }
  frames_->Visit(line - 1, [&](const std::uint8_t* payload, std::size_t) {
    char text[kZelnarLineCapacity];
    rendered_.assign(text, frames_->Decoder().WriteLine(text, payload));
  });
  return rendered_;
}
