#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "common/os_file.h"

namespace os_file {

namespace {

std::wstring Wide(const std::string& path) {
  if (path.empty()) return {};
  int size =
      ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
  return wide;
}

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

Handle OpenRead(const std::string& path, Share share) {
  DWORD mode = share == Share::kNone ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, mode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<Handle>(file);
}

std::int64_t ReadAt(Handle handle, std::int64_t offset, void* buffer, std::int64_t count) {
  if (handle == kInvalidHandle || offset < 0 || count < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    std::uint64_t position = static_cast<std::uint64_t>(offset + done);
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD ask = static_cast<DWORD>(std::min<std::int64_t>(count - done, 1 << 30));
    DWORD got = 0;
    if (!::ReadFile(Native(handle), out + done, ask, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::int64_t Size(Handle handle) {
  LARGE_INTEGER size;
  if (handle == kInvalidHandle || !::GetFileSizeEx(Native(handle), &size)) return -1;
  return size.QuadPart;
}

Handle CreateNew(const std::string& path, bool) {
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? kInvalidHandle : reinterpret_cast<Handle>(file);
}

bool EndUnbuffered(Handle) { return true; }

bool WriteAll(Handle handle, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    DWORD put = 0;
    if (!::WriteFile(Native(handle), in, ask, &put, nullptr) || put == 0) return false;
    in += put;
    size -= put;
  }
  return true;
}

bool Close(Handle handle) {
  if (handle == kInvalidHandle) return true;
  return ::CloseHandle(Native(handle)) != 0;
}

bool Replace(const std::string& from, const std::string& to) {
  // A folder or a read-only file of the target's name makes the move fail.
  return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool Remove(const std::string& path) { return ::DeleteFileW(Wide(path).c_str()) != 0; }

std::string LastErrorText() {
  DWORD code = ::GetLastError();
  char* text = nullptr;
  DWORD size = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = size ? std::string(text, size) : "error " + std::to_string(code);
  if (text) ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

}  // namespace os_file
