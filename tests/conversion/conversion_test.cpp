// The conversion call: which converters run for each type, what the views,
// the count and the outputs hold afterwards, and what a front end is given
// to show, in its order.

#include "conversion/conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "conversion/formats.h"
#include "generated_pairs.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sample_files.h"
#include "tools/sample_generator.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What a front end shows of `result`, one text per box in the order shown:
// "failed attempt: MESSAGE", "failure: MESSAGE" for each failure, then
// "report: Decoded N records" where the report follows.
std::vector<std::string> Shown(const ConversionResult& result) {
  std::vector<std::string> boxes;
  if (result.failed_attempt) boxes.push_back("failed attempt: " + *result.failed_attempt);
  for (const AppError& failure : result.failures)
    boxes.push_back("failure: " + std::string(failure.what()));
  if (result.report) boxes.push_back("report: " + ReportText(result.records));
  return boxes;
}

ConversionRequest WithTable(ConversionRequest request) {
  request.AddTable();
  return request;
}

std::string Report(int records) {
  return "report: Decoded " + std::to_string(records) + " records";
}

// The lines that the dump of `bytes` gives: 16 bytes a line, the last
// holding the 0 to 15 left.
std::vector<std::string> DumpLines(const Bytes& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= bytes.size(); at += 16) {
    LineList line;
    line.AppendHex({bytes.data() + at, std::min<std::size_t>(16, bytes.size() - at)}, ',');
    lines.push_back(line.Get(0));
  }
  return lines;
}

// A Zelnar file whose second record happens to hold a valid Veltrane
// message among its payload bytes.
Bytes ZelnarFileWithAVeltraneMessage() {
  return Concat({Hex("5A 45 4C 4E 41 52 0D 0A"),  // "ZELNAR\r\n"
                 Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"),
                 Hex("BA BA 00 10 01"), kPolar, Hex("02 03"),
                 Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10")});
}
constexpr std::int32_t kZelnarFileWithAVeltraneMessageRecords = 3;

// The header line of ZelnarFile's records.
const std::string kZelnarFileHeader = "Sa,Sb,AX1,AX2,AX3,";

// The bytes of a file, read whole: quicker than ReadText for tens of megabytes.
std::string WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Points the system's folder of temporary files at `folder` while it lives.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const std::string& folder) {
    if (const char* old = std::getenv(kName)) old_ = old;
    Set(folder.c_str());
  }
  ~TemporaryFolderSetting() { Set(old_ ? old_->c_str() : nullptr); }

 private:
#ifdef _WIN32
  static constexpr const char* kName = "TMP";
  static void Set(const char* value) { _putenv_s(kName, value ? value : ""); }
#else
  static constexpr const char* kName = "TMPDIR";
  static void Set(const char* value) {
    if (value)
      setenv(kName, value, 1);
    else
      unsetenv(kName);
  }
#endif
  std::optional<std::string> old_;
};

// Answers no at once: the conversion stops where it first asks.
class Refusal : public ConversionProgress {
 public:
  bool Continue(std::int64_t, std::int64_t) override { return false; }
};

class ConversionTest : public ::testing::Test {
 protected:
  // Writes `bytes` as `name` in the test's folder and returns its path.
  std::string Sample(const Bytes& bytes, const std::string& name = "run1.dat") {
    std::string path = dir_.File(name);
    WriteBytes(path, bytes);
    return path;
  }

  // Converts `path` as `type` into the views, emptied first as a front end
  // does, with the ".log" beside the input.
  ConversionResult ConvertAs(const std::string& path, const AnemometerFormat* type) {
    ConversionRequest request;
    request.path = path;
    request.type = type;
    return ConvertAs(request);
  }
  ConversionResult ConvertAs(const ConversionRequest& request) {
    views_.Clear();
    return Convert(request, &views_);
  }

  // What a Zelnar conversion alone makes of `path`, in views of their own
  // and without a ".log".
  std::unique_ptr<ConversionViews> ZelnarAlone(const std::string& path) {
    auto alone = std::make_unique<ConversionViews>();
    ConversionRequest request;
    request.path = path;
    request.type = &ZelnarFormat();
    request.save_log = false;
    Convert(request, alone.get());
    return alone;
  }

  TempDir dir_;
  ConversionViews views_;
};

TEST_F(ConversionTest, EachTypeRunsTheConvertersItsRuleCallsFor) {
  const struct {
    const char* name;
    Bytes bytes;
    const AnemometerFormat* type;
    std::int32_t records;
    const AnemometerFormat* converter;
    std::int64_t input_lines;
    std::string first_output_line;  // empty: no output line
    bool buffer_loaded;
    // The kind the first bytes show where the type is the other one.
    const AnemometerFormat* other_kind = nullptr;
  } cases[] = {
      {"a Veltrane file as Veltrane", VeltraneFile(), &VeltraneFormat(), kVeltraneFileRecords,
       &VeltraneFormat(), 3, kPolarHeader, false},
      {"a Zelnar file as Zelnar", ZelnarFile(), &ZelnarFormat(), kZelnarFileRecords,
       &ZelnarFormat(), kZelnarFileRecords, kZelnarFileHeader, true},
      {"a Zelnar file as Veltrane", ZelnarFile(), &VeltraneFormat(), 0, &VeltraneFormat(), 4, "",
       false, &ZelnarFormat()},
      {"a Veltrane file as Zelnar", VeltraneFile(), &ZelnarFormat(), 0, &ZelnarFormat(), 0, "",
       false, &VeltraneFormat()},
      // Zelnar records follow the messages: a Zelnar attempt would load
      // the buffer and add its own lines.
      {"Veltrane, then Zelnar records as Unknown", Concat({VeltraneFile(), ZelnarFile()}), nullptr,
       kVeltraneFileRecords, &VeltraneFormat(), 6, kPolarHeader, false},
      {"a Zelnar file as Unknown", ZelnarFile(), nullptr, kZelnarFileRecords, &ZelnarFormat(),
       4 + kZelnarFileRecords, kZelnarFileHeader, true},
      {"one message as Unknown", SingleVeltraneFile(), nullptr, 1, &VeltraneFormat(), 1,
       kPolarHeader, false},
      {"an empty file as Unknown", Bytes{}, nullptr, 0, &ZelnarFormat(), 1, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Sample(c.bytes);
    std::filesystem::remove(dir_.File("run1.log"));
    const ConversionResult result = ConvertAs(path, c.type);
    EXPECT_EQ(Shown(result), std::vector<std::string>{Report(c.records)});
    EXPECT_EQ(result.records, c.records);
    EXPECT_EQ(result.account.records, c.records);
    EXPECT_EQ(result.account.converter, c.converter);
    EXPECT_EQ(views_.ReInFile.Count(), c.input_lines);
    EXPECT_EQ(views_.ReOutFile.Count(), c.records == 0 ? 0 : c.records + 1);
    EXPECT_EQ(views_.ReOutFile.Get(0), c.first_output_line);
    EXPECT_EQ(views_.ReBuffer.Count() > 0, c.buffer_loaded);
    EXPECT_EQ(result.other_kind, c.other_kind);
    // The .log holds the output lines wherever a record was found.
    ASSERT_EQ(std::filesystem::exists(dir_.File("run1.log")), c.records != 0);
    if (c.records != 0) {
      EXPECT_EQ(result.account.log_path, dir_.File("run1.log"));
      EXPECT_EQ(ReadText(dir_.File("run1.log")), CrLfText(Lines(views_.ReOutFile)));
    }
  }
}

// The ".log" and the table take their places both or neither: a table
// that cannot take its place keeps the ".log" from replacing the earlier
// one; where one of them is there to keep, the other is made beside it.
TEST_F(ConversionTest, TheLogAndTheTableTakeTheirPlacesTogether) {
  for (const auto& [type, bytes] :
       {std::pair(&ZelnarFormat(), ZelnarFile()), std::pair(&VeltraneFormat(), VeltraneFile()),
        std::pair(kUnknownType, ZelnarFile())}) {
    SCOPED_TRACE(ConverterName(type));
    const std::string path = Sample(bytes);
    const std::string log = dir_.File("run1.log");
    const std::string table = dir_.File("run1.csv");
    std::filesystem::remove_all(table);
    WriteBytes(log, Hex("6F 6C 64"));  // "old"
    std::filesystem::create_directory(table);
    ConversionRequest request;
    request.path = path;
    request.type = type;
    request.AddTable();
    ConversionResult result = ConvertAs(request);
    ASSERT_EQ(result.failures.size() + (result.failed_attempt ? 1 : 0), 1u);
    EXPECT_EQ(result.failed_attempt ? *result.failed_attempt : result.failures[0].what(),
              "Cannot create file " + table + " (it is a folder)");
    EXPECT_EQ(ReadText(log), "old");
    EXPECT_TRUE(std::filesystem::is_directory(table));
    EXPECT_TRUE(result.saved_outputs.empty());

    // The earlier ".log" kept, the missing table made.
    std::filesystem::remove(table);
    request.keep_existing = true;
    result = ConvertAs(request);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(ReadText(log), "old");
    EXPECT_EQ(result.kept_existing, std::vector<std::string>{log});
    EXPECT_EQ(result.saved_outputs, std::vector<std::string>{table});
    EXPECT_TRUE(std::filesystem::is_regular_file(table));
  }
}

TEST_F(ConversionTest, UnknownWithAZelnarFileAppendsZelnarAfterTheVeltraneDump) {
  const Bytes bytes = ZelnarFile();
  const std::string path = Sample(bytes);
  const ConversionResult result = ConvertAs(path, nullptr);

  std::vector<std::string> expected_in = DumpLines(bytes);
  auto alone = ZelnarAlone(path);
  for (const std::string& line : Lines(alone->ReInFile)) expected_in.push_back(line);
  EXPECT_EQ(Lines(views_.ReInFile), expected_in);
  EXPECT_EQ(Lines(views_.ReOutFile), Lines(alone->ReOutFile));
  EXPECT_EQ(Shown(result), std::vector<std::string>{Report(kZelnarFileRecords)});
  EXPECT_EQ(result.account.choice, "no Veltrane message found");
}

TEST_F(ConversionTest, UnknownDropsVeltraneMessagesFoundInARecognisablyZelnarFile) {
  const Bytes bytes = ZelnarFileWithAVeltraneMessage();
  const std::string path = Sample(bytes);
  WriteBytes(dir_.File("run1.log"), Hex("6F 6C 64"));
  const ConversionResult result = ConvertAs(path, nullptr);

  // Views, count and .log are those of the Zelnar attempt after a Veltrane
  // attempt that found nothing.
  auto alone = ZelnarAlone(path);
  std::vector<std::string> expected_in = DumpLines(bytes);
  for (const std::string& line : Lines(alone->ReInFile)) expected_in.push_back(line);
  EXPECT_EQ(Lines(views_.ReInFile), expected_in);
  EXPECT_EQ(Lines(views_.ReOutFile), Lines(alone->ReOutFile));
  EXPECT_EQ(result.records, kZelnarFileWithAVeltraneMessageRecords);
  EXPECT_EQ(ReadText(dir_.File("run1.log")), CrLfText(Lines(alone->ReOutFile)));
  EXPECT_EQ(result.account.Count("dropped_veltrane_records"), 1);
  EXPECT_EQ(Shown(result),
            std::vector<std::string>{Report(kZelnarFileWithAVeltraneMessageRecords)});

  // The views of a conversion hold the file open while it is converted
  // again. The type Veltrane takes the message as it always did.
  const ConversionResult veltrane = ConvertAs(path, &VeltraneFormat());
  EXPECT_EQ(Lines(views_.ReOutFile), (std::vector<std::string>{kPolarHeader, kPolarLine}));
  EXPECT_EQ(Shown(veltrane), std::vector<std::string>{Report(1)});
}

TEST_F(ConversionTest, UnknownShowsNoVeltraneLineWhileTheMessagesMayBeDropped) {
  // A message early in a recognisably Zelnar file of more than one step of
  // the progress: the output view is looked at each time the progress is.
  const std::string path = Sample(Concat({ZelnarFileWithAVeltraneMessage(), Bytes(3 << 20, 0x00)}));
  struct Watch final : public ConversionProgress {
    const LineList* output = nullptr;
    std::string phase;
    std::int64_t looked = 0;
    std::int64_t lines_while_looking = 0;
    void Phase(std::string_view name) override { phase = name; }
    bool Continue(std::int64_t, std::int64_t) override {
      if (phase == "looking for Veltrane messages") {
        ++looked;
        lines_while_looking += output->Count();
      }
      return true;
    }
  } watch;
  watch.output = &views_.ReOutFile;
  ConversionRequest request;
  request.path = path;
  const ConversionResult result = Convert(request, &views_, nullptr, &watch);
  EXPECT_EQ(result.account.Count("dropped_veltrane_records"), 1);
  EXPECT_GT(watch.looked, 2);
  EXPECT_EQ(watch.lines_while_looking, 0);

  // A Veltrane file in "Unknown" mode shows its lines once they stay, as
  // the type Veltrane shows them.
  const std::string veltrane = Sample(VeltraneFile(), "run2.dat");
  ConvertAs(veltrane, &VeltraneFormat());
  const std::vector<std::string> as_veltrane = Lines(views_.ReOutFile);
  ConvertAs(veltrane, kUnknownType);
  EXPECT_EQ(Lines(views_.ReOutFile), as_veltrane);
}

TEST_F(ConversionTest, UnknownKeepsVeltraneMessagesUnlessTheFileIsRecognisablyZelnar) {
  const Bytes kText = Hex("41 42 43 09 44 45 0D 0A");  // "ABC\tDE\r\n"
  const struct {
    const char* name;
    Bytes bytes;
    std::int32_t records;  // the report's count
    std::int32_t dropped;
  } cases[] = {
      {"a text line, then mostly messages", Concat({kText, kPolar, kUvw, kPolar}), 3, 0},
      // 8 + 13 + 5 bytes: the message covers exactly half of them.
      {"a message covering exactly half", Concat({kText, kPolar, Hex("00 01 02 03 04")}), 1, 0},
      {"a message covering just under half", Concat({kText, kPolar, Hex("00 01 02 03 04 05")}), 0,
       1},
      {"binary from the first byte", Concat({Hex("00 0D 0A"), kPolar, Bytes(100)}), 1, 0},
      {"an empty first line", Concat({Hex("0D 0A"), kPolar, Bytes(100)}), 1, 0},
      {"a first line with a control byte", Concat({Hex("41 01 42 0A"), kPolar, Bytes(100)}), 1, 0},
      {"text without a line end", Concat({Hex("41 42 43"), kPolar, Bytes(100, 0x41)}), 1, 0},
      {"a line ended by LF alone", Concat({Hex("41 42 0A"), kPolar, Bytes(100)}), 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Sample(c.bytes);
    std::filesystem::remove(dir_.File("run1.log"));
    const ConversionResult result = ConvertAs(path, nullptr);
    EXPECT_EQ(Shown(result), std::vector<std::string>{Report(c.records)});
    EXPECT_EQ(result.account.Count("dropped_veltrane_records"), c.dropped);
    // A dropped attempt leaves no .log; the Zelnar attempt finds no frame
    // in these files and writes none either.
    EXPECT_EQ(std::filesystem::exists(dir_.File("run1.log")), c.records != 0);
  }
}

TEST_F(ConversionTest, GeneratedZelnarFilesGiveInUnknownTheCountOfZelnar) {
  if (kSanitizedBuild) GTEST_SKIP() << "120 MB of generated files: run by the Release suite";
  std::int32_t files_with_accidental_messages = 0;
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    for (unsigned analogue : {0x3Fu, 0x05u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", analogue " + std::to_string(analogue));
      ZelnarSampleOptions options;
      options.size = 20'000'000;
      options.seed = seed;
      options.analogue = analogue;
      const std::string path = Sample(ZelnarSample(options), "generated.bny");
      ConversionRequest request;
      request.path = path;
      request.type = &ZelnarFormat();
      const ConversionResult zelnar = Convert(request);
      const std::string zelnar_log = WholeFile(dir_.File("generated.log"));
      request.type = nullptr;
      const ConversionResult unknown = Convert(request);
      EXPECT_EQ(unknown.records, zelnar.records);
      EXPECT_TRUE(WholeFile(dir_.File("generated.log")) == zelnar_log);
      if (unknown.account.Count("dropped_veltrane_records") > 0) ++files_with_accidental_messages;
    }
  }
  // The rule is what made the difference in some of these files.
  EXPECT_GT(files_with_accidental_messages, 0);
}

// Every step a progress hears, and the phases it is told.
class ProgressRecord : public ConversionProgress {
 public:
  bool Continue(std::int64_t done, std::int64_t total) override {
    steps.emplace_back(done, total);
    return true;
  }
  void Phase(std::string_view name) override { phases.emplace_back(name); }
  std::vector<std::pair<std::int64_t, std::int64_t>> steps;
  std::vector<std::string> phases;
};

TEST_F(ConversionTest, ProgressIsOneBarThatNamesItsPhasesAndEndsWhole) {
  ZelnarSampleOptions zelnar_options;
  zelnar_options.size = 6'000'000;
  VeltraneSampleOptions veltrane_options;
  veltrane_options.size = 6'000'000;
  const std::string zelnar = Sample(ZelnarSample(zelnar_options), "z.bny");
  const std::string veltrane = Sample(VeltraneSample(veltrane_options), "v.dat");
  const char* looking = "looking for Veltrane messages";
  const struct {
    std::string path;
    const AnemometerFormat* type;
    std::vector<std::string> phases;
  } cases[] = {
      // "Unknown" mode on a Zelnar file: the Veltrane attempt and the Zelnar
      // conversion share one bar.
      {zelnar, nullptr, {looking, "decoding Zelnar records"}},
      {veltrane, nullptr, {looking}},
      {zelnar, &ZelnarFormat(), {"decoding Zelnar records"}},
      {veltrane, &VeltraneFormat(), {"decoding Veltrane messages"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " as type " + ConverterName(c.type));
    ProgressRecord progress;
    ConversionRequest request;
    request.path = c.path;
    request.type = c.type;
    ASSERT_EQ(Convert(request, nullptr, nullptr, &progress).failures.size(), 0u);
    EXPECT_EQ(progress.phases, c.phases);
    ASSERT_GT(progress.steps.size(), 4u);
    const std::int64_t total = progress.steps.front().second;
    std::int64_t before = 0;
    for (std::size_t step = 0; step < progress.steps.size(); ++step) {
      const auto [done, of] = progress.steps[step];
      EXPECT_EQ(of, total);
      EXPECT_GE(done, before) << "step " << step;
      // Whole only at the end.
      EXPECT_EQ(done == total, step + 1 == progress.steps.size()) << "step " << step;
      before = done;
    }
  }
}

// A ".log" that cannot be made or put in place: in the modes that run one
// converter, and in "Unknown" mode after Veltrane messages were found, the
// error ends the conversion and its count goes unreported; an error of the
// Zelnar attempt of "Unknown" mode is its failed attempt, and the report
// follows. A .log that cannot be made stops the conversion as soon as its
// first line is to be written (Zelnar: when the framing begins), not after
// the whole file; one that cannot take its place fails at the end. Either
// way the count and the views keep the records decoded until then, and no
// .log is left. The Veltrane attempt of "Unknown" mode waits for the end,
// so that it does not fail on the .log of messages that it drops.
TEST_F(ConversionTest, ALogThatCannotBeMadeFailsEachModeAsItsRuleSays) {
  std::filesystem::create_directory(dir_.File("read-only"));
  std::filesystem::permissions(dir_.File("read-only"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
  // Privileges that override the folder's permissions make it writable all the same.
  const bool read_only_holds = !std::ofstream(dir_.File("read-only/probe"));
  const struct {
    const char* name;
    std::string output_folder;
    std::string reason;
    bool made;  // the draft is made, and fails only to take its place
  } ways[] = {
      {"a missing folder", dir_.File("missing"), "No such file or directory", false},
      {"a read-only folder", dir_.File("read-only"), "Permission denied", false},
      // The .log is written whole, then cannot take the folder's place.
      {"a folder in its place", "", "Is a directory", true},
  };
  const struct {
    const char* name;
    Bytes bytes;
    const AnemometerFormat* type;
    std::int32_t records;         // when the draft is made
    std::int32_t records_unmade;  // when it cannot be made
    bool failed_attempt;          // otherwise the error ends the conversion
    std::int32_t dropped;
  } modes[] = {
      {"Veltrane", VeltraneFile(), &VeltraneFormat(), kVeltraneFileRecords, 0, false, 0},
      {"Zelnar", ZelnarFile(), &ZelnarFormat(), kZelnarFileRecords, 0, false, 0},
      {"Unknown, Veltrane messages found", VeltraneFile(), nullptr, kVeltraneFileRecords,
       kVeltraneFileRecords, false, 0},
      {"Unknown, no Veltrane message", ZelnarFile(), nullptr, kZelnarFileRecords, 0, true, 0},
      {"Unknown, Veltrane messages dropped", ZelnarFileWithAVeltraneMessage(), nullptr,
       kZelnarFileWithAVeltraneMessageRecords, 0, true, 1},
  };
  for (const auto& way : ways) {
    if (way.output_folder == dir_.File("read-only") && !read_only_holds) continue;
    for (const auto& mode : modes) {
      SCOPED_TRACE(std::string(mode.name) + ", " + way.name);
      std::filesystem::remove(dir_.File("run1.log"));
      if (way.output_folder.empty()) std::filesystem::create_directory(dir_.File("run1.log"));
      ConversionRequest request;
      request.path = Sample(mode.bytes);
      request.type = mode.type;
      request.output_folder = way.output_folder;
      const std::string log = request.LogPath();
      const ConversionResult result = ConvertAs(request);
      const std::vector<std::string> shown = Shown(result);
      const std::int32_t records = way.made ? mode.records : mode.records_unmade;
      ASSERT_EQ(shown.size(), mode.failed_attempt ? 2u : 1u);
      EXPECT_TRUE(HasReason(shown[0],
                            (mode.failed_attempt ? "failed attempt: " : "failure: ") +
                                std::string("Cannot create file ") + log,
                            way.reason));
      if (mode.failed_attempt) {
        EXPECT_EQ(shown[1], Report(records));
      }
      EXPECT_EQ(result.records, records);
      EXPECT_EQ(views_.ReOutFile.Count(), records == 0 ? 0 : records + 1);
      // The account tells the same of every mode: the records, the bytes
      // read, why there is no .log, and in "Unknown" mode the choice.
      const ConversionAccount& account = result.account;
      EXPECT_EQ(account.records, records);
      EXPECT_EQ(account.file_bytes, static_cast<std::int64_t>(mode.bytes.size()));
      EXPECT_EQ(account.no_log_reason, "the .log could not be written");
      EXPECT_NE(account.converter, nullptr);
      EXPECT_EQ(account.choice.empty(), mode.type != nullptr);
      EXPECT_EQ(account.Count("dropped_veltrane_records"), mode.dropped);
      EXPECT_EQ(account.log_path, "");
      EXPECT_EQ(std::filesystem::is_directory(dir_.File("run1.log")), way.output_folder.empty());
      if (!way.output_folder.empty()) {
        EXPECT_FALSE(std::filesystem::exists(dir_.File("run1.log")));
      }
      if (way.output_folder == dir_.File("read-only")) {
        EXPECT_TRUE(FolderEntries(dir_.File("read-only")).empty());
      }
      std::filesystem::remove(dir_.File("run1.log"));
    }
  }
}

// The views of a file that changed after its conversion, whatever changed,
// are one line that says so: nothing of the bytes the file holds now.
TEST_F(ConversionTest, TheViewsOfAFileChangedSinceItsConversionSayOnlyThat) {
  for (const GeneratedPair& c : GeneratedPairs()) {
    for (FileChange change : {FileChange::kSameSizeNewTime, FileChange::kOtherSize,
                              FileChange::kOtherFile, FileChange::kGone}) {
      SCOPED_TRACE(testing::Message()
                   << ConverterName(c.type) << " change " << static_cast<int>(change));
      ASSERT_EQ(c.bytes.size(), c.other.size());
      ASSERT_NE(c.bytes, c.other);
      views_.Clear();  // lets go of the file of the case before
      const std::string path = Sample(c.bytes);
      ASSERT_GT(ConvertAs(path, c.type).records, 100);
      if (!ChangeFile(path, change, c.other)) {
        // Windows keeps a file that is open from being replaced or removed.
        EXPECT_TRUE(kWindows);
        continue;
      }
      const std::string said = "run1.dat has changed since it was converted: convert it again";
      for (const LineList* view : {&views_.ReInFile, &views_.ReOutFile}) {
        EXPECT_EQ(view->Count(), 1);
        EXPECT_EQ(view->Get(0), said);
        EXPECT_EQ(view->Get(1), "");
      }
      SaveLines(views_.ReOutFile, dir_.File("shown.txt"));
      EXPECT_EQ(ReadText(dir_.File("shown.txt")), said + "\r\n");
    }
  }
}

TEST_F(ConversionTest, TwoConversionsInARowReportOnlyTheirOwnRecords) {
  const std::string first = Sample(VeltraneFile(), "first.dat");
  const std::string second = Sample(SingleVeltraneFile(), "second.dat");
  ConvertAs(first, &VeltraneFormat());
  const ConversionResult result = ConvertAs(second, &VeltraneFormat());
  EXPECT_EQ(Shown(result), std::vector<std::string>{"report: Decoded 1 records"});
  EXPECT_EQ(Lines(views_.ReInFile),
            std::vector<std::string>{"B1,B1,2B,1A,13,01,D2,04,F4,FF,11,86,69,"});
  EXPECT_EQ(Lines(views_.ReOutFile), (std::vector<std::string>{kPolarHeader, kPolarLine}));
  EXPECT_EQ(ReadText(dir_.File("second.log")), CrLfText({kPolarHeader, kPolarLine}));
}

TEST_F(ConversionTest, AFileThatCannotBeOpenedIsNamedWithItsReasonBeforeTheReport) {
  std::filesystem::create_directory(dir_.File("folder.dat"));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir_.File("missing.dat"), "No such file or directory"},
      {dir_.File("folder.dat"), "Is a directory"},
  };
  for (const AnemometerFormat* type : {kUnknownType, &ZelnarFormat(), &VeltraneFormat()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path + " as type " + ConverterName(type));
      const ConversionResult result = ConvertAs(c.path, type);
      const std::vector<std::string> shown = Shown(result);
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_TRUE(HasReason(shown[0], "failure: Cannot open file " + c.path, c.reason));
      EXPECT_EQ(shown[1], Report(0));
      EXPECT_EQ(result.failures[0].Operation(), FileOperation::kOpen);
      EXPECT_EQ(result.account.log_path, "");
      // No converter read it.
      EXPECT_EQ(result.account.converter, nullptr);
      EXPECT_EQ(result.account.choice, type == nullptr ? "the file could not be opened" : "");
      EXPECT_EQ(result.account.no_log_reason, "the file could not be opened");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing.log")));
}

// An output that would be the input file itself is neither written nor
// made, and the input is not converted: it stays as it was.
TEST_F(ConversionTest, AnOutputThatIsTheInputItselfIsRefusedAndNamed) {
  namespace fs = std::filesystem;
  const Bytes bytes = VeltraneFile();
  struct Case {
    const char* name;
    std::string data;    // the file holding the bytes
    std::string linked;  // a link to it made here, empty for none
    bool symbolic;
    ConversionRequest request;
    std::string output;  // the one named
  };
  std::vector<Case> cases = {
      {"the .log through a hard link",
       dir_.File("h.log"),
       dir_.File("h.dat"),
       false,
       {.path = dir_.File("h.dat")},
       dir_.File("h.log")},
      {"the table, named as the input", dir_.File("t.dat"), "", false,
       TableRequest(dir_.File("t.dat"), &VeltraneFormat(), dir_.File("t.dat")), dir_.File("t.dat")},
  };
#ifdef _WIN32
  cases.push_back({"the table, named as the input in other letters", dir_.File("c.dat"), "", false,
                   TableRequest(dir_.File("c.dat"), &VeltraneFormat(), dir_.File("C.DAT")),
                   dir_.File("C.DAT")});
#else
  cases.push_back({"the .log through a symbolic link",
                   dir_.File("s.log"),
                   dir_.File("s.dat"),
                   true,
                   {.path = dir_.File("s.dat"), .type = &VeltraneFormat()},
                   dir_.File("s.log")});
  cases.push_back({"the table through a symbolic link", dir_.File("u.csv"), dir_.File("u.dat"),
                   true, WithTable({.path = dir_.File("u.dat")}), dir_.File("u.csv")});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(c.data, bytes);
    if (c.symbolic)
      fs::create_symlink(fs::path(c.data).filename(), c.linked);
    else if (!c.linked.empty())
      fs::create_hard_link(c.data, c.linked);
    const std::vector<std::string> before = FolderEntries(dir_.Path());
    const ConversionResult result = ConvertAs(c.request);
    EXPECT_EQ(Shown(result), std::vector<std::string>{"failure: Cannot create file " + c.output +
                                                      " (it is the input file)"});
    if (!result.failures.empty()) {
      EXPECT_EQ(result.failures[0].Operation(), FileOperation::kCreate);
      EXPECT_EQ(result.failures[0].Path(), c.output);
    }
    EXPECT_EQ(views_.ReInFile.Count(), 0);
    EXPECT_EQ(WholeFile(c.data), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(FolderEntries(dir_.Path()), before);
  }
}

#ifndef _WIN32
TEST_F(ConversionTest, APipeIsRefusedBeforeAnythingIsReadFromIt) {
  // Nobody writes to the pipe: reading from it would wait for ever.
  const std::string path = dir_.File("pipe.dat");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  for (const AnemometerFormat* type : {kUnknownType, &ZelnarFormat(), &VeltraneFormat()}) {
    SCOPED_TRACE(ConverterName(type));
    const ConversionResult result = ConvertAs(path, type);
    EXPECT_EQ(Shown(result), (std::vector<std::string>{"failure: Cannot open file " + path +
                                                           " (not a regular file but a pipe)",
                                                       Report(0)}));
  }
}
#endif

#ifdef _WIN32
// Holds a file open through a handle of its own while it lives, as another
// program does, with the access and the share mode given.
class HeldFile {
 public:
  HeldFile(const std::string& path, DWORD access, DWORD share)
      : handle_(::CreateFileW(std::filesystem::u8path(path).c_str(), access, share, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST_F(ConversionTest, AFileThatAnotherProgramHoldsOpenIsConvertedWhereItLetsOthersRead) {
  const std::string path = Sample(VeltraneFile());
  const std::string log = dir_.File("run1.log");
  const std::string old_log = "an earlier conversion's lines\r\n";
  const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const struct {
    const char* name;
    DWORD access;
    DWORD share;
    bool readable;
  } holders[] = {
      {"a viewer", GENERIC_READ, FILE_SHARE_READ, true},
      {"a logger writing it", GENERIC_WRITE, FILE_SHARE_READ, true},
      {"a window showing it", GENERIC_READ, all, true},
      {"a program that lets nobody read it", GENERIC_READ, 0, false},
  };
  for (const auto& holder : holders) {
    for (const AnemometerFormat* type : {kUnknownType, &VeltraneFormat()}) {
      SCOPED_TRACE(std::string(holder.name) + ", type " + ConverterName(type));
      WriteBytes(log, Bytes(old_log.begin(), old_log.end()));
      views_.Clear();  // they hold the file too
      const HeldFile held(path, holder.access, holder.share);
      ASSERT_TRUE(held.Held());
      const ConversionResult result = ConvertAs(path, type);
      const std::vector<std::string> shown = Shown(result);
      if (holder.readable) {
        EXPECT_EQ(shown, std::vector<std::string>{Report(kVeltraneFileRecords)});
        EXPECT_EQ(ReadText(log), CrLfText({kPolarHeader, kPolarLine, kPolarLine, kPolarLine}));
      } else {
        // No converter reads it, and the earlier .log stays.
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_TRUE(HasReason(shown[0], "failure: Cannot open file " + path, ""));
        EXPECT_EQ(shown[1], Report(0));
        EXPECT_EQ(result.account.converter, nullptr);
        EXPECT_EQ(ReadText(log), old_log);
      }
    }
  }
}
#endif

TEST_F(ConversionTest, SaveAsCsvWritesTheTableAloneAsTheCsvOptionWritesIt) {
  const struct {
    const char* name;
    Bytes bytes;
    const AnemometerFormat* type;
    std::int32_t records;
  } cases[] = {
      {"a Veltrane file as Veltrane", VeltraneFile(), &VeltraneFormat(), kVeltraneFileRecords},
      {"a Zelnar file as Zelnar", ZelnarFile(), &ZelnarFormat(), kZelnarFileRecords},
      {"a Veltrane file as Unknown", VeltraneFile(), nullptr, kVeltraneFileRecords},
      {"a Zelnar file as Unknown", ZelnarFile(), nullptr, kZelnarFileRecords},
      {"a recognisably Zelnar file as Unknown", ZelnarFileWithAVeltraneMessage(), nullptr,
       kZelnarFileWithAVeltraneMessageRecords},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table that the command line's --csv writes beside the .log.
    TempDir csv_dir;
    WriteBytes(csv_dir.File("run1.dat"), c.bytes);
    ConversionRequest with_log;
    with_log.path = csv_dir.File("run1.dat");
    with_log.type = c.type;
    with_log.AddTable();
    const ConversionResult converted = Convert(with_log);
    ASSERT_EQ(Shown(converted), std::vector<std::string>{Report(c.records)});
    ASSERT_EQ(converted.saved_outputs, std::vector<std::string>{csv_dir.File("run1.csv")});
    const std::string csv = ReadText(csv_dir.File("run1.csv"));

    TempDir dir;
    const std::string input = dir.File("run1.dat");
    WriteBytes(input, c.bytes);
    const std::string chosen = dir.File("chosen.csv");
    ConversionResult saved;
    {
      // Nothing of the save goes through a temporary file.
      TemporaryFolderSetting missing(dir.File("missing"));
      saved = Convert(TableRequest(input, converted.account.converter, chosen));
    }
    EXPECT_EQ(Shown(saved), std::vector<std::string>{Report(c.records)});
    EXPECT_EQ(saved.saved_outputs, std::vector<std::string>{chosen});
    EXPECT_TRUE(ReadText(chosen) == csv);
    EXPECT_EQ(saved.account.log_path, "");
    // The input and the table, and no .log, draft or other table beside.
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"chosen.csv", "run1.dat"}));
  }
}

TEST_F(ConversionTest, SaveAsCsvNamesWhatKeptTheTableFromBeingWritten) {
  const std::string veltrane = Sample(VeltraneFile(), "veltrane.dat");
  const std::string zelnar = Sample(ZelnarFile(), "zelnar.bny");
  const std::string table = dir_.File("t.csv");
  const struct {
    const char* name;
    ConversionRequest request;
    std::vector<std::string> shown;  // the texts shown, the system's reason in brackets last
    std::string reason;
  } cases[] = {
      {"an input that is gone",
       TableRequest(dir_.File("gone.dat"), &ZelnarFormat(), table),
       {"failure: Cannot open file " + dir_.File("gone.dat"), Report(0)},
       "No such file or directory"},
      {"a file of the other type",
       TableRequest(zelnar, &VeltraneFormat(), table),
       {"failure: No record found in " + zelnar, Report(0)},
       ""},
      {"a Veltrane table in a missing folder",
       TableRequest(veltrane, &VeltraneFormat(), dir_.File("missing/t.csv")),
       {"failure: Cannot create file " + dir_.File("missing/t.csv")},
       "No such file or directory"},
      {"a Zelnar table in a missing folder",
       TableRequest(zelnar, &ZelnarFormat(), dir_.File("missing/t.csv")),
       {"failure: Cannot create file " + dir_.File("missing/t.csv")},
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ConversionResult result = Convert(c.request);
    std::vector<std::string> shown = Shown(result);
    ASSERT_EQ(shown.size(), c.shown.size());
    for (std::size_t box = 0; box < shown.size(); ++box) {
      if (box == 0 && !c.reason.empty())
        EXPECT_TRUE(HasReason(shown[box], c.shown[box], c.reason));
      else
        EXPECT_EQ(shown[box], c.shown[box]);
    }
    EXPECT_TRUE(result.saved_outputs.empty());
    EXPECT_EQ(FolderEntries(dir_.Path()), (std::vector<std::string>{"veltrane.dat", "zelnar.bny"}));
  }
}

TEST_F(ConversionTest, ACancelledSaveAsCsvLeavesNoTable) {
  const struct {
    const char* name;
    Bytes bytes;
    const AnemometerFormat* converter;
  } cases[] = {
      {"Veltrane", VeltraneFile(), &VeltraneFormat()},
      {"Zelnar", ZelnarFile(), &ZelnarFormat()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Sample(c.bytes);
    WriteBytes(dir_.File("t.csv"), Hex("6F 6C 64"));
    Refusal refusal;
    const ConversionResult result =
        Convert(TableRequest(path, c.converter, dir_.File("t.csv")), nullptr, nullptr, &refusal);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(result.saved_outputs.empty());
    EXPECT_EQ(ReadText(dir_.File("t.csv")), "old");
    EXPECT_EQ(FolderEntries(dir_.Path()), (std::vector<std::string>{"run1.dat", "t.csv"}));
  }
}

}  // namespace
