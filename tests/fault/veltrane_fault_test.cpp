// The Veltrane conversion meeting failures of the file system, one test per
// file operation, over in-memory files that fail on demand.

#include <gtest/gtest.h>

#include "fault_test_support.h"
#include "veltrane/veltrane_converter.h"
#include "veltrane_test_support.h"

namespace {

using memory_files::Faults;

std::int64_t Convert(const std::string& path, ConverterOutputs& outputs,
                     ConversionAccount& account) {
  return ConvertVeltraneFile(path, outputs, account);
}

// Many messages, so that the ".log" fills blocks and is written beside the
// scan.
std::vector<std::uint8_t> ManyMessages(int count) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), kPolar.begin(), kPolar.end());
  return bytes;
}

TEST(VeltraneFaults, Open) {
  FaultRun run;
  RunWithFaults(run, Concat({kPolar, kUvw}), Faults{.open_fails = true}, Convert);
  EXPECT_EQ(run.error, "(no error)");
  EXPECT_EQ(Lines(run.in), std::vector<std::string>{""});
  EXPECT_EQ(run.records, 0);
  EXPECT_EQ(run.account.open_error, "Permission denied");
  EXPECT_EQ(OutputAfter(), kOldLog);
}

TEST(VeltraneFaults, ReadOfAFileCutShort) {
  // A file cut short while it is read: the scan meets the shorter file,
  // and what it found is counted and saved, one line per record.
  FaultRun shrunk;
  const int kMessages = 200000;
  RunWithFaults(shrunk, ManyMessages(kMessages), Faults{.shrinks_to = 13 * 1000 + 5}, Convert);
  EXPECT_EQ(shrunk.error, "(no error)");
  EXPECT_EQ(shrunk.records, 1000);
  EXPECT_EQ(shrunk.out.Count(), 1001);
  EXPECT_EQ(shrunk.account.read_error_offset, -1);
  EXPECT_EQ(OutputAfter().size(), kPolarHeader.size() + 2 + 1000 * (kPolarLine.size() + 2));
}

// The ".log" is made with the first message: one that cannot be made ends
// the conversion there, the message neither counted nor shown.
TEST(VeltraneFaults, Create) {
  for (int messages : {1, 200000}) {
    SCOPED_TRACE(messages);
    FaultRun run;
    RunWithFaults(run, ManyMessages(messages), Faults{.create_fails = true}, Convert);
    EXPECT_EQ(run.error, "Cannot create file " + kOutput + " (Permission denied)");
    EXPECT_EQ(run.account.records, 0);
    ExpectOneLinePerRecord(run);
    EXPECT_EQ(OutputAfter(), kOldLog);
  }
}

TEST(VeltraneFaults, WriteCloseAndReplace) {
  for (int messages : {3, 200000})  // written at the end, and beside the scan
    ExpectFailedSavesKeepTheOldLog(ManyMessages(messages), messages, Convert,
                                   ExpectOneLinePerRecord);
}

TEST(VeltraneFaults, NothingFailingReplacesTheEarlierLog) {
  FaultRun run;
  RunWithFaults(run, ManyMessages(200000), Faults{}, Convert);
  EXPECT_EQ(run.error, "(no error)");
  EXPECT_EQ(run.records, 200000);
  EXPECT_EQ(OutputAfter().size(), kPolarHeader.size() + 2 + 200000 * (kPolarLine.size() + 2));
}

}  // namespace
