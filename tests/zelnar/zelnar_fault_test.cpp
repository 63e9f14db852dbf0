// The Zelnar conversion meeting failures of the file system, one test per
// file operation, over in-memory files that fail on demand.

#include <gtest/gtest.h>

#include "fault_test_support.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_reader.h"

namespace {

using memory_files::Faults;

void Convert(MainState& state) {
  state.ReBuffer.Append("earlier");
  ConvertZelnarFile(state);
}

// A polar header, then `count` records and the separator after them.
std::vector<std::uint8_t> PolarRecords(int count) {
  ZelnarSampleOptions options;
  options.analogue = 0;
  options.speed_of_sound = ZelnarSpeedOfSound::kOff;
  options.absolute_temperature = ZelnarAbsoluteTemperature::kOff;
  std::vector<std::uint8_t> bytes = ZelnarHeader(options);
  for (int i = 0; i < count; ++i) {
    std::vector<std::uint8_t> frame = ZelnarFrame(Hex("00 A5 01 05 02 03 FF F6"));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  bytes.insert(bytes.end(), {0xBA, 0xBA});
  return bytes;
}

const std::string kPolarHeader = "Sa,Sb,Dir,Mag,W,";
const std::string kPolarLine = "00,A5,261,05.15,-00.10,";

std::string PolarLog(int records) {
  std::string log = kPolarHeader + "\r\n";
  for (int i = 0; i < records; ++i) log += kPolarLine + "\r\n";
  return log;
}

TEST(ZelnarFaults, Open) {
  FaultRun run;
  RunWithFaults(run, PolarRecords(2), Faults{.open_fails = true}, Convert);
  EXPECT_EQ(run.error, "(no error)");
  EXPECT_EQ(run.state.ReInFile.Count() + run.state.ReOutFile.Count(), 0);
  EXPECT_EQ(Lines(run.state.ReBuffer), std::vector<std::string>{"earlier"});
  EXPECT_EQ(OutputAfter(), kOldLog);
}

TEST(ZelnarFaults, Read) {
  const std::vector<std::uint8_t> bytes = PolarRecords(3);
  const auto header_size = static_cast<std::int64_t>(bytes.size()) - 3 * 10 - 2;

  // Before the frame length is known: nothing changes.
  FaultRun early;
  RunWithFaults(early, bytes, Faults{.read_fails_at = header_size + 5}, Convert);
  EXPECT_EQ(early.error, "(no error)");
  EXPECT_EQ(Lines(early.state.ReBuffer), std::vector<std::string>{"earlier"});
  EXPECT_EQ(early.state.RecordCount, 0);
  EXPECT_EQ(OutputAfter(), kOldLog);

  // Inside the third record: the framing ends there. ReBuffer takes only
  // the header's lines, which read well, so the two records before decode
  // under the header's settings.
  FaultRun late;
  RunWithFaults(late, bytes, Faults{.read_fails_at = header_size + 25}, Convert);
  EXPECT_EQ(late.error, "(no error)");
  EXPECT_EQ(late.state.ReBuffer.Count(), 20);
  EXPECT_EQ(late.state.RecordCount, 2);
  EXPECT_EQ(OutputAfter(),
            CrLfText({"Sa,Sb,Dir,Mag,W,", "00,A5,261,05.15,-00.10,", "00,A5,261,05.15,-00.10,"}));

  // A file cut short while it is read: what was framed is counted and saved.
  FaultRun shrunk;
  RunWithFaults(shrunk, PolarRecords(300000), Faults{.shrinks_to = header_size + 10 * 1000 + 5},
                Convert);
  EXPECT_EQ(shrunk.error, "(no error)");
  EXPECT_GE(shrunk.state.RecordCount, 1000);
  EXPECT_LT(shrunk.state.RecordCount, 300000);
  EXPECT_EQ(shrunk.state.ReInFile.Count(), shrunk.state.RecordCount);
  EXPECT_EQ(OutputAfter(), PolarLog(shrunk.state.RecordCount));
}

TEST(ZelnarFaults, Create) {
  for (int records : {1, 300000}) {
    FaultRun run;
    RunWithFaults(run, PolarRecords(records), Faults{.create_fails = true}, Convert);
    EXPECT_EQ(run.error, "Cannot create file " + kOutput + " (Permission denied)");
    EXPECT_EQ(run.state.RecordCount, records);
    EXPECT_EQ(OutputAfter(), kOldLog);
  }
}

TEST(ZelnarFaults, WriteCloseAndReplace) {
  for (int records : {3, 300000})  // saved at the end, and beside the framing
    ExpectFailedSavesKeepTheOldLog(PolarRecords(records), records, Convert);
}

TEST(ZelnarFaults, NothingFailingReplacesTheEarlierLog) {
  FaultRun run;
  RunWithFaults(run, PolarRecords(300000), Faults{}, Convert);
  EXPECT_EQ(run.error, "(no error)");
  EXPECT_EQ(OutputAfter(), PolarLog(300000));
}

}  // namespace
