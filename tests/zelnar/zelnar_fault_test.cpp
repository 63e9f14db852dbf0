// The Zelnar conversion meeting failures of the file system, one test per
// file operation, over in-memory files that fail on demand.

#include <gtest/gtest.h>

#include "fault_test_support.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_reader.h"

namespace {

using memory_files::Faults;

std::int64_t Convert(const std::string& path, ConverterOutputs& outputs,
                     ConversionAccount& account) {
  return ConvertZelnarFile(path, outputs, account);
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
  EXPECT_EQ(run.in.Count() + run.out.Count(), 0);
  EXPECT_EQ(Lines(run.buffer), std::vector<std::string>{"earlier"});
  EXPECT_EQ(run.account.open_error, "Permission denied");
  EXPECT_EQ(OutputAfter(), kOldLog);
}

TEST(ZelnarFaults, ReadOfAFileCutShort) {
  const std::vector<std::uint8_t> bytes = PolarRecords(300000);
  const auto header_size = static_cast<std::int64_t>(PolarRecords(0).size()) - 2;
  // A file cut short while it is read: what was framed is counted and saved.
  FaultRun shrunk;
  RunWithFaults(shrunk, bytes, Faults{.shrinks_to = header_size + 10 * 1000 + 5}, Convert);
  EXPECT_EQ(shrunk.error, "(no error)");
  EXPECT_GE(shrunk.records, 1000);
  EXPECT_LT(shrunk.records, 300000);
  EXPECT_EQ(shrunk.in.Count(), shrunk.records);
  EXPECT_EQ(shrunk.account.read_error_offset, -1);
  EXPECT_EQ(OutputAfter(), PolarLog(static_cast<int>(shrunk.records)));
}

// The ".log" is made before the framing begins: a ".log" that cannot be
// made stops the conversion before its first record.
TEST(ZelnarFaults, Create) {
  for (int records : {1, 300000}) {
    SCOPED_TRACE(records);
    FaultRun run;
    RunWithFaults(run, PolarRecords(records), Faults{.create_fails = true}, Convert);
    EXPECT_EQ(run.error, "Cannot create file " + kOutput + " (Permission denied)");
    EXPECT_EQ(run.account.records, 0);
    EXPECT_EQ(run.in.Count() + run.out.Count(), 0);
    EXPECT_EQ(OutputAfter(), kOldLog);
  }
}

TEST(ZelnarFaults, WriteCloseAndReplace) {
  for (int records : {3, 300000})  // written at the end, and beside the framing
    ExpectFailedSavesKeepTheOldLog(PolarRecords(records), records, Convert, ExpectOneLinePerRecord);
}

TEST(ZelnarFaults, NothingFailingReplacesTheEarlierLog) {
  FaultRun run;
  RunWithFaults(run, PolarRecords(300000), Faults{}, Convert);
  EXPECT_EQ(run.error, "(no error)");
  EXPECT_EQ(run.records, 300000);
  EXPECT_EQ(OutputAfter(), PolarLog(300000));
}

}  // namespace
