#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/os_file.h"

namespace os_file {

Handle OpenRead(const std::string& path, Share) {
  // POSIX has no mandatory share modes; the file is opened for reading only.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidHandle;
  struct stat info;
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = error;
    return kInvalidHandle;
  }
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

Handle CreateNew(const std::string& path, bool unbuffered) {
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
#ifdef O_DIRECT
  if (unbuffered) flags |= O_DIRECT;
#endif
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
#ifdef O_DIRECT
  if (fd < 0 && unbuffered && errno == EINVAL) return CreateNew(path, false);  // no direct I/O here
#endif
  return fd < 0 ? kInvalidHandle : fd;
}

bool EndUnbuffered(Handle handle) {
#ifdef O_DIRECT
  int flags = ::fcntl(static_cast<int>(handle), F_GETFL);
  return flags >= 0 && ::fcntl(static_cast<int>(handle), F_SETFL, flags & ~O_DIRECT) == 0;
#else
  (void)handle;
  return true;
#endif
}

bool WriteAll(Handle handle, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = ::write(static_cast<int>(handle), in, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = EIO;
      return false;
    }
    in += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool Close(Handle handle) {
  if (handle == kInvalidHandle) return true;
  return ::close(static_cast<int>(handle)) == 0;
}

bool Replace(const std::string& from, const std::string& to) {
  // Only a regular file (or a link, itself replaced) may stand in the way: a
  // folder, a device or a write-protected file of the target's name stays.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
    if (!S_ISREG(info.st_mode)) {
      errno = S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
      return false;
    }
    if (::access(to.c_str(), W_OK) != 0) return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::string LastErrorText() { return std::strerror(errno); }

}  // namespace os_file
