// The owner of an open file, over the in-memory files, which count the
// handles that are open and can report lost writes on a close.

#include "common/file_handle.h"

#include <gtest/gtest.h>

#include <utility>

#include "common/os_file.h"
#include "memory_files.h"

namespace {

TEST(FileHandle, ClosesWhatItOwnsOnceWhenItGoes) {
  memory_files::Clear();
  const std::size_t open_before = memory_files::OpenCount();
  {
    FileHandle first(os_file::CreateScratch());
    ASSERT_TRUE(first);
    const os_file::Handle handle = first.Get();
    EXPECT_EQ(memory_files::OpenCount(), open_before + 1);
    FileHandle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), handle);
    FileHandle third;
    EXPECT_FALSE(third);
    third = std::move(second);
    EXPECT_EQ(third.Get(), handle);
    EXPECT_EQ(memory_files::OpenCount(), open_before + 1);
    // Taking another file in closes the one held.
    third = FileHandle(os_file::CreateScratch());
    EXPECT_EQ(memory_files::OpenCount(), open_before + 1);
    EXPECT_NE(third.Get(), os_file::kInvalidHandle);
  }
  EXPECT_EQ(memory_files::OpenCount(), open_before);
}

TEST(FileHandle, ReleaseHandsTheFileOver) {
  memory_files::Clear();
  const std::size_t open_before = memory_files::OpenCount();
  os_file::Handle handle;
  {
    FileHandle file(os_file::CreateScratch());
    handle = file.Release();
    EXPECT_FALSE(file);
  }
  EXPECT_EQ(memory_files::OpenCount(), open_before + 1);
  EXPECT_TRUE(os_file::Close(handle));
  EXPECT_EQ(memory_files::OpenCount(), open_before);
}

TEST(FileHandle, CloseTellsOfLostWritesAndHoldsNoneAfter) {
  memory_files::Clear();
  const std::size_t open_before = memory_files::OpenCount();
  FileHandle kept(os_file::CreateScratch());
  EXPECT_TRUE(kept.Close());
  FileHandle lost(os_file::CreateScratch());
  memory_files::Plan({.close_fails = true});
  EXPECT_FALSE(lost.Close());
  EXPECT_EQ(os_file::LastErrorText(), "Input/output error");
  memory_files::Plan({});
  EXPECT_FALSE(lost);
  EXPECT_TRUE(lost.Close());  // none held: nothing to report
  EXPECT_EQ(memory_files::OpenCount(), open_before);
}

}  // namespace
