#include "zelnar/zelnar_frame_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/number_text.h"
#include "zelnar/zelnar_framing.h"

ZelnarFrameLines::ZelnarFrameLines(std::shared_ptr<const ViewedFile> file,
                                   std::int64_t frame_length)
    : file_(std::move(file)), frame_length_(frame_length) {}

const std::string& ZelnarFrameLines::Render(std::int64_t line) const {
  if (line == rendered_line_) return rendered_;
  rendered_line_ = line;
  rendered_.clear();
  InputFile* input = file_->Input();
  if (!input || line < 0 || line >= count_) return rendered_;
  const auto before = index_.Before(line);
  std::int64_t frame = before.first;
  const std::int64_t start = before.second;
  // A frame's line shows only bytes that the frame itself stored, so the
  // buffer's earlier content does not matter.
  std::uint8_t payload[kZelnarPayloadSize] = {};
  FrameZelnarRecords(*input, start, frame_length_, payload,
                     [&](const std::uint8_t* bytes, std::size_t stored, std::int64_t) {
                       if (frame++ < line) return true;
                       const std::size_t shown = std::min(stored, kZelnarPayloadSize);
                       rendered_.resize(3 * shown);
                       AppendHexBytes(rendered_.data(), {bytes, shown}, ' ');
                       return false;
                     });
  return rendered_;
}

std::int64_t ZelnarFrameLines::Length(std::int64_t line) const {
  return static_cast<std::int64_t>(Render(line).size());
}

std::size_t ZelnarFrameLines::Read(std::int64_t line, std::int64_t from, char* out,
                                   std::size_t capacity) const {
  const std::string& text = Render(line);
  if (from < 0 || static_cast<std::size_t>(from) >= text.size()) return 0;
  std::size_t take = std::min(capacity, text.size() - static_cast<std::size_t>(from));
  std::memcpy(out, text.data() + from, take);
  return take;
}
