#include "common/file_replacer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileReplacer, WritesBesideAndReplacesOnlyOnCommit) {
  TempDir dir;
  std::string target = dir.File("run1.log");
  WriteBytes(target, Hex("4F 4C 44"));
  {
    FileReplacer file(target);
    file.Write("new", 3);
    char back[3];
    EXPECT_EQ(os_file::ReadAt(file.Handle(), 0, back, 3), 3);
    EXPECT_EQ(std::string(back, 3), "new");
    EXPECT_EQ(ReadText(target), "OLD");
#ifndef _WIN32
    EXPECT_EQ(Names(dir), std::vector<std::string>{"run1.log"});  // the draft has no name
#endif
  }
  EXPECT_EQ(ReadText(target), "OLD");
  FileReplacer file(target);
  file.Write("new", 3);
  file.Commit();
  EXPECT_EQ(ReadText(target), "new");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"run1.log"});
}

TEST(FileReplacer, TakesTheLongestNameTheTargetCanHave) {
  TempDir dir;
  std::string target = dir.File(std::string(251, 'n') + ".log");
  FileReplacer file(target);
  file.Write("x", 1);
  file.Commit();
  EXPECT_EQ(ReadText(target), "x");
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(FileReplacer, KeepsThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  std::string kept = dir.File("private.log");
  WriteBytes(kept, Hex("00"));
  ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
  std::string fresh = dir.File("fresh.log");
  mode_t previous_mask = umask(027);
  for (const std::string& target : {kept, fresh}) {
    FileReplacer file(target);
    file.Write("x", 1);
    file.Commit();
  }
  umask(previous_mask);
  EXPECT_EQ(ModeOf(kept), 0600u);
  EXPECT_EQ(ModeOf(fresh), 0640u);  // a new file gets the usual default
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
    kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Names(dir), std::vector<std::string>{"run1.log"});
  EXPECT_EQ(ReadText(target), "OLD");
}

TEST(FileReplacer, RemovesTheDraftsThatDeadProcessesLeftInItsFolder) {
  // Where a file system takes no nameless files, drafts have short names;
  // the next save into that folder removes those whose writer is gone.
  TempDir dir;
  std::string abandoned = dir.File(".anemconv-abandon1.tmp");
  std::string alive = dir.File(".anemconv-inuse123.tmp");
  WriteBytes(abandoned, Hex("00"));
  WriteBytes(alive, Hex("00"));
  int held = open(alive.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  FileReplacer file(dir.File("run1.log"));
  file.Commit();
  close(held);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{".anemconv-inuse123.tmp", "run1.log"}));
}
#endif

}  // namespace
