/*
 * Condenses a stream of raw integers into least and greatest values per block, within a fixed
 * number of blocks. Clear sets which values come; until it has run, count_ is 0 and Add counts
 * records but keeps no values. Merging works on raw integers alone, and numbers are worked out
 * only when Block or Over is asked.
 */
#include "exploration/wind_envelope.h"

#include <algorithm>
#include <cmath>

WindEnvelope::RawRanges::RawRanges() {
  std::fill(std::begin(low), std::end(low), std::numeric_limits<std::int64_t>::max());
  std::fill(std::begin(high), std::end(high), kNoRaw);
}

void WindEnvelope::RawRanges::Take(const RawRanges& other) {
  for (int c = 0; c < kChannels; ++c) {
    low[c] = std::min(low[c], other.low[c]);
    high[c] = std::max(high[c], other.high[c]);
  }
}

// At least two blocks, so that Merge has a pair to join.
WindEnvelope::WindEnvelope(std::size_t most_blocks)
    : most_blocks_(std::max<std::size_t>(most_blocks, 2)) {}

void WindEnvelope::Clear(Values values) {
  blocks_.clear();
  // Room for every block at once: the pages are taken only as the blocks
  // fill them, and none is copied as the blocks grow.
  blocks_.reserve(most_blocks_);
  records_ = 0;
  shift_ = 0;
  if (values.channels.empty())
    for (int c = 0; c < kChannels; ++c) values.channels.push_back(c);
  values.missing.resize(values.channels.size(), kNoRaw);
  values_ = std::move(values);
  // RawRanges and missing_ hold kChannels values, so any beyond that are dropped.
  count_ = std::min<std::size_t>(values_.channels.size(), kChannels);
  std::copy_n(values_.missing.begin(), count_, missing_);
}

const WindEnvelope::RawRanges WindEnvelope::kEmpty;

// With 4 blocks of one record full, blocks 0 and 1 go to 0, 2 and 3 to 1, and record 4 goes to
// block 4 >> 1 = 2, which Add then appends.
std::size_t WindEnvelope::Merge() {
  // Half the blocks, each of twice the records.
  for (std::size_t i = 0; i < most_blocks_ / 2; ++i) {
    RawRanges merged = blocks_[2 * i];
    merged.Take(blocks_[2 * i + 1]);
    blocks_[i] = merged;
  }
  blocks_.resize(most_blocks_ / 2);
  ++shift_;
  return static_cast<std::size_t>(records_ >> shift_);
}

WindEnvelope::Ranges WindEnvelope::NumbersOf(const RawRanges& raw) const {
  Ranges ranges;
  for (std::size_t v = 0; v < count_; ++v) {
    if (raw.low[v] > raw.high[v]) continue;
    auto number = [&](std::int64_t r) {
      return values_.number ? values_.number(v, r) : static_cast<double>(r);
    };
    // A NaN compares false, so it leaves the range as it was.
    Range& range = ranges.channel[values_.channels[v]];
    // Where numbers fall as raw integers rise, the low raw gives the greatest number, so both ends
    // go through Take.
    range.Take(static_cast<float>(number(raw.low[v])));
    range.Take(static_cast<float>(number(raw.high[v])));
  }
  return ranges;
}

WindEnvelope::Ranges WindEnvelope::Block(std::size_t index) const {
  return NumbersOf(blocks_[index]);
}

WindEnvelope::Ranges WindEnvelope::Over(std::int64_t first, std::int64_t last) const {
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, records_);
  if (first >= last) return {};
  const auto from = static_cast<std::size_t>(first >> shift_);
  // `last` is exclusive: with blocks of 4, records 5 to 8 (`last` 9) take blocks 1 and 2.
  const auto to = static_cast<std::size_t>((last - 1) >> shift_);
  RawRanges raw;
  for (std::size_t block = from; block <= to; ++block) raw.Take(blocks_[block]);
  return NumbersOf(raw);
}
