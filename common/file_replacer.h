#pragma once

#include <cstddef>
#include <string>

#include "common/os_file.h"

// Writes a file so that it replaces any file of its name in one step: the
// text goes to a new file beside the target, which is put in place only when
// it has been written whole. Until Commit, or when anything fails, the
// target is left as it was and the new file is removed.
class FileReplacer {
 public:
  // Raises "Cannot create file %s" (the target's path) when the new file
  // cannot be made. With `unbuffered`, aligned writes bypass the system's
  // file cache where the platform allows it.
  explicit FileReplacer(std::string target, bool unbuffered = false);
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // Raises "Cannot write file %s" when the bytes cannot all be written.
  void Write(const void* data, std::size_t size);

  // Puts the written file in place of the target. Raises "Cannot write file
  // %s" when the file could not be completed, "Cannot create file %s" when it
  // cannot take the target's place.
  void Commit();

 private:
  void Discard();

  std::string target_;
  std::string partial_;
  os_file::Handle handle_ = os_file::kInvalidHandle;
  bool committed_ = false;
  bool unbuffered_ = false;
};
