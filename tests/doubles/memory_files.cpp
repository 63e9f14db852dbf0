/*
 * Serves the os_file calls from a map of named byte strings and lets planned faults make them
 * fail. A handle and a name can share one string: OpenRead hands out the named file's own bytes,
 * while drafts and scratch files write to strings without a name until PlaceDraft enters a draft's
 * string in the map. Faults are looked up during each call, so a plan made later also affects
 * handles already open. A failure's text is kept per thread for LastErrorText.
 */
#include "memory_files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "common/os_file.h"

namespace {

struct Open {
  std::shared_ptr<std::string> bytes;
  bool writing;
  // Set only under a planned cut, by the first read that finds the file longer than the cut; other
  // reads leave it false.
  bool read_yet = false;
  bool scratch = false;  // in the folder for temporary files, not beside the input
};

// A background save writes from a thread of its own: every operation holds
// the lock.
struct State {
  // Recursive because resetting a draft under the lock can close the file it held, and Close locks
  // again on the same thread.
  std::recursive_mutex mutex;
  std::map<std::string, std::shared_ptr<std::string>> files;
  std::map<os_file::Handle, Open> handles;
  memory_files::Faults faults;
  // Counts up and is not reset by Clear, so a stale handle finds no entry instead of another
  // file's.
  os_file::Handle next = 100;
};

State& The() {
  static State state;
  return state;
}

os_file::Handle NewHandle(std::shared_ptr<std::string> bytes, bool writing) {
  os_file::Handle handle = The().next++;
  The().handles[handle] = {std::move(bytes), writing};
  return handle;
}

// The caller must hold the lock. The pointer leads into the map and is good until that handle is
// erased; adding other handles does not move it.
Open* Find(os_file::Handle handle) {
  auto found = The().handles.find(handle);
  return found == The().handles.end() ? nullptr : &found->second;
}

}  // namespace

namespace memory_files {

// Puts a new string under the name, so handles opened on the former one still read the former
// bytes.
void Put(const std::string& path, const std::string& bytes) {
  std::lock_guard lock(The().mutex);
  The().files[path] = std::make_shared<std::string>(bytes);
}

// The lock ends with the call, but the pointer stays usable only until the name is replaced or
// cleared.
const std::string* Find(const std::string& path) {
  std::lock_guard lock(The().mutex);
  auto found = The().files.find(path);
  return found == The().files.end() ? nullptr : found->second.get();
}

std::size_t Count() {
  std::lock_guard lock(The().mutex);
  return The().files.size();
}

std::size_t OpenCount() {
  std::lock_guard lock(The().mutex);
  return The().handles.size();
}

// Handles stay open, which is why tests compare OpenCount with a count taken beforehand.
void Clear() {
  std::lock_guard lock(The().mutex);
  The().files.clear();
  The().faults = {};
}

void Plan(const Faults& faults) {
  std::lock_guard lock(The().mutex);
  The().faults = faults;
}

}  // namespace memory_files

namespace os_file {

namespace {

thread_local std::string failure_text;

// Returns false so that callers can write "return Fail(...)" or "ok || Fail(...)", which sets the
// text only on failure.
bool Fail(const char* reason) {
  failure_text = reason;
  return false;
}

}  // namespace

Handle OpenRead(const std::string& path, Share) {
  std::lock_guard lock(The().mutex);
  auto found = The().files.find(path);
  if (found == The().files.end()) {
    Fail("No such file or directory");
    return kInvalidHandle;
  }
  memory_files::Faults& faults = The().faults;
  const bool failing = faults.opens_failing > 0;
  // A missing file returned earlier and uses up no planned failure. With 1 planned, the first open
  // of an existing file fails and the second succeeds.
  if (failing) --faults.opens_failing;
  if (faults.open_fails || failing) {
    Fail("Permission denied");
    return kInvalidHandle;
  }
  return NewHandle(found->second, false);
}

std::int64_t ReadAt(Handle handle, std::int64_t offset, void* buffer, std::int64_t count) {
  std::lock_guard lock(The().mutex);
  Open* open = Find(handle);
  if (!open || offset < 0 || count < 0) return -1;
  std::string& bytes = *open->bytes;
  const memory_files::Faults& faults = The().faults;
  if (!open->writing && !open->read_yet && faults.shrinks_to >= 0 &&
      bytes.size() > static_cast<std::size_t>(faults.shrinks_to)) {
    open->read_yet = true;
    // This read still sees the whole file; the next ones see it cut.
  } else if (!open->writing && open->read_yet && faults.shrinks_to >= 0) {
    // Cuts the shared string itself, so Size and Find see it too. With a cut to 100, a file of 300
    // bytes gives its first read all 300; a later read at 200 returns 0.
    bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(faults.shrinks_to)));
  }
  std::int64_t end = static_cast<std::int64_t>(bytes.size());
  if (faults.read_fails_at >= 0) {
    if (offset >= faults.read_fails_at) {
      Fail("Input/output error");
      return -1;
    }
    // Reads stop short at the failing byte before one fails. With 8195 planned, 8192 bytes asked
    // for at 4096 give 4099, and the next read, at 8195, returns -1.
    end = std::min(end, faults.read_fails_at);
  }
  if (offset >= end) return 0;
  std::int64_t take = std::min(count, end - offset);
  std::memcpy(buffer, bytes.data() + offset, static_cast<std::size_t>(take));
  return take;
}

std::int64_t Size(Handle handle) {
  std::lock_guard lock(The().mutex);
  Open* open = Find(handle);
  return open ? static_cast<std::int64_t>(open->bytes->size()) : -1;
}

// Drafts have no name until they are placed: they are not among the files.
bool CreateDraft(const std::string&, Draft& draft) {
  std::lock_guard lock(The().mutex);
  // Emptied before the fault is checked, so a failed creation leaves no earlier file in the draft.
  draft = {};
  if (The().faults.create_fails) return Fail("Permission denied");
  draft.file = FileHandle(NewHandle(std::make_shared<std::string>(), true));
  return true;
}

// A file in memory has no name that a library could write it by.
bool CreateNamedDraft(const std::string&, Draft& draft) {
  draft = {};
  return Fail("Operation not supported");
}

bool SetUnbuffered(Handle, bool unbuffered) { return !unbuffered; }

bool WriteAt(Handle handle, std::int64_t offset, const void* data, std::size_t size) {
  std::lock_guard lock(The().mutex);
  Open* open = Find(handle);
  if (!open || !open->writing || offset < 0) return Fail("Bad file descriptor");
  std::string& bytes = *open->bytes;
  auto at = static_cast<std::size_t>(offset);
  std::int64_t room = open->scratch ? -1 : The().faults.disk_room;
  std::size_t end = at + size;
  bool fits = room < 0 || end <= static_cast<std::size_t>(room);
  // With room for 50, writing 30 bytes at 40 stores the first 10 and still fails. The max keeps
  // end - at from wrapping below zero when the offset is already past the room.
  if (!fits) end = std::max(at, static_cast<std::size_t>(room));
  if (bytes.size() < end) bytes.resize(end);
  std::memcpy(bytes.data() + at, data, end - at);
  return fits || Fail("No space left on device");
}

// Reports planned lost writes while the handle stays open, so they can be known before the draft
// is placed.
bool CheckWrites(Handle handle) {
  std::lock_guard lock(The().mutex);
  Open* open = Find(handle);
  if (!open) return Fail("Bad file descriptor");
  return !(open->writing && The().faults.close_fails) || Fail("Input/output error");
}

Placed PlaceDraft(Draft& draft, const std::string& target, Placement placement) {
  std::lock_guard lock(The().mutex);
  Open* open = Find(draft.file.Get());
  if (!open) {
    Fail("Bad file descriptor");
    return Placed::kFailed;
  }
  // Keeping the target is not a failure: it is decided before the planned fault and sets no text.
  if (placement == Placement::kKeepExisting && The().files.count(target))
    return Placed::kTargetKept;
  if (The().faults.replace_fails) {
    Fail("Permission denied");
    return Placed::kFailed;
  }
  // The name takes the draft's own string, not a copy, and the draft's handle stays open on it.
  The().files[target] = open->bytes;
  return Placed::kPlaced;
}

void ForgetDraftName(Draft&) {}

void DiscardDraft(Draft& draft) {
  std::lock_guard lock(The().mutex);
  // Release empties the draft first, so the reset below has nothing to close. Bytes already placed
  // live on under their name.
  The().handles.erase(draft.file.Release());
  draft = {};
}

Handle CreateScratch() {
  std::lock_guard lock(The().mutex);
  if (The().faults.scratch_fails) {
    Fail("No space left on device");
    return kInvalidHandle;
  }
  Handle handle = NewHandle(std::make_shared<std::string>(), true);
  The().handles[handle].scratch = true;
  return handle;
}

bool Close(Handle handle) {
  if (handle == kInvalidHandle) return true;
  std::lock_guard lock(The().mutex);
  Open* open = Find(handle);
  // Worked out before the erase, which destroys the entry that open points to. The handle is gone
  // even when lost writes are reported.
  bool lost = open && open->writing && The().faults.close_fails;
  The().handles.erase(handle);
  if (!open) return Fail("Bad file descriptor");
  return !lost || Fail("Input/output error");
}

std::string LastErrorText() { return failure_text; }

}  // namespace os_file
