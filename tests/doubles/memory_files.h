#pragma once

#include <cstdint>
#include <string>

// An in-memory file system behind the file layer, linked into the fuzz
// targets and the fault tests in place of the operating system's, so that
// runs go through the same code as real files, without a disk, and can meet
// failures on demand.
namespace memory_files {

void Put(const std::string& path, const std::string& bytes);

// The bytes of a file, or nullptr when there is none of that name.
const std::string* Find(const std::string& path);

// How many files there are.
std::size_t Count();

// How many handles are open.
std::size_t OpenCount();

// Removes every file and every planned failure.
void Clear();

// Failures to meet; -1 and false mean none.
struct Faults {
  bool open_fails = false;          // no existing file can be opened
  std::int64_t opens_failing = -1;  // the next this many opens fail, the later ones not
  std::int64_t read_fails_at = -1;  // reading at or past this offset fails
  std::int64_t shrinks_to = -1;     // the input is cut to this size once first read
  bool create_fails = false;        // no new file can be made
  std::int64_t disk_room = -1;      // a new file beside the input cannot grow past this
  bool scratch_fails = false;       // no scratch file can be made
  bool close_fails = false;         // closing a new file reports lost writes
  bool replace_fails = false;       // a new file cannot take an old one's place
};
void Plan(const Faults& faults);

}  // namespace memory_files
