/*
 * Packs the lines into one string without line ends and keeps each line's start offset; a line
 * runs to the next start, or to the end of the text for the last. Length and Read work from those
 * two members alone.
 */
#include "common/text_store.h"

#include <algorithm>
#include <cstring>

#include "common/app_error.h"

std::int64_t TextStore::Append(std::string_view line) {
  // The whole text with a CR LF after each of its lines must fit.
  std::uint64_t needed = text_.size() + 2 * starts_.size();
  // Measures before storing, so a refusal changes nothing: "ab", CR LF, "cd" in an empty store
  // needs 4 + 4 = 8 bytes. An empty piece still costs 2.
  for (std::string_view rest = line;;) {
    const std::size_t end = rest.find("\r\n");
    needed += rest.substr(0, end).size() + 2;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 2);
  }
  if (needed > capacity_) throw AppError("RichEdit line insertion error");
  std::int64_t added = 0;
  for (;;) {
    const std::size_t end = line.find("\r\n");
    starts_.push_back(static_cast<std::int64_t>(text_.size()));
    text_.append(line.substr(0, end));
    ++added;
    if (end == std::string_view::npos) return added;
    line.remove_prefix(end + 2);
  }
}

std::int64_t TextStore::Length(std::int64_t line) const {
  if (line < 0 || line >= Count()) return 0;
  const auto index = static_cast<std::size_t>(line);
  const std::int64_t end =
      index + 1 < starts_.size() ? starts_[index + 1] : static_cast<std::int64_t>(text_.size());
  return end - starts_[index];
}

std::size_t TextStore::Read(std::int64_t line, std::int64_t from, char* out,
                            std::size_t capacity) const {
  const std::int64_t length = Length(line);
  // Length gives 0 for a line out of range, so this also turns away a bad line before starts_ is
  // indexed.
  if (from < 0 || from >= length) return 0;
  const auto take = static_cast<std::size_t>(
      std::min<std::int64_t>(length - from, static_cast<std::int64_t>(capacity)));
  std::memcpy(out, text_.data() + starts_[static_cast<std::size_t>(line)] + from, take);
  return take;
}

void TextStore::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  starts_.clear();
  starts_.shrink_to_fit();
}
