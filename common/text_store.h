#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// Lines of text held in memory, back to back: the few text lines of the
// views (column headers, the configuration lines of a Zelnar file). The
// many lines of a conversion are not kept here but made again from their
// file when shown.
class TextStore {
 public:
  // Appends `line`; a CR LF inside it ends a line there too. Returns the
  // number of lines added. Raises "RichEdit line insertion error" past the
  // capacity, the store as it was.
  std::int64_t Append(std::string_view line);

  // Appends the line that `write(out)` writes at `out` (it returns the end
  // of the line and may store up to `max_size` bytes, scratch past that end
  // included). The line holds no CR LF.
  template <class Write>
  void AppendWritten(std::size_t max_size, Write write) {
    std::string line(max_size, '\0');
    line.resize(static_cast<std::size_t>(write(line.data()) - line.data()));
    Append(line);
  }

  std::int64_t Count() const { return static_cast<std::int64_t>(starts_.size()); }

  // Characters of a line.
  std::int64_t Length(std::int64_t line) const;
  // Copies up to `capacity` characters of a line from character `from` on.
  std::size_t Read(std::int64_t line, std::int64_t from, char* out, std::size_t capacity) const;

  // Limits the text, counting a CR LF after each line; an append beyond it
  // is refused.
  void SetCapacity(std::uint64_t bytes) { capacity_ = bytes; }

  void Clear();

  // Bytes of memory held.
  std::size_t MemoryUsed() const {
    return text_.capacity() + starts_.capacity() * sizeof(std::int64_t);
  }

 private:
  std::string text_;                  // the lines, without line ends
  std::vector<std::int64_t> starts_;  // where each line begins in text_
  std::uint64_t capacity_ = std::numeric_limits<std::uint64_t>::max();
};
