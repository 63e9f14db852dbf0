#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "records/record_schema.h"
#include "records/record_sink.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

// Checks each record handed on against its own table text: every value's
// number is the number of its text, none (NaN, no raw integer) where the
// text is empty, a missing value one whose raw integer is the schema's
// missing one. Keeps the schema's units and the table's first rows.
class CheckingSink : public RecordSink {
 public:
  void Begin(const RecordSchema& schema) override {
    schema_ = &schema;
    header = schema.TableHeader();
    units.clear();
    for (const ValueColumn& column : schema.columns)
      units.push_back(column.name + " " + column.unit);
    absent.assign(schema.columns.size(), false);
    // Kept: a schema need not outlive its conversion.
    may_be_absent.clear();
    for (const ValueColumn& column : schema.columns) may_be_absent.push_back(column.may_be_absent);
  }
  // Whether the schema said of each value that some records have none, as
  // the records seen show (over records of every kind).
  void ExpectPresenceAsSeen() const {
    for (std::size_t i = 0; i < absent.size(); ++i)
      EXPECT_EQ(absent[i], may_be_absent[i]) << units[i];
  }
  void Record(const RecordView& record) override {
    char text[512];
    const char* end = record.WriteTableValuesSpilling(text);
    std::vector<std::string> fields;
    for (const char* field = text + 1;;) {
      const char* comma = std::find(field, end, ',');
      fields.emplace_back(field, comma);
      if (comma == end) break;
      field = comma + 1;
    }
    ASSERT_EQ(fields.size(), schema_->columns.size());
    std::vector<std::size_t> all(fields.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    std::vector<std::int64_t> raws(fields.size());
    record.Raws(all, raws.data());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const ValueColumn& column = schema_->columns[i];
      const double number = record.Number(i);
      const std::optional<std::int64_t> raw = record.Raw(i);
      SCOPED_TRACE(column.name + " at " + std::to_string(record.Offset()) + ": " + fields[i]);
      // The raw integers at once are those one by one, and the schema
      // gives the number of each.
      EXPECT_EQ(raws[i], raw.value_or(kNoRaw));
      if (raw) {
        const double of_raw = schema_->NumberOf(i, *raw);
        EXPECT_TRUE(of_raw == number || (std::isnan(of_raw) && std::isnan(number))) << of_raw;
      }
      if (!raw) absent[i] = true;
      if (fields[i].empty()) {
        EXPECT_TRUE(std::isnan(number));
        EXPECT_TRUE(!raw || (column.has_missing && *raw == column.missing));
      } else if (!column.names.empty()) {
        // A name: that of its raw integer.
        ASSERT_TRUE(raw);
        EXPECT_EQ(number, static_cast<double>(*raw));
        const auto label = std::find_if(column.names.begin(), column.names.end(),
                                        [&](const RawName& label) { return label.raw == *raw; });
        ASSERT_NE(label, column.names.end());
        EXPECT_EQ(label->name, fields[i]);
      } else {
        ASSERT_TRUE(raw);
        EXPECT_EQ(number, std::strtod(fields[i].c_str(), nullptr));
        // Within the rounding of the text, the number is raw x scale.
        const double scaled = static_cast<double>(*raw) * column.scale;
        double rounding = 0.5 * std::pow(10.0, -column.decimals);
        if (column.significant > 0 && scaled != 0)
          rounding =
              std::max(rounding, 0.5 * std::pow(10.0, std::floor(std::log10(std::abs(scaled))) -
                                                          (column.significant - 1)));
        EXPECT_NEAR(number, scaled, rounding + 1e-9);
      }
    }
    ++records;
  }

  std::string header;
  std::vector<std::string> units;
  std::int64_t records = 0;
  std::vector<bool> absent;         // by column: a record without it was seen
  std::vector<bool> may_be_absent;  // by column, as the schema says

 private:
  const RecordSchema* schema_ = nullptr;
};

TEST(RecordViews, EveryValueIsTheNumberOfItsTableText) {
  VeltraneSampleOptions veltrane;
  veltrane.size = 60000;
  ZelnarSampleOptions polar;
  polar.size = 60000;
  ZelnarSampleOptions uvw = polar;
  uvw.wind = ZelnarWind::kUvw;
  uvw.speed_of_sound = ZelnarSpeedOfSound::kSonicTempC;
  uvw.absolute_temperature = ZelnarAbsoluteTemperature::kCelsius;
  uvw.analogue = 0x05;
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const AnemometerFormat* type;
    std::string header;
    std::vector<std::string> units;
  } cases[] = {
      {"Veltrane, every kind",
       VeltraneSample(veltrane),
       &VeltraneFormat(),
       "record,offset,kind,STATUS,Dir,Mag,U,V,W,SoS,AN1,AN2,AN3,AN4,PRT",
       {"kind ", "STATUS ", "Dir degrees", "Mag m/s", "U m/s", "V m/s", "W m/s", "SoS m/s", "AN1 V",
        "AN2 V", "AN3 V", "AN4 V", "PRT °C"}},
      {"Zelnar, polar, speed of sound, kelvin",
       ZelnarSample(polar),
       &ZelnarFormat(),
       "record,offset,Sa,Sb,Dir,Mag,W,SoS,AbsT_K,AIP1,AIP2,AIP3,AIP4,AIP5,AIP6",
       {"Sa ", "Sb ", "Dir degrees", "Mag m/s", "W m/s", "SoS m/s", "AbsT_K K", "AIP1 V", "AIP2 V",
        "AIP3 V", "AIP4 V", "AIP5 V", "AIP6 V"}},
      {"Zelnar, uvw, sonic and absolute temperatures in Celsius",
       ZelnarSample(uvw),
       &ZelnarFormat(),
       "record,offset,Sa,Sb,U,V,W,SonicT_C,AbsT_C,AIP1,AIP3",
       {"Sa ", "Sb ", "U m/s", "V m/s", "W m/s", "SonicT_C °C", "AbsT_C °C", "AIP1 V", "AIP3 V"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.File("run1.dat"), c.bytes);
    CheckingSink sink;
    ConversionRequest request{.path = dir.File("run1.dat"), .type = c.type, .save_log = false};
    const ConversionResult result = Convert(request, nullptr, &sink);
    EXPECT_GT(sink.records, 100);
    EXPECT_EQ(sink.records, result.records);
    EXPECT_EQ(sink.header, c.header);
    EXPECT_EQ(sink.units, c.units);
    sink.ExpectPresenceAsSeen();
  }
}

}  // namespace
