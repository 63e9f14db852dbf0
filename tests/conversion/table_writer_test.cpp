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

}  // namespace
