#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/aligned_block.h"
#include "common/os_file.h"

class BackgroundWriter;
class FileReplacer;

// Writes lines of text, each followed by CR LF, to a file that takes the
// place of its target only when it is whole: a ".log" or a table. The lines
// are made in a small stage that stays in the processor's cache, then moved
// on into blocks around that cache; once a file outgrows its first block, a
// thread of its own writes the blocks while more lines come, bypassing the
// system's file cache where it can. A file that fits in one block is
// written when it is finished, with no thread and no large pages: a batch
// of small files costs little more than their bytes. A few blocks at most
// are in memory at once. Nothing is read back. A writer that is not
// committed leaves any earlier file of the target's name as it was.
class TextFileWriter {
 public:
  // Makes the draft beside `target`. Raises "Cannot create file TARGET
  // (reason)".
  explicit TextFileWriter(std::string target);
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  // Appends `line` and a CR LF. Raises "Cannot write file TARGET (reason)"
  // once a write of the file has failed; nothing more is written then.
  void Append(std::string_view line) {
    if (line.size() + 2 > room_) MoveStaged(false);
    if (line.size() + 2 <= room_) {
      // An empty view may hold no pointer at all, which memcpy must not get.
      if (!line.empty()) std::memcpy(write_, line.data(), line.size());
      EndLine(line.size());
      return;
    }
    AppendSlow(line);
  }

  // Appends the line that `write(out)` writes at `out` (it returns the end
  // of the line and may store up to `max_size` bytes there, scratch past
  // that end included), and a CR LF: the same as Append of that text,
  // without a copy where it fits in place.
  template <class Write>
  void AppendWritten(std::size_t max_size, Write write) {
    if (max_size + 2 > room_) MoveStaged(false);
    if (max_size + 2 <= room_) {
      EndLine(static_cast<std::size_t>(write(write_) - write_));
      return;
    }
    std::string line(max_size, '\0');
    line.resize(static_cast<std::size_t>(write(line.data()) - line.data()));
    AppendSlow(line);
  }

  // Writes every line out and waits until they are; raises "Cannot write
  // file TARGET (reason)" when a write failed. Nothing may be appended
  // after it: its memory and its thread go, and only the draft stays open,
  // so that many finished writers awaiting Commit cost little.
  void Finish();

  // Puts the file in place of the target, once every line has been written;
  // true when it is there. With kKeepExisting it takes the target's name
  // only where nothing has it: false when something had it, which stays as
  // it was. Raises "Cannot write file TARGET (reason)" when a write failed,
  // and the errors of FileReplacer::Commit.
  bool Commit(os_file::Placement placement = os_file::Placement::kReplace);

  const std::string& Target() const { return target_; }
  // Bytes appended: the lines with their CR LF.
  std::int64_t Size() const {
    return size_ + static_cast<std::int64_t>(filled_) + (write_ - stage_.get());
  }

 private:
  void EndLine(std::size_t size) {
    write_[size] = '\r';
    write_[size + 1] = '\n';
    write_ += size + 2;
    room_ -= size + 2;
  }
  void AppendSlow(std::string_view line);
  void Store(const char* data, std::size_t size);
  // Moves the staged text on into blocks: all of it, or all but the bytes
  // past its last whole cache line, which stay at the start of the stage.
  void MoveStaged(bool all);
  // Hands the full block to the writer (started with the first) and takes
  // a free one.
  void NextBlock();
  // Writes `size` bytes at `offset` of the draft; false, with the reason in
  // `reason`, when that failed.
  bool WriteOut(std::int64_t offset, const char* data, std::size_t size, std::string& reason);
  void RaiseIfFailed() const;

  std::string target_;
  std::unique_ptr<FileReplacer> file_;
  // Blocks handed to the writer, oldest first, and blocks free for use.
  std::deque<AlignedBlock> written_;
  std::int64_t written_start_ = 0;  // stream offset of the first of them
  std::vector<AlignedBlock> spare_;
  AlignedBlock block_;     // being filled
  std::int64_t size_ = 0;  // bytes handed to the writer
  bool finished_ = false;
  // After Finish: the writer's failure, where one happened.
  bool failed_ = false;
  std::string failure_;
  std::size_t filled_ = 0;  // bytes in block_
  AlignedBlock stage_;      // where lines are made
  char* write_ = nullptr;   // in stage_
  std::size_t room_ = 0;    // left in stage_
  // Whole blocks are written bypassing the system's cache.
  bool unbuffered_ = false;
  // Goes first, so that it stops before the blocks it writes go; made when
  // the first block is full.
  std::unique_ptr<BackgroundWriter> writer_;
};
