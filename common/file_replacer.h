#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/os_file.h"

// Writes a file so that it replaces any file of its name in one step: the
// bytes go to a draft beside the target, which takes the target's place
// only when it has been written whole, keeping the permission bits of the
// file it replaces. Until Commit, or when anything fails, the target is
// left as it was and the draft is gone; a draft left by a process that was
// killed is removed by the system, or by the next save into that folder.
class FileReplacer {
 public:
  // Raises "Cannot create file %s (reason)", naming the target, when the
  // draft cannot be made. With `unbuffered`, aligned writes bypass the
  // system's file cache where the platform allows it.
  explicit FileReplacer(std::string target, bool unbuffered = false);
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  const std::string& Target() const { return target_; }

  // Raises "Cannot write file %s (reason)" when the bytes cannot all be
  // written; the draft is then gone.
  void Write(const void* data, std::size_t size);

  // Reads back written bytes, before or after Commit, as os_file::ReadAt.
  std::int64_t ReadAt(std::int64_t offset, void* out, std::int64_t count) const;

  // Puts the written file in place of the target. Raises "Cannot write file
  // %s (reason)" when the file could not be completed, "Cannot create file
  // %s (reason)" when it cannot take the target's place.
  void Commit();

 private:
  [[noreturn]] void Fail(const char* what);

  std::string target_;
  os_file::Draft draft_;
  bool committed_ = false;
  bool unbuffered_ = false;
};
