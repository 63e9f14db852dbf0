#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_store.h"

class ViewedFile;

// Lines that live elsewhere and are made again when asked for, such as the
// hex lines of records found again in their file.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Characters of a line.
  virtual std::int64_t Length(std::int64_t line) const = 0;
  // Copies up to `capacity` characters of a line from character `from` on.
  virtual std::size_t Read(std::int64_t line, std::int64_t from, char* out,
                           std::size_t capacity) const = 0;
  // The file the lines are made from, if any.
  virtual const ViewedFile* Viewed() const { return nullptr; }
};

// A LineSource that makes one line at a time as text; the line made last
// serves its Length and Read.
class RenderedLineSource : public LineSource {
 public:
  std::int64_t Length(std::int64_t line) const override {
    return static_cast<std::int64_t>(Rendered(line).size());
  }
  std::size_t Read(std::int64_t line, std::int64_t from, char* out,
                   std::size_t capacity) const override;

 protected:
  // The text of a line; empty outside the source.
  virtual const std::string& Rendered(std::int64_t line) const = 0;
};

// The ordered list of text lines behind a view. Text lines are kept in
// memory, for the few that a conversion appends as text; lines that show
// the bytes of a file as hex, and lines of a LineSource, are made again
// from their file when they are read. So the memory a list takes stays
// bounded however many lines of a file it holds. Once a file that lines are
// made from has changed since its conversion, the list is one line that
// says so (ChangedFileText), and shows nothing of the file.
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

  // Appends one line (without its line end). Raises "RichEdit line
  // insertion error" when the line cannot be stored (see SetCapacity).
  void Append(std::string_view line) { AddText(store_->Append(line)); }

  // Appends the line that `write(out)` writes at `out`; it returns the end
  // of the line and may store up to `max_size` bytes, scratch past that end
  // included. The same as Append of that text, without a copy where the
  // line fits in place. The line holds no CR LF.
  template <class Write>
  void AppendWritten(std::size_t max_size, Write write) {
    store_->AppendWritten(max_size, write);
    AddText(1);
  }

  // Appends one line rendered as two upper-case hex digits and `separator`
  // per byte ("1A,2B," or "1A 2B ").
  void AppendHex(std::span<const std::uint8_t> bytes, char separator);

  // Appends the lines that AppendHex would give for the `size` bytes of
  // `file` from `offset` on, `width` bytes a line, the last holding what is
  // left; they are read again from the file when they are shown.
  void AppendFileHex(std::shared_ptr<const ViewedFile> file, std::int64_t offset, std::int64_t size,
                     int width, char separator);

  // Appends `count` lines of `source`, from its line `first` on.
  void AppendSource(const std::shared_ptr<const LineSource>& source, std::int64_t first,
                    std::int64_t count) {
    if (!segments_.empty()) {
      Segment& last = segments_.back();
      if (last.kind == Kind::kSource && last.source == source && last.first + last.count == first &&
          count > 0) {
        last.count += count;
        count_ += count;
        return;
      }
    }
    NewSourceSegment(source, first, count);
  }

  std::int64_t Count() const;

  // Checks now that no file that lines are made from has changed since its
  // conversion; false when one has. Reads check only every so often.
  bool Check() const;

  // The line at a zero-based index, at most kMaxGet characters; an index
  // outside the list gives an empty text.
  std::string Get(std::int64_t index) const;

  // Length of the whole rendered line, 0 outside the list.
  std::int64_t Length(std::int64_t index) const;

  // Copies up to `capacity` characters of the rendered line from character
  // `from` on into `out`; returns the number copied. For views: no cap.
  std::size_t Read(std::int64_t index, std::int64_t from, char* out, std::size_t capacity) const;

  // Replaces the list with the lines of the file, split at CR LF, LF or CR;
  // with `most_lines` of 0 or more, only the first that many, each cut at
  // kMaxGet characters (what Get gives anyway). Raises "Cannot open file %s
  // (reason)" when the file cannot be opened, "Cannot read file %s at byte N
  // (reason)" when reading it fails; the list is then as it was.
  void LoadFromFile(const std::string& path, std::int64_t most_lines = -1);

  // Limits the stored text; an append beyond it raises "RichEdit line
  // insertion error" and leaves the list as it was. There is no limit
  // unless one is set.
  void SetCapacity(std::uint64_t bytes) { store_->SetCapacity(bytes); }

  // Bytes of memory the list holds.
  std::size_t MemoryUsed() const {
    return store_->MemoryUsed() + segments_.capacity() * sizeof(Segment);
  }

 private:
  enum class Kind : std::uint8_t { kText, kFileHex, kSource };
  struct Segment {
    Kind kind;
    std::int64_t first_line;  // number of its first line in the list
    std::int64_t count;       // lines in it
    std::int64_t first;       // its first store line, source line or byte offset
    std::int64_t bytes = 0;   // of a file hex segment
    int width = 0;            // bytes a line of a file hex segment
    char separator = ' ';
    std::shared_ptr<const ViewedFile> file{};
    std::shared_ptr<const LineSource> source{};
  };

  void AddText(std::int64_t lines) {
    if (text_tail_) {
      segments_.back().count += lines;
      count_ += lines;
      return;
    }
    NewTextSegment(lines);
  }
  void NewTextSegment(std::int64_t lines);
  void NewSourceSegment(const std::shared_ptr<const LineSource>& source, std::int64_t first,
                        std::int64_t count);
  void AddSegment(Segment segment);
  void Watch(const ViewedFile* file);
  // The file that has changed since its conversion, or null.
  const ViewedFile* Changed() const;
  const Segment& SegmentOf(std::int64_t index) const;

  std::unique_ptr<TextStore> store_;
  std::vector<Segment> segments_;
  std::int64_t count_ = 0;
  bool text_tail_ = false;  // the last segment takes text lines
  mutable std::size_t last_segment_ = 0;
  std::vector<const ViewedFile*> watched_;  // the files that lines are made from
};
