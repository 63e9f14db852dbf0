#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The ordered list of text lines behind a view. Lines are kept back to back
// in fixed-size blocks with one packed index entry per line, so millions of
// lines cost little more than their text. A hex line is kept as its bytes and
// rendered on demand, a third of the size of its text.
class LineList {
 public:
  // Longest text that Get hands back; longer lines are cut there.
  static constexpr std::size_t kMaxGet = 4096;

  LineList();
  ~LineList();
  LineList(LineList&&) noexcept;
  LineList& operator=(LineList&&) noexcept;
  LineList(const LineList&) = delete;
  LineList& operator=(const LineList&) = delete;

  void Clear();

  // Appends one line (without its line end).
  void Append(std::string_view line);

  // Appends one line rendered as two upper-case hex digits and `separator`
  // per byte ("1A,2B," or "1A 2B ").
  void AppendHex(std::span<const std::uint8_t> bytes, char separator);

  std::int64_t Count() const { return count_; }

  // The line at a zero-based index, at most kMaxGet characters; an index
  // outside the list gives an empty text.
  std::string Get(std::int64_t index) const;

  // Length of the whole rendered line, 0 outside the list.
  std::int64_t Length(std::int64_t index) const;

  // Copies up to `capacity` characters of the rendered line from character
  // `from` on into `out`; returns the number copied. For views: no cap.
  std::size_t Read(std::int64_t index, std::int64_t from, char* out, std::size_t capacity) const;

  // Replaces the list with the lines of the file, split at CR LF, LF or CR.
  // Raises "Cannot open file %s" when the file cannot be opened or read.
  void LoadFromFile(const std::string& path);

  // Writes every line followed by CR LF to `path`, creating or replacing it.
  // The file is replaced only once it has been written whole, so a failure
  // leaves any earlier file of that name as it was. Raises "Cannot create
  // file %s" or "Cannot write file %s".
  void SaveToFile(const std::string& path) const;

  // Limits the stored text (line ends included); an append beyond it raises
  // "RichEdit line insertion error" and leaves the list as it was.
  void SetCapacity(std::uint64_t bytes) { capacity_ = bytes; }

  // Bytes the list holds: its stored text and its index.
  std::uint64_t MemoryUsed() const;

 private:
  enum Kind : std::uint64_t { kText = 0, kHexComma = 1, kHexSpace = 2 };
  struct Span {
    std::uint64_t start;
    std::uint64_t end;
    Kind kind;
  };

  Span SpanOf(std::int64_t index) const;
  void CheckRoom(std::uint64_t bytes) const;
  void Store(const void* data, std::size_t size);
  void PushIndex(Kind kind);
  void CopyOut(std::uint64_t offset, char* out, std::size_t size) const;
  std::size_t Render(const Span& span, std::int64_t from, char* out, std::size_t capacity) const;

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<std::uint64_t[]>> index_blocks_;
  std::uint64_t size_ = 0;
  std::int64_t count_ = 0;
  std::uint64_t capacity_;
};
