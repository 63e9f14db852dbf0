#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/app_error.h"
#include "conversion/conversion.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "veltrane/veltrane_message_reader.h"
#include "veltrane_test_support.h"

namespace {

std::vector<std::string> With(const std::string& header, std::vector<std::string> lines) {
  lines.insert(lines.begin(), header);
  return lines;
}

TEST(VeltraneScanner, FindsTheMessagesOfAFile) {
  const std::vector<std::uint8_t> stray = Hex("00 01 02 03 04");
  // A 23-byte message whose bytes 2 to 14 form a valid polar message.
  std::vector<std::uint8_t> outer = VeltraneMessageBytes(
      0xB3B3, {0xB1B1, 0x1A2B, 0x0113, 0x04D2, 0xFFF4, 0x8611, 0x0069, 0, 0, 0});
  struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> out;
  } cases[] = {
      {"empty file", {}, {}},
      {"one polar message", kPolar, With(kPolarHeader, {kPolarLine})},
      {"stray bytes before, between and after",
       Concat({Head(stray, 1), kPolar, Head(stray, 2), kUvw, Head(stray, 3)}),
       With(kPolarHeader, {kPolarLine, kUvwLine})},
      {"a damaged message is passed over byte by byte",
       Concat({kUvw, Damaged(kPolar), kPolar, kUvw}),
       With(kUvwHeader, {kUvwLine, kPolarLine, kUvwLine})},
      {"unequal kind bytes or a lone kind byte start nothing",
       Concat({Hex("B1 B2"), kPolar, Hex("B3"), kUvw}), With(kPolarHeader, {kPolarLine, kUvwLine})},
      {"a truncated last 23-byte message gives no line", Concat({kPolar, Head(kPolarAnalogue, 20)}),
       With(kPolarHeader, {kPolarLine})},
      {"a 13-byte message followed by 5 bytes", Concat({kPolar, stray}),
       With(kPolarHeader, {kPolarLine})},
      {"a message inside a found message is not found", outer,
       With("STATUS,DIR,MAG,W,SOS,AN1,AN2,AN3,AN4,PRT",
            {"B1B1,6699,2.75,12.34,655.24,-6.2430,0.0210,0.0000,0.0000,0.00,"})},
      {"the four kinds under the first message's header",
       Concat({kPolar, kUvw, kPolarAnalogue, kUvwAnalogue}),
       With(kPolarHeader, {kPolarLine, kUvwLine, kPolarAnalogueLine, kUvwAnalogueLine})},
      {"a UVW first message heads polar lines too", Concat({kUvw, kPolar}),
       With(kUvwHeader, {kUvwLine, kPolarLine})},
      // Among the last 22 bytes a 23-byte attempt that runs short no longer
      // ends the scan, so these 13-byte messages are found.
      {"a 13-byte message at the end after one stray byte", Concat({Head(stray, 1), kPolar}),
       With(kPolarHeader, {kPolarLine})},
      {"a damaged 13-byte message, then a good one at the end", Concat({Damaged(kUvw), kPolar}),
       With(kPolarHeader, {kPolarLine})},
      {"a 13-byte message after 9 stray bytes at the end", Concat({stray, Head(stray, 4), kUvw}),
       With(kUvwHeader, {kUvwLine})},
      {"a polar analogue message is found with nothing after it", kPolarAnalogue,
       With("STATUS,DIR,MAG,W,SOS,AN1,AN2,AN3,AN4,PRT", {kPolarAnalogueLine})},
      // The file is read ahead a megabyte at a time; messages that run over
      // the edge of what was read are found whole.
      {"messages across the edges of the read-ahead",
       Concat({std::vector<std::uint8_t>((1 << 20) - 7, 0), kPolarAnalogue,
               std::vector<std::uint8_t>((1 << 20) - 30, 0), kUvw, kPolar}),
       With("STATUS,DIR,MAG,W,SOS,AN1,AN2,AN3,AN4,PRT",
            {kPolarAnalogueLine, kUvwLine, kPolarLine})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VeltraneRun run = ConvertVeltraneBytes(c.bytes);
    EXPECT_TRUE(run.input_kept);
    EXPECT_EQ(run.out, c.out);
    std::int64_t records = c.out.empty() ? 0 : static_cast<std::int64_t>(c.out.size()) - 1;
    EXPECT_EQ(run.records, records);
    EXPECT_EQ(run.account.records, records);
    EXPECT_EQ(run.account.file_bytes, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(run.log_written, records != 0);
    EXPECT_EQ(run.log, records != 0 ? CrLfText(c.out) : "");
  }
}

TEST(VeltraneScanner, DumpsTheWholeFileSixteenBytesALine) {
  std::vector<std::uint8_t> bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  VeltraneRun full = ConvertVeltraneBytes(bytes);
  EXPECT_EQ(full.in,
            (std::vector<std::string>{"00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,",
                                      "10,11,12,13,14,15,16,17,18,19,1A,1B,1C,1D,1E,1F,", ""}));
  VeltraneRun partial = ConvertVeltraneBytes(Head(bytes, 20));
  ASSERT_EQ(partial.in.size(), 2u);
  EXPECT_EQ(partial.in[0].size(), 48u);
  EXPECT_EQ(partial.in[1], "10,11,12,13,");
  EXPECT_EQ(ConvertVeltraneBytes({}).in, std::vector<std::string>{""});
  // A file of many reads' worth: N div 16 + 1 lines.
  std::vector<std::uint8_t> large(100003, 0x5A);
  EXPECT_EQ(ConvertVeltraneBytes(large).in.size(), 100003u / 16 + 1);
  // Whole reads of the file, the last of them full: the empty last line
  // still follows.
  std::vector<std::uint8_t> two_reads(2 << 20, 0x5A);
  VeltraneRun whole = ConvertVeltraneBytes(two_reads);
  ASSERT_EQ(whole.in.size(), (2u << 20) / 16 + 1);
  std::string line_of_5a;
  for (int i = 0; i < 16; ++i) line_of_5a += "5A,";
  EXPECT_EQ(whole.in[(1 << 20) / 16], line_of_5a);
  EXPECT_EQ(whole.in.back(), "");
}

TEST(VeltraneScanner, AFileThatCannotBeOpenedBehavesLikeAnEmptyFile) {
  TempDir dir;
  LineList in, out;
  ConverterOutputs outputs;
  outputs.input_lines = &in;
  outputs.output_lines = &out;
  outputs.log_path = dir.File("missing.log");
  ConversionAccount account;
  EXPECT_EQ(ConvertVeltraneFile(dir.File("missing.dat"), outputs, account), 0);
  EXPECT_EQ(Lines(in), std::vector<std::string>{""});
  EXPECT_EQ(out.Count(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.log")));
  // The account says why, for the front ends to show.
  EXPECT_TRUE(HasReason("x (" + account.open_error + ")", "x", "No such file or directory"));
  EXPECT_EQ(account.no_log_reason, "the file could not be opened");
  EXPECT_EQ(account.read_error_offset, -1);
}

TEST(VeltraneScanner, EachConversionWritesItsHeaderAndOnlyAppends) {
  TempDir dir;
  std::string path = dir.File("run1.dat");
  WriteBytes(path, Concat({kUvw, kPolar}));
  LineList in, out;
  ConverterOutputs outputs;
  outputs.input_lines = &in;
  outputs.output_lines = &out;
  outputs.log_path = dir.File("run1.log");
  // No reset between: the lines are appended, each count is its own.
  for (int conversion = 0; conversion < 2; ++conversion) {
    ConversionAccount account;
    EXPECT_EQ(ConvertVeltraneFile(path, outputs, account), 2);
    EXPECT_EQ(account.records, 2);
  }
  EXPECT_EQ(Lines(out), (std::vector<std::string>{kUvwHeader, kUvwLine, kPolarLine, kUvwHeader,
                                                  kUvwLine, kPolarLine}));
  EXPECT_EQ(in.Count(), 2 * (26 / 16 + 1));
  EXPECT_EQ(ReadText(dir.File("run1.log")), CrLfText({kUvwHeader, kUvwLine, kPolarLine}));
}

TEST(VeltraneScanner, AnOutputThatCannotBeCreatedRaises) {
  TempDir dir;
  std::string path = dir.File("run1.dat");
  WriteBytes(path, kPolar);
  std::filesystem::create_directory(dir.File("run1.log"));
  LineList out;
  ConverterOutputs outputs;
  outputs.output_lines = &out;
  outputs.log_path = dir.File("run1.log");
  ConversionAccount account;
  EXPECT_TRUE(HasReason(ErrorOf([&] { ConvertVeltraneFile(path, outputs, account); }),
                        "Cannot create file " + dir.File("run1.log"), "Is a directory"));
  EXPECT_EQ(account.records, 1);
  EXPECT_EQ(Lines(out), With(kPolarHeader, {kPolarLine}));
  EXPECT_TRUE(account.log_path.empty());
}

#ifndef _WIN32
// A folder that takes no new file: "Cannot create file" with the path, and
// the input as it was. The folder is made read-only, or immutable where
// read-only does not stop the user running the tests (root).
TEST(VeltraneScanner, AnOutputInAReadOnlyFolderIsAnError) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("ro"));
  std::string folder = dir.File("ro");
  std::string path = folder + "/run1.dat";
  WriteBytes(path, kPolar);
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  bool immutable = false;
  if (std::FILE* probe = std::fopen((folder + "/probe").c_str(), "w")) {
    std::fclose(probe);
    std::filesystem::remove(folder + "/probe");
    immutable = std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) == 0;
    if (!immutable) GTEST_SKIP() << "no way to make a folder refuse new files here";
  }
  ConverterOutputs outputs;
  outputs.log_path = OutputPathFor(path);
  ConversionAccount account;
  std::string error = ErrorOf([&] { ConvertVeltraneFile(path, outputs, account); });
  if (immutable) std::system(("chattr -i '" + folder + "'").c_str());
  // The reason depends on how the folder refuses: "Permission denied", or
  // "Operation not permitted" when it is immutable.
  const std::string expected = "Cannot create file " + folder + "/run1.log (";
  EXPECT_EQ(error.substr(0, expected.size()), expected);
  EXPECT_EQ(error.back(), ')');
  EXPECT_EQ(ReadText(path), std::string(kPolar.begin(), kPolar.end()));
  EXPECT_FALSE(std::filesystem::exists(folder + "/run1.log"));
}
#endif

TEST(VeltraneScanner, AnInputNamedLogIsNeverOverwritten) {
  TempDir dir;
  std::string path = dir.File("run1.log");
  std::vector<std::uint8_t> bytes = Concat({kPolar, kUvw});
  WriteBytes(path, bytes);
  ConversionResult result = Convert({.path = path, .type = &VeltraneFormat()});
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.records, 2);
  EXPECT_EQ(ReadText(path), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(ReadText(dir.File("run1.log.log")),
            CrLfText(With(kPolarHeader, {kPolarLine, kUvwLine})));
}

// After the scan the caller may have the messages dropped: the scan's
// figures decide, and the lines, the count and the ".log" go with them, an
// error of the ".log" too.
TEST(VeltraneScanner, MessagesGiveWayWhenTheCallerSaysSo) {
  const std::vector<std::uint8_t> text_line = Hex("5A 45 4C 4E 41 52 0D 0A");  // "ZELNAR\r\n"
  struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool drop;
    bool log_blocked;  // a folder in the ".log"'s place
    AttemptScan scan;
    std::int64_t found;
    bool raises;  // "Cannot create file" of the ".log"
    std::vector<std::string> out;
  } cases[] = {
      {"kept",
       Concat({text_line, kPolar}),
       false,
       false,
       {true, 13, 21},
       1,
       false,
       With(kPolarHeader, {kPolarLine})},
      {"dropped", Concat({text_line, kPolar}), true, false, {true, 13, 21}, 1, false, {}},
      {"dropped, with a .log that could not have been made",
       Concat({kPolar, kPolarAnalogue}),
       true,
       true,
       {false, 36, 36},
       2,
       false,
       {}},
      {"kept, with a .log that cannot be made",
       Concat({kPolar, Hex("0D 0A")}),
       false,
       true,
       {false, 13, 15},
       1,
       true,
       With(kPolarHeader, {kPolarLine})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("run1.dat");
    WriteBytes(path, c.bytes);
    if (c.log_blocked) std::filesystem::create_directory(dir.File("run1.log"));
    LineList out;
    ConverterOutputs outputs;
    outputs.output_lines = &out;
    outputs.log_path = dir.File("run1.log");
    ConversionAccount account;
    std::vector<AttemptScan> asked;
    std::int64_t kept = -1;
    std::string error = ErrorOf([&] {
      kept = ConvertVeltraneFile(path, outputs, account, [&](const AttemptScan& scan) {
        asked.push_back(scan);
        return c.drop;
      });
    });
    if (c.raises)
      EXPECT_TRUE(HasReason(error, "Cannot create file " + dir.File("run1.log"), "Is a directory"));
    else
      EXPECT_EQ(error, "(no error)");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].begins_with_text_line, c.scan.begins_with_text_line);
    EXPECT_EQ(asked[0].record_bytes, c.scan.record_bytes);
    EXPECT_EQ(asked[0].file_bytes, c.scan.file_bytes);
    EXPECT_EQ(Lines(out), c.out);
    EXPECT_EQ(account.Count("dropped_veltrane_records"), c.drop ? c.found : 0);
    if (!c.raises) {
      EXPECT_EQ(kept, c.drop ? 0 : c.found);
    }
    EXPECT_EQ(std::filesystem::is_regular_file(dir.File("run1.log")), !c.drop && !c.log_blocked);
  }
}

TEST(VeltraneScanner, GeneratedFileGivesOneLinePerValidMessage) {
  VeltraneSampleOptions options;
  options.size = 3000000;  // several read-ahead windows
  options.seed = 7;
  SampleSummary summary;
  std::vector<std::uint8_t> bytes = VeltraneSample(options, &summary);
  ASSERT_GT(summary.damaged, 0u);
  VeltraneRun run = ConvertVeltraneBytes(bytes);
  EXPECT_EQ(run.records, static_cast<std::int64_t>(summary.records));
  EXPECT_EQ(run.out.size(), summary.records + 1);
  EXPECT_EQ(run.in.size(), bytes.size() / 16 + 1);
  EXPECT_EQ(run.account.Count("damaged_messages"), static_cast<std::int64_t>(summary.damaged));
  EXPECT_EQ(run.account.record_bytes, static_cast<std::int64_t>(summary.record_bytes));
  EXPECT_EQ(run.account.SkippedBytes(), static_cast<std::int64_t>(summary.stray_bytes));
}

}  // namespace

namespace {

// Every start of a doubled kind byte is found, at each place in a block of
// sixteen and across the ends of the read-ahead window, and nothing else.
TEST(VeltraneScanner, TheCandidateSearchFindsEveryDoubledKindByte) {
  std::vector<std::uint8_t> bytes(20000);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245 + 12345;
    // Mostly the kind bytes and their neighbours, so that pairs and near
    // pairs (0xB0 0xB0, 0xB5 0xB5, 0xB1 0xB2) are everywhere.
    byte = static_cast<std::uint8_t>(0xAF + (state >> 16) % 8);
  }
  TempDir dir;
  const std::string path = dir.File("scan.dat");
  WriteBytes(path, bytes);
  const auto size = static_cast<std::int64_t>(bytes.size());
  // The first pair from `from` on before `until`, or the last byte.
  auto expected = [&](std::int64_t from, std::int64_t until) {
    for (std::int64_t at = from; at < until; ++at) {
      const auto i = static_cast<std::size_t>(at);
      if (at == size - 1 || (bytes[i] >= 0xB1 && bytes[i] <= 0xB4 && bytes[i + 1] == bytes[i]))
        return at;
    }
    return until;
  };
  // A small window puts many of its ends among the pairs.
  for (const std::int64_t window : {std::int64_t{4096}, InputFile::kLargestWindow}) {
    InputFile file(path, os_file::Share::kReadWrite, window);
    for (std::int64_t from = 0; from < size; from += 3) {
      for (const std::int64_t until : {size, std::min(from + 5, size)})
        ASSERT_EQ(NextVeltraneCandidate(file, from, until), expected(from, until))
            << "window " << window << " from " << from << " until " << until;
    }
  }
}

}  // namespace
