/*
 * Runs DispatchConversion with a scripted dialog and checks which converter ran, what the views
 * hold and which boxes were shown. A test writes sample bytes to a temporary folder, gives their
 * path to a ScriptedUi, dispatches for one type and then reads the shared MainState and the boxes
 * recorded. Tests that loop over cases keep one MainState throughout, so lines left over from an
 * earlier case would upset the counts of the next. Failures to write the log are provoked with a
 * folder that bears the log's name.
 */
#include "app/conversion_dispatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sample_files.h"
#include "zelnar/zelnar_reader.h"

namespace {

using Box = std::pair<std::string, std::string>;  // text, caption

// A dialog that answers as scripted and boxes that only record what they say.
class ScriptedUi : public ConversionUi {
 public:
  explicit ScriptedUi(std::string path = {}, bool confirm = true)
      : path_(std::move(path)), confirm_(confirm) {}

  // On a cancelled dialog chosen_path is left as it came. The number of boxes so far is noted here
  // so that a test can tell whether one was shown ahead of the dialog.
  bool RunOpenDialog(int filter_index, std::string& chosen_path) override {
    filter_indices.push_back(filter_index);
    boxes_before_dialog = boxes.size();
    if (confirm_) chosen_path = path_;
    return confirm_;
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    boxes.emplace_back(text, caption);
  }

  std::vector<int> filter_indices;
  std::vector<Box> boxes;
  std::size_t boxes_before_dialog = 0;

 private:
  std::string path_;
  bool confirm_;
};

Box Report(int records) { return {"Decoded " + std::to_string(records) + " records", "Finished"}; }

class DispatchTest : public ::testing::Test {
 protected:
  // Writes `bytes` as run1.dat and returns its path.
  std::string Sample(const std::vector<std::uint8_t>& bytes, const std::string& name = "run1.dat") {
    // A second sample of the same name takes the place of the first, which the tests with several
    // cases rely on.
    std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }

  // What a Zelnar conversion alone makes of `path`, in a state of its own.
  MainState ZelnarAlone(const std::string& path) {
    // The separate state keeps this run's lines and count out of main_, so they can serve as the
    // expected result.
    MainState alone;
    alone.FileName = path;
    ConvertZelnarFile(alone);
    return alone;
  }

  TempDir dir_;
  // Declared before veltrane_, which is built with a reference to it: members are constructed in
  // this order and destroyed in reverse.
  MainState main_;
  TfrmVeltrane veltrane_{main_};
};

TEST_F(DispatchTest, CancelClearsTheViewsAndReportsNothingDecoded) {
  // Old content is put in first, so that the clearing can be seen. The report must say 0 and not
  // the 5 left from before, while ReBuffer keeps its line.
  main_.RecordCount = 5;
  main_.ReInFile.Append("old in");
  main_.ReOutFile.Append("old out");
  main_.ReBuffer.Append("kept");
  ScriptedUi ui("", false);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);
  EXPECT_EQ(main_.ReInFile.Count(), 0);
  EXPECT_EQ(main_.ReOutFile.Count(), 0);
  EXPECT_EQ(Lines(main_.ReBuffer), std::vector<std::string>{"kept"});
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"Decoded 0 records", "Finished"}}));
}

TEST_F(DispatchTest, FilterIndexFollowsTheType) {
  const struct {
    AnemometerType type;
    int filter_index;
  } cases[] = {
      {AnemometerType::kUnknown, 2}, {AnemometerType::kZelnar, 1}, {AnemometerType::kVeltrane, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // Cancelling is enough here, since the filter index is handed over before the dialog answers.
    ScriptedUi ui("", false);
    DispatchConversion(main_, veltrane_, c.type, ui);
    EXPECT_EQ(ui.filter_indices, std::vector<int>{c.filter_index});
  }
}

TEST_F(DispatchTest, EachTypeRunsItsConverterOnTheChosenFile) {
  // The last two cases give each converter the other kind of file. Nothing is decoded, the other
  // converter is not tried, and the report still appears with 0.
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
    // The output view holds a header line before the records, but stays empty where there is none.
    EXPECT_EQ(main_.ReOutFile.Count(), c.records == 0 ? 0 : c.records + 1);
    EXPECT_EQ(ui.boxes, std::vector<Box>{Report(c.records)});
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
  EXPECT_EQ(ui.boxes, std::vector<Box>{Report(kVeltraneFileRecords)});
}

TEST_F(DispatchTest, UnknownWithAZelnarFileAppendsZelnarAfterTheVeltraneDump) {
  std::vector<std::uint8_t> bytes = ZelnarFile();
  std::string path = Sample(bytes);
  ScriptedUi ui(path);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);

  std::vector<std::string> expected_in;
  // Because of <= a length that is a multiple of 16 gives an empty last line: 48 bytes make lines
  // at 0, 16, 32 and 48, the last with no bytes.
  for (std::size_t at = 0; at <= bytes.size(); at += 16) {  // the last line holds 0 to 15 bytes
    LineList line;
    line.AppendHex({bytes.data() + at, std::min<std::size_t>(16, bytes.size() - at)}, ',');
    expected_in.push_back(line.Get(0));
  }
  MainState alone = ZelnarAlone(path);
  // The input view holds the dump of the Veltrane attempt first and the lines of the Zelnar one
  // after it. The output view below has Zelnar lines alone, as the first attempt decoded nothing.
  for (const std::string& line : Lines(alone.ReInFile)) expected_in.push_back(line);
  EXPECT_EQ(Lines(main_.ReInFile), expected_in);
  EXPECT_EQ(Lines(main_.ReOutFile), Lines(alone.ReOutFile));
  EXPECT_EQ(main_.RecordCount, kZelnarFileRecords);
  EXPECT_EQ(ui.boxes, std::vector<Box>{Report(kZelnarFileRecords)});
}

TEST_F(DispatchTest, UnknownShowsAnEmptyBoxWhenZelnarFailsThenTheCountReached) {
  std::string path = Sample(ZelnarFile());
  std::filesystem::create_directory(dir_.File("run1.log"));  // the ".log" cannot be created
  ScriptedUi ui(path);
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);
  // For an unknown type the Zelnar failure does not reach the caller. It shows as a box with empty
  // text and caption, and the report follows with the records decoded before the log failed.
  EXPECT_EQ(ui.boxes, (std::vector<Box>{{"", ""}, Report(kZelnarFileRecords)}));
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
  // One folder serves the three cases, because each sample is written as run1.dat and so leads to
  // the same log name.
  std::filesystem::create_directory(dir_.File("run1.log"));
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    std::string path = Sample(c.zelnar_file ? ZelnarFile() : VeltraneFile());
    ScriptedUi ui(path);
    // Here the error reaches the caller, and not even the report is shown. The records and lines
    // decoded up to then stay in main_. An unknown type behaves this way too when the Veltrane
    // attempt is the one that fails.
    EXPECT_EQ(ErrorOf([&] { DispatchConversion(main_, veltrane_, c.type, ui); }),
              "Cannot create file " + dir_.File("run1.log"));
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
  EXPECT_EQ(second_ui.boxes, (std::vector<Box>{{"Decoded 1 records", "Finished"}}));
  // The 13 bytes of the one message fit a single dump line of up to 16. Lines of the first file
  // would show here if the views were not cleared between conversions.
  EXPECT_EQ(Lines(main_.ReInFile),
            std::vector<std::string>{"B1,B1,2B,1A,13,01,D2,04,F4,FF,11,86,69,"});
  EXPECT_EQ(Lines(main_.ReOutFile), (std::vector<std::string>{kPolarHeader, kPolarLine}));
}

TEST_F(DispatchTest, AMissingFileIsPassedOnAndDecodesNothing) {
  std::string path = dir_.File("missing.dat");
  ScriptedUi ui(path);
  // No error comes out for a missing file: the path is still stored, the report says 0 and no log
  // is created.
  DispatchConversion(main_, veltrane_, AnemometerType::kUnknown, ui);
  EXPECT_EQ(main_.FileName, path);
  EXPECT_EQ(ui.boxes, std::vector<Box>{Report(0)});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.log")));
}

}  // namespace
