/*
 * Makes samples of both formats twice from the same options, once in memory and once through the
 * file writer, and compares the bytes and the summaries. The cases of a format write to one file
 * name in a shared temporary folder, so each sample has to replace the last one whole. A second
 * test covers a path that cannot be opened.
 */
#include "tools/sample_generator.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// A file written chunk by chunk holds the bytes, and gives the summary, of
// the in-memory API, whatever the size against the chunks.
TEST(SampleGenerator, WritesToAFileTheBytesItGivesInMemory) {
  TempDir dir;
  VeltraneSampleOptions damaged;
  damaged.size = 5000;
  damaged.damaged_rate = 0.4;
  damaged.stray_rate = 0.3;
  damaged.kinds = 12;
  VeltraneSampleOptions large;
  large.size = 3'000'001;  // past several chunks
  large.seed = 9;
  VeltraneSampleOptions stray_tail;
  stray_tail.size = 777;
  stray_tail.truncated_tail = false;
  for (const VeltraneSampleOptions& options : {damaged, large, stray_tail}) {
    SCOPED_TRACE(options.size);
    SampleSummary in_memory, written;
    std::vector<std::uint8_t> bytes = VeltraneSample(options, &in_memory);
    ASSERT_TRUE(WriteVeltraneSample(dir.File("v.dat"), options, &written));
    // The in-memory result is held to the requested size first, as the file is then compared with
    // it.
    EXPECT_EQ(bytes.size(), options.size);
    EXPECT_EQ(ReadText(dir.File("v.dat")), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(written.records, in_memory.records);
    EXPECT_EQ(written.damaged, in_memory.damaged);
    // Every byte counts either as part of a record or as stray, so the two sums make up the whole
    // file.
    EXPECT_EQ(written.record_bytes + written.stray_bytes, options.size);
  }

  ZelnarSampleOptions zelnar_large;
  zelnar_large.size = 2'500'000;
  zelnar_large.single_ba_rate = 0.1;
  ZelnarSampleOptions separator_tail;
  separator_tail.size = 3000;
  separator_tail.tail = ZelnarTail::kSeparator;
  separator_tail.wind = ZelnarWind::kUvw;
  for (const ZelnarSampleOptions& options : {zelnar_large, separator_tail}) {
    SCOPED_TRACE(options.size);
    SampleSummary in_memory, written;
    std::vector<std::uint8_t> bytes = ZelnarSample(options, &in_memory);
    ASSERT_TRUE(WriteZelnarSample(dir.File("z.bny"), options, &written));
    EXPECT_EQ(ReadText(dir.File("z.bny")), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(written.records, in_memory.records);
    EXPECT_EQ(written.damaged, in_memory.damaged);
    EXPECT_EQ(written.record_bytes + written.stray_bytes, bytes.size());
  }
}

TEST(SampleGenerator, SaysWhenAFileCannotBeWritten) {
  TempDir dir;
  // Nothing creates the folder "missing", so the file cannot be opened; the failure comes back as
  // false.
  EXPECT_FALSE(WriteVeltraneSample(dir.File("missing/v.dat"), {}));
  EXPECT_FALSE(WriteZelnarSample(dir.File("missing/z.bny"), {}));
}

}  // namespace
