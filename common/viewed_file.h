#pragma once

#include <cstdint>
#include <string>

#include "common/input_file.h"

// The bytes of a file as views read them again after a conversion, through
// a handle of their own that lets others read, write and delete the file,
// with a small read-ahead window. Where the file cannot be opened yet, it
// is opened when it is first read. A file that cannot be read shows no
// bytes, and one that changed shows what it holds now: nothing a file does
// to it makes a view fail.
class ViewedFile {
 public:
  explicit ViewedFile(std::string path);

  // The file to read through, or null while it cannot be opened.
  InputFile* Input() const;

  // Copies up to `count` bytes at `offset` into `out`; fewer where the file
  // holds fewer.
  std::int64_t Read(std::int64_t offset, void* out, std::int64_t count) const;

 private:
  std::string path_;
  mutable InputFile file_;
};
