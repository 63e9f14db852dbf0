/*
 * Runs whole conversions of small sample files with a table, an optional log and one extra output,
 * then compares the ConversionResult with the files on disk. Offsets gives a request whose factory
 * builds an OffsetWriter: Begin opens its file, Record adds a line, Finish may fail on demand and
 * Commit puts the file in place. The tests check that outputs are saved together or not at all,
 * that existing files are kept where asked, and that an output named as the input is refused.
 */
#include "records/output_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/app_error.h"
#include "common/text_file_writer.h"
#include "conversion/conversion.h"
#include "sample_files.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

// An output of the tests' own: the offset of each record, one a line. It
// fails at Finish where asked, as a full disk would.
class OffsetWriter final : public OutputWriter {
 public:
  OffsetWriter(std::string path, bool fail) : path_(std::move(path)), fail_(fail) {}

  // The file is opened here and not in the constructor, so Begun, Finish, Commit and Add can all
  // go by whether file_ is set.
  void Begin(const RecordSchema&) override { file_.emplace(path_); }
  void Record(const RecordView& record) override { Add(record.Offset()); }

  const std::string& Path() const override { return path_; }
  bool Begun() const override { return file_.has_value(); }
  void Finish() override {
    // Thrown before the text file is finished; the path and the reason given here both come back
    // in the failure's message.
    if (fail_) throw AppError(FileOperation::kWrite, path_, "No space left on device");
    if (file_) file_->Finish();
  }
  CommittedFiles Commit(os_file::Placement placement) override {
    CommittedFiles committed;
    // False from the file's Commit means that it did not take its place, and the path is then
    // listed as kept. A writer not begun reports neither.
    if (file_) (file_->Commit(placement) ? committed.placed : committed.kept).push_back(path_);
    return committed;
  }

 private:
  void Add(std::int64_t offset) {
    if (file_) file_->Append(std::to_string(offset));
  }

  std::string path_;
  bool fail_;
  std::optional<TextFileWriter> file_;
};

OutputRequest Offsets(bool fail = false) {
  // The flag is captured by value because the factory runs after Offsets has returned.
  return {{}, ".offsets", [fail](const std::string& path) {
            return std::make_unique<OffsetWriter>(path, fail);
          }};
}

std::vector<std::string> Entries(const TempDir& dir) {
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort below. Every entry is listed, so a leftover
  // temporary file would fail the comparisons too.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The ZelnarFile's records begin at these offsets.
constexpr char kOffsets[] = "18\r\n28\r\n38\r\n";

TEST(OutputWriters, AnotherOutputIsSavedWithTheLogAndTheTable) {
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  WriteBytes(input, ZelnarFile());
  ConversionRequest request{.path = input, .type = &ZelnarFormat()};
  request.AddTable();
  request.outputs.push_back(Offsets());
  const ConversionResult result = Convert(request);
  ASSERT_TRUE(result.failures.empty());
  // The table and the offsets are named in the order requested; the log is not among them, though
  // the folder listing below shows it.
  EXPECT_EQ(result.saved_outputs,
            (std::vector<std::string>{dir.File("run1.csv"), dir.File("run1.offsets")}));
  EXPECT_EQ(ReadText(dir.File("run1.offsets")), kOffsets);
  EXPECT_EQ(Entries(dir),
            (std::vector<std::string>{"run1.csv", "run1.dat", "run1.log", "run1.offsets"}));
}

TEST(OutputWriters, OneOutputThatFailsKeepsEveryOtherFromItsPlace) {
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  WriteBytes(input, ZelnarFile());
  WriteBytes(dir.File("run1.log"), Hex("6F 6C 64"));  // "old"
  // The second pass relies on the first having left the folder as it was: the old log, and no
  // table or offsets.
  for (const bool save_log : {true, false}) {
    SCOPED_TRACE(save_log ? "with the .log" : "without the .log");
    ConversionRequest request{.path = input, .type = &ZelnarFormat(), .save_log = save_log};
    request.AddTable();
    request.outputs.push_back(Offsets(/*fail=*/true));
    const ConversionResult result = Convert(request);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(std::string(result.failures[0].what()),
              "Cannot write file " + dir.File("run1.offsets") + " (No space left on device)");
    EXPECT_TRUE(result.saved_outputs.empty());
    EXPECT_EQ(ReadText(dir.File("run1.log")), "old");
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"run1.dat", "run1.log"}));
  }
}

TEST(OutputWriters, KeepExistingAndTheInputRuleApplyToEveryOutput) {
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  WriteBytes(input, ZelnarFile());
  WriteBytes(dir.File("run1.offsets"), Hex("6F 6C 64"));
  ConversionRequest request{.path = input, .type = &ZelnarFormat(), .keep_existing = true};
  request.AddTable();
  request.outputs.push_back(Offsets());
  ConversionResult result = Convert(request);
  ASSERT_TRUE(result.failures.empty());
  EXPECT_EQ(result.saved_outputs, std::vector<std::string>{dir.File("run1.csv")});
  EXPECT_EQ(result.kept_existing, std::vector<std::string>{dir.File("run1.offsets")});
  EXPECT_EQ(ReadText(dir.File("run1.offsets")), "old");

  // An output named as the input is refused before anything is read.
  request.outputs.back().path = input;
  const std::vector<std::uint8_t> bytes = ZelnarFile();
  // The request still has keep_existing set, yet the clash with the input must come back as a
  // failure and not as a kept file.
  result = Convert(request);
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(std::string(result.failures[0].what()),
            "Cannot create file " + input + " (it is the input file)");
  EXPECT_EQ(ReadText(input), std::string(bytes.begin(), bytes.end()));
}

TEST(OutputWriters, WithoutTheLogNoOutputIsSavedWhereNoRecordWasFound) {
  TempDir dir;
  const std::string input = dir.File("empty.dat");
  WriteBytes(input, Hex("00 11 22"));
  ConversionRequest request{.path = input, .type = &VeltraneFormat(), .save_log = false};
  request.AddTable();
  request.outputs.push_back(Offsets());
  const ConversionResult result = Convert(request);
  // With no log to save, a file without records is a failure, and neither the table nor the
  // offsets may appear.
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(std::string(result.failures[0].what()), "No record found in " + input);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"empty.dat"});
}

}  // namespace
