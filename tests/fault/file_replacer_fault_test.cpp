// Saving a file over in-memory files: every way a save ends leaves the
// target as it should be and no file open.

#include <gtest/gtest.h>

#include <string>

#include "common/file_replacer.h"
#include "memory_files.h"
#include "test_support.h"

namespace {

const std::string kTarget = "/data/run1.log";

TEST(FileReplacerFaults, EveryEndLeavesNoFileOpenAndTheTargetAsItShouldBe) {
  struct Case {
    const char* what;
    memory_files::Faults faults;
    bool target_appears;  // a file of the target's name is made while it is written
    os_file::Placement placement;
    std::string error;  // "(no error)" when none is raised
    std::string kept;   // the target after
  };
  const std::vector<Case> cases = {
      {"replaced", {}, false, os_file::Placement::kReplace, "(no error)", "new"},
      {"kept, when it existed", {}, false, os_file::Placement::kKeepExisting, "(no error)", "OLD"},
      {"kept, when it appeared",
       {},
       true,
       os_file::Placement::kKeepExisting,
       "(no error)",
       "appeared"},
      {"replaced, when it appeared", {}, true, os_file::Placement::kReplace, "(no error)", "new"},
      {"disk full",
       {.disk_room = 2},
       false,
       os_file::Placement::kReplace,
       "Cannot write file /data/run1.log (No space left on device)",
       "OLD"},
      {"lost writes",
       {.close_fails = true},
       false,
       os_file::Placement::kReplace,
       "Cannot write file /data/run1.log (Input/output error)",
       "OLD"},
      {"cannot take the place",
       {.replace_fails = true},
       false,
       os_file::Placement::kReplace,
       "Cannot create file /data/run1.log (Permission denied)",
       "OLD"},
      {"cannot begin",
       {.create_fails = true},
       false,
       os_file::Placement::kReplace,
       "Cannot create file /data/run1.log (Permission denied)",
       "OLD"},
  };
  for (const Case& test : cases) {
    memory_files::Clear();
    const std::size_t open_before = memory_files::OpenCount();
    if (!test.target_appears) memory_files::Put(kTarget, "OLD");
    memory_files::Plan(test.faults);
    bool placed = false;
    std::string error = ErrorOf([&] {
      FileReplacer file(kTarget);
      file.Write("new", 3);
      if (test.target_appears) memory_files::Put(kTarget, "appeared");
      placed = file.Commit(test.placement);
      if (!placed) {
        // What was written is still read back until the object goes.
        char back[3];
        ASSERT_EQ(os_file::ReadAt(file.Handle(), 0, back, 3), 3);
        EXPECT_EQ(std::string(back, 3), "new");
      }
    });
    memory_files::Plan({});
    EXPECT_EQ(error, test.error) << test.what;
    EXPECT_EQ(placed, test.kept == "new") << test.what;
    ASSERT_NE(memory_files::Find(kTarget), nullptr) << test.what;
    EXPECT_EQ(*memory_files::Find(kTarget), test.kept) << test.what;
    EXPECT_EQ(memory_files::Count(), 1u) << test.what;
    EXPECT_EQ(memory_files::OpenCount(), open_before) << test.what;
  }
}

}  // namespace
