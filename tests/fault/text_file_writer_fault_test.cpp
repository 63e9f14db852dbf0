// The writer of a ".log" meeting a disk that fills up while its blocks are
// still being written.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/app_error.h"
#include "common/text_file_writer.h"
#include "memory_files.h"
#include "test_support.h"

// Named, so that its helpers keep to themselves in a build that compiles
// several test files as one.
namespace text_file_writer_faults {

using memory_files::Faults;

const std::string kLog = "/data/run1.log";
const std::string kOld = "OLD\r\n";
const std::string kDiskFull = "Cannot write file " + kLog + " (No space left on device)";

std::string LineNumber(int i) {
  return "converted line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 90), '*');
}

// A write that fails is raised by the next append that hands a block over,
// or else by Commit: each raises it again, and the writer goes without
// harm; the earlier file stays as it was.
TEST(TextFileWriterFaults, AWriteThatFailsIsRaisedByEveryLaterBlockAndCommit) {
  struct {
    const char* name;
    int lines;
    std::int64_t disk_room;  // below 0: that many bytes short of the whole file
    bool raised_by_append;
  } cases[] = {
      {"a few lines, raised at commit", 10, 50, false},
      {"no room at all, many blocks", 400000, 0, true},
      {"room for the first block only", 400000, 1 << 20, true},
      {"the disk fills inside the fourth block", 400000, (3 << 20) + 4097, true},
      {"the disk fills inside the last block", 400000, -10, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory_files::Clear();
    memory_files::Put(kLog, kOld);
    std::int64_t whole = 0;
    for (int line = 0; line < c.lines; ++line)
      whole += static_cast<std::int64_t>(LineNumber(line).size()) + 2;
    memory_files::Plan(Faults{.disk_room = c.disk_room < 0 ? whole + c.disk_room : c.disk_room});
    std::string appended_error = "(no error)";
    {
      TextFileWriter writer(kLog);
      int line = 0;
      appended_error = ErrorOf([&] {
        for (; line < c.lines; ++line) {
          if (line % 2 == 0)
            writer.Append(LineNumber(line));
          else
            writer.AppendWritten(200, [&](char* out) {
              const std::string text = LineNumber(line);
              return std::copy(text.begin(), text.end(), out);
            });
        }
      });
      if (c.raised_by_append) {
        // Appends that hand a block over after the failure raise it again.
        EXPECT_EQ(ErrorOf([&] {
                    for (int more = 0; more < 20000; ++more) writer.Append(LineNumber(more));
                  }),
                  kDiskFull);
      }
      EXPECT_EQ(ErrorOf([&] { writer.Commit(); }), kDiskFull);
    }
    memory_files::Plan({});
    EXPECT_EQ(appended_error, c.raised_by_append ? kDiskFull : "(no error)");
    EXPECT_EQ(*memory_files::Find(kLog), kOld);
    EXPECT_EQ(memory_files::Count(), 1u);
  }
}

}  // namespace text_file_writer_faults
