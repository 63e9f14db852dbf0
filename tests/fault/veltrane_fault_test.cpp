// The Veltrane conversion meeting failures of the file system, one test per
// file operation, over in-memory files that fail on demand.

#include <gtest/gtest.h>

#include "fault_test_support.h"
#include "veltrane_test_support.h"

namespace {

using memory_files::Faults;

void Convert(MainState& state) { TfrmVeltrane(state).ConvertVeltraneFile(); }

// Many messages, so that the output fills blocks and is saved beside the scan.
std::vector<std::uint8_t> ManyMessages(int count) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), kPolar.begin(), kPolar.end());
  return bytes;
}

TEST(VeltraneFaults, Open) {
  FaultRun run;
  RunWithFaults(run, Concat({kPolar, kUvw}), Faults{.open_fails = true}, Convert);
  EXPECT_EQ(run.error, "(no error)");
  EXPECT_EQ(Lines(run.state.ReInFile), std::vector<std::string>{""});
  EXPECT_EQ(run.state.RecordCount, 0);
  EXPECT_EQ(OutputAfter(), kOldLog);
}

TEST(VeltraneFaults, Read) {
  // A read error after 18 bytes ends the data there: the first message
  // stays counted and saved.
  FaultRun failing;
  RunWithFaults(failing, Concat({kPolar, kUvw, kPolar}), Faults{.read_fails_at = 18}, Convert);
  EXPECT_EQ(failing.error, "(no error)");
  EXPECT_EQ(failing.state.ReInFile.Count(), 2);
  EXPECT_EQ(failing.state.ReInFile.Get(1), "00,7B,");
  EXPECT_EQ(failing.state.RecordCount, 1);
  EXPECT_EQ(OutputAfter(), CrLfText({kPolarHeader, kPolarLine}));

  // A file cut short while it is read: the scan meets the shorter file,
  // and what it found is counted and saved, one line per record.
  FaultRun shrunk;
  const int kMessages = 200000;
  RunWithFaults(shrunk, ManyMessages(kMessages), Faults{.shrinks_to = 13 * 1000 + 5}, Convert);
  EXPECT_EQ(shrunk.error, "(no error)");
  EXPECT_EQ(shrunk.state.RecordCount, 1000);
  EXPECT_EQ(shrunk.state.ReOutFile.Count(), 1001);
  EXPECT_EQ(OutputAfter().size(), kPolarHeader.size() + 2 + 1000 * (kPolarLine.size() + 2));
}

TEST(VeltraneFaults, Create) {
  for (int messages : {1, 200000}) {
    FaultRun run;
    RunWithFaults(run, ManyMessages(messages), Faults{.create_fails = true}, Convert);
    EXPECT_EQ(run.error, "Cannot create file " + kOutput + " (Permission denied)");
    EXPECT_EQ(run.state.RecordCount, messages);
    EXPECT_EQ(OutputAfter(), kOldLog);
  }
}

TEST(VeltraneFaults, WriteCloseAndReplace) {
  for (int messages : {3, 200000})  // saved at the end, and beside the scan
    ExpectFailedSavesKeepTheOldLog(ManyMessages(messages), messages, Convert);
}

TEST(VeltraneFaults, NothingFailingReplacesTheEarlierLog) {
  FaultRun run;
  RunWithFaults(run, ManyMessages(200000), Faults{}, Convert);
  EXPECT_EQ(run.error, "(no error)");
  EXPECT_EQ(OutputAfter().size(), kPolarHeader.size() + 2 + 200000 * (kPolarLine.size() + 2));
}

}  // namespace
