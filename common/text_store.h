#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/aligned_block.h"
#include "common/input_file.h"
#include "common/os_file.h"
#include "common/sparse_index.h"

class BackgroundWriter;
class FileReplacer;

// Lines of text kept back to back in one stream, each followed by CR LF, the
// way a ".log" holds them. While the stream is small it stays in memory;
// beyond that it goes to a file, written by a thread of its own while more
// lines come: the draft of a save in progress, or else a scratch file that
// the system removes by itself. A sparse index of line starts finds any
// line again, read back through a small window. Memory stays bounded
// however many lines there are.
class TextStore {
 public:
  TextStore();
  ~TextStore();
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // Appends `line` and a CR LF; a CR LF inside the line ends a line there
  // too. Returns the number of lines added. Raises "RichEdit line insertion
  // error" when the line cannot be stored: past the capacity, or no room in
  // a file for the stream; a save in progress whose file failed first
  // raises its own error instead.
  std::int64_t Append(std::string_view line);

  // Appends the line that `write(out)` writes at `out` (it returns the end
  // of the line and may store up to `max_size` bytes there, scratch past
  // that end included): the same as Append of that text, without a copy
  // where the line fits in place. The line holds no CR LF.
  template <class Write>
  void AppendWritten(std::size_t max_size, Write write) {
    if (max_size + 2 <= room_ && !broken_ &&
        static_cast<std::uint64_t>(size_) + max_size + 2 <= capacity_) {
      EndLineInPlace(static_cast<std::size_t>(write(write_) - write_));
      return;
    }
    std::string line(max_size, '\0');
    line.resize(static_cast<std::size_t>(write(line.data()) - line.data()));
    Append(line);
  }

  std::int64_t Count() const { return count_; }
  // Bytes of the stream: the lines with their CR LF.
  std::int64_t Size() const { return size_; }

  // Characters of a line without its CR LF.
  std::int64_t Length(std::int64_t line) const;
  // Copies up to `capacity` characters of a line from character `from` on.
  std::size_t Read(std::int64_t line, std::int64_t from, char* out, std::size_t capacity) const;

  // Limits the stream; an append beyond it is refused.
  void SetCapacity(std::uint64_t bytes) { capacity_ = bytes; }

  // Writes the whole stream to `file`.
  void WriteTo(FileReplacer& file) const;

  // Starts saving the stream to `path` while lines are still appended: the
  // stream's file becomes the draft of `path`. FinishSave puts it in place,
  // with the errors of FileReplacer; CancelSave leaves any file of that name
  // as it was. Either way the lines stay readable.
  void BeginSave(const std::string& path);
  void FinishSave();
  void CancelSave();

  // Drops every line and every file.
  void Clear();

  // Bytes of memory held: blocks and index.
  std::size_t MemoryUsed() const;

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // Stream bytes from `start` on are in `handle` at offset - `base`.
  struct Part {
    std::int64_t start;
    os_file::Handle handle;  // or kInvalidHandle, read by `path`
    std::int64_t base;
    std::string path;
    mutable std::unique_ptr<InputFile> reader;  // for reading back
  };

  void EndLineInPlace(std::size_t size) {
    write_[size] = '\r';
    write_[size + 1] = '\n';
    index_.Note(count_, size_);
    ++count_;
    size_ += static_cast<std::int64_t>(size + 2);
    write_ += size + 2;
    room_ -= size + 2;
  }
  void Store(const char* data, std::size_t size);
  void NextBlock();
  void HandOver(std::int64_t offset, const char* data, std::size_t size);
  void StartWriter(os_file::Handle handle, std::int64_t base, std::int64_t start, bool unbuffered);
  void StopWriter();
  void Recycle();
  void Rollback(std::int64_t start);
  void MoveToScratch(std::int64_t from);
  void CheckWriter();
  // Whether the stream goes to the draft of the save in progress.
  bool DraftTakesTheStream() const;
  [[noreturn]] void Refuse();
  std::span<const char> SpanAt(std::int64_t offset) const;
  std::int64_t LineEnd(std::int64_t start) const;
  std::pair<std::int64_t, std::int64_t> Locate(std::int64_t line) const;

  // Blocks are aligned for writes that bypass the system's cache.
  using Block = AlignedBlock;

  // The stream from blocks_start_ on, in memory; the last block is being
  // filled at write_.
  std::deque<Block> blocks_;
  std::vector<Block> spare_;
  std::int64_t blocks_start_ = 0;
  std::int64_t size_ = 0;
  std::int64_t count_ = 0;
  char* write_ = nullptr;
  std::size_t room_ = 0;
  std::uint64_t capacity_ = std::numeric_limits<std::uint64_t>::max();
  SparseIndex index_;

  // The files that hold the stream before blocks_start_, in order; the last
  // takes what the writer writes. Bytes before `final_end_` are in a placed
  // file and never written again.
  std::vector<Part> parts_;
  std::vector<os_file::Handle> scratch_;  // owned
  std::unique_ptr<FileReplacer> draft_;
  std::int64_t final_end_ = 0;
  std::unique_ptr<BackgroundWriter> writer_;
  // A file failed beneath the stream, or memory ran out: the lines stored
  // stay readable, and no more are taken.
  bool broken_ = false;

  // The save in progress.
  bool saving_ = false;
  bool save_whole_ = false;  // written whole at the end, not beside the lines
  std::string save_path_;
  std::string save_error_;  // its first failure, raised at the end

  // The line found last: its number, start and end.
  mutable std::int64_t found_line_ = -1;
  mutable std::int64_t found_start_ = 0;
  mutable std::int64_t found_end_ = 0;
};
