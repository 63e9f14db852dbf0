// Reads of a file that fail from some byte on: the first byte that a read
// did not deliver, and why, are kept; the end of a file is no failure.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "memory_files.h"

// Named, so that its helpers keep to themselves in a build that compiles
// several test files as one.
namespace input_file_faults {

const std::string kPath = "/data/run1.dat";

TEST(InputFileFaults, TheFirstReadThatFailsIsKept) {
  std::vector<char> buffer(2 << 20);
  struct {
    const char* name;
    std::int64_t fails_at;                         // -1: no read fails
    std::function<std::int64_t(InputFile&)> read;  // returns what the read returned
    std::int64_t returns;
    std::int64_t failed_at;
  } cases[] = {
      {"a large read at the failing byte", 1 << 20,
       [&](InputFile& file) {
         file.Read(buffer.data(), 1 << 20);
         return file.Read(buffer.data(), 1 << 20);
       },
       -1, 1 << 20},
      {"small reads up to the failing byte and on", 8192,
       [&](InputFile& file) {
         file.Seek(8192 - 10, InputFile::Origin::kStart);
         file.Read(buffer.data(), 10);
         return file.Read(buffer.data(), 20);
       },
       -1, 8192},
      {"a look at the failing byte", 8192, [](InputFile& file) { return file.At(8192); }, -1, 8192},
      {"a look at a byte past it", 8192, [](InputFile& file) { return file.At(20000); }, -1, 20000},
      {"a look far ahead at the failing byte", 8192,
       [](InputFile& file) {
         file.At(0);
         return file.FarAt(8192);
       },
       -1, 8192},
      {"bytes at an offset up to the failing byte", 8192,
       [&](InputFile& file) { return file.ReadAt(8000, buffer.data(), 500); }, 192, 8192},
      {"the first failure stays", 8192,
       [](InputFile& file) {
         file.At(12288);
         return file.At(8192);
       },
       -1, 12288},
      {"reads past the end of the file", -1,
       [&](InputFile& file) {
         file.Seek((3 << 20) - 5, InputFile::Origin::kStart);
         file.Read(buffer.data(), 100);
         file.At(5 << 20);
         return file.Read(buffer.data(), 100);
       },
       0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory_files::Clear();
    memory_files::Put(kPath, std::string(3 << 20, '\x5A'));
    InputFile file(kPath);
    ASSERT_TRUE(file.IsOpen());
    memory_files::Plan({.read_fails_at = c.fails_at});
    EXPECT_EQ(c.read(file), c.returns);
    memory_files::Plan({});
    EXPECT_EQ(file.FailedAt(), c.failed_at);
    EXPECT_EQ(file.FailureReason(), c.failed_at < 0 ? "" : "Input/output error");
    // A file moved to another object keeps what it knows.
    InputFile moved = std::move(file);
    EXPECT_EQ(moved.FailedAt(), c.failed_at);
  }
}

// The system delivers the bytes before a failing byte and fails the next
// read: a window read from an offset before the failing byte comes back
// short, which must not be taken for the end of the file.
TEST(InputFileFaults, AFailureInsideTheWindowIsKept) {
  std::vector<char> buffer(500);
  struct {
    const char* name;
    std::function<std::int64_t(InputFile&)> read;
    std::int64_t returns;
  } cases[] = {
      {"a look at the failing byte", [](InputFile& file) { return file.At(8195); }, -1},
      {"bytes at an offset up to the failing byte",
       [&](InputFile& file) { return file.ReadAt(8000, buffer.data(), 500); }, 195},
      {"a read up to the failing byte and on",
       [&](InputFile& file) {
         file.Seek(8000, InputFile::Origin::kStart);
         return file.Read(buffer.data(), 500);
       },
       195},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory_files::Clear();
    memory_files::Put(kPath, std::string(3 << 20, '\x5A'));
    InputFile file(kPath);
    memory_files::Plan({.read_fails_at = 8195});
    EXPECT_EQ(c.read(file), c.returns);
    memory_files::Plan({});
    EXPECT_EQ(file.FailedAt(), 8195);
  }
}

}  // namespace input_file_faults
