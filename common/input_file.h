#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "common/aligned_block.h"
#include "common/os_file.h"

// A file opened for reading through a handle, with the handle services the
// converters expect: read returns the bytes delivered, seek returns the new
// position or -1. Reads are served from a read-ahead window, so small reads
// and seeks back and forth cost no system call; bytes at any offset can be
// looked at in the window too. This is the one way the system reads ahead
// in a file. Move-only; the destructor closes the file, so every way out of
// a conversion closes it. Reads check their lengths, so a file that shrinks
// or changes while it is open only reads shorter.
class InputFile {
 public:
  enum class Origin { kStart, kCurrent };
  static constexpr std::int64_t kLargestWindow = 1 << 20;

  InputFile() = default;
  // Opens an existing file read-only, with a read-ahead window of at most
  // `window` bytes. A file that cannot be opened gives an invalid object,
  // not an error.
  explicit InputFile(const std::string& path, os_file::Share share = os_file::Share::kReadWrite,
                     std::int64_t window = kLargestWindow);
  ~InputFile() { Close(); }
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool IsOpen() const { return static_cast<bool>(file_); }

  // Reads up to `count` bytes at the position and moves past them. Returns
  // the number delivered (fewer at the end of the file), or -1 when nothing
  // could be read because of a failure or an invalid handle.
  std::int64_t Read(void* out, std::int64_t count) {
    if (count >= 0 && position_ >= window_start_ &&
        position_ + count <= window_start_ + window_size_) {
      std::memcpy(out, window_.get() + (position_ - window_start_),
                  static_cast<std::size_t>(count));
      position_ += count;
      return count;
    }
    return ReadSlow(out, count);
  }

  // The `count` bytes at the position, without moving it: a pointer into
  // the read-ahead window, valid until the next read or peek. Null when
  // fewer than `count` bytes can be read there (end of file, a failure);
  // `count` is at most 4096.
  const std::uint8_t* Peek(std::int64_t count) {
    if (position_ >= window_start_ && position_ + count <= window_start_ + window_size_) {
      return reinterpret_cast<const std::uint8_t*>(window_.get() + (position_ - window_start_));
    }
    return PeekSlow(count);
  }

  // Moves the position; returns the new position, or -1 (position unchanged)
  // for an invalid handle or a position before the start of the file.
  std::int64_t Seek(std::int64_t offset, Origin origin) {
    if (!IsOpen()) return -1;
    std::int64_t target = origin == Origin::kStart ? offset : position_ + offset;
    if (target < 0) return -1;
    position_ = target;
    return target;
  }

  std::int64_t Position() const { return position_; }

  // The byte at `offset`, or -1 when the file holds none there or cannot be
  // read; the position does not move.
  int At(std::int64_t offset) {
    if (offset >= window_start_ && offset < window_start_ + window_size_)
      return static_cast<std::uint8_t>(window_[static_cast<std::size_t>(offset - window_start_)]);
    return AtSlow(offset);
  }

  // The byte at `offset`, as At gives it, but read through a small window
  // of its own where the read-ahead window does not hold it: a look far
  // ahead leaves that window where it is.
  int FarAt(std::int64_t offset) {
    if (offset >= window_start_ && offset < window_start_ + window_size_)
      return static_cast<std::uint8_t>(window_[static_cast<std::size_t>(offset - window_start_)]);
    if (offset >= far_start_ && offset < far_start_ + far_size_)
      return static_cast<std::uint8_t>(far_[static_cast<std::size_t>(offset - far_start_)]);
    return FarAtSlow(offset);
  }

  // The bytes from `offset` on that the window holds: at least one, unless
  // the file holds none there. Valid until the next read; the position does
  // not move.
  std::span<const std::uint8_t> Ahead(std::int64_t offset) {
    if (At(offset) < 0) return {};
    auto at = static_cast<std::size_t>(offset - window_start_);
    return {reinterpret_cast<const std::uint8_t*>(window_.get()) + at,
            static_cast<std::size_t>(window_size_) - at};
  }

  // Whether the last read from the file failed (rather than met the end).
  bool ReadFailed() const { return read_failed_; }
  // The first read that failed since the file was opened: the offset of the
  // first byte it did not deliver, and the system's reason. An offset of -1:
  // none failed.
  std::int64_t FailedAt() const { return failed_at_; }
  const std::string& FailureReason() const { return failure_reason_; }

  // Takes no byte at or past `end` from the file from now on, as if the file
  // ended there: for a file that is still being written beyond `end`.
  void LimitTo(std::int64_t end) { limit_ = end; }

  // Copies up to `count` bytes at `offset` into `out`; the number copied,
  // fewer at the end of the file or on a failure. The position does not move.
  std::int64_t ReadAt(std::int64_t offset, void* out, std::int64_t count);

  // The size of the file now, or -1 when it cannot be told.
  std::int64_t Size() const { return os_file::Size(file_.Get()); }

  void Close();

 private:
  static constexpr std::int64_t kSmallestWindow = 4096;

  std::int64_t ReadSlow(void* out, std::int64_t count);
  const std::uint8_t* PeekSlow(std::int64_t count);
  int AtSlow(std::int64_t offset);
  int FarAtSlow(std::int64_t offset);
  // Reads the window full from `offset` on; returns what the read returned
  // (-1 on failure, the window then empty).
  std::int64_t FillWindow(std::int64_t offset);
  // Reads up to `count` bytes of the file at `offset`, as os_file::ReadAt;
  // a read that stops short of `count` at a byte that cannot be read notes
  // that failure.
  std::int64_t ReadFromFile(std::int64_t offset, void* out, std::int64_t count);
  // Notes a read that failed at `offset`, unless one failed before.
  void NoteFailure(std::int64_t offset);

  FileHandle file_;
  std::int64_t largest_window_ = kLargestWindow;
  std::int64_t limit_ = INT64_MAX;
  bool read_failed_ = false;
  std::int64_t failed_at_ = -1;
  std::string failure_reason_;
  // Aligned, and read at aligned offsets, so that a file that bypasses the
  // system's cache reads too.
  AlignedBlock window_;
  std::int64_t window_capacity_ = 0;    // the bytes read into it at a time
  std::int64_t window_block_size_ = 0;  // its size, which may be more
  std::int64_t window_start_ = 0;
  std::int64_t window_size_ = 0;
  std::int64_t position_ = 0;
  // The small window of FarAt, likewise aligned.
  AlignedBlock far_;
  std::int64_t far_start_ = 0;
  std::int64_t far_size_ = 0;
};
