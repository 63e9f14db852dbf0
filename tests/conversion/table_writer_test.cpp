#include "conversion/table_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts `bytes` with a table beside; the table's text, and the .log's lines.
struct TableRun {
  std::string table;
  std::vector<std::string> log;
};

TableRun ConvertWithTable(const Bytes& bytes, const AnemometerFormat* type) {
  TempDir dir;
  const std::string path = dir.File("run1.dat");
  WriteBytes(path, bytes);
  TableWriter table(dir.File("run1.csv"));
  ConversionRequest request;
  request.path = path;
  request.type = type;
  ConversionViews views;
  Convert(request, &views, &table);
  EXPECT_FALSE(std::filesystem::exists(dir.File("run1.csv"))) << "in place before Commit";
  table.Commit(os_file::Placement::kReplace);
  return {ReadText(dir.File("run1.csv")), Lines(views.ReOutFile)};
}

TEST(TableWriter, VeltraneKindsShareOneTable) {
  TableRun run = ConvertWithTable(
      Concat({Hex("00"), kPolar, kUvw, Damaged(kPolar), kPolarAnalogue, kUvwAnalogue}),
      &VeltraneFormat());
  EXPECT_EQ(run.table,
            CrLfText({
                "record,offset,kind,STATUS,Dir,Mag,U,V,W,SoS,AN1,AN2,AN3,AN4,PRT",
                "0,1,polar,6699,275,12.34,,,-0.12,343.21,,,,,",
                "1,14,uvw,0,,,1.23,-2.50,0.05,340.12,,,,,",
                "2,40,polar_analogue,0,90,5.01,,,-0.03,340.00,2.5000,-0.0002,0.0000,6.5534,21.50",
                "3,63,uvw_analogue,165,,,-0.01,0.00,1.00,339.50,1.0000,5.0000,-1.0000,0.0002,-5.12",
            }));
  // The .log stays as it always was: one header, a "," after every line.
  EXPECT_EQ(run.log, (std::vector<std::string>{kPolarHeader, kPolarLine, kUvwLine,
                                               kPolarAnalogueLine, kUvwAnalogueLine}));
}

// Big-endian 16-bit words after the status bytes.
Bytes Payload(std::uint8_t sa, std::uint8_t sb, std::initializer_list<std::uint16_t> words) {
  Bytes payload = {sa, sb};
  for (std::uint16_t word : words) {
    payload.push_back(static_cast<std::uint8_t>(word >> 8));
    payload.push_back(static_cast<std::uint8_t>(word & 0xFF));
  }
  return payload;
}

TEST(TableWriter, ZelnarValuesLoseTheirPaddingAndMissingValuesAreEmpty) {
  ZelnarSampleOptions options;
  options.wind = ZelnarWind::kPolar;
  options.speed_of_sound = ZelnarSpeedOfSound::kSonicTempC;
  options.absolute_temperature = ZelnarAbsoluteTemperature::kCelsius;
  options.analogue = 0x21;  // AIP1 and AIP6
  const Bytes header = ZelnarHeader(options);
  constexpr std::uint16_t kMissing = 0xB1E0;
  // Dir, Mag, W, SonicT C, AbsT C, AIP1, AIP6.
  const Bytes first = Payload(0x0A, 0xFF, {7, 125, 0xFEAC, 2137, kMissing, 0, 1000});
  const Bytes second = Payload(0x00, 0x3C, {kMissing, kMissing, 0, 0xFFFB, 2500, 1000, 0xFC18});
  TableRun run =
      ConvertWithTable(Concat({header, ZelnarFrame(first), ZelnarFrame(second)}), &ZelnarFormat());
  const std::string offset1 = std::to_string(header.size());
  const std::string offset2 = std::to_string(header.size() + first.size() + 2);
  EXPECT_EQ(run.table, CrLfText({
                           "record,offset,Sa,Sb,Dir,Mag,W,SonicT_C,AbsT_C,AIP1,AIP6",
                           "0," + offset1 + ",10,255,7,1.25,-3.40,21.37,,0.0000,0.6100",
                           "1," + offset2 + ",0,60,,,0.00,-0.05,25.00,0.6100,-0.6100",
                       }));
  // The .log keeps its padding, its missing texts and the spaces after a
  // sonic temperature.
  EXPECT_EQ(run.log, (std::vector<std::string>{
                         "Sa,Sb,Dir,Mag,W,SonicT C,AbsT C,AIP1,AIP6",
                         "0A,FF,007,01.25,-03.40,+021.37   -------,+0.0000,+0.6100",
                         "00,3C,---,---,+00.00,-000.05   +025.00,+0.6100,-0.6100",
                     }));
}

TEST(TableWriter, HoldsOnlyTheRecordsOfTheConverterThatGaveThem) {
  // A Zelnar file whose second record holds a Veltrane message: "Unknown"
  // drops the message and gives the file to the Zelnar converter.
  const Bytes bytes = Concat({Hex("5A 45 4C 4E 41 52 0D 0A"),
                              Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"),
                              Hex("BA BA 00 10 01"), kPolar, Hex("02 03"),
                              Hex("BA BA 00 10 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10")});
  TableRun run = ConvertWithTable(bytes, nullptr);
  const std::string table = run.table;
  EXPECT_EQ(table.substr(0, table.find('\r')), "record,offset,Sa,Sb,AX1,AX2,AX3");
  EXPECT_EQ(table.find("polar"), std::string::npos);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
}

TEST(TableWriter, LeavesAnOlderTableAsItWasUntilCommit) {
  TempDir dir;
  WriteBytes(dir.File("run1.csv"), Hex("6F 6C 64"));
  {
    TableWriter table(dir.File("run1.csv"));
    table.Begin(RecordSchema{});
    EXPECT_TRUE(table.Begun());
  }
  EXPECT_EQ(ReadText(dir.File("run1.csv")), "old");
  EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.Path()),
                                               std::filesystem::directory_iterator())
                .size(),
            1u);
}

// The names in the folder, in order.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Converts run1.dat of `dir` with its table, in parts of `rows_per_part`
// records where that is not 0.
ConversionResult ConvertRun1(const TempDir& dir, std::int64_t rows_per_part,
                             bool keep_existing = false) {
  ConversionRequest request{.path = dir.File("run1.dat"), .type = &VeltraneFormat()};
  request.keep_existing = keep_existing;
  request.AddTable({}, rows_per_part);
  return Convert(request);
}

TEST(TableWriter, PartsOneAfterAnotherAreTheTableInOneFile) {
  TempDir dir;
  VeltraneSampleOptions options;
  options.size = 700;
  WriteBytes(dir.File("run1.dat"), VeltraneSample(options));
  ASSERT_TRUE(ConvertRun1(dir, 0).failures.empty());
  const std::string whole = ReadText(dir.File("run1.csv"));
  std::filesystem::remove(std::filesystem::path(dir.File("run1.csv")));
  const std::string header = whole.substr(0, whole.find('\n') + 1);
  const auto rows = static_cast<std::int64_t>(std::count(whole.begin(), whole.end(), '\n')) - 1;
  ASSERT_GT(rows, 20);

  for (const std::int64_t rows_per_part : {std::int64_t{1}, std::int64_t{7}, rows, rows + 5}) {
    SCOPED_TRACE(rows_per_part);
    const ConversionResult result = ConvertRun1(dir, rows_per_part);
    ASSERT_TRUE(result.failures.empty());
    const std::int64_t parts = (rows + rows_per_part - 1) / rows_per_part;
    std::vector<std::string> expected_parts;
    for (int part = 1; part <= parts; ++part)
      expected_parts.push_back(
          dir.File("run1_" + std::string(part < 10 ? "00" : "0") + std::to_string(part) + ".csv"));
    EXPECT_EQ(result.saved_outputs, expected_parts);
    EXPECT_TRUE(result.removed_outputs.empty());
    std::string joined = header;
    for (const std::string& part : expected_parts) {
      const std::string text = ReadText(part);
      ASSERT_EQ(text.substr(0, header.size()), header) << part;
      const auto part_rows = std::count(text.begin(), text.end(), '\n') - 1;
      EXPECT_TRUE(part_rows >= 1 && part_rows <= rows_per_part) << part;
      joined += text.substr(header.size());
    }
    EXPECT_EQ(joined, whole);
    EXPECT_FALSE(std::filesystem::exists(dir.File("run1.csv")));
    for (const std::string& part : expected_parts) std::filesystem::remove(part);
  }
}

TEST(TableWriter, AShorterSplitLeavesNoFileOfAnEarlierTableToLookLikeItsOwn) {
  TempDir dir;
  VeltraneSampleOptions options;
  options.size = 600;
  WriteBytes(dir.File("run1.dat"), VeltraneSample(options));
  // An earlier table in many parts, one in one file beside them, and a
  // part number past them that holds no table.
  ASSERT_TRUE(ConvertRun1(dir, 1).failures.empty());
  ASSERT_TRUE(ConvertRun1(dir, 0).failures.empty());
  const std::size_t many = Names(dir).size() - 3;  // but run1.dat, .log and .csv
  ASSERT_GT(many, 10u);
  WriteBytes(dir.File("run1_999.csv"), Hex("6F 6C 64"));  // "old"

  const ConversionResult result = ConvertRun1(dir, 10);
  ASSERT_TRUE(result.failures.empty()) << result.failures[0].what();
  const std::size_t parts = result.saved_outputs.size();
  std::vector<std::string> removed = {dir.File("run1.csv")};
  for (std::size_t part = parts + 1; part <= many; ++part)
    removed.push_back(TablePartPath(dir.File("run1.csv"), static_cast<int>(part)));
  EXPECT_EQ(result.removed_outputs, removed);
  std::vector<std::string> left = {"run1.dat", "run1.log"};
  for (std::size_t part = 1; part <= parts; ++part)
    left.push_back(std::filesystem::path(result.saved_outputs[part - 1]).filename().string());
  left.push_back("run1_999.csv");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Names(dir), left);
  EXPECT_EQ(ReadText(dir.File("run1_999.csv")), "old");

  // Keeping what is there, a table in parts is kept whole where its first
  // part is: no part of another split joins it, and nothing is removed.
  const std::string first = ReadText(dir.File("run1_001.csv"));
  const ConversionResult kept = ConvertRun1(dir, 1, /*keep_existing=*/true);
  ASSERT_TRUE(kept.failures.empty());
  EXPECT_TRUE(kept.saved_outputs.empty());
  EXPECT_TRUE(kept.removed_outputs.empty());
  EXPECT_EQ(kept.kept_existing,
            (std::vector<std::string>{dir.File("run1.log"), dir.File("run1_001.csv")}));
  EXPECT_EQ(Names(dir), left);
  EXPECT_EQ(ReadText(dir.File("run1_001.csv")), first);
}

// Split by periods of time: a part for each period that holds records,
// named by its start, none for the periods of a gap; the parts one after
// another are the table in one file, whose time column gives each record
// its place in the sequence, the gap's lost messages counted.
TEST(TableWriter, PartsOfPeriodsAreTheTableAndSkipTheGaps) {
  TempDir dir;
  // 20 messages, 60 whose checksum fails (lost), 20 more: at 0.1 Hz the
  // gap takes 600 s, ten minutes without records.
  Bytes damaged = kPolar;
  damaged.back() ^= 0xFF;
  std::vector<Bytes> pieces;
  for (int i = 0; i < 20; ++i) pieces.push_back(kPolar);
  for (int i = 0; i < 60; ++i) pieces.push_back(damaged);
  for (int i = 0; i < 20; ++i) pieces.push_back(kPolar);
  Bytes bytes;
  for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  WriteBytes(dir.File("run1.dat"), bytes);
  std::string reason;
  const TimeAxis axis(*ParseInstant("2026-06-01T23:57:30Z", reason), {1, 10});
  auto convert = [&](std::int64_t period) {
    ConversionRequest request{.path = dir.File("run1.dat"), .type = &VeltraneFormat()};
    request.AddTable({}, TableLayout{.time = axis, .part_period = period});
    return Convert(request);
  };
  ASSERT_TRUE(convert(0).failures.empty());
  const std::string whole = ReadText(dir.File("run1.csv"));
  std::filesystem::remove(dir.File("run1.csv"));
  const std::string header = whole.substr(0, whole.find('\n') + 1);
  EXPECT_EQ(header, "time,record,offset,kind,STATUS,Dir,Mag,U,V,W,SoS,AN1,AN2,AN3,AN4,PRT\r\n");
  EXPECT_NE(whole.find("\n2026-06-01T23:57:30.000000Z,0,0,polar,"), std::string::npos);
  EXPECT_NE(whole.find("\n2026-06-02T00:00:40.000000Z,19,247,polar,"), std::string::npos);
  EXPECT_NE(whole.find("\n2026-06-02T00:10:50.000000Z,20,1040,polar,"), std::string::npos);
  EXPECT_NE(whole.find("\n2026-06-02T00:14:00.000000Z,39,1287,polar,"), std::string::npos);

  const ConversionResult result = convert(60000000);
  ASSERT_TRUE(result.failures.empty());
  std::vector<std::string> expected;
  for (const char* minute : {"2026-06-01T2357", "2026-06-01T2358", "2026-06-01T2359",
                             "2026-06-02T0000", "2026-06-02T0010", "2026-06-02T0011",
                             "2026-06-02T0012", "2026-06-02T0013", "2026-06-02T0014"})
    expected.push_back(dir.File(std::string("run1_") + minute + ".csv"));
  EXPECT_EQ(result.saved_outputs, expected);
  std::string joined = header;
  for (const std::string& part : expected) {
    const std::string text = ReadText(part);
    ASSERT_EQ(text.substr(0, header.size()), header) << part;
    joined += text.substr(header.size());
  }
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(result.table_columns.front(), (TableColumn{"time", ""}));
}

TEST(TableWriter, PartsAreNamedToSortInTheirOrder) {
  const struct {
    const char* path;
    int part;
    const char* name;
  } cases[] = {
      {"run1.csv", 1, "run1_001.csv"},
      {"data/run1.csv", 12, "data/run1_012.csv"},
      {"a.b/run1", 999, "a.b/run1_999"},
      {"data/.csv", 2, "data/.csv_002"},
  };
  for (const auto& c : cases) EXPECT_EQ(TablePartPath(c.path, c.part), c.name);
  const std::vector<std::string> files = TableFiles("run1.csv");
  ASSERT_EQ(files.size(), 1u + kMostTableParts);
  EXPECT_EQ(files[0], "run1.csv");
  EXPECT_TRUE(std::is_sorted(files.begin() + 1, files.end()));
  // As many parts as the input's bytes could fill, a record a byte at least.
  EXPECT_EQ(MostTableParts(0, 10), 1);
  EXPECT_EQ(MostTableParts(95, 10), 10);
  EXPECT_EQ(MostTableParts(std::int64_t{1} << 40, 1), kMostTableParts);
  // Parts of periods: by their start in UTC, and the names that are such.
  std::string reason;
  const std::int64_t start = *ParseInstant("2026-06-01T23:30:00Z", reason);
  EXPECT_EQ(TablePeriodPartPath("data/run1.csv", start), "data/run1_2026-06-01T2330.csv");
  EXPECT_TRUE(IsTablePeriodPart("data/run1.csv", "data/run1_2026-06-01T2330.csv"));
  EXPECT_FALSE(IsTablePeriodPart("data/run1.csv", "data/run1_2026-06-01T2330.csv.bak"));
  EXPECT_FALSE(IsTablePeriodPart("data/run1.csv", "data/run2_2026-06-01T2330.csv"));
  EXPECT_FALSE(IsTablePeriodPart("data/run1.csv", "data/run1_2026-06-01 2330.csv"));
  EXPECT_FALSE(IsTablePeriodPart("data/run1.csv", "data/run1_001.csv"));
  // At 1 Hz an input of 7200 bytes reaches at most two hours on: the
  // periods from the start's on.
  const TableLayout hourly{.time = TimeAxis(start, {1, 1}), .part_period = 3600000000};
  EXPECT_EQ(TableFiles("run1.csv", hourly, 7200),
            (std::vector<std::string>{"run1.csv", "run1_2026-06-01T2300.csv",
                                      "run1_2026-06-02T0000.csv", "run1_2026-06-02T0100.csv"}));
  EXPECT_EQ(TableFiles("run1.csv", hourly, std::int64_t{1} << 40).size(), 1u + kMostTableParts);
  // Durations: whole minutes, hours or days.
  EXPECT_EQ(ParsePartPeriod("30min"), 1800000000);
  EXPECT_EQ(ParsePartPeriod("1h"), 3600000000);
  EXPECT_EQ(ParsePartPeriod("1d"), 86400000000);
  for (const char* text : {"0h", "h", "1.5h", "90s", "1 h", "-1h", "1H", "1000000min"})
    EXPECT_FALSE(ParsePartPeriod(text)) << text;
  EXPECT_EQ(PartPeriodText(1800000000), "30min");
  EXPECT_EQ(PartPeriodText(86400000000), "1d");
}

}  // namespace
