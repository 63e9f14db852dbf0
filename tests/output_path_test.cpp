#include "common/output_path.h"

#include <gtest/gtest.h>

#include "common/line_list.h"
#include "test_support.h"

namespace {

TEST(OutputPath, ReplacesTheLastFourCharacters) {
  struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"C:\\data\\run1.bny", "C:\\data\\run1.log"},
      {"/data/run1.bny", "/data/run1.log"},
      {"/data/run1.BIN", "/data/run1.log"},
      {"/data/run1.dat2", "/data/run1..log"},  // the rule counts characters, not extensions
      {"abc", ".log"},
      // An input that is a ".log" itself keeps its name and gains another.
      {"/data/run1.log", "/data/run1.log.log"},
      {"C:\\DATA\\RUN1.LOG", "C:\\DATA\\RUN1.LOG.log"},
      {"/data/run1.Log", "/data/run1.Log.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputPathFor(c.input), c.output) << c.input;
}

TEST(OutputPath, SavingNeverWritesIntoTheInput) {
  TempDir dir;
  LineList lines;
  lines.Append("header");
  // An input named .log, and an input whose .log name is a link to it.
  std::string log_input = dir.File("run1.log");
  WriteBytes(log_input, Hex("B1 B1 00"));
  SaveConversionOutput(lines, log_input);
  EXPECT_EQ(ReadText(log_input), "\xB1\xB1" + std::string(1, '\0'));
  EXPECT_EQ(ReadText(dir.File("run1.log.log")), "header\r\n");

#ifndef _WIN32
  std::string input = dir.File("run2.bny");
  WriteBytes(input, Hex("BA BA 01"));
  std::filesystem::create_symlink(input, dir.File("run2.log"));
  SaveConversionOutput(lines, input);
  EXPECT_EQ(ReadText(input), "\xBA\xBA\x01");
  EXPECT_FALSE(std::filesystem::is_symlink(dir.File("run2.log")));
  EXPECT_EQ(ReadText(dir.File("run2.log")), "header\r\n");
#endif
}

}  // namespace
