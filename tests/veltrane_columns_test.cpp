#include "veltrane/veltrane_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "veltrane/veltrane_formatter.h"
#include "veltrane/veltrane_record_view.h"

namespace {

// The columns as the format defines them, written out here on their own:
// how each reads its 16 bits and how its texts are made.
struct ColumnRule {
  const char* log_name;  // in the ".log"'s header
  const char* name;      // in the table and the schema
  const char* unit;
  bool is_signed;
  int times;  // the raw value's multiplier, before the decimals are counted off
  int decimals;
  bool hex_in_log;
};

constexpr ColumnRule kColumnRules[] = {
    {"STATUS", "STATUS", "", false, 1, 0, true}, {"DIR", "Dir", "degrees", false, 1, 0, false},
    {"MAG", "Mag", "m/s", false, 1, 2, false},   {"U", "U", "m/s", true, 1, 2, false},
    {"V", "V", "m/s", true, 1, 2, false},        {"W", "W", "m/s", true, 1, 2, false},
    {"SOS", "SoS", "m/s", false, 1, 2, false},   {"AN1", "AN1", "V", true, 2, 4, false},
    {"AN2", "AN2", "V", true, 2, 4, false},      {"AN3", "AN3", "V", true, 2, 4, false},
    {"AN4", "AN4", "V", true, 2, 4, false},      {"PRT", "PRT", "°C", true, 1, 2, false},
};

struct KindRule {
  std::uint16_t word;
  const char* name;
  const char* header;
};

constexpr KindRule kKindRules[] = {
    {kVeltranePolar, "polar", "STATUS,DIR,MAG,W,SOS"},
    {kVeltraneUvw, "uvw", "STATUS,U,V,W,SOS"},
    {kVeltranePolarAnalogue, "polar_analogue", "STATUS,DIR,MAG,W,SOS,AN1,AN2,AN3,AN4,PRT"},
    {kVeltraneUvwAnalogue, "uvw_analogue", "STATUS,U,V,W,SOS,AN1,AN2,AN3,AN4,PRT"},
};

std::int64_t RawOf(const ColumnRule& column, std::uint16_t bits) {
  return column.is_signed ? std::int64_t{static_cast<std::int16_t>(bits)} : std::int64_t{bits};
}

// The exact decimal text of raw x times / 10^decimals, worked out with whole
// numbers.
std::string TableText(const ColumnRule& column, std::uint16_t bits) {
  const std::int64_t units = RawOf(column, bits) * column.times;
  if (column.decimals == 0) return std::to_string(units);
  const long long power = column.decimals == 2 ? 100 : 10000;
  const long long magnitude = std::llabs(units);
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%0*lld", units < 0 ? "-" : "", magnitude / power,
                column.decimals, magnitude % power);
  return text;
}

std::string LogText(const ColumnRule& column, std::uint16_t bits) {
  if (!column.hex_in_log) return TableText(column, bits);
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(bits));
  return text;
}

std::vector<std::string> SplitNames(const std::string& header) {
  std::vector<std::string> names;
  std::stringstream stream(header);
  for (std::string name; std::getline(stream, name, ',');) names.push_back(name);
  return names;
}

// Whether the kind has each column of kColumnRules.
std::vector<bool> ColumnsOf(const KindRule& kind) {
  std::vector<bool> has;
  for (const ColumnRule& column : kColumnRules) {
    has.push_back(false);
    for (const std::string& name : SplitNames(kind.header))
      has.back() = has.back() || name == column.log_name;
  }
  return has;
}

// A message of `kind` whose fields all hold the 16 bits `bits`.
VeltraneMessage MessageWithEveryField(std::uint16_t kind, std::uint16_t bits) {
  VeltraneMessage message;
  message.kind = kind;
  message.length = kind == kVeltranePolar || kind == kVeltraneUvw ? 13 : 23;
  message.status = message.dir = message.mag = message.sos = bits;
  message.u = message.v = message.w = message.an1 = message.an2 = message.an3 = message.an4 =
      message.prt = static_cast<std::int16_t>(bits);
  return message;
}

TEST(VeltraneColumns, TheSchemaListsTheColumnsOfEveryKind) {
  const RecordSchema& schema = VeltraneSchema();
  ASSERT_EQ(schema.columns.size(), std::size(kColumnRules) + 1);
  EXPECT_EQ(schema.columns[0].name, "kind");
  EXPECT_EQ(schema.columns[0].unit, "");
  for (std::size_t i = 0; i < std::size(kColumnRules); ++i) {
    const ColumnRule& column = kColumnRules[i];
    const ValueColumn& value = schema.columns[i + 1];
    EXPECT_EQ(value.name, column.name);
    EXPECT_EQ(value.unit, column.unit) << column.name;
    EXPECT_EQ(value.decimals, column.decimals) << column.name;
    EXPECT_DOUBLE_EQ(value.scale, column.times * std::pow(10.0, -column.decimals)) << column.name;
    EXPECT_FALSE(value.has_missing) << column.name;
  }
}

// Every 16-bit value in every column of every kind: the ".log" line, the
// table's texts, and the raw integers and numbers of the record view.
TEST(VeltraneColumns, EveryValueHasItsTextsInTheLogAndTheTable) {
  for (const KindRule& kind : kKindRules) {
    SCOPED_TRACE(kind.name);
    const std::vector<std::string> names = SplitNames(kind.header);
    const std::vector<bool> has = ColumnsOf(kind);
    EXPECT_EQ(VeltraneHeader(kind.word), kind.header);
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
      // Under the sanitizers, which look for faults of memory rather than
      // of arithmetic, every 13th value and those at the ends of each half:
      // the other builds take them all.
      const std::uint32_t in_half = value & 0x7FFF;
      if (kSanitizedBuild && value % 13 != 0 && in_half > 2 && in_half < 0x7FFD) continue;
      const auto bits = static_cast<std::uint16_t>(value);
      const VeltraneMessage message = MessageWithEveryField(kind.word, bits);

      std::string line;
      for (const std::string& name : names)
        for (const ColumnRule& column : kColumnRules)
          if (name == column.log_name) line += LogText(column, bits) + ",";
      char text[256];
      ASSERT_EQ(std::string(text, WriteVeltraneLine(text, message)), line) << bits;

      std::string row = std::string(",") + kind.name;
      for (std::size_t i = 0; i < std::size(kColumnRules); ++i) {
        row += ',';
        if (has[i]) row += TableText(kColumnRules[i], bits);
      }
      const VeltraneRecordView view(message);
      ASSERT_EQ(std::string(text, view.WriteTableValuesSpilling(text)), row) << bits;

      EXPECT_EQ(view.Raw(0), kind.word & 0xFF);
      for (std::size_t i = 0; i < std::size(kColumnRules); ++i) {
        const ColumnRule& column = kColumnRules[i];
        if (has[i]) {
          ASSERT_EQ(view.Raw(i + 1), RawOf(column, bits)) << column.name << " " << bits;
          ASSERT_EQ(view.Number(i + 1), std::strtod(TableText(column, bits).c_str(), nullptr))
              << column.name << " " << bits;
        } else {
          ASSERT_FALSE(view.Raw(i + 1).has_value()) << column.name;
          ASSERT_TRUE(std::isnan(view.Number(i + 1))) << column.name;
        }
      }
    }
  }
}

}  // namespace
