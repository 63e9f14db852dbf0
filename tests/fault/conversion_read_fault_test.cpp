// Conversions of a file whose reads fail from some byte on: the failure is
// named with that byte, not taken for the end of the file. A file that
// "Unknown" mode's first attempt cannot open or read gets no second one.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "memory_files.h"
#include "test_support.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "veltrane/veltrane_message_reader.h"
#include "veltrane_test_support.h"
#include "zelnar/zelnar_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kPath = "/data/run1.dat";
const std::string kLog = "/data/run1.log";
const std::string kOldLog = "an earlier conversion's lines\r\n";

Bytes Repeated(const Bytes& message, int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes.insert(bytes.end(), message.begin(), message.end());
  return bytes;
}

// A Zelnar header of 20 lines (polar, no further values), `count` records
// of ten bytes with their separators, and a separator after them.
Bytes PolarRecords(int count) {
  ZelnarSampleOptions options;
  options.analogue = 0;
  options.speed_of_sound = ZelnarSpeedOfSound::kOff;
  options.absolute_temperature = ZelnarAbsoluteTemperature::kOff;
  Bytes bytes = ZelnarHeader(options);
  const Bytes record = Repeated(ZelnarFrame(Hex("00 A5 01 05 02 03 FF F6")), count);
  bytes.insert(bytes.end(), record.begin(), record.end());
  bytes.insert(bytes.end(), {0xBA, 0xBA});
  return bytes;
}

const std::int64_t kZelnarHeaderSize = static_cast<std::int64_t>(PolarRecords(0).size()) - 2;

// A Zelnar header of one line, and `count` records: the configuration
// buffer, which takes 20 lines, reads on into the records.
Bytes OneLineHeaderRecords(int count) {
  return Concat(
      {Hex("48 44 52 0D 0A"), Repeated(ZelnarFrame(Hex("00 A5 01 05 02 03 FF F6")), count)});
}

struct ReadCase {
  const char* name;
  const AnemometerFormat* type;
  Bytes bytes;
  std::int64_t fails_at;
  const AnemometerFormat* converter;  // the one that met the failure
  std::int64_t records;               // decoded before it
  std::int64_t in_lines;              // in the input view
  std::int64_t in_lines_as_read;      // of them, those of a conversion that reads well
  std::int64_t buffer_lines;          // in the configuration buffer; 1: only "earlier"
  const char* choice = "";            // "Unknown" mode's
};

constexpr char kNotChosen[] = "an error ended the conversion before a converter was chosen";

// Converts the case's file with its reads failing, and checks the result
// against a conversion of the same file that reads well.
void ExpectReadFailure(const ReadCase& c) {
  SCOPED_TRACE(c.name);
  memory_files::Clear();
  memory_files::Put(kPath, std::string(c.bytes.begin(), c.bytes.end()));
  ConversionViews well;
  Convert({.path = kPath, .type = c.type, .save_log = false}, &well);

  memory_files::Put(kLog, kOldLog);
  ConversionViews views;
  views.ReBuffer.Append("earlier");
  memory_files::Plan({.read_fails_at = c.fails_at});
  const ConversionResult result = Convert({.path = kPath, .type = c.type}, &views);

  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(std::string(result.failures[0].what()), "Cannot read file " + kPath + " at byte " +
                                                        std::to_string(c.fails_at) +
                                                        " (Input/output error)");
  EXPECT_EQ(result.failures[0].Operation(), FileOperation::kRead);
  EXPECT_TRUE(result.report);
  EXPECT_FALSE(result.failed_attempt);
  EXPECT_EQ(result.records, c.records);
  const ConversionAccount& account = result.account;
  EXPECT_EQ(account.read_error_offset, c.fails_at);
  EXPECT_EQ(account.read_error, "Input/output error");
  EXPECT_EQ(account.converter, c.converter);
  EXPECT_EQ(account.choice, c.choice);
  EXPECT_TRUE(account.log_path.empty());
  EXPECT_EQ(account.no_log_reason, "the file could not be read");
  EXPECT_EQ(*memory_files::Find(kLog), kOldLog);
  EXPECT_EQ(memory_files::Count(), 2u);

  // The views keep the lines read before the failure, read while the file
  // still fails.
  ASSERT_EQ(views.ReOutFile.Count(), c.records == 0 ? 0 : c.records + 1);
  for (std::int64_t i = 0; i < views.ReOutFile.Count(); ++i)
    ASSERT_EQ(views.ReOutFile.Get(i), well.ReOutFile.Get(i)) << "output line " << i;
  ASSERT_EQ(views.ReInFile.Count(), c.in_lines);
  for (std::int64_t i = 0; i < c.in_lines_as_read; ++i)
    ASSERT_EQ(views.ReInFile.Get(i), well.ReInFile.Get(i)) << "input line " << i;
  EXPECT_EQ(views.ReBuffer.Count(), c.buffer_lines);
  if (c.buffer_lines == 1) {
    EXPECT_EQ(views.ReBuffer.Get(0), "earlier");
  }
  memory_files::Plan({});
}

TEST(ConversionReadFaults, AReadThatFailsEndsTheConversionAndIsNamed) {
  const Bytes veltrane = Repeated(kPolarAnalogue, 1000);  // 23,000 bytes
  const Bytes zelnar = PolarRecords(3000);
  const std::int64_t zelnar_records = (8192 - kZelnarHeaderSize) / 10;
  const ReadCase cases[] = {
      // The dump reads the 8,192 bytes before the failure, and stops there:
      // nothing is scanned.
      {"Veltrane, a short read of the dump", &VeltraneFormat(), veltrane, 8192, &VeltraneFormat(),
       0, 8192 / 16, 8192 / 16, 1},
      {"Veltrane, in the dump: nothing is scanned", &VeltraneFormat(),
       Repeated(kPolarAnalogue, 50000), 1 << 20, &VeltraneFormat(), 0, (1 << 20) / 16,
       (1 << 20) / 16, 1},
      {"Zelnar, in the framing", &ZelnarFormat(), zelnar, 8192, &ZelnarFormat(), zelnar_records,
       zelnar_records, zelnar_records, 20},
      {"Zelnar, before the frame length is known", &ZelnarFormat(),
       Concat({Bytes(10000, 'H'), zelnar}), 4096, &ZelnarFormat(), 0, 0, 0, 1},
      // The buffer is emptied before it is loaded.
      {"Zelnar, in the configuration buffer", &ZelnarFormat(), OneLineHeaderRecords(3000), 8192,
       &ZelnarFormat(), 0, 0, 0, 0},
      {"Unknown, a Veltrane file", nullptr, veltrane, 8192, &VeltraneFormat(), 0, 8192 / 16,
       8192 / 16, 1, kNotChosen},
      // The Zelnar attempt does not run on a file that could not be read.
      {"Unknown, a Zelnar file", nullptr, zelnar, 8192, &VeltraneFormat(), 0, 8192 / 16, 8192 / 16,
       1, kNotChosen},
  };
  for (const ReadCase& c : cases) ExpectReadFailure(c);
}

// The Veltrane attempt cannot open the file (on Windows, another program
// may hold it so), though the Zelnar one could: the conversion ends as
// after a read that failed, and the earlier ".log" stays.
TEST(ConversionReadFaults, AFileTheFirstAttemptCannotOpenGetsNoSecond) {
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"a Veltrane file", Repeated(kPolarAnalogue, 1000)},
      {"a Zelnar file", PolarRecords(3000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memory_files::Clear();
    memory_files::Put(kPath, std::string(c.bytes.begin(), c.bytes.end()));
    memory_files::Put(kLog, kOldLog);
    memory_files::Plan({.opens_failing = 1});
    ConversionViews views;
    const ConversionResult result = Convert({.path = kPath}, &views);
    memory_files::Plan({});
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_STREQ(result.failures[0].what(),
                 ("Cannot open file " + kPath + " (Permission denied)").c_str());
    EXPECT_FALSE(result.failed_attempt);
    EXPECT_EQ(result.records, 0);
    EXPECT_EQ(result.account.converter, nullptr);
    EXPECT_EQ(result.account.choice, "the file could not be opened");
    EXPECT_EQ(result.account.no_log_reason, "the file could not be opened");
    EXPECT_EQ(views.ReOutFile.Count(), 0);
    EXPECT_EQ(*memory_files::Find(kLog), kOldLog);
    EXPECT_EQ(memory_files::Count(), 2u);
  }
}

}  // namespace

// A read that fails part-way through the span of the read-ahead window: the
// window is read short, and the failure must still be told from the end of
// the file.
TEST(ConversionReadFaults, AFailureAtAnyByteIsNamed) {
  struct {
    const AnemometerFormat* type;
    Bytes bytes;
  } cases[] = {
      {&VeltraneFormat(), Repeated(kPolarAnalogue, 1000)},
      {&ZelnarFormat(), PolarRecords(3000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ConverterName(c.type));
    memory_files::Clear();
    memory_files::Put(kPath, std::string(c.bytes.begin(), c.bytes.end()));
    memory_files::Put(kLog, kOldLog);
    memory_files::Plan({.read_fails_at = 8195});
    const ConversionResult result = Convert({.path = kPath, .type = c.type});
    memory_files::Plan({});
    EXPECT_EQ(result.failures.size(), 1u);
    if (!result.failures.empty()) {
      EXPECT_STREQ(result.failures[0].what(),
                   ("Cannot read file " + kPath + " at byte 8195 (Input/output error)").c_str());
    }
    EXPECT_EQ(*memory_files::Find(kLog), kOldLog);
  }
}

// A 13-byte message whose bytes were all read before a failing byte is
// found, as it would be at the end of the file; fewer bytes than a message
// before the failure are a failure.
TEST(ConversionReadFaults, AShortMessageReadWholeBeforeTheFailureIsKept) {
  const Bytes bytes = Repeated(kPolar, 1000);
  memory_files::Clear();
  memory_files::Put(kPath, std::string(bytes.begin(), bytes.end()));
  memory_files::Plan({.read_fails_at = 8190});
  InputFile file(kPath);
  VeltraneMessage message;
  std::int64_t damaged = 0;
  // The message at 8,177 ends at 8,189.
  EXPECT_EQ(ReadVeltraneMessageAt(file, 8177, message, damaged), VeltraneRead::kFound);
  EXPECT_EQ(message.kind, kVeltranePolar);
  EXPECT_EQ(message.offset, 8177);
  EXPECT_EQ(ReadVeltraneMessageAt(file, 8178, message, damaged), VeltraneRead::kReadError);
  EXPECT_EQ(file.FailedAt(), 8190);
  memory_files::Plan({});
}
