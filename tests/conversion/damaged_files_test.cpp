// Files with the damage that serial loggers leave: every record outside the
// damage is kept, and nothing that is not a record is added.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "test_support.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Converted {
  std::vector<std::string> log;   // without the header line
  std::vector<std::string> view;  // the output view, likewise
  ConversionAccount account;
};

Converted ConvertBytes(const Bytes& bytes, const AnemometerFormat* type) {
  TempDir dir;
  const std::string path = dir.File("run1.dat");
  WriteBytes(path, bytes);
  ConversionRequest request;
  request.path = path;
  request.type = type;
  ConversionViews views;
  Converted converted;
  converted.account = Convert(request, &views).account;
  const std::string log = ReadText(dir.File("run1.log"));
  for (std::size_t start = log.find("\r\n") + 2; start < log.size();) {
    const std::size_t end = log.find("\r\n", start);
    converted.log.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  converted.view = Lines(views.ReOutFile);
  if (!converted.view.empty()) converted.view.erase(converted.view.begin());
  return converted;
}

// Whether every line of `kept` is one of `all`, in the same order.
bool InOrderAmong(const std::vector<std::string>& kept, const std::vector<std::string>& all) {
  std::size_t at = 0;
  for (const std::string& line : kept) {
    while (at < all.size() && all[at] != line) ++at;
    if (at == all.size()) return false;
    ++at;
  }
  return true;
}

// Five damages of one kind in a file of about 6,000 records, against the
// same file without them: every row kept is a record of that file, in its
// order; at most two records are lost for each damage and at most one that
// the damage did not hit; the views show the rows of the ".log". A Veltrane
// file loses only the messages the damage hit.
TEST(DamagedFiles, KeepEveryRecordOutsideTheDamageAndAddNone) {
  const struct {
    const char* name;
    SampleDamageKind kind;
    bool zelnar_only;
  } kinds[] = {
      {"a byte lost", SampleDamageKind::kLoseByte, false},
      {"a byte doubled", SampleDamageKind::kDoubleByte, false},
      {"a byte added", SampleDamageKind::kInsertByte, false},
      {"a record cut short", SampleDamageKind::kCutRecord, false},
      {"a burst", SampleDamageKind::kBurst, false},
      {"a stray separator", SampleDamageKind::kStraySeparator, true},
      {"a separator lost", SampleDamageKind::kLoseSeparator, true},
  };
  constexpr int kDamages = 5;
  for (const auto& kind : kinds) {
    for (const bool zelnar : {true, false}) {
      if (kind.zelnar_only && !zelnar) continue;
      SCOPED_TRACE(std::string(kind.name) + (zelnar ? " in a Zelnar file" : " in a Veltrane file"));
      for (std::uint32_t seed : {3u, 4u}) {
        SCOPED_TRACE(seed);
        const std::vector<SampleDamage> damage(kDamages, SampleDamage{kind.kind, -1});
        Bytes clean, damaged;
        SampleSummary summary;
        const AnemometerFormat* type = &VeltraneFormat();
        if (zelnar) {
          ZelnarSampleOptions options;
          options.size = 156000;
          options.seed = seed;
          clean = ZelnarSample(options);
          options.damage = damage;
          damaged = ZelnarSample(options, &summary);
          type = &ZelnarFormat();
        } else {
          VeltraneSampleOptions options;
          options.size = 108000;
          options.seed = seed;
          clean = VeltraneSample(options);
          options.damage = damage;
          damaged = VeltraneSample(options, &summary);
        }
        ASSERT_EQ(summary.damaged_records, static_cast<std::uint64_t>(kDamages));
        const Converted all = ConvertBytes(clean, type);
        const Converted kept = ConvertBytes(damaged, type);
        ASSERT_GT(all.log.size(), 5000u);
        EXPECT_TRUE(InOrderAmong(kept.log, all.log));
        EXPECT_LE(all.log.size(), kept.log.size() + 2 * kDamages);
        EXPECT_GE(kept.log.size() + (zelnar ? kDamages : 0), summary.records);
        EXPECT_EQ(kept.view, kept.log);
        EXPECT_EQ(kept.account.records, static_cast<std::int64_t>(kept.log.size()));
        if (zelnar) {
          EXPECT_GE(kept.account.dropped_stretches, 1);
          EXPECT_LE(kept.account.dropped_stretches, kDamages);
        }
      }
    }
  }
}

}  // namespace
