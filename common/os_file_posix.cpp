#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "common/os_file.h"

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

// Named drafts begin so; the name is short, so that it stays within the
// limits that the target's own name meets.
constexpr char kStandInPrefix[] = ".anemconv-";
constexpr char kStandInSuffix[] = ".tmp";

std::string StandInName(const std::string& folder) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = folder + kStandInPrefix;
  for (int i = 0; i < 8; ++i) name += kDigits[random() % 36];
  return name + kStandInSuffix;
}

// Removes the named drafts in `folder` whose writers are gone: a writer
// holds a lock on its draft for as long as it lives.
void RemoveAbandonedDrafts(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::size_t prefix = std::strlen(kStandInPrefix);
  const std::size_t suffix = std::strlen(kStandInSuffix);
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kStandInPrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kStandInSuffix) != 0)
      continue;
    std::string path = folder + name;
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// Links a nameless file to `name`.
bool LinkNameless(int fd, const std::string& name) {
#ifdef AT_EMPTY_PATH
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
#endif
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Only a regular file (or a link, itself replaced) may stand in the way: a
// folder, a device or a write-protected file of the target's name stays.
// Fills `mode` with the permission bits to keep, or leaves it.
bool MayReplace(const std::string& target, mode_t& mode) {
  struct stat info;
  if (::lstat(target.c_str(), &info) != 0) return errno == ENOENT || Fail(errno);
  if (S_ISLNK(info.st_mode)) return true;
  if (S_ISDIR(info.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(info.st_mode)) return FailWith(KindOf(info.st_mode));
  if (::access(target.c_str(), W_OK) != 0) return Fail(errno);
  mode = info.st_mode & 07777;
  return true;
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

bool CreateDraft(const std::string& target, Draft& draft) {
  const std::string folder = FolderOf(target);
  draft = {};
  RemoveAbandonedDrafts(folder);
#ifdef O_TMPFILE
  int nameless =
      OpenRetrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (nameless >= 0) {
    draft.handle = nameless;
    return true;
  }
  // Other failures than a file system without nameless files are final.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(errno);
#endif
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = StandInName(folder);
    int fd = OpenRetrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Fail(errno);
    }
    ::flock(fd, LOCK_EX | LOCK_NB);  // held while this process lives
    draft.handle = fd;
    draft.stand_in = name;
    return true;
  }
  return Fail(EEXIST);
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

bool PlaceDraft(Draft& draft, const std::string& target) {
  mode_t mode = 0;
  if (!MayReplace(target, mode)) return false;
  int fd = static_cast<int>(draft.handle);
  if (mode != 0) ::fchmod(fd, mode);
  if (!draft.stand_in.empty()) {
    if (::rename(draft.stand_in.c_str(), target.c_str()) != 0) return Fail(errno);
    draft.stand_in.clear();
    return true;
  }
  // A nameless draft gets a short name beside the target first, which then
  // takes the target's place in one step.
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = StandInName(folder);
    if (!LinkNameless(fd, name)) {
      if (errno == EEXIST) continue;
      return Fail(errno);
    }
    if (::rename(name.c_str(), target.c_str()) == 0) return true;
    int error = errno;
    ::unlink(name.c_str());
    return Fail(error);
  }
  return Fail(EEXIST);
}

void ForgetDraftName(Draft& draft) {
  if (!draft.stand_in.empty()) ::unlink(draft.stand_in.c_str());
  draft.stand_in.clear();
}

void DiscardDraft(Draft& draft) {
  if (!draft.stand_in.empty()) ::unlink(draft.stand_in.c_str());
  if (draft.handle != kInvalidHandle) ::close(static_cast<int>(draft.handle));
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
