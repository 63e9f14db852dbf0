#include "common/input_file.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int64_t kAlignment = os_file::kUnbufferedAlignment;

// The windows of the files closed last on this thread, kept for the next
// files it reads: a batch then reads every file into memory that is
// already in place, rather than into new pages that the system has to find
// and clear for each file. Two, for a file read while another is open (a
// conversion as "Unknown" tries one type while the file is open for the
// other).
class KeptWindows {
 public:
  // A window of at least `size` bytes, and its size; none where none is
  // kept.
  std::pair<AlignedBlock, std::int64_t> Take(std::int64_t size) {
    for (Kept& kept : kept_) {
      if (kept.block && kept.size >= size)
        return {std::move(kept.block), std::exchange(kept.size, 0)};
    }
    return {AlignedBlock{}, 0};
  }
  // Keeps `block` of `size` bytes, in place of a smaller one where both are
  // kept.
  void Give(AlignedBlock block, std::int64_t size) {
    Kept& smallest = kept_[0].size <= kept_[1].size ? kept_[0] : kept_[1];
    if (size > smallest.size) smallest = {std::move(block), size};
  }

 private:
  struct Kept {
    AlignedBlock block;
    std::int64_t size = 0;
  };
  Kept kept_[2];
};

KeptWindows& Kept() {
  thread_local KeptWindows kept;
  return kept;
}

}  // namespace

InputFile::InputFile(const std::string& path, os_file::Share share, std::int64_t window)
    : file_(os_file::OpenRead(path, share)),
      largest_window_(std::clamp(window, kSmallestWindow, kLargestWindow)) {}

InputFile::InputFile(InputFile&& other) noexcept { *this = std::move(other); }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = std::move(other.file_);
    largest_window_ = other.largest_window_;
    limit_ = other.limit_;
    window_ = std::move(other.window_);
    window_capacity_ = std::exchange(other.window_capacity_, 0);
    window_block_size_ = std::exchange(other.window_block_size_, 0);
    window_start_ = std::exchange(other.window_start_, 0);
    window_size_ = std::exchange(other.window_size_, 0);
    position_ = std::exchange(other.position_, 0);
    far_ = std::move(other.far_);
    far_start_ = std::exchange(other.far_start_, 0);
    far_size_ = std::exchange(other.far_size_, 0);
    read_failed_ = std::exchange(other.read_failed_, false);
    failed_at_ = std::exchange(other.failed_at_, -1);
    failure_reason_ = std::move(other.failure_reason_);
  }
  return *this;
}

void InputFile::Close() {
  file_.Close();
  if (window_) Kept().Give(std::move(window_), window_block_size_);
  window_capacity_ = window_block_size_ = window_start_ = window_size_ = position_ = 0;
  far_.reset();
  far_start_ = far_size_ = 0;
}

std::int64_t InputFile::ReadSlow(void* out, std::int64_t count) {
  if (!IsOpen() || count < 0) return -1;
  auto* dest = static_cast<char*>(out);
  std::int64_t done = 0;
  // Large reads go straight to the caller's buffer.
  if (count >= largest_window_) {
    count = std::min(count, std::max<std::int64_t>(0, limit_ - position_));
    std::int64_t got = count == 0 ? 0 : ReadFromFile(position_, dest, count);
    if (got < 0) {
      NoteFailure(position_);
      return -1;
    }
    position_ += got;
    return got;
  }
  while (done < count) {
    std::int64_t offset = position_ - window_start_;
    if (position_ >= window_start_ && offset < window_size_) {
      std::int64_t take = std::min(count - done, window_size_ - offset);
      std::memcpy(dest + done, window_.get() + offset, static_cast<std::size_t>(take));
      done += take;
      position_ += take;
      continue;
    }
    std::int64_t got = FillWindow(position_);
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;
  }
  return done;
}

const std::uint8_t* InputFile::PeekSlow(std::int64_t count) {
  if (!IsOpen() || count < 0 || count > kSmallestWindow) return nullptr;
  FillWindow(position_);
  if (window_start_ + window_size_ < position_ + count) return nullptr;
  return reinterpret_cast<const std::uint8_t*>(window_.get() + (position_ - window_start_));
}

int InputFile::AtSlow(std::int64_t offset) {
  if (!IsOpen() || offset < 0) return -1;
  FillWindow(offset);
  if (offset >= window_start_ + window_size_) return -1;
  return static_cast<std::uint8_t>(window_[static_cast<std::size_t>(offset - window_start_)]);
}

int InputFile::FarAtSlow(std::int64_t offset) {
  if (!IsOpen() || offset < 0 || offset >= limit_) return -1;
  if (!far_) far_ = NewAlignedBlock(static_cast<std::size_t>(kSmallestWindow));
  far_start_ = offset / kAlignment * kAlignment;
  const std::int64_t got = ReadFromFile(far_start_, far_.get(), kSmallestWindow);
  far_size_ = std::clamp<std::int64_t>(got, 0, std::max<std::int64_t>(0, limit_ - far_start_));
  if (got < 0) NoteFailure(offset);
  if (offset >= far_start_ + far_size_) return -1;
  return static_cast<std::uint8_t>(far_[static_cast<std::size_t>(offset - far_start_)]);
}

std::int64_t InputFile::ReadAt(std::int64_t offset, void* out, std::int64_t count) {
  auto* dest = static_cast<std::uint8_t*>(out);
  std::int64_t done = 0;
  while (done < count) {
    std::span<const std::uint8_t> ahead = Ahead(offset + done);
    if (ahead.empty()) break;
    auto take = static_cast<std::size_t>(
        std::min<std::int64_t>(count - done, static_cast<std::int64_t>(ahead.size())));
    std::memcpy(dest + done, ahead.data(), take);
    done += static_cast<std::int64_t>(take);
  }
  return done;
}

std::int64_t InputFile::FillWindow(std::int64_t offset) {
  if (!window_) {
    // A small file needs no more than its size; a file that grows while it
    // is read still reads right, in more steps.
    std::int64_t size = os_file::Size(file_.Get());
    window_capacity_ = size < 0 ? largest_window_
                                : std::clamp(size + kAlignment, kSmallestWindow, largest_window_);
    window_capacity_ = (window_capacity_ + kAlignment - 1) / kAlignment * kAlignment;
    // A window kept from an earlier file may be larger: only the capacity
    // is read into it at a time all the same.
    auto [kept, kept_size] = Kept().Take(window_capacity_);
    if (kept) {
      window_ = std::move(kept);
      window_block_size_ = kept_size;
    } else {
      window_ = NewAlignedBlock(static_cast<std::size_t>(window_capacity_));
      window_block_size_ = window_capacity_;
    }
  }
  // The window starts at the aligned offset at or before `offset`, and
  // holds no byte at or past the limit.
  const std::int64_t start = offset / kAlignment * kAlignment;
  std::int64_t got = offset >= limit_ ? 0 : ReadFromFile(start, window_.get(), window_capacity_);
  window_start_ = start;
  window_size_ = std::clamp<std::int64_t>(got, 0, std::max<std::int64_t>(0, limit_ - start));
  if (got < 0) NoteFailure(offset);
  // Failed, too, when the bytes asked for begin where a read failed.
  read_failed_ = got < 0 || (failed_at_ >= 0 && offset >= failed_at_ &&
                             offset >= window_start_ + window_size_);
  return got < 0 ? got : std::max<std::int64_t>(0, window_start_ + window_size_ - offset);
}

std::int64_t InputFile::ReadFromFile(std::int64_t offset, void* out, std::int64_t count) {
  const std::int64_t got = os_file::ReadAt(file_.Get(), offset, out, count);
  // A read that comes back short ends at the end of the file, or at a byte
  // that cannot be read: a read from there tells which.
  if (got > 0 && got < count && offset + got < limit_) {
    char probe;
    if (os_file::ReadAt(file_.Get(), offset + got, &probe, 1) < 0) NoteFailure(offset + got);
  }
  return got;
}

void InputFile::NoteFailure(std::int64_t offset) {
  if (failed_at_ >= 0) return;
  failure_reason_ = os_file::LastErrorText();
  failed_at_ = offset;
}
