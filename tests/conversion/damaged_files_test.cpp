// Files with the damage that serial loggers leave: every record outside the
// damage is kept, and nothing that is not a record is added.

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// Each record's values as the table writes them, and its place in the
// sequence.
class SequenceSink final : public RecordSink {
 public:
  void Begin(const RecordSchema&) override { records.clear(); }
  void Record(const RecordView& record) override {
    char text[512];
    const char* end = record.WriteTableValuesSpilling(text);
    records.emplace_back(std::string(text, static_cast<std::size_t>(end - text)),
                         record.Sequence());
  }

  std::vector<std::pair<std::string, std::int64_t>> records;
};

std::vector<std::pair<std::string, std::int64_t>> Sequenced(const Bytes& bytes,
                                                            const AnemometerFormat& type) {
  TempDir dir;
  const std::string path = dir.File("run1.dat");
  WriteBytes(path, bytes);
  ConversionRequest request;
  request.path = path;
  request.type = &type;
  request.save_log = false;
  SequenceSink sink;
  Convert(request, nullptr, &sink);
  return sink.records;
}

// The damage that loses, doubles, adds or cuts bytes of a record, against the
// same file without it: every record kept after the damage has the place in
// the sequence that it has in the undamaged file, the records that the
// damaged stretches held counted, so that its time is its own. In the
// undamaged Veltrane file, each message whose checksum fails counts, and
// the stray bytes between messages do not.
TEST(DamagedFiles, RecordsAfterTheDamageKeepTheirPlaceInTheSequence) {
  const struct {
    const char* name;
    SampleDamageKind kind;
  } kinds[] = {
      {"a byte lost", SampleDamageKind::kLoseByte},
      {"a byte doubled", SampleDamageKind::kDoubleByte},
      {"a byte added", SampleDamageKind::kInsertByte},
      {"a record cut short", SampleDamageKind::kCutRecord},
  };
  for (const bool zelnar : {true, false}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(kind.name) + (zelnar ? " in a Zelnar file" : " in a Veltrane file"));
      for (std::uint32_t seed : {3u, 5u}) {
        SCOPED_TRACE(seed);
        // Enough damage that a Veltrane message loses a kind byte somewhere.
        const std::vector<SampleDamage> damage(20, SampleDamage{kind.kind, -1});
        Bytes clean, damaged;
        SampleSummary clean_summary;
        if (zelnar) {
          ZelnarSampleOptions options;
          options.size = 40000;
          options.seed = seed;
          clean = ZelnarSample(options, &clean_summary);
          options.damage = damage;
          damaged = ZelnarSample(options);
        } else {
          VeltraneSampleOptions options;
          options.size = 40000;
          options.seed = seed;
          clean = VeltraneSample(options, &clean_summary);
          options.damage = damage;
          damaged = VeltraneSample(options);
        }
        const AnemometerFormat& type = zelnar ? ZelnarFormat() : VeltraneFormat();
        const auto all = Sequenced(clean, type);
        const auto kept = Sequenced(damaged, type);
        ASSERT_GT(all.size(), 1000u);
        // Undamaged, a Zelnar record follows the one before; a Veltrane
        // message follows the one before and the messages between them
        // whose checksum fails (the last such may lie after the last record).
        const auto last = static_cast<std::uint64_t>(all.back().second + 1);
        if (zelnar) {
          EXPECT_EQ(last, all.size());
        } else {
          EXPECT_LE(last, clean_summary.records + clean_summary.damaged);
          EXPECT_GE(last + 1, clean_summary.records + clean_summary.damaged);
          EXPECT_GT(clean_summary.damaged, 10u);
        }
        // A damaged message may pass its checksum by chance: a record of
        // no place, which takes the place of the one it was.
        std::size_t at = 0;
        std::size_t matched = 0;
        for (const auto& [text, sequence] : kept) {
          std::size_t found = at;
          while (found < all.size() && all[found].first != text) ++found;
          if (found == all.size()) continue;
          EXPECT_EQ(sequence, all[found].second) << text;
          at = found + 1;
          ++matched;
        }
        EXPECT_GE(matched + 2, kept.size());
        EXPECT_GE(matched + 2 * damage.size(), all.size());
      }
    }
  }
}

}  // namespace
