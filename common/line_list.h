#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class FileReplacer;

// The ordered list of text lines behind a view. Lines are kept back to back
// in large blocks, text lines with their CR LF as they are saved, with one
// packed index entry per line, so millions of lines cost little more than
// their text. Hex lines are kept as their bytes and rendered on demand, a
// third of the size of their text; a run of equal-width hex lines needs no
// index at all.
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
  void Append(std::string_view line) {
    if (FitsInPlace(line.size())) {
      std::memcpy(write_, line.data(), line.size());
      EndLineInPlace(line.size());
      return;
    }
    AppendSlow(line);
  }

  // Appends the line that `write(out)` writes at `out`; it returns the end
  // of the line and may store up to `max_size` bytes, scratch past that end
  // included. The same as Append of that text, without a copy where the
  // line fits in place.
  template <class Write>
  void AppendWritten(std::size_t max_size, Write write) {
    if (FitsInPlace(max_size)) {
      EndLineInPlace(static_cast<std::size_t>(write(write_) - write_));
      return;
    }
    std::string line(max_size, '\0');
    line.resize(static_cast<std::size_t>(write(line.data()) - line.data()));
    AppendSlow(line);
  }

  // Appends one line rendered as two upper-case hex digits and `separator`
  // per byte ("1A,2B," or "1A 2B ").
  void AppendHex(std::span<const std::uint8_t> bytes, char separator);

  // Appends bytes.size() / width lines of `width` bytes each, the same lines
  // that AppendHex would give for each in turn. Any bytes left over after
  // the last full line are ignored.
  void AppendHexLines(std::span<const std::uint8_t> bytes, std::size_t width, char separator);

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
  // Raises "Cannot open file %s" when the file cannot be opened, "Cannot
  // read file %s" when reading it fails; the list is then as it was.
  void LoadFromFile(const std::string& path);

  // Writes every line followed by CR LF to `path`, creating or replacing it.
  // The file is replaced only once it has been written whole, so a failure
  // leaves any earlier file of that name as it was. Raises "Cannot create
  // file %s" or "Cannot write file %s".
  void SaveToFile(const std::string& path) const;

  // Starts saving to `path` in the background, block by block, while lines
  // are still appended. FinishSave then has the same effect and errors as
  // SaveToFile(path) would have at that moment; CancelSave (or Clear, or
  // destruction) drops it and leaves any file of that name as it was.
  void BeginSave(const std::string& path);
  void FinishSave();
  void CancelSave();

  // Limits the stored text and index; an append beyond it raises "RichEdit
  // line insertion error" and leaves the list as it was. A new list holds
  // at most a quarter of the machine's memory, so that the three lists of a
  // conversion refuse a line before the memory runs out. No capacity goes
  // beyond 256 GiB less one byte, the most that the index can address.
  void SetCapacity(std::uint64_t bytes) { capacity_ = std::min(bytes, kMaxStorage); }

  // Bytes the list holds: its stored text and its index.
  std::uint64_t MemoryUsed() const;

 private:
  enum Kind : std::uint8_t { kText = 0, kHexComma = 1, kHexSpace = 2 };
  struct Segment {
    std::int64_t first_line;   // number of its first line
    std::int64_t count;        // lines in it
    std::uint64_t byte_start;  // storage offset of its first byte
    std::int64_t first_entry;  // index entry of its first line (indexed segments)
    std::uint64_t width;       // bytes per line of a fixed-width hex run, 0 if indexed
    Kind kind;                 // the kind of every line of a fixed-width run
  };

  // An index entry is the storage offset where its line ends, in the low 38
  // bits, and the line's kind above them: five bytes, packed back to back.
  static constexpr std::size_t kEntrySize = 5;
  static constexpr int kKindShift = 38;
  static constexpr std::uint64_t kMaxStorage = (std::uint64_t{1} << kKindShift) - 1;
  static void PutEntry(char* at, std::uint64_t value) {
    auto low = static_cast<std::uint32_t>(value);
    std::memcpy(at, &low, 4);
    at[4] = static_cast<char>(value >> 32);
  }
  struct Span {
    std::uint64_t start;
    std::uint64_t end;
    Kind kind;
  };
  class Block;
  class BackgroundSave;

  // True when a text line of `size` characters, its CR LF and its index
  // entry fit in the free parts of the last blocks and in the capacity.
  bool FitsInPlace(std::size_t size) const {
    return indexed_tail_ && size + 2 <= room_ && index_room_ > 0 &&
           size_ + size + 2 + static_cast<std::uint64_t>(entries_ + 1) * kEntrySize <= capacity_;
  }
  // Completes the text line of `size` characters written at the free part
  // of the last block: its CR LF, its index entry and the counts.
  void EndLineInPlace(std::size_t size) {
    write_[size] = '\r';
    write_[size + 1] = '\n';
    write_ += size + 2;
    room_ -= size + 2;
    size_ += size + 2;
    PutEntry(index_write_, size_);
    index_write_ += kEntrySize;
    --index_room_;
    ++entries_;
    ++count_;
    ++segments_.back().count;
  }
  void AppendSlow(std::string_view line);
  void Reserve(std::uint64_t bytes, std::int64_t entries);
  void Store(const void* data, std::size_t size);
  void PushEntry(Kind kind);
  Segment& IndexedSegment();
  // How hex lines of a width and kind join a fixed-width run: by extending
  // the last segment, or by a new run that begins with the last line when
  // that is an indexed hex line like them (it gives its index entry back).
  enum class RunJoin { kNone, kExtend, kFromLastLine };
  RunJoin JoinFor(std::uint64_t width, Kind kind) const;
  Segment& FixedRun(std::uint64_t width, Kind kind, RunJoin join);
  const Segment& SegmentOf(std::int64_t index) const;
  Span SpanOf(std::int64_t index) const;
  // The index block of an entry, and its place in that block.
  static std::pair<std::size_t, std::size_t> IndexPlace(std::int64_t entry);
  std::uint64_t Entry(std::int64_t entry) const;
  void CopyOut(std::uint64_t offset, char* out, std::size_t size) const;
  std::size_t Render(const Span& span, std::int64_t from, char* out, std::size_t capacity) const;
  void WriteTo(FileReplacer& file) const;
  void BlockFilled(std::size_t block);

  std::vector<Block> blocks_;
  std::vector<Block> index_blocks_;
  std::vector<Segment> segments_;
  std::uint64_t size_ = 0;
  std::int64_t count_ = 0;
  std::int64_t entries_ = 0;
  std::uint64_t capacity_;
  bool all_text_ = true;
  bool indexed_tail_ = false;  // the last segment takes indexed lines
  // The free part of the last block and of the last index block.
  char* write_ = nullptr;
  std::size_t room_ = 0;
  char* index_write_ = nullptr;
  std::size_t index_room_ = 0;
  std::unique_ptr<BackgroundSave> save_;
  mutable std::size_t last_segment_ = 0;
};
