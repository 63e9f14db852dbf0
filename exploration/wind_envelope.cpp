#include "exploration/wind_envelope.h"

#include <algorithm>

WindEnvelope::WindEnvelope(std::size_t most_blocks)
    : most_blocks_(std::max<std::size_t>(most_blocks, 2)) {}

void WindEnvelope::Clear() {
  blocks_.clear();
  records_ = 0;
  shift_ = 0;
}

void WindEnvelope::Add(const float (&values)[kChannels]) {
  auto block = static_cast<std::size_t>(records_ >> shift_);
  if (block == blocks_.size()) {
    if (blocks_.size() == most_blocks_) {
      // Neighbours merge: half the blocks, each of twice the records.
      for (std::size_t i = 0; i < most_blocks_ / 2; ++i) {
        Ranges merged = blocks_[2 * i];
        merged.Take(blocks_[2 * i + 1]);
        blocks_[i] = merged;
      }
      blocks_.resize(most_blocks_ / 2);
      ++shift_;
      block = static_cast<std::size_t>(records_ >> shift_);
    }
    if (block == blocks_.size()) blocks_.emplace_back();
  }
  Ranges& ranges = blocks_[block];
  // A NaN compares false, so it leaves its range as it was.
  for (int c = 0; c < kChannels; ++c) ranges.channel[c].Take(values[c]);
  ++records_;
}

WindEnvelope::Ranges WindEnvelope::Over(std::int64_t first, std::int64_t last) const {
  Ranges ranges;
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, records_);
  if (first >= last) return ranges;
  const auto from = static_cast<std::size_t>(first >> shift_);
  const auto to = static_cast<std::size_t>((last - 1) >> shift_);
  for (std::size_t block = from; block <= to; ++block) ranges.Take(blocks_[block]);
  return ranges;
}
