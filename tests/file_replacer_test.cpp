/*
 * Saves go to a draft first, and these tests hold that an earlier file keeps its bytes until the
 * draft takes its name, and that no draft stays behind. They work on real files in temporary
 * folders at three levels: whole saves through FileReplacer, the text that DraftName makes, and,
 * outside Windows, the os_file calls beneath. The tests of the Draft fixture run once for each
 * kind of draft, mostly through Save, which makes, writes and places one and discards it when it
 * was not placed. Listing the folder afterwards shows whether anything was left over.
 */
#include "common/file_replacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/draft_name.h"
#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/os_file_posix.h"
#endif

namespace {

// Whether `name` is a draft's hidden name for "run1.log":
// ".run1.log.anemconv-" and six letters or digits, then ".tmp".
bool IsDraftOfRun1Log(const std::string& name) {
  const std::string start = ".run1.log.anemconv-";
  // The length is compared first: it keeps the subtraction below from wrapping on a name shorter
  // than four characters, and leaves exactly six characters for the last check. For this target
  // that is 19 + 6 + 4 = 29.
  if (name.size() != start.size() + 6 + 4 || name.compare(0, start.size(), start) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return false;
  return std::all_of(
      name.begin() + static_cast<std::ptrdiff_t>(start.size()), name.end() - 4, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      });
}

// The names are sorted because a directory iterator promises no order. Hidden files are listed
// too, so a forgotten named draft shows up.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The first object goes out of scope without a commit, which must leave the old file and drop the
// draft; the second commits.
TEST(FileReplacer, WritesBesideAndReplacesOnlyOnCommit) {
  TempDir dir;
  std::string target = dir.File("run1.log");
  WriteBytes(target, Hex("4F 4C 44"));
  {
    FileReplacer file(target);
    file.Write("new", 3);
    char back[3];
    // What was written can be read back through the handle before the commit, while the target's
    // name still leads to the old bytes.
    EXPECT_EQ(os_file::ReadAt(file.Handle(), 0, back, 3), 3);
    EXPECT_EQ(std::string(back, 3), "new");
    EXPECT_EQ(ReadText(target), "OLD");
#ifdef _WIN32
    // The draft has a hidden name made from the target's.
    const auto names = Names(dir);
    // A dot sorts before the letter r, so the draft comes first and the target second.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(IsDraftOfRun1Log(names[0])) << names[0];
#else
    // This needs a temporary folder on a file system that can hold nameless files; elsewhere a
    // named draft would be listed as well.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"run1.log"});  // the draft has no name
#endif
  }
  EXPECT_EQ(ReadText(target), "OLD");
  FileReplacer file(target);
  file.Write("new", 3);
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"run1.log"});
}

TEST(FileReplacer, TakesTheLongestNameTheTargetCanHave) {
  TempDir dir;
  // 251 letters and the four of the ending make 255 bytes, the longest name common file systems
  // take. A draft's name adds 21 bytes to the target's, so it can only fit if the target's part is
  // cut.
  std::string target = dir.File(std::string(251, 'n') + ".log");
  FileReplacer file(target);
  file.Write("x", 1);
  file.Commit();
  EXPECT_EQ(ReadText(target), "x");
}

TEST(FileReplacer, KeepingAnExistingTargetLeavesItAndSaysSo) {
  TempDir dir;
  std::string fresh = dir.File("fresh.log");
  std::string existing = dir.File("existing.log");
  std::string appearing = dir.File("appearing.log");
  WriteBytes(existing, Hex("4F 4C 44"));
  // The callback runs between the write and the commit, so a test can put a file at the target
  // after the draft was begun. The answer is whether the new file got the name.
  auto save = [](
                  const std::string& target, const std::function<void()>& meanwhile = [] {}) {
    FileReplacer file(target);
    file.Write("new", 3);
    meanwhile();
    bool placed = file.Commit(os_file::Placement::kKeepExisting);
    if (!placed) {
      // What was written stays readable until the object goes.
      char back[3];
      EXPECT_EQ(os_file::ReadAt(file.Handle(), 0, back, 3), 3);
      EXPECT_EQ(std::string(back, 3), "new");
    }
    return placed;
  };
  EXPECT_TRUE(save(fresh));
  EXPECT_FALSE(save(existing));
  // A file that someone makes while the new one is written is kept too.
  EXPECT_FALSE(save(appearing, [&] { WriteBytes(appearing, Hex("6D 69 6E 65")); }));
  EXPECT_EQ(ReadText(fresh), "new");
  EXPECT_EQ(ReadText(existing), "OLD");
  EXPECT_EQ(ReadText(appearing), "mine");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"appearing.log", "existing.log", "fresh.log"}));
}

TEST(DraftName, IsTheTargetsNameHiddenAndMarked) {
  EXPECT_EQ(DraftName("run1.log", 0), ".run1.log.anemconv-000000.tmp");
  // The random part: six of 62 letters and digits, the lowest first.
  EXPECT_EQ(DraftName("run1.log", 61 + 62 * 10), ".run1.log.anemconv-zA0000.tmp");
}

// The leading dot, the mark, the six random characters and the ending take 1 + 10 + 6 + 4 = 21
// bytes, which leaves 234 of the 255 for the target's name. Lengths are counted in bytes, not
// characters: 232 letters and an umlaut fill the 234 exactly, so only the x goes.
TEST(DraftName, StaysWithinTheLongestNameCuttingTheTargetsBetweenCharacters) {
  struct Case {
    std::string target;
    std::string kept;  // the target's name as the draft's shows it
  };
  const std::string umlaut = "\xC3\xBC";  // two bytes
  const std::vector<Case> cases = {
      {std::string(234, 'n'), std::string(234, 'n')},
      {std::string(235, 'n'), std::string(234, 'n')},
      {std::string(255, 'n'), std::string(234, 'n')},
      // 233 bytes and the first byte of an umlaut fit: the umlaut goes whole.
      {std::string(233, 'n') + umlaut + "x", std::string(233, 'n')},
      {std::string(232, 'n') + umlaut + "x", std::string(232, 'n') + umlaut},
  };
  for (const Case& test : cases) {
    std::string name = DraftName(test.target, 0);
    EXPECT_LE(name.size(), 255u) << test.target.size();
    EXPECT_EQ(name, "." + test.kept + ".anemconv-000000.tmp") << test.target.size();
  }
}

#ifndef _WIN32
// The mask keeps the permissions together with the set-user-ID, set-group-ID and sticky bits, and
// drops the file type that st_mode also carries.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

bool RunningAsRoot() { return geteuid() == 0; }

// Drafts as the system makes them where it can (without a name on Linux),
// and as it makes them where the file system has no nameless files.
enum class DraftKind { kAsTheSystemCan, kNamed };

// These names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
const char* NameOf(DraftKind kind) {
  return kind == DraftKind::kNamed ? "Named" : "AsTheSystemCan";
}
// GoogleTest finds this through the enum's namespace and shows the name in its messages in place
// of the raw value.
void PrintTo(DraftKind kind, std::ostream* out) { *out << NameOf(kind); }

bool MakeDraft(DraftKind kind, const std::string& target, os_file::Draft& draft) {
  // The generator is static, so that later named drafts go on drawing from one sequence.
  // CreateDraft takes no generator, so only the named kind uses it.
  static std::mt19937_64 random{std::random_device{}()};
  return kind == DraftKind::kNamed ? os_file::CreateNamedDraft(target, draft, random)
                                   : os_file::CreateDraft(target, draft);
}

// Writes `text` into a draft of `kind` and places it at `target`.
os_file::Placed Save(DraftKind kind, const std::string& target, const std::string& text,
                     os_file::Placement placement = os_file::Placement::kReplace) {
  os_file::Draft draft;
  // These are EXPECT and not ASSERT because ASSERT returns without a value, which does not compile
  // in a function that returns one.
  EXPECT_TRUE(MakeDraft(kind, target, draft)) << os_file::LastErrorText();
  EXPECT_TRUE(os_file::WriteAt(draft.file.Get(), 0, text.data(), text.size()));
  os_file::Placed placed = os_file::PlaceDraft(draft, target, placement);
  // A draft that was refused its name still exists; a named one would stay in the folder and upset
  // the listings that the tests compare.
  if (placed != os_file::Placed::kPlaced) os_file::DiscardDraft(draft);
  return placed;
}

class Draft : public ::testing::TestWithParam<DraftKind> {};

INSTANTIATE_TEST_SUITE_P(, Draft, ::testing::Values(DraftKind::kAsTheSystemCan, DraftKind::kNamed),
                         [](const auto& info) { return NameOf(info.param); });

TEST_P(Draft, LeavesEveryFileThatItDidNotCreate) {
  // Notes of the user's that look like drafts, and another program's draft
  // of the same output, which may be alive on another machine.
  TempDir dir;
  // The last name has the very form of a draft for run1.log, so clearing away files by pattern
  // would fail here.
  const std::vector<std::string> others = {".anemconv-notes.tmp", ".anemconv-abandon1.tmp",
                                           ".run1.log.anemconv-Ab12Cd.tmp"};
  for (const std::string& name : others) WriteBytes(dir.File(name), Hex("6D 69 6E 65"));
  ASSERT_EQ(Save(GetParam(), dir.File("run1.log"), "new"), os_file::Placed::kPlaced);
  ASSERT_EQ(Save(GetParam(), dir.File("run1.log"), "newer"), os_file::Placed::kPlaced);
  for (const std::string& name : others) EXPECT_EQ(ReadText(dir.File(name)), "mine") << name;
  EXPECT_EQ(ReadText(dir.File("run1.log")), "newer");
  // The three notes and the one output are left, with no draft of either save.
  EXPECT_EQ(Names(dir).size(), others.size() + 1);
}

TEST_P(Draft, PlacedToKeepAnExistingTargetTakesOnlyAFreeName) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // what has the target's name, if anything
    os_file::Placed placed;
  };
  const std::vector<Case> cases = {
      {"nothing", [](const std::string&) {}, os_file::Placed::kPlaced},
      {"a file", [](const std::string& path) { WriteBytes(path, Hex("4F 4C 44")); },
       os_file::Placed::kTargetKept},
      {"a link to nowhere",
       [](const std::string& path) { ASSERT_EQ(symlink("nowhere", path.c_str()), 0); },
       os_file::Placed::kTargetKept},
      {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
       os_file::Placed::kTargetKept},
  };
  for (const Case& test : cases) {
    TempDir dir;
    const std::string target = dir.File("run1.log");
    test.make(target);
    const auto before = Names(dir);
    // The check follows links, so the old text is read for the plain file alone; a link to nowhere
    // and a folder count as no regular file.
    const std::string old = std::filesystem::is_regular_file(target) ? ReadText(target) : "";
    EXPECT_EQ(Save(GetParam(), target, "new", os_file::Placement::kKeepExisting), test.placed)
        << test.what;
    if (test.placed == os_file::Placed::kPlaced) {
      EXPECT_EQ(ReadText(target), "new");
      EXPECT_EQ(Names(dir), std::vector<std::string>{"run1.log"});
    } else {
      EXPECT_EQ(Names(dir), before) << test.what;
      if (std::filesystem::is_regular_file(target)) {
        EXPECT_EQ(ReadText(target), old);
      }
      // The link's target is relative to its own folder. Had the save written through the link,
      // the file would have appeared here.
      EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere"))) << test.what;
    }
  }
}

TEST_P(Draft, KeepsTheOwnerAndPermissionsButNotTheSpecialBits) {
  struct Case {
    mode_t old_mode;
    mode_t new_mode;
  };
  // The first of the four octal digits holds the special bits: 4 for set-user-ID, 2 for
  // set-group-ID, 1 for sticky. 04755 therefore comes back as 0755, while the lower three digits
  // stay as they were.
  const std::vector<Case> cases = {
      {0600, 0600}, {0640, 0640}, {0000, 0000}, {04755, 0755}, {02775, 0775}, {01777, 0777},
  };
  // Running as root, the file that is replaced is a user's, whose owner
  // and group stay; without privilege the owner is the process's own.
  const uid_t user = 1000;
  const gid_t group = 1000;
  for (const Case& test : cases) {
    // A write-protected file is replaced only by a privileged process.
    if (test.old_mode == 0000 && !RunningAsRoot()) continue;
    TempDir dir;
    const std::string target = dir.File("run1.log");
    WriteBytes(target, Hex("4F 4C 44"));
    if (RunningAsRoot()) {
      // The owner is changed before the mode, since a change of owner can clear the set-user-ID
      // and set-group-ID bits.
      ASSERT_EQ(chown(target.c_str(), user, group), 0);
    }
    ASSERT_EQ(chmod(target.c_str(), test.old_mode), 0);
    // The system may drop bits from a requested mode, so the starting point is checked before the
    // save is judged by it.
    ASSERT_EQ(ModeOf(target), test.old_mode);
    ASSERT_EQ(Save(GetParam(), target, "new"), os_file::Placed::kPlaced)
        << std::oct << test.old_mode;
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, test.new_mode) << std::oct << test.old_mode;
    if (RunningAsRoot()) {
      EXPECT_EQ(info.st_uid, user) << std::oct << test.old_mode;
      EXPECT_EQ(info.st_gid, group) << std::oct << test.old_mode;
    } else {
      EXPECT_EQ(info.st_uid, geteuid());
    }
  }
}

TEST_P(Draft, GivesANewFileTheUsualPermissions) {
  TempDir dir;
  // A mask of 027 takes write from the group and everything from others: 0666 becomes 0640.
  mode_t previous_mask = umask(027);
  os_file::Placed placed = Save(GetParam(), dir.File("fresh.log"), "new");
  // The mask belongs to the whole process, so it is put back before the first ASSERT that could
  // leave the test early.
  umask(previous_mask);
  ASSERT_EQ(placed, os_file::Placed::kPlaced);
  EXPECT_EQ(ModeOf(dir.File("fresh.log")), 0640u);
}

TEST_P(Draft, TakesTheLongestNameTheTargetCanHave) {
  TempDir dir;
  std::string umlauts;
  for (int i = 0; i < 127; ++i) umlauts += "\xC3\xBC";
  // Both names are 255 bytes: 127 umlauts of two bytes make 254, and the x fills the last one.
  for (const std::string& name : {std::string(255, 'n'), umlauts + "x"}) {
    std::string target = dir.File(name);
    ASSERT_EQ(Save(GetParam(), target, "x"), os_file::Placed::kPlaced) << os_file::LastErrorText();
    EXPECT_EQ(ReadText(target), "x");
  }
}

TEST(NamedDraft, IsNamedAfterItsTarget) {
  TempDir dir;
  std::mt19937_64 random(7);
  os_file::Draft draft;
  ASSERT_TRUE(os_file::CreateNamedDraft(dir.File("run1.log"), draft, random));
  const auto names = Names(dir);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(IsDraftOfRun1Log(names[0])) << names[0];
  EXPECT_EQ(draft.stand_in, dir.File(names[0]));
  os_file::DiscardDraft(draft);
  EXPECT_TRUE(Names(dir).empty());
}

TEST(NamedDraft, NeverTakesOverAFileOfTheNameItDraws) {
  // The same random draws give the same names: the first is a file, the
  // second a link to a file elsewhere; the draft takes the third.
  TempDir dir;
  TempDir elsewhere;
  std::mt19937_64 random(42);
  const std::string target = dir.File("run1.log");
  std::vector<std::string> drawn;
  // One draw makes one name, as it must inside CreateNamedDraft for the forecast to hold.
  for (int i = 0; i < 3; ++i) drawn.push_back(DraftName("run1.log", random()));
  WriteBytes(dir.File(drawn[0]), Hex("6D 69 6E 65"));
  WriteBytes(elsewhere.File("linked"), Hex("6D 69 6E 65"));
  ASSERT_EQ(symlink(elsewhere.File("linked").c_str(), dir.File(drawn[1]).c_str()), 0);
  // Seeding again with the same number makes the draft meet the names just taken, in the same
  // order.
  random.seed(42);
  os_file::Draft draft;
  ASSERT_TRUE(os_file::CreateNamedDraft(target, draft, random));
  EXPECT_EQ(draft.stand_in, dir.File(drawn[2]));
  ASSERT_TRUE(os_file::WriteAt(draft.file.Get(), 0, "new", 3));
  ASSERT_EQ(os_file::PlaceDraft(draft, target), os_file::Placed::kPlaced);
  EXPECT_EQ(ReadText(dir.File(drawn[0])), "mine");
  // Opening the second name without insisting on a new file would have followed the link and
  // written here.
  EXPECT_EQ(ReadText(elsewhere.File("linked")), "mine");
  EXPECT_EQ(ReadText(target), "new");
}

TEST(FileReplacer, AProcessKilledWhileSavingLeavesNothingBehind) {
  TempDir dir;
  std::string target = dir.File("run1.log");
  WriteBytes(target, Hex("4F 4C 44"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileReplacer file(target);
    std::vector<char> block(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) file.Write(block.data(), block.size());
    // SIGKILL cannot be caught, so no destructor runs in the child and nothing in the program can
    // clean up the draft. The _exit below is reached only if the signal failed; it keeps the child
    // from running on into the parent's checks, and WIFSIGNALED then reports it.
    kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // A nameless draft goes when the system closes the dead child's descriptors, so only the old
  // file is listed.
  EXPECT_EQ(Names(dir), std::vector<std::string>{"run1.log"});
  EXPECT_EQ(ReadText(target), "OLD");
}
#endif

}  // namespace
