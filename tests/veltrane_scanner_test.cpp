#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/app_error.h"
#include "tools/sample_generator.h"
#include "veltrane_test_support.h"

namespace {

std::vector<std::string> With(const std::string& header, std::vector<std::string> lines) {
  lines.insert(lines.begin(), header);
  return lines;
}

TEST(VeltraneScanner, FindsTheMessagesOfAFile) {
  const std::vector<std::uint8_t> stray = Hex("00 01 02 03 04");
  // A 23-byte message whose bytes 2 to 14 form a valid polar message.
  std::vector<std::uint8_t> outer =
      VeltraneMessage(0xB3B3, {0xB1B1, 0x1A2B, 0x0113, 0x04D2, 0xFFF4, 0x8611, 0x0069, 0, 0, 0});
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
    std::int32_t records = c.out.empty() ? 0 : static_cast<std::int32_t>(c.out.size()) - 1;
    EXPECT_EQ(run.records, records);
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
}

TEST(VeltraneScanner, AFileThatCannotBeOpenedBehavesLikeAnEmptyFile) {
  TempDir dir;
  MainState state;
  state.FileName = dir.File("missing.dat");
  TfrmVeltrane veltrane(state);
  veltrane.ConvertVeltraneFile();
  EXPECT_EQ(Lines(state.ReInFile), std::vector<std::string>{""});
  EXPECT_EQ(state.ReOutFile.Count(), 0);
  EXPECT_EQ(state.RecordCount, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.log")));
}

TEST(VeltraneScanner, EachConversionWritesItsHeaderAndOnlyAppends) {
  TempDir dir;
  std::string path = dir.File("run1.dat");
  WriteBytes(path, Concat({kUvw, kPolar}));
  MainState state;
  state.FileName = path;
  TfrmVeltrane veltrane(state);
  veltrane.ConvertVeltraneFile();
  veltrane.ConvertVeltraneFile();  // no reset between: it appends and counts on
  EXPECT_EQ(state.RecordCount, 4);
  EXPECT_EQ(Lines(state.ReOutFile), (std::vector<std::string>{kUvwHeader, kUvwLine, kPolarLine,
                                                              kUvwHeader, kUvwLine, kPolarLine}));
  EXPECT_EQ(state.ReInFile.Count(), 2 * (26 / 16 + 1));
}

TEST(VeltraneScanner, AnOutputThatCannotBeCreatedRaisesAfterClosingTheInput) {
  TempDir dir;
  std::string path = dir.File("run1.dat");
  WriteBytes(path, kPolar);
  std::filesystem::create_directory(dir.File("run1.log"));
  MainState state;
  state.FileName = path;
  TfrmVeltrane veltrane(state);
  EXPECT_TRUE(HasReason(ErrorOf([&] { veltrane.ConvertVeltraneFile(); }),
                        "Cannot create file " + dir.File("run1.log"), "Is a directory"));
  EXPECT_FALSE(veltrane.FileHandle.IsOpen());
  EXPECT_EQ(state.RecordCount, 1);
  EXPECT_EQ(Lines(state.ReOutFile), With(kPolarHeader, {kPolarLine}));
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
  MainState state;
  state.FileName = path;
  TfrmVeltrane veltrane(state);
  std::string error = ErrorOf([&] { veltrane.ConvertVeltraneFile(); });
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

// A view that is full refuses the line with its error, which ends the
// conversion: the file is closed and no ".log" replaces the earlier one.
TEST(VeltraneScanner, AFullViewEndsTheConversionWithItsError) {
  TempDir dir;
  std::string path = dir.File("run1.dat");
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 1000; ++i) bytes.insert(bytes.end(), kUvw.begin(), kUvw.end());
  WriteBytes(path, bytes);
  WriteBytes(dir.File("run1.log"), Hex("4F 4C 44"));
  MainState state;
  state.FileName = path;
  state.ReOutFile.SetCapacity(100 * 30);
  TfrmVeltrane veltrane(state);
  EXPECT_EQ(ErrorOf([&] { veltrane.ConvertVeltraneFile(); }), "RichEdit line insertion error");
  EXPECT_FALSE(veltrane.FileHandle.IsOpen());
  EXPECT_EQ(state.RecordCount, state.ReOutFile.Count());  // the refused record was counted
  EXPECT_EQ(ReadText(dir.File("run1.log")), "OLD");
}

TEST(VeltraneScanner, AnInputNamedLogIsNeverOverwritten) {
  TempDir dir;
  std::string path = dir.File("run1.log");
  std::vector<std::uint8_t> bytes = Concat({kPolar, kUvw});
  WriteBytes(path, bytes);
  MainState state;
  state.FileName = path;
  TfrmVeltrane veltrane(state);
  veltrane.ConvertVeltraneFile();
  EXPECT_EQ(ReadText(path), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(ReadText(dir.File("run1.log.log")),
            CrLfText(With(kPolarHeader, {kPolarLine, kUvwLine})));
}

TEST(VeltraneScanner, GeneratedFileGivesOneLinePerValidMessage) {
  VeltraneSampleOptions options;
  options.size = 3000000;  // several read-ahead windows
  options.seed = 7;
  SampleSummary summary;
  std::vector<std::uint8_t> bytes = VeltraneSample(options, &summary);
  ASSERT_GT(summary.damaged, 0u);
  VeltraneRun run = ConvertVeltraneBytes(bytes);
  EXPECT_EQ(run.records, static_cast<std::int32_t>(summary.records));
  EXPECT_EQ(run.out.size(), summary.records + 1);
  EXPECT_EQ(run.in.size(), bytes.size() / 16 + 1);
}

}  // namespace
