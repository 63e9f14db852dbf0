#pragma once

#include <cstdint>
#include <utility>

// An open file of the operating system, and the one object that owns it.
// The file layer (os_file.h) opens and uses such handles; its platform
// file supplies Close.
namespace os_file {

using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// Closes a handle; false when the close reports a failure (lost writes).
bool Close(Handle handle);

}  // namespace os_file

// Owns an open file and closes it when it goes, on every path. Move-only:
// a handle has one owner at a time.
class FileHandle {
 public:
  FileHandle() = default;
  // Takes `handle` (kInvalidHandle: none) into the object's care.
  explicit FileHandle(os_file::Handle handle) : handle_(handle) {}
  ~FileHandle() { os_file::Close(handle_); }
  FileHandle(FileHandle&& other) noexcept : handle_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      os_file::Close(handle_);
      handle_ = other.Release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // The handle, still owned here; kInvalidHandle when there is none.
  os_file::Handle Get() const { return handle_; }
  // Whether a file is held.
  explicit operator bool() const { return handle_ != os_file::kInvalidHandle; }

  // Hands the handle over to the caller, who closes it; none is held after.
  os_file::Handle Release() { return std::exchange(handle_, os_file::kInvalidHandle); }
  // Closes the file now; false when the close reports lost writes. None is
  // held after, either way; true when none was.
  bool Close() { return os_file::Close(Release()); }

 private:
  os_file::Handle handle_ = os_file::kInvalidHandle;
};
