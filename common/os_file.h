#pragma once

#include <cstdint>
#include <string>

// The operating system's file services, behind one small interface so that
// each platform supplies its own implementation (os_file_posix.cpp,
// os_file_win32.cpp). Paths are UTF-8. Nothing here throws.
namespace os_file {

using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// Whether others may open a file while we hold it, where the platform has
// share modes: kNone also fails the open when someone else holds the file.
enum class Share { kNone, kReadWrite };

// Opens an existing file for reading. kInvalidHandle when it cannot be opened.
Handle OpenRead(const std::string& path, Share share = Share::kReadWrite);

// Reads up to `count` bytes at `offset`; the number delivered, fewer at the
// end of the file, or -1 on failure.
std::int64_t ReadAt(Handle handle, std::int64_t offset, void* buffer, std::int64_t count);

// The size of an open file, or -1 when it cannot be told.
std::int64_t Size(Handle handle);

// Creates a file that must not exist yet, for writing. kInvalidHandle on
// failure. With `unbuffered`, writes bypass the system's file cache where
// the platform allows it; each write must then be aligned to
// kUnbufferedAlignment in address and size, until EndUnbuffered.
Handle CreateNew(const std::string& path, bool unbuffered = false);
inline constexpr std::size_t kUnbufferedAlignment = 4096;

// Lets the writes that follow go through the file cache again.
bool EndUnbuffered(Handle handle);

// Writes all of `size` bytes; false on any failure (disk full included).
bool WriteAll(Handle handle, const void* data, std::size_t size);

// Closes a handle; false when the close reports a failure (lost writes).
bool Close(Handle handle);

// Puts `from` in place of `to` in one step, replacing a regular file or a
// link there; a folder, a device or a write-protected file is not replaced.
bool Replace(const std::string& from, const std::string& to);

bool Remove(const std::string& path);

// Description of the last failure of the calling thread, for messages.
std::string LastErrorText();

}  // namespace os_file
