// Loaded into a program (LD_PRELOAD) to make one of its positioned writes
// fail as on a full disk: with FAILING_WRITE=K in the environment, the K-th
// call of pwrite in the process, counted across its threads, fails with "No
// space left on device" and writes nothing, or where that call writes over
// bytes the file has already (which a full disk still takes), the first
// call after it that makes a file longer; every other write goes through. With
// COUNTED_WRITES=PATH, the number of calls is written to PATH when the
// program ends. A failure can so be put at each write of a run in turn,
// those of the libraries the program calls among them.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

using Write = ssize_t (*)(int, const void*, size_t, off_t);

std::atomic<long> calls{0};

struct Count {
  ~Count() {
    if (const char* path = std::getenv("COUNTED_WRITES")) {
      if (std::FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%ld\n", calls.load());
        std::fclose(file);
      }
    }
  }
} count;

ssize_t Positioned(int fd, const void* data, size_t size, off_t offset) {
  static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "pwrite64"));
  static const long failing = [] {
    const char* text = std::getenv("FAILING_WRITE");
    return text ? std::atol(text) : 0;
  }();
  static std::atomic<bool> failed{false};
  if (calls.fetch_add(1) + 1 >= failing && failing > 0 && !failed) {
    struct stat file {};
    const bool longer = fstat(fd, &file) != 0 || offset + static_cast<off_t>(size) > file.st_size;
    if (longer && !failed.exchange(true)) {
      errno = ENOSPC;
      return -1;
    }
  }
  return real(fd, data, size, offset);
}

}  // namespace

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  return Positioned(fd, data, size, offset);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  return Positioned(fd, data, size, offset);
}
