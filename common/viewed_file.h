#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "common/file_identity.h"
#include "common/input_file.h"

// The bytes of a file as views read them again after a conversion, through
// a handle of their own that lets others read, write and delete the file,
// with a small read-ahead window. Where the file cannot be opened yet, it
// is opened when it is first read. A file that cannot be read shows no
// bytes: nothing a file does to it makes a view fail.
//
// Given the stamp the file had when it was converted, the view checks that
// its path still names that file, unchanged: when it is first read, when a
// view asks (once per drawing, say), and otherwise at most every so often,
// never per read. Once it has changed (another size or time of change,
// another file at the path, or none) it shows no bytes at all, never
// another file's, and stays so.
class ViewedFile {
 public:
  // `converted`: the file's stamp when it was converted; one not known is
  // never checked.
  explicit ViewedFile(std::string path, FileStamp converted = {});

  const std::string& Path() const { return path_; }
  const FileStamp& Converted() const { return converted_; }

  // Whether the file has changed since it was converted, as far as the last
  // check tells; checks again where the last check is old enough.
  bool Changed() const;
  // Checks now whether the file has changed since it was converted.
  bool Check() const;

  // The file to read through, or null while it cannot be opened or once it
  // has changed.
  InputFile* Input() const;

  // Copies up to `count` bytes at `offset` into `out`; fewer where the file
  // holds fewer.
  std::int64_t Read(std::int64_t offset, void* out, std::int64_t count) const;

 private:
  std::string path_;
  FileStamp converted_;
  mutable InputFile file_;
  mutable bool changed_ = false;
  mutable bool checked_ = false;
  mutable std::uint32_t calls_ = 0;
  mutable std::chrono::steady_clock::time_point checked_at_{};
};

// The one line a view shows of a file that changed after its conversion:
// "run.dat has changed since it was converted: convert it again".
std::string ChangedFileText(const std::string& path);
