#include "common/output_path.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(OutputPath, StaysBesideTheInputAndNeverTakesAnotherInputsName) {
  struct {
    std::string input;
    std::string output;
  } cases[] = {
      // A name that ends in a dot and three characters has them replaced.
      {"/data/run1.bny", "/data/run1.log"},
      {"/data/run1.BIN", "/data/run1.log"},
      {"run1.bny", "run1.log"},
      {"survey/run1.bny", "survey/run1.log"},
      {"/data/a.b c", "/data/a.log"},
      // Characters, not bytes: the UTF-8 name keeps whole characters.
      {"/data/\xC3\x98rsted.d\xC3\xA5t", "/data/\xC3\x98rsted.log"},
      {"/data/\xE9\xA2\xA8.\xE9\x80\x9F\xE5\xBA\xA6\xE8\xA8\x88", "/data/\xE9\xA2\xA8.log"},
      // Anything else gains ".log" after its whole name.
      {"survey/001", "survey/001.log"},
      {"/data/SITE_A_20240321", "/data/SITE_A_20240321.log"},
      {"/data/run1.data", "/data/run1.data.log"},
      {"/data/run1.d.t", "/data/run1.d.t.log"},
      {"/data/run..bn", "/data/run..bn.log"},
      {"/data/.bny", "/data/.bny.log"},
      {"/data/run\xE9\xA2\xA8\xE9\x80\x9F", "/data/run\xE9\xA2\xA8\xE9\x80\x9F.log"},
      {"abc", "abc.log"},
      {"/data.d/run", "/data.d/run.log"},
      // A numbered extension stays, so that survey.001 and survey.002 each
      // have their own; a digit among letters does not make one.
      {"/data/survey.001", "/data/survey.001.log"},
      {"/data/survey.002", "/data/survey.002.log"},
      {"/data/run1.b01", "/data/run1.log"},
      {"/data/run1.0b1", "/data/run1.log"},
      {"/data/run1.\xD9\xA1\xD9\xA2\xD9\xA3", "/data/run1.log"},
      // An input that is a ".log" itself keeps its name and gains another.
      {"/data/run1.log", "/data/run1.log.log"},
      {"/data/run1.Log", "/data/run1.Log.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputPathFor(c.input), c.output) << c.input;
#ifdef _WIN32
  // Both separators part folders from names on Windows.
  EXPECT_EQ(OutputPathFor("C:\\data\\run1.bny"), "C:\\data\\run1.log");
  EXPECT_EQ(OutputPathFor("C:\\data\\survey.d\\001"), "C:\\data\\survey.d\\001.log");
  EXPECT_EQ(OutputPathFor("C:/data/survey.d/001"), "C:/data/survey.d/001.log");
  EXPECT_EQ(OutputPathFor("C:\\DATA\\RUN1.LOG"), "C:\\DATA\\RUN1.LOG.log");
  EXPECT_EQ(OutputPathFor("C:\\data\\.bny"), "C:\\data\\.bny.log");
#else
  // A backslash is part of a name here.
  EXPECT_EQ(OutputPathFor("/data/a\\001"), "/data/a\\001.log");
#endif
}

TEST(OutputPath, OtherExtensionsFollowTheSameRule) {
  EXPECT_EQ(OutputPathFor("/data/run1.bny", ".csv"), "/data/run1.csv");
  EXPECT_EQ(OutputPathFor("/data/run1.log", ".csv"), "/data/run1.log.csv");
  EXPECT_EQ(OutputPathFor("/data/run1.csv", ".csv"), "/data/run1.csv.csv");
  EXPECT_EQ(OutputPathFor("/data/001", ".csv"), "/data/001.csv");
  EXPECT_EQ(OutputPathFor("/data/survey.001", ".csv"), "/data/survey.001.csv");
}

// The output of --output-dir: the same name in the folder, joined by one
// kind of separator, so that reports name it as the system does.
TEST(OutputPath, InAFolderTakesTheSameNameJoinedByOneSeparator) {
  struct {
    std::string folder;
    std::string input;
    std::string output;
  } cases[] = {
      {"", "/data/run1.bny", "/data/run1.log"},
      {"/out/", "/data/run1.bny", "/out/run1.log"},
      {"/out", "survey.001", "/out/survey.001.log"},
#ifdef _WIN32
      {"C:\\out3", "C:\\data\\veltrane-mixed.dat", "C:\\out3\\veltrane-mixed.log"},
      {"C:\\out3\\", "veltrane-mixed.dat", "C:\\out3\\veltrane-mixed.log"},
      {"out3", "C:/data/run1.bny", "out3\\run1.log"},
      {"C:\\runs/out3", "run1.bny", "C:\\runs/out3/run1.log"},
      {"C:/out3", "C:\\data\\run1.bny", "C:/out3/run1.log"},
#else
      {"out3", "/data/run1.bny", "out3/run1.log"},
      {"out3", "/data/a\\run1.bny", "out3/a\\run1.log"},
#endif
  };
  for (const auto& c : cases)
    EXPECT_EQ(OutputPathIn(c.folder, c.input), c.output) << c.folder << " " << c.input;
}

}  // namespace
