#pragma once

#include <cstdint>
#include <string>

#include "common/file_handle.h"

// The operating system's file services, behind one small interface so that
// each platform supplies its own implementation (os_file_posix.cpp,
// os_file_win32.cpp). Paths are UTF-8. Nothing here throws; a failure
// leaves its reason for LastErrorText. Handles, and Close, are in
// file_handle.h.
namespace os_file {

// How others may use a file while we hold it, where the platform has share
// modes: they may read, write and delete it. An input is never held alone,
// so one that another program holds open (a logger writing it, a viewer, a
// window showing it) is read all the same, and reading it keeps nobody out.
enum class Share { kReadWrite };

// Opens an existing regular file for reading. kInvalidHandle when it cannot
// be opened or is no regular file (a folder, a pipe, a device): such a file
// is refused before anything is read from it, so an open never waits.
Handle OpenRead(const std::string& path, Share share = Share::kReadWrite);

// Reads up to `count` bytes at `offset`; the number delivered, fewer at the
// end of the file, or -1 on failure.
std::int64_t ReadAt(Handle handle, std::int64_t offset, void* buffer, std::int64_t count);

// The size of an open file, or -1 when it cannot be told.
std::int64_t Size(Handle handle);

// A new file that is written, and read back, before it takes the place of
// a target. Where the system allows it, the draft has no name at all while
// it is written, and the system removes it by itself when it is closed or
// its process dies. Elsewhere it has a hidden name beside the target, made
// from the target's (".run1.log.anemconv-Xa81Qz.tmp" for "run1.log"), in
// `stand_in`; that file is created new, never taken over, and a process
// killed while it writes leaves it behind. No draft operation removes,
// renames or writes a file that it did not create.
struct Draft {
  FileHandle file;
  std::string stand_in;
};

// Makes a draft in the folder of `target`; false on failure.
bool CreateDraft(const std::string& target, Draft& draft);

// Makes a draft with a hidden name beside `target`, in `stand_in`, for a
// library that writes a file only by its name; false on failure, and where
// the files have no names for such a library (the in-memory ones).
bool CreateNamedDraft(const std::string& target, Draft& draft);

// Lets writes bypass the system's file cache (with `unbuffered`), or go
// through it again; false where the file system or platform cannot. While
// they bypass it, each write must be aligned to kUnbufferedAlignment in
// address, offset and size.
bool SetUnbuffered(Handle handle, bool unbuffered);
inline constexpr std::size_t kUnbufferedAlignment = 4096;

// Writes all of `size` bytes at `offset`; false on any failure (disk full
// included). Reads and writes at their own offsets may go on at once from
// different threads.
bool WriteAt(Handle handle, std::int64_t offset, const void* data, std::size_t size);

// Tells whether the writes so far have reached the file, as a close would,
// without closing it; false when some were lost.
bool CheckWrites(Handle handle);

// Whether a draft may take the place of a file that is already there.
enum class Placement { kReplace, kKeepExisting };

// What became of a draft that was to be placed.
enum class Placed { kPlaced, kTargetKept, kFailed };

// Puts the draft in the place of `target` in one step. With kReplace it
// replaces a regular file or a link there, keeping the owner and group
// where the process may and the permission bits but setuid, setgid and
// sticky of a file it replaces; a folder, a device or a write-protected
// file is not replaced (kFailed). With kKeepExisting it takes the name only
// where nothing has it, even when another process makes that name at the
// same time; kTargetKept when something had it: the draft then stays as it
// was, for DiscardDraft or ForgetDraftName. Once placed, where the system
// lets others replace a file that is open, the handle stays open and reads
// the placed file; elsewhere (Windows) it is closed and the file is read by
// its name. A process killed while it places a draft may leave it behind
// under a name as `stand_in` has.
Placed PlaceDraft(Draft& draft, const std::string& target,
                  Placement placement = Placement::kReplace);

// Closes a draft that was not placed and removes it.
void DiscardDraft(Draft& draft);

// Keeps a draft that will not be placed open for reading, but takes away
// any name it has, so that nothing of it stays once it is closed.
void ForgetDraftName(Draft& draft);

// A new file in the system's folder for temporary files, for writing and
// reading back, which the system removes when it is closed.
Handle CreateScratch();

// Description of the last failure of the calling thread, for messages
// ("No space left on device").
std::string LastErrorText();

}  // namespace os_file
