#include "common/standard_streams.h"

#ifdef _WIN32

// The C runtime holds descriptors 0, 1 and 2 for the standard streams even
// when the process was given none (they answer -2 then), and files are
// opened as the system's handles, which never stand for a standard stream.
bool EnsureStandardStreams() { return true; }

#else

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool EnsureStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // Opened the other way round from the stream's use, so that the stream
    // still fails as a closed one would.
    const int opened = ::open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
    if (opened < 0) return false;
    // open takes the lowest free descriptor, this one while no other
    // thread opens files; should another have, it is put in its place.
    if (opened != descriptor) {
      const bool placed = ::dup2(opened, descriptor) == descriptor;
      ::close(opened);
      if (!placed) return false;
    }
  }
  return true;
}

#endif
