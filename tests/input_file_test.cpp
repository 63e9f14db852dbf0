/*
 * Exercises InputFile over temporary files: seeks, reads, peeks and single-byte looks, with
 * offsets held in 64 bits. Each test writes its file first and then drives an InputFile step by
 * step, so the order matters: the position left by one call is where the next begins. For Read, -1
 * means the file is not open, while 0 means that the end has been reached.
 */
#include "common/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace {

TEST(InputFile, ReadsSeeksAndReportsTheEnd) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(3 << 20);
  // 7 is odd, so 256 neighbouring bytes all differ, and a position off by fewer than 256 gives a
  // wrong value.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  WriteBytes(dir.File("data.bin"), bytes);
  InputFile file(dir.File("data.bin"));
  ASSERT_TRUE(file.IsOpen());

  std::uint8_t buffer[32];
  // Reads that straddle the read-ahead window deliver the right bytes.
  ASSERT_EQ(file.Seek((1 << 20) - 5, InputFile::Origin::kStart), (1 << 20) - 5);
  ASSERT_EQ(file.Read(buffer, 10), 10);
  EXPECT_EQ(0, std::memcmp(buffer, bytes.data() + (1 << 20) - 5, 10));
  ASSERT_EQ(file.Seek(-10, InputFile::Origin::kCurrent), (1 << 20) - 5);
  ASSERT_EQ(file.Read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], bytes[(1 << 20) - 5]);

  // A look far ahead gives the byte there and leaves the window where it is.
  const std::uint8_t* window = file.Ahead(100).data();
  // Offset 5 lies behind the position, the next three surround a 4096-byte boundary, and the last
  // is the final byte.
  for (std::int64_t at :
       {std::int64_t{5}, std::int64_t{(2 << 20) + 1}, std::int64_t{(2 << 20) + 4095},
        std::int64_t{(2 << 20) + 4096}, std::int64_t{(3 << 20) - 1}})
    EXPECT_EQ(file.FarAt(at), bytes[static_cast<std::size_t>(at)]) << at;
  EXPECT_EQ(file.Ahead(100).data(), window);

  // A refused seek must leave the position alone: the one-byte read above ended at 2^20 - 4.
  EXPECT_EQ(file.Seek(-1, InputFile::Origin::kStart), -1);
  EXPECT_EQ(file.Position(), (1 << 20) - 4);

  // A peek shows the bytes at the position, across the window too, and
  // leaves the position where it was.
  ASSERT_EQ(file.Seek((2 << 20) - 7, InputFile::Origin::kStart), (2 << 20) - 7);
  const std::uint8_t* seen = file.Peek(23);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(0, std::memcmp(seen, bytes.data() + (2 << 20) - 7, 23));
  EXPECT_EQ(file.Position(), (2 << 20) - 7);
  ASSERT_EQ(file.Read(buffer, 4), 4);
  EXPECT_EQ(buffer[3], bytes[(2 << 20) - 4]);
  ASSERT_EQ(file.Seek(static_cast<std::int64_t>(bytes.size()) - 22, InputFile::Origin::kStart),
            static_cast<std::int64_t>(bytes.size()) - 22);
  // Peek is all or nothing: 22 bytes remain, so 23 give null. Read, further down, delivers the 3
  // bytes left of the 13 asked for.
  EXPECT_EQ(file.Peek(23), nullptr);
  seen = file.Peek(22);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen[21], bytes.back());
  ASSERT_EQ(file.Seek(static_cast<std::int64_t>(bytes.size()) - 3, InputFile::Origin::kStart),
            static_cast<std::int64_t>(bytes.size()) - 3);
  EXPECT_EQ(file.Read(buffer, 13), 3);
  EXPECT_EQ(file.Read(buffer, 13), 0);
  // Past the end a seek succeeds and reads deliver nothing.
  EXPECT_GT(file.Seek(100, InputFile::Origin::kCurrent), 0);
  EXPECT_EQ(file.Read(buffer, 1), 0);
  EXPECT_EQ(file.At(static_cast<std::int64_t>(bytes.size())), -1);
  EXPECT_EQ(file.FarAt(static_cast<std::int64_t>(bytes.size())), -1);
  // The end of the file is no failure.
  EXPECT_FALSE(file.ReadFailed());
  EXPECT_EQ(file.FailedAt(), -1);
  EXPECT_EQ(file.FailureReason(), "");
}

TEST(InputFile, AFileThatCannotBeOpenedIsInvalidNotAnError) {
  TempDir dir;
  InputFile missing(dir.File("missing.bny"));
  EXPECT_FALSE(missing.IsOpen());
  std::uint8_t byte;
  EXPECT_EQ(missing.Read(&byte, 1), -1);
  EXPECT_EQ(missing.Seek(0, InputFile::Origin::kStart), -1);
  InputFile folder(dir.Path().string());
  EXPECT_FALSE(folder.IsOpen());
}

TEST(InputFile, OffsetsBeyondFourGigabytes) {
  TempDir dir;
  std::string path = dir.File("sparse.bin");
  // This is 5368709123. Cut to 32 bits it would become 1073741827, where the file holds zeros
  // instead of B1.
  const std::int64_t far = (std::int64_t{5} << 30) + 3;
  WriteBytes(path, {});
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(far));  // sparse where it can be
  {
    // The in flag keeps the contents that a plain output stream would truncate; the block closes
    // the stream before InputFile reads.
    std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::ate);
    out.write("\xB1\xB2\xB3", 3);
  }

  InputFile file(path);
  ASSERT_EQ(file.Seek(far, InputFile::Origin::kStart), far);
  std::uint8_t got[4];
  ASSERT_EQ(file.Read(got, 4), 3);
  EXPECT_EQ(got[0], 0xB1);
  EXPECT_EQ(got[2], 0xB3);
  EXPECT_EQ(file.Position(), far + 3);
}

}  // namespace
