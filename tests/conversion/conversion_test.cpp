#include "conversion/conversion_dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <string>
#include <utility>
#include <vector>

#include "sample_files.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_reader.h"

namespace {

// A dialog that answers as scripted and boxes that only record what they
// say, one text each: "report: Decoded N records", "failed attempt: MESSAGE",
// "cannot open: PATH (REASON)".
class ScriptedUi : public ConversionUi {
 public:
  explicit ScriptedUi(std::string path = {}, bool confirm = true)
      : path_(std::move(path)), confirm_(confirm) {}

  bool RunOpenDialog(int filter_index, std::string& chosen_path) override {
    filter_indices.push_back(filter_index);
    boxes_before_dialog = boxes.size();
    if (confirm_) chosen_path = path_;
    return confirm_;
  }
  void ShowCannotOpen(const std::string& path, const std::string& reason) override {
    boxes.push_back("cannot open: " + CannotOpenText(path, reason));
  }
  void ShowFailedAttempt(const std::string& message) override {
    boxes.push_back("failed attempt: " + message);
  }
  void ShowReport(std::int32_t records) override {
    boxes.push_back("report: " + ReportText(records));
  }

  std::vector<int> filter_indices;
  std::vector<std::string> boxes;
  std::size_t boxes_before_dialog = 0;

 private:
  std::string path_;
  bool confirm_;
};

std::string Report(int records) {
  return "report: Decoded " + std::to_string(records) + " records";
}

class DispatchTest : public ::testing::Test {
 protected:
  // Writes `bytes` as run1.dat and returns its path.
  std::string Sample(const std::vector<std::uint8_t>& bytes, const std::string& name = "run1.dat") {
    std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }

  // What a Zelnar conversion alone makes of `path`, in a state of its own.
  MainState ZelnarAlone(const std::string& path) {
    MainState alone;
    alone.FileName = path;
    ConvertZelnarFile(alone);
    return alone;
  }

  TempDir dir_;
  MainState main_;
  TfrmVeltrane veltrane_{main_};
};

TEST_F(DispatchTest, CancelClearsTheViewsAndReportsNothingDecoded) {
  main_.RecordCount = 5;
  main_.ReInFile.Append("old in");
  main_.ReOutFile.Append("old out");
  main_.ReBuffer.Append("kept");
  ScriptedUi ui("", false);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);
  EXPECT_EQ(main_.ReInFile.Count(), 0);
  EXPECT_EQ(main_.ReOutFile.Count(), 0);
  EXPECT_EQ(Lines(main_.ReBuffer), std::vector<std::string>{"kept"});
  EXPECT_EQ(ui.boxes, std::vector<std::string>{"report: Decoded 0 records"});
}

TEST_F(DispatchTest, FilterIndexFollowsTheType) {
  const struct {
    AnemometerType type;
    int filter_index;
  } cases[] = {
      {AnemometerType::kUnknown, 2}, {AnemometerType::kZelnar, 1}, {AnemometerType::kVeltrane, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    ScriptedUi ui("", false);
    DispatchConversion(main_, veltrane_, c.type, ui);
    EXPECT_EQ(ui.filter_indices, std::vector<int>{c.filter_index});
  }
}

TEST_F(DispatchTest, EachTypeRunsItsConverterOnTheChosenFile) {
  const struct {
    AnemometerType type;
    bool zelnar_file;
    std::int32_t records;
  } cases[] = {
      {AnemometerType::kVeltrane, false, kVeltraneFileRecords},
      {AnemometerType::kZelnar, true, kZelnarFileRecords},
      {AnemometerType::kVeltrane, true, 0},
      {AnemometerType::kZelnar, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    std::string path = Sample(c.zelnar_file ? ZelnarFile() : VeltraneFile());
    std::filesystem::remove(dir_.File("run1.log"));
    ScriptedUi ui(path);
    DispatchConversion(main_, veltrane_, c.type, ui);
    EXPECT_EQ(main_.FileName, path);
    EXPECT_EQ(main_.RecordCount, c.records);
    EXPECT_EQ(main_.ReOutFile.Count(), c.records == 0 ? 0 : c.records + 1);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{Report(c.records)});
    EXPECT_EQ(ui.boxes_before_dialog, 0u);
  }
}

TEST_F(DispatchTest, UnknownWithAVeltraneFileRunsOnlyVeltrane) {
  // Zelnar records follow the Veltrane messages: a Zelnar attempt would
  // load the buffer and add its own lines.
  std::string path = Sample(Concat({VeltraneFile(), ZelnarFile()}));
  ScriptedUi ui(path);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);
  EXPECT_EQ(main_.RecordCount, kVeltraneFileRecords);
  EXPECT_EQ(main_.ReBuffer.Count(), 0);
  EXPECT_EQ(main_.ReOutFile.Get(0), kPolarHeader);
  EXPECT_EQ(main_.ReOutFile.Count(), kVeltraneFileRecords + 1);
  EXPECT_EQ(ui.boxes, std::vector<std::string>{Report(kVeltraneFileRecords)});
}

TEST_F(DispatchTest, UnknownWithAZelnarFileAppendsZelnarAfterTheVeltraneDump) {
  std::vector<std::uint8_t> bytes = ZelnarFile();
  std::string path = Sample(bytes);
  ScriptedUi ui(path);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);

  std::vector<std::string> expected_in;
  for (std::size_t at = 0; at <= bytes.size(); at += 16) {  // the last line holds 0 to 15 bytes
    LineList line;
    line.AppendHex({bytes.data() + at, std::min<std::size_t>(16, bytes.size() - at)}, ',');
    expected_in.push_back(line.Get(0));
  }
  MainState alone = ZelnarAlone(path);
  for (const std::string& line : Lines(alone.ReInFile)) expected_in.push_back(line);
  EXPECT_EQ(Lines(main_.ReInFile), expected_in);
  EXPECT_EQ(Lines(main_.ReOutFile), Lines(alone.ReOutFile));
  EXPECT_EQ(main_.RecordCount, kZelnarFileRecords);
  EXPECT_EQ(ui.boxes, std::vector<std::string>{Report(kZelnarFileRecords)});
}

// A Zelnar file whose second record happens to hold a valid Veltrane
// message among its payload bytes.
std::vector<std::uint8_t> ZelnarFileWithAVeltraneMessage() {
  return Concat({Hex("5A 45 4C 4E 41 52 0D 0A"),  // "ZELNAR\r\n"
                 Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"),
                 Hex("BA BA 00 10 01"), kPolar, Hex("02 03"),
                 Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10")});
}

TEST_F(DispatchTest, UnknownDropsVeltraneMessagesFoundInARecognisablyZelnarFile) {
  std::vector<std::uint8_t> bytes = ZelnarFileWithAVeltraneMessage();
  std::string path = Sample(bytes);
  WriteBytes(dir_.File("run1.log"), Hex("6F 6C 64"));
  ScriptedUi ui(path);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);

  // Views, count and .log are those of the Zelnar attempt after a Veltrane
  // attempt that found nothing. (The state of that attempt alone goes
  // before the file is converted again: on Windows its view of the file
  // would keep the Veltrane conversion from opening it alone.)
  auto alone = std::make_unique<MainState>(ZelnarAlone(path));
  std::vector<std::string> expected_in(static_cast<std::size_t>(bytes.size() / 16 + 1));
  for (std::size_t line = 0; line < expected_in.size(); ++line) {
    LineList dump;
    std::size_t at = line * 16;
    dump.AppendHex({bytes.data() + at, std::min<std::size_t>(16, bytes.size() - at)}, ',');
    expected_in[line] = dump.Get(0);
  }
  for (const std::string& line : Lines(alone->ReInFile)) expected_in.push_back(line);
  EXPECT_EQ(Lines(main_.ReInFile), expected_in);
  EXPECT_EQ(Lines(main_.ReOutFile), Lines(alone->ReOutFile));
  EXPECT_EQ(main_.RecordCount, 3);
  EXPECT_EQ(ReadText(dir_.File("run1.log")), CrLfText(Lines(alone->ReOutFile)));
  EXPECT_EQ(main_.Account.dropped_veltrane_records, 1);
  EXPECT_EQ(ui.boxes, std::vector<std::string>{Report(3)});
  alone.reset();

  // The types Zelnar and Veltrane are as they were.
  ScriptedUi veltrane_ui(path);
  DispatchConversion(main_, veltrane_, AnemometerType::kVeltrane, veltrane_ui);
  EXPECT_EQ(Lines(main_.ReOutFile), (std::vector<std::string>{kPolarHeader, kPolarLine}));
}

TEST_F(DispatchTest, UnknownKeepsVeltraneMessagesUnlessTheFileIsRecognisablyZelnar) {
  const std::vector<std::uint8_t> kText = Hex("41 42 43 09 44 45 0D 0A");  // "ABC\tDE\r\n"
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t records;  // the report's count
    std::int32_t dropped;
  } cases[] = {
      {"a text line, then mostly messages", Concat({kText, kPolar, kUvw, kPolar}), 3, 0},
      // 8 + 13 + 5 bytes: the message covers exactly half of them.
      {"a message covering exactly half", Concat({kText, kPolar, Hex("00 01 02 03 04")}), 1, 0},
      {"a message covering just under half", Concat({kText, kPolar, Hex("00 01 02 03 04 05")}), 0,
       1},
      {"binary from the first byte",
       Concat({Hex("00 0D 0A"), kPolar, std::vector<std::uint8_t>(100)}), 1, 0},
      {"an empty first line", Concat({Hex("0D 0A"), kPolar, std::vector<std::uint8_t>(100)}), 1, 0},
      {"a first line with a control byte",
       Concat({Hex("41 01 42 0A"), kPolar, std::vector<std::uint8_t>(100)}), 1, 0},
      {"text without a line end",
       Concat({Hex("41 42 43"), kPolar, std::vector<std::uint8_t>(100, 0x41)}), 1, 0},
      {"a line ended by LF alone",
       Concat({Hex("41 42 0A"), kPolar, std::vector<std::uint8_t>(100)}), 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Sample(c.bytes);
    std::filesystem::remove(dir_.File("run1.log"));
    ScriptedUi ui(path);
    DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);
    EXPECT_EQ(main_.RecordCount, c.records);
    EXPECT_EQ(main_.Account.dropped_veltrane_records, c.dropped);
    // A dropped attempt leaves no .log; the Zelnar attempt finds no frame
    // in these files and writes none either.
    EXPECT_EQ(std::filesystem::exists(dir_.File("run1.log")), c.records != 0);
  }
}

TEST_F(DispatchTest, GeneratedZelnarFilesGiveInUnknownTheCountOfZelnar) {
  if (kSanitizedBuild) GTEST_SKIP() << "120 MB of generated files: run by the Release suite";
  std::int32_t files_with_accidental_messages = 0;
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    for (unsigned analogue : {0x3Fu, 0x05u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", analogue " + std::to_string(analogue));
      ZelnarSampleOptions options;
      options.size = 20'000'000;
      options.seed = seed;
      options.analogue = analogue;
      std::string path = Sample(ZelnarSample(options), "generated.bny");
      ScriptedUi zelnar_ui(path);
      DispatchConversion(main_, veltrane_, AnemometerType::kZelnar, zelnar_ui);
      const std::int32_t zelnar_records = main_.RecordCount;
      const std::string zelnar_log = ReadText(dir_.File("generated.log"));
      ScriptedUi unknown_ui(path);
      DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, unknown_ui);
      EXPECT_EQ(main_.RecordCount, zelnar_records);
      EXPECT_TRUE(ReadText(dir_.File("generated.log")) == zelnar_log);
      if (main_.Account.dropped_veltrane_records > 0) ++files_with_accidental_messages;
    }
  }
  // The rule is what made the difference in some of these files.
  EXPECT_GT(files_with_accidental_messages, 0);
}

TEST_F(DispatchTest, UnknownShowsTheZelnarErrorThenTheCountReached) {
  std::string path = Sample(ZelnarFile());
  std::filesystem::create_directory(dir_.File("run1.log"));  // the ".log" cannot be created
  ScriptedUi ui(path);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_TRUE(HasReason(ui.boxes[0], "failed attempt: Cannot create file " + dir_.File("run1.log"),
                        "Is a directory"));
  EXPECT_EQ(ui.boxes[1], Report(kZelnarFileRecords));
  EXPECT_EQ(main_.ReOutFile.Count(), kZelnarFileRecords + 1);
}

TEST_F(DispatchTest, OtherConverterErrorsEndTheConversionWithoutAReport) {
  const struct {
    AnemometerType type;
    bool zelnar_file;
    std::int32_t records;
  } cases[] = {
      {AnemometerType::kZelnar, true, kZelnarFileRecords},
      {AnemometerType::kVeltrane, false, kVeltraneFileRecords},
      {AnemometerType::kUnknown, false, kVeltraneFileRecords},
  };
  std::filesystem::create_directory(dir_.File("run1.log"));
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    std::string path = Sample(c.zelnar_file ? ZelnarFile() : VeltraneFile());
    ScriptedUi ui(path);
    EXPECT_TRUE(HasReason(ErrorOf([&] { DispatchConversion(main_, veltrane_, c.type, ui); }),
                          "Cannot create file " + dir_.File("run1.log"), "Is a directory"));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(main_.RecordCount, c.records);
    EXPECT_EQ(main_.ReOutFile.Count(), c.records + 1);
  }
}

TEST_F(DispatchTest, TwoConversionsInARowReportOnlyTheirOwnRecords) {
  std::string first = Sample(VeltraneFile(), "first.dat");
  std::string second = Sample(SingleVeltraneFile(), "second.dat");
  ScriptedUi first_ui(first);
  DispatchConversion(main_, veltrane_, AnemometerType::kVeltrane, first_ui);
  ScriptedUi second_ui(second);
  DispatchConversion(main_, veltrane_, AnemometerType::kVeltrane, second_ui);
  EXPECT_EQ(second_ui.boxes, std::vector<std::string>{"report: Decoded 1 records"});
  EXPECT_EQ(Lines(main_.ReInFile),
            std::vector<std::string>{"B1,B1,2B,1A,13,01,D2,04,F4,FF,11,86,69,"});
  EXPECT_EQ(Lines(main_.ReOutFile), (std::vector<std::string>{kPolarHeader, kPolarLine}));
}

TEST_F(DispatchTest, AFileThatCannotBeOpenedIsNamedWithItsReasonBeforeTheReport) {
  std::filesystem::create_directory(dir_.File("folder.dat"));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir_.File("missing.dat"), "No such file or directory"},
      {dir_.File("folder.dat"), "Is a directory"},
  };
  for (AnemometerType type :
       {AnemometerType::kUnknown, AnemometerType::kZelnar, AnemometerType::kVeltrane}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path + " as type " + std::to_string(static_cast<int>(type)));
      ScriptedUi ui(c.path);
      DispatchConversion(main_, veltrane_, type, ui);
      EXPECT_EQ(main_.FileName, c.path);
      ASSERT_EQ(ui.boxes.size(), 2u);
      EXPECT_TRUE(HasReason(ui.boxes[0], "cannot open: Cannot open file " + c.path, c.reason));
      EXPECT_EQ(ui.boxes[1], Report(0));
      EXPECT_EQ(main_.Account.log_path, "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.dat.log")));
}

#ifndef _WIN32
TEST_F(DispatchTest, APipeIsRefusedBeforeAnythingIsReadFromIt) {
  // Nobody writes to the pipe: reading from it would wait for ever.
  std::string path = dir_.File("pipe.dat");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  for (AnemometerType type :
       {AnemometerType::kUnknown, AnemometerType::kZelnar, AnemometerType::kVeltrane}) {
    ScriptedUi ui(path);
    DispatchConversion(main_, veltrane_, type, ui);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"cannot open: Cannot open file " + path +
                                                      " (not a regular file but a pipe)",
                                                  Report(0)}));
  }
}
#endif

}  // namespace
