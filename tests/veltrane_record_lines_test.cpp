#include "veltrane/veltrane_record_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "records/converter_outputs.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "veltrane_test_support.h"

namespace {

// The lines of a saved file, without their CR LF.
std::vector<std::string> SavedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::vector<std::uint8_t> Sample(std::uint64_t size, std::uint32_t seed) {
  VeltraneSampleOptions options;
  options.size = size;
  options.seed = seed;
  options.truncated_tail = false;
  return VeltraneSample(options);
}

// The output view's lines are made again from the file, by scanning on from
// where the conversion's scan stood now and then: read in any order, they
// are the lines of the ".log".
TEST(VeltraneRecordLines, AreTheLinesOfTheLogInAnyOrder) {
  // Runs of stray bytes longer than a megabyte, at the start and between
  // messages. Each ends a little past a whole megabyte of the file, where
  // the scan notes where it stands, so that the lines after it are found
  // again from close by.
  const std::size_t kMegabyte = std::size_t{1} << 20;
  const std::vector<std::uint8_t> first_messages = Sample(100000, 4);
  const std::vector<std::uint8_t> first_run(kMegabyte + 64, 0x00);
  const std::vector<std::uint8_t> second_run(
      3 * kMegabyte + 64 - first_run.size() - first_messages.size(), 0x00);
  struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"a generated file", Sample(300000, 3)},
      {"runs of stray bytes longer than a megabyte",
       Concat({first_run, first_messages, second_run, Sample(50000, 5)})},
      {"messages between stray bytes", VeltraneFile()},
      {"one message", kUvwAnalogue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("run1.dat");
    WriteBytes(path, c.bytes);
    LineList out;
    ConverterOutputs outputs;
    outputs.output_lines = &out;
    outputs.log_path = dir.File("run1.log");
    ConversionAccount account;
    const std::int64_t records = ConvertVeltraneFile(path, outputs, account);
    const std::vector<std::string> log = SavedLines(ReadText(dir.File("run1.log")));
    ASSERT_GT(records, 0);
    ASSERT_EQ(static_cast<std::int64_t>(log.size()), records + 1);
    ASSERT_EQ(out.Count(), records + 1);

    EXPECT_EQ(Lines(out), log) << "in order";
    for (std::int64_t i = out.Count() - 1; i >= 0; --i)
      ASSERT_EQ(out.Get(i), log[static_cast<std::size_t>(i)]) << "in reverse, line " << i;
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int64_t> any(0, out.Count() - 1);
    for (int n = 0; n < 3000; ++n) {
      const std::int64_t i = any(random);
      ASSERT_EQ(out.Get(i), log[static_cast<std::size_t>(i)]) << "at random, line " << i;
      ASSERT_EQ(out.Length(i), static_cast<std::int64_t>(log[static_cast<std::size_t>(i)].size()));
    }
    EXPECT_EQ(out.Get(out.Count()), "");
  }
}

}  // namespace
