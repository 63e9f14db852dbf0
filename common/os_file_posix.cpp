#include "common/os_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "common/draft_name.h"

namespace os_file {

namespace {

// The reason of the calling thread's last failure.
thread_local std::string failure_text;

bool Fail(int error) {
  errno = error;
  failure_text = std::strerror(error);
  return false;
}

bool FailWith(const char* text) {
  failure_text = text;
  return false;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return nullptr;  // errno says it: "Is a directory"
  if (S_ISFIFO(mode)) return "not a regular file but a pipe";
  if (S_ISSOCK(mode)) return "not a regular file but a socket";
  if (S_ISCHR(mode)) return "not a regular file but a character device";
  if (S_ISBLK(mode)) return "not a regular file but a block device";
  return "not a regular file";
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The folder part of a path, with its separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The hidden name of a draft of `target` beside it, with a random part.
std::string DraftPath(const std::string& target, std::mt19937_64& random) {
  const std::string folder = FolderOf(target);
  return folder + DraftName(std::string_view(target).substr(folder.size()), random());
}

// The random source of the calling thread's draft names, seeded again in
// a process made by fork, which would otherwise draw the same names.
std::mt19937_64& ThreadRandom() {
  static thread_local pid_t seeded_in = 0;
  static thread_local std::mt19937_64 random;
  if (seeded_in != ::getpid()) {
    seeded_in = ::getpid();
    std::random_device device;
    random.seed((std::uint64_t{device()} << 32) ^ device() ^ static_cast<std::uint64_t>(seeded_in));
  }
  return random;
}

// Names are tried so often before a folder is taken to be full of them.
constexpr int kNameAttempts = 64;

// Links a nameless file to `name`; fails with EEXIST when something has it.
bool LinkNameless(int fd, const std::string& name) {
#ifdef AT_EMPTY_PATH
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
#endif
  // Without the privilege that an empty path needs, the file is named
  // through its descriptor's link.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Only a regular file (or a link, itself replaced) may stand in the way: a
// folder, a device or a write-protected file of the target's name stays.
// The draft `fd` takes the owner and group of a file it will replace where
// the process may, and its permission bits but setuid, setgid and sticky.
bool TakeOverFrom(const std::string& target, int fd) {
  struct stat info;
  if (::lstat(target.c_str(), &info) != 0) return errno == ENOENT || Fail(errno);
  if (S_ISLNK(info.st_mode)) return true;
  if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(info.st_mode)) return FailWith(KindOf(info.st_mode));
  if (::access(target.c_str(), W_OK) != 0) return Fail(errno);
  // Only a privileged process may give a file away; the group alone may
  // still be one of the process's own.
  if (::fchown(fd, info.st_uid, info.st_gid) != 0) (void)::fchown(fd, -1, info.st_gid);
  // A file system without permission bits (FAT) refuses them: nothing to keep.
  (void)::fchmod(fd, info.st_mode & 0777);
  return true;
}

// Puts a draft where nothing has the target's name.
Placed PlaceNew(Draft& draft, const std::string& target) {
  if (draft.stand_in.empty()) {
    if (LinkNameless(static_cast<int>(draft.file.Get()), target)) return Placed::kPlaced;
    if (errno == EEXIST) return Placed::kTargetKept;
    Fail(errno);
    return Placed::kFailed;
  }
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, draft.stand_in.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) ==
      0) {
    draft.stand_in.clear();
    return Placed::kPlaced;
  }
  if (errno == EEXIST) return Placed::kTargetKept;
  if (errno != EINVAL && errno != ENOSYS) {
    Fail(errno);
    return Placed::kFailed;
  }
#endif
  // Where a rename cannot refuse to replace, a second name of the draft is
  // made, which cannot replace either, and the draft's own is then removed.
  if (::link(draft.stand_in.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return Placed::kTargetKept;
    Fail(errno);
    return Placed::kFailed;
  }
  ::unlink(draft.stand_in.c_str());
  draft.stand_in.clear();
  return Placed::kPlaced;
}

}  // namespace

Handle OpenRead(const std::string& path, Share) {
  // POSIX has no mandatory share modes; the file is opened for reading only.
  // A pipe opened without O_NONBLOCK would wait for a writer.
  int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return kInvalidHandle;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    Fail(error);
    return kInvalidHandle;
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    if (S_ISDIR(info.st_mode))
      Fail(EISDIR);
    else
      FailWith(KindOf(info.st_mode));
    return kInvalidHandle;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::int64_t ReadAt(Handle handle, std::int64_t offset, void* buffer, std::int64_t count) {
  if (handle == kInvalidHandle || offset < 0 || count < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    ssize_t got = ::pread(static_cast<int>(handle), out + done, static_cast<size_t>(count - done),
                          static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::int64_t Size(Handle handle) {
  struct stat info;
  if (handle == kInvalidHandle || ::fstat(static_cast<int>(handle), &info) != 0) return -1;
  return info.st_size;
}

bool CreateNamedDraft(const std::string& target, Draft& draft, std::mt19937_64& random) {
  draft = {};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = DraftPath(target, random);
    int fd = OpenRetrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(errno);
    }
    draft.file = FileHandle(fd);
    draft.stand_in = name;
    return true;
  }
  return Fail(EEXIST);
}

bool CreateNamedDraft(const std::string& target, Draft& draft) {
  return CreateNamedDraft(target, draft, ThreadRandom());
}

bool CreateDraft(const std::string& target, Draft& draft) {
  draft = {};
#ifdef O_TMPFILE
  const std::string folder = FolderOf(target);
  int nameless =
      OpenRetrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (nameless >= 0) {
    draft.file = FileHandle(nameless);
    return true;
  }
  // Other failures than a file system without nameless files are final.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(errno);
#endif
  return CreateNamedDraft(target, draft, ThreadRandom());
}

bool SetUnbuffered(Handle handle, bool unbuffered) {
#ifdef O_DIRECT
  int flags = ::fcntl(static_cast<int>(handle), F_GETFL);
  if (flags < 0) return Fail(errno);
  flags = unbuffered ? flags | O_DIRECT : flags & ~O_DIRECT;
  return ::fcntl(static_cast<int>(handle), F_SETFL, flags) == 0 || Fail(errno);
#else
  (void)handle;
  (void)unbuffered;
  return false;
#endif
}

bool WriteAt(Handle handle, std::int64_t offset, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = ::pwrite(static_cast<int>(handle), in, size, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (put == 0) return Fail(EIO);
    in += put;
    offset += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool CheckWrites(Handle handle) {
  // Closing a second descriptor of the file reports lost writes, as closing
  // the file would (network file systems report them so).
  int copy = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Fail(errno);
  return ::close(copy) == 0 || Fail(errno);
}

Placed PlaceDraft(Draft& draft, const std::string& target, Placement placement) {
  if (!draft.file) {
    Fail(EBADF);
    return Placed::kFailed;
  }
  if (placement == Placement::kKeepExisting) return PlaceNew(draft, target);
  const int fd = static_cast<int>(draft.file.Get());
  if (!TakeOverFrom(target, fd)) return Placed::kFailed;
  if (!draft.stand_in.empty()) {
    if (::rename(draft.stand_in.c_str(), target.c_str()) != 0) {
      Fail(errno);
      return Placed::kFailed;
    }
    draft.stand_in.clear();
    return Placed::kPlaced;
  }
  // A nameless draft gets a hidden name beside the target, which then takes
  // the target's place in one step; nothing else happens in between, so
  // that a process killed there leaves a named draft as seldom as can be.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = DraftPath(target, ThreadRandom());
    if (!LinkNameless(fd, name)) {
      if (errno == EEXIST) continue;
      Fail(errno);
      return Placed::kFailed;
    }
    if (::rename(name.c_str(), target.c_str()) == 0) return Placed::kPlaced;
    int error = errno;
    ::unlink(name.c_str());
    Fail(error);
    return Placed::kFailed;
  }
  Fail(EEXIST);
  return Placed::kFailed;
}

void ForgetDraftName(Draft& draft) {
  if (!draft.stand_in.empty()) ::unlink(draft.stand_in.c_str());
  draft.stand_in.clear();
}

void DiscardDraft(Draft& draft) {
  ForgetDraftName(draft);
  draft = {};
}

Handle CreateScratch() {
  const char* folder = std::getenv("TMPDIR");
  std::string base = folder && *folder ? folder : "/tmp";
#ifdef O_TMPFILE
  int nameless = OpenRetrying(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (nameless >= 0) return nameless;
#endif
  std::string name = base + "/anemconv-XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return kInvalidHandle;
  }
  ::unlink(name.c_str());
  return fd;
}

bool Close(Handle handle) {
  if (handle == kInvalidHandle) return true;
  return ::close(static_cast<int>(handle)) == 0 || Fail(errno);
}

std::string LastErrorText() { return failure_text; }

}  // namespace os_file
