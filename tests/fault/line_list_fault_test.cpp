// A list's lines when the files beneath it fail: the file a list is saved
// to, and the file whose lines it shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/line_list.h"
#include "common/viewed_file.h"
#include "memory_files.h"
#include "test_support.h"

// Named, so that its helpers keep to themselves in a build that compiles
// several test files as one.
namespace line_list_faults {

using memory_files::Faults;

const std::string kLog = "/data/run1.log";
const std::string kOld = "OLD\r\n";

std::string LineNumber(int i) { return "converted line " + std::to_string(i); }

void ExpectNumberedLines(const LineList& list, int count) {
  ASSERT_EQ(list.Count(), count);
  for (int i : {0, count / 3, count / 2, count - 1}) EXPECT_EQ(list.Get(i), LineNumber(i)) << i;
}

// A save that fails raises its error, leaves the earlier file as it was,
// and keeps every line of the list.
TEST(LineListFaults, ASaveThatFailsKeepsEveryLineAndTheEarlierFile) {
  struct {
    const char* name;
    Faults faults;
    std::string error;
  } cases[] = {
      {"the disk fills up after a megabyte", Faults{.disk_room = 1 << 20},
       "Cannot write file " + kLog + " (No space left on device)"},
      {"the file cannot be made", Faults{.create_fails = true},
       "Cannot create file " + kLog + " (Permission denied)"},
      {"lost writes at close", Faults{.close_fails = true},
       "Cannot write file " + kLog + " (Input/output error)"},
      {"the new file cannot take the old one's place", Faults{.replace_fails = true},
       "Cannot create file " + kLog + " (Permission denied)"},
  };
  // 300,000 lines are 7 MB: several blocks of the file.
  LineList list;
  for (int i = 0; i < 300000; ++i) list.Append(LineNumber(i));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory_files::Clear();
    memory_files::Put(kLog, kOld);
    memory_files::Plan(c.faults);
    EXPECT_EQ(ErrorOf([&] { SaveLines(list, kLog); }), c.error);
    memory_files::Plan({});
    ExpectNumberedLines(list, 300000);
    EXPECT_EQ(*memory_files::Find(kLog), kOld);
    EXPECT_EQ(memory_files::Count(), 1u);
  }
}

TEST(LineListFaults, ALoadThatFailsRaisesWithTheByteAndKeepsTheList) {
  memory_files::Clear();
  std::string text;
  for (int i = 0; i < 1000; ++i) text += LineNumber(i) + "\r\n";
  memory_files::Put("/data/run1.txt", text);
  LineList list;
  list.Append("kept");
  memory_files::Plan(Faults{.read_fails_at = 8192});
  EXPECT_EQ(ErrorOf([&] { list.LoadFromFile("/data/run1.txt"); }),
            "Cannot read file /data/run1.txt at byte 8192 (Input/output error)");
  EXPECT_EQ(Lines(list), std::vector<std::string>{"kept"});
  // The first lines, all before the failing byte, load.
  list.LoadFromFile("/data/run1.txt", 20);
  memory_files::Plan({});
  ExpectNumberedLines(list, 20);
}

TEST(LineListFaults, LinesReadBackFromAFileThatFailsAreEmpty) {
  memory_files::Clear();
  memory_files::Put("/data/run1.dat", std::string(4096, '\x5A'));
  LineList list;
  list.Append("text");
  list.AppendFileHex(std::make_shared<ViewedFile>("/data/run1.dat"), 0, 4096, 16, ',');
  list.Append("more text");
  // The file now fails every read: its lines come back empty, the text
  // lines as they are.
  memory_files::Plan(Faults{.read_fails_at = 0});
  EXPECT_EQ(list.Count(), 258);
  EXPECT_EQ(list.Get(0), "text");
  EXPECT_EQ(list.Get(1), "");
  EXPECT_EQ(list.Get(256), "");
  EXPECT_EQ(list.Get(257), "more text");
  memory_files::Plan({});
  EXPECT_EQ(list.Get(1).substr(0, 6), "5A,5A,");
}

}  // namespace line_list_faults
