/*
 * Keeps a small file system in two static maps: paths to shared byte strings, and handles to open
 * entries that point at the same strings. The memory_files functions let a fuzz target place and
 * look up files, while the os_file functions work on that same path table. Because a handle holds
 * its own reference to the bytes, dropping or renaming a path does not invalidate handles already
 * open on it.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "common/os_file.h"
#include "memory_files.h"

namespace {

struct Open {
  // Shared with the path table, so bytes appended through a writing handle show at once under the
  // path.
  std::shared_ptr<std::string> bytes;
  bool writing;
};

std::map<std::string, std::shared_ptr<std::string>>& Files() {
  static std::map<std::string, std::shared_ptr<std::string>> files;
  return files;
}

std::map<os_file::Handle, Open>& Handles() {
  static std::map<os_file::Handle, Open> handles;
  return handles;
}

// Numbers run upward from 100 and are not reused, so a handle that was closed stays unknown
// instead of reaching a later file.
os_file::Handle NewHandle(std::shared_ptr<std::string> bytes, bool writing) {
  static os_file::Handle next = 100;
  Handles()[next] = {std::move(bytes), writing};
  return next++;
}

Open* Find(os_file::Handle handle) {
  auto found = Handles().find(handle);
  return found == Handles().end() ? nullptr : &found->second;
}

}  // namespace

namespace memory_files {

// Installs a new string instead of changing the old one, so a handle opened earlier goes on
// reading the earlier bytes.
void Put(const std::string& path, const std::string& bytes) {
  Files()[path] = std::make_shared<std::string>(bytes);
}

// The pointer is borrowed: it lasts only while the path table or an open handle still holds the
// string.
const std::string* Find(const std::string& path) {
  auto found = Files().find(path);
  return found == Files().end() ? nullptr : found->second.get();
}

std::size_t Count() { return Files().size(); }

void Clear() { Files().clear(); }

}  // namespace memory_files

namespace os_file {

Handle OpenRead(const std::string& path, Share) {
  auto found = Files().find(path);
  return found == Files().end() ? kInvalidHandle : NewHandle(found->second, false);
}

// Reads short at the end: with 10 bytes, offset 8 and count 4 give 2, and offset 10 gives 0. An
// unknown handle or a negative argument gives -1.
std::int64_t ReadAt(Handle handle, std::int64_t offset, void* buffer, std::int64_t count) {
  Open* open = Find(handle);
  if (!open || offset < 0 || count < 0) return -1;
  const std::string& bytes = *open->bytes;
  if (static_cast<std::uint64_t>(offset) >= bytes.size()) return 0;
  std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(count), bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, take);
  return static_cast<std::int64_t>(take);
}

std::int64_t Size(Handle handle) {
  Open* open = Find(handle);
  return open ? static_cast<std::int64_t>(open->bytes->size()) : -1;
}

// Refuses a path that exists, and the new empty file is visible under its path before anything is
// written.
Handle CreateNew(const std::string& path, bool) {
  if (Files().count(path)) return kInvalidHandle;
  auto bytes = std::make_shared<std::string>();
  Files()[path] = bytes;
  return NewHandle(bytes, true);
}

bool EndUnbuffered(Handle) { return true; }

bool WriteAll(Handle handle, const void* data, std::size_t size) {
  Open* open = Find(handle);
  if (!open || !open->writing) return false;
  open->bytes->append(static_cast<const char*>(data), size);
  return true;
}

bool Close(Handle handle) { return Handles().erase(handle) == 1; }

// A file already at the target path is replaced in the table; the moved string itself is not
// copied.
bool Replace(const std::string& from, const std::string& to) {
  auto found = Files().find(from);
  if (found == Files().end()) return false;
  Files()[to] = found->second;
  Files().erase(from);
  return true;
}

bool Remove(const std::string& path) { return Files().erase(path) == 1; }

std::string LastErrorText() { return "no such file"; }

}  // namespace os_file
