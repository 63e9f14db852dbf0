#include "common/input_file.h"

#include <algorithm>
#include <utility>

InputFile::InputFile(const std::string& path, os_file::Share share)
    : handle_(os_file::OpenRead(path, share)) {}

InputFile::InputFile(InputFile&& other) noexcept { *this = std::move(other); }

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, os_file::kInvalidHandle);
    window_ = std::move(other.window_);
    window_capacity_ = std::exchange(other.window_capacity_, 0);
    window_start_ = std::exchange(other.window_start_, 0);
    window_size_ = std::exchange(other.window_size_, 0);
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

void InputFile::Close() {
  if (IsOpen()) os_file::Close(std::exchange(handle_, os_file::kInvalidHandle));
  window_.reset();
  window_capacity_ = window_start_ = window_size_ = position_ = 0;
}

std::int64_t InputFile::ReadSlow(void* out, std::int64_t count) {
  if (!IsOpen() || count < 0) return -1;
  auto* dest = static_cast<char*>(out);
  std::int64_t done = 0;
  // Large reads go straight to the caller's buffer.
  if (count >= kWindowSize) {
    std::int64_t got = os_file::ReadAt(handle_, position_, dest, count);
    if (got < 0) return -1;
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
    std::int64_t got = FillWindow();
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;
  }
  return done;
}

const std::uint8_t* InputFile::PeekSlow(std::int64_t count) {
  if (!IsOpen() || count < 0 || count > kSmallestWindow) return nullptr;
  FillWindow();
  if (window_size_ < count) return nullptr;
  return reinterpret_cast<const std::uint8_t*>(window_.get());
}

std::int64_t InputFile::FillWindow() {
  if (!window_) {
    // A small file needs no more than its size; a file that grows while it
    // is read still reads right, in more steps.
    std::int64_t size = os_file::Size(handle_);
    window_capacity_ = size < 0 ? kWindowSize : std::clamp(size, kSmallestWindow, kWindowSize);
    window_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(window_capacity_));
  }
  std::int64_t got = os_file::ReadAt(handle_, position_, window_.get(), window_capacity_);
  window_start_ = position_;
  window_size_ = got < 0 ? 0 : got;
  return got;
}
