/*
 * Checks the low and high that WindEnvelope keeps per channel for blocks of consecutive records
 * against ranges worked out record by record. RandomValues makes the raw integers, Fill hands them
 * to the envelope after Clear has set how they map to channels, and Direct repeats the mapping,
 * the missing values and the conversion for ExpectSame to compare. A change to one of these rules
 * has to be made in both Fill and Direct.
 */
#include "exploration/wind_envelope.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Values = std::vector<std::array<std::int64_t, WindEnvelope::kChannels>>;

// Random raw integers, now and then none or the missing one.
Values RandomValues(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> value(-5000, 40000);
  Values values(count);
  for (auto& record : values)
    for (std::int64_t& v : record) v = random() % 17 == 0 ? kNoRaw : value(random);
  // A random draw would rarely hit 777, so every fifth record gets it as its third value.
  for (std::size_t r = 0; r < count; r += 5) values[r][2] = 777;
  return values;
}

// What a record's values are: the first in channel 5, the last in channel
// 0; the second falls as its raw integer rises; 777 is the third's missing
// value.
const std::vector<int> kChannelOf = {5, 1, 2, 3, 4, 0};
constexpr std::int64_t kMissing = 777;

// For value 1 the larger raw integer gives the lower number: raws 400 and 800 become -100 and
// -200, so the channel's low comes from 800.
double Number(std::size_t value, std::int64_t raw) {
  if (value == 1) return -static_cast<double>(raw) / 4.0;
  return static_cast<double>(raw) / 100.0;
}

// The ranges of the numbers of records `first` to `last - 1`, computed
// directly.
WindEnvelope::Ranges Direct(const Values& values, std::int64_t first, std::int64_t last) {
  WindEnvelope::Ranges ranges;
  for (std::int64_t r = first; r < last; ++r)
    for (std::size_t v = 0; v < kChannelOf.size(); ++v) {
      const std::int64_t raw = values[static_cast<std::size_t>(r)][v];
      // 777 is missing only as the third value; elsewhere it counts as 7.77. kNoRaw is skipped for
      // every value, the third included, though Fill names only kMissing for that one.
      if (raw == kNoRaw || (v == 2 && raw == kMissing)) continue;
      ranges.channel[kChannelOf[v]].Take(static_cast<float>(Number(v, raw)));
    }
  return ranges;
}

void Fill(WindEnvelope& envelope, const Values& values) {
  envelope.Clear({kChannelOf, {kNoRaw, kNoRaw, kMissing, kNoRaw, kNoRaw, kNoRaw}, Number});
  for (const auto& record : values) envelope.Add(record.data());
}

// Without a tolerance, this holds only while Direct converts with Number and narrows to float as
// the envelope does.
void ExpectSame(const WindEnvelope::Ranges& got, const WindEnvelope::Ranges& want) {
  for (int c = 0; c < WindEnvelope::kChannels; ++c) {
    EXPECT_EQ(got.channel[c].low, want.channel[c].low) << "channel " << c;
    EXPECT_EQ(got.channel[c].high, want.channel[c].high) << "channel " << c;
  }
}

TEST(WindEnvelope, EachBlockHoldsTheRangesOfItsRecordsAsBlocksMerge) {
  struct Case {
    std::size_t records;
    std::size_t most_blocks;
    std::int64_t block_records;  // that the blocks then hold
  };
  // Blocks double in size once the records no longer fit: 9 records in at most 8 blocks need 2 a
  // block, and 1025 in 16 need 128, as 64 would make 17 blocks.
  for (const Case& c : {Case{5, 8, 1}, Case{8, 8, 1}, Case{9, 8, 2}, Case{1000, 8, 128},
                        Case{1025, 16, 128}, Case{4096, 1 << 16, 1}}) {
    SCOPED_TRACE(c.records);
    const Values values = RandomValues(c.records, static_cast<unsigned>(c.records));
    WindEnvelope envelope(c.most_blocks);
    Fill(envelope, values);
    EXPECT_EQ(envelope.Records(), static_cast<std::int64_t>(c.records));
    EXPECT_EQ(envelope.BlockRecords(), c.block_records);
    ASSERT_LE(envelope.Blocks(), c.most_blocks);
    const std::int64_t size = envelope.BlockRecords();
    // Rounded up, so a partly filled last block counts: 9 records at 2 a block are 5 blocks.
    ASSERT_EQ(static_cast<std::int64_t>(envelope.Blocks()),
              (static_cast<std::int64_t>(c.records) + size - 1) / size);
    for (std::size_t b = 0; b < envelope.Blocks(); ++b) {
      const auto first = static_cast<std::int64_t>(b) * size;
      ExpectSame(envelope.Block(b),
                 Direct(values, first, std::min<std::int64_t>(first + size, c.records)));
    }
  }
}

TEST(WindEnvelope, OverASpanIsExactOnBlockEdgesAndCoversItElsewhere) {
  const Values values = RandomValues(3000, 7);
  WindEnvelope envelope(64);
  Fill(envelope, values);
  const std::int64_t size = envelope.BlockRecords();
  // With one record a block every span would lie on block edges, and the looser checks below would
  // test nothing. Here a block holds 64.
  ASSERT_GT(size, 1);
  // On block edges, and the whole: exactly the direct ranges.
  ExpectSame(envelope.Over(0, 3000), Direct(values, 0, 3000));
  ExpectSame(envelope.Over(size, 5 * size), Direct(values, size, 5 * size));
  // Anywhere else: at least the direct ranges, at most those of the blocks
  // the span touches.
  for (auto [first, last] : {std::pair{1L, 2L}, std::pair{13L, 777L}, std::pair{2999L, 3000L}}) {
    const WindEnvelope::Ranges got = envelope.Over(first, last);
    const WindEnvelope::Ranges inner = Direct(values, first, last);
    // The span widened to whole blocks and cut at the last record: with 64 a block, 13 to 777
    // becomes 0 to 832, and 2999 to 3000 becomes 2944 to 3000.
    const WindEnvelope::Ranges outer = Direct(
        values, first / size * size, std::min<std::int64_t>((last + size - 1) / size * size, 3000));
    for (int c = 0; c < WindEnvelope::kChannels; ++c) {
      EXPECT_LE(got.channel[c].low, inner.channel[c].low);
      EXPECT_GE(got.channel[c].high, inner.channel[c].high);
      EXPECT_EQ(got.channel[c].low, outer.channel[c].low);
      EXPECT_EQ(got.channel[c].high, outer.channel[c].high);
    }
  }
  // Record 3000 would still fall in the last block, 2944 to 3007, so the records held must bound
  // the span, not the blocks.
  EXPECT_TRUE(envelope.Over(3000, 4000).channel[0].Empty());
}

TEST(WindEnvelope, AChannelWithoutValuesStaysEmpty) {
  WindEnvelope envelope;
  const std::int64_t values[WindEnvelope::kChannels] = {15, kNoRaw, -2, 0, kNoRaw, kNoRaw};
  // Cleared without a mapping, each value goes to the channel of its own index, unscaled: 15 reads
  // back as 15.
  envelope.Clear();
  envelope.Add(values);
  const WindEnvelope::Ranges ranges = envelope.Over(0, 1);
  EXPECT_EQ(ranges.channel[0].low, 15.0f);
  EXPECT_TRUE(ranges.channel[1].Empty());
  EXPECT_EQ(ranges.channel[2].high, -2.0f);
}

}  // namespace
