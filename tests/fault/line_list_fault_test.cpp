// A list's lines when the files beneath it fail: the ".log" being saved, and
// the scratch file that takes the lines beyond what memory keeps.

#include <gtest/gtest.h>

#include <string>

#include "common/line_list.h"
#include "memory_files.h"
#include "test_support.h"

namespace {

using memory_files::Faults;

const std::string kLog = "/data/run1.log";
const std::string kOld = "OLD\r\n";

std::string LineNumber(int i) { return "converted line " + std::to_string(i); }

// Appends `count` numbered lines to `list` while it is saved to kLog, with
// `faults` planned; the error the save or an append raised, if any.
std::string AppendWhileSaving(LineList& list, int count, const Faults& faults) {
  memory_files::Clear();
  memory_files::Put(kLog, kOld);
  memory_files::Plan(faults);
  std::string error = ErrorOf([&] {
    LineList::PendingSave save = list.BeginSave(kLog);
    for (int i = 0; i < count; ++i) list.Append(LineNumber(i));
    save.Finish();
  });
  memory_files::Plan({});
  return error;
}

void ExpectNumberedLines(const LineList& list, int count) {
  ASSERT_EQ(list.Count(), count);
  for (int i : {0, count / 3, count / 2, count - 1}) EXPECT_EQ(list.Get(i), LineNumber(i)) << i;
}

TEST(LineListFaults, ASaveWhoseFileFillsUpKeepsEveryLine) {
  // 300,000 lines are 7 MB: the disk takes the first megabyte, then the
  // lines go on in a scratch file elsewhere.
  LineList list;
  EXPECT_EQ(AppendWhileSaving(list, 300000, Faults{.disk_room = 1 << 20}),
            "Cannot write file " + kLog + " (No space left on device)");
  ExpectNumberedLines(list, 300000);
  EXPECT_EQ(*memory_files::Find(kLog), kOld);
}

TEST(LineListFaults, ASaveThatCannotBeginKeepsEveryLine) {
  LineList list;
  EXPECT_EQ(AppendWhileSaving(list, 300000, Faults{.create_fails = true}),
            "Cannot create file " + kLog + " (Permission denied)");
  ExpectNumberedLines(list, 300000);
  EXPECT_EQ(*memory_files::Find(kLog), kOld);
}

TEST(LineListFaults, LinesThatNoFileTakesAreRefused) {
  // Without a scratch file a list keeps a few megabytes; the line past
  // them is refused, the lines before stay.
  LineList list;
  memory_files::Clear();
  memory_files::Plan(Faults{.scratch_fails = true});
  int appended = 0;
  std::string error = ErrorOf([&] {
    for (; appended < 1000000; ++appended) list.Append(LineNumber(appended));
  });
  memory_files::Plan({});
  EXPECT_EQ(error, "RichEdit line insertion error");
  EXPECT_GT(appended, 100000);
  ExpectNumberedLines(list, appended);

  // When the ".log" being saved failed first, its error is the one raised.
  LineList saved;
  EXPECT_EQ(AppendWhileSaving(saved, 1000000, Faults{.disk_room = 1 << 20, .scratch_fails = true}),
            "Cannot write file " + kLog + " (No space left on device)");
  EXPECT_EQ(*memory_files::Find(kLog), kOld);
}

TEST(LineListFaults, LinesReadBackFromAFileThatFailsAreEmpty) {
  LineList list;
  memory_files::Clear();
  // 44 MB: most of the lines are in the scratch file only.
  for (int i = 0; i < 2000000; ++i) list.Append(LineNumber(i));
  // The scratch file now fails every read: its lines come back empty, and
  // those still in memory as they are.
  memory_files::Plan(Faults{.read_fails_at = 0});
  EXPECT_EQ(list.Get(0), "");
  EXPECT_EQ(list.Length(1000), 0);
  EXPECT_EQ(list.Get(1999999), LineNumber(1999999));
  memory_files::Plan({});
}

}  // namespace
