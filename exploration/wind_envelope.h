#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "records/record_schema.h"

// The least and greatest value of a few channels of every record (the
// quantities of the wind and the speed of sound or temperature), kept per
// block of 2^k records while the records come, so that a plot of any number
// of records draws from a bounded set of blocks. Once the blocks would pass their bound, two
// neighbours merge into one and the blocks hold twice as many records.
//
// The records give their values as raw integers, which the envelope keeps;
// their numbers are worked out only when a range is asked for, a value's
// numbers rising (or falling) with its raw integers.
class WindEnvelope {
 public:
  static constexpr int kChannels = 6;

  // The values of one channel over some records; Empty when none had one.
  struct Range {
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();

    bool Empty() const { return low > high; }
    // Without branches: values come in no order that a branch could learn.
    void Take(float value) {
      low = value < low ? value : low;
      high = value > high ? value : high;
    }
    void Take(const Range& other) {
      low = other.low < low ? other.low : low;
      high = other.high > high ? other.high : high;
    }
  };
  // The ranges of every channel over some records.
  struct Ranges {
    Range channel[kChannels];

    void Take(const Ranges& other) {
      for (int c = 0; c < kChannels; ++c) channel[c].Take(other.channel[c]);
    }
  };
  // What the raw integers of the values that a record gives stand for: each
  // value's channel, the raw integer that stands for its missing value
  // (kNoRaw for none), and its number.
  struct Values {
    std::vector<int> channels;
    std::vector<std::int64_t> missing;
    std::function<double(std::size_t value, std::int64_t raw)> number;
  };

  // At most `most_blocks` blocks (a power of two) are kept.
  explicit WindEnvelope(std::size_t most_blocks = std::size_t{1} << 16);

  // Back to no record and blocks of one record, the records to come giving
  // `values` (by default, a value in each channel that stands for itself).
  void Clear(Values values = {});
  // The raw integers of the next record's values, kNoRaw for one it has not.
  void Add(const std::int64_t* raws) {
    auto block = static_cast<std::size_t>(records_ >> shift_);
    if (block == blocks_.size()) {
      if (block == most_blocks_) block = Merge();
      blocks_.push_back(kEmpty);
    }
    RawRanges& ranges = blocks_[block];
    // Without branches, as Range::Take.
    for (std::size_t v = 0; v < count_; ++v) {
      const std::int64_t raw = raws[v];
      const bool counts = raw != kNoRaw && raw != missing_[v];
      const std::int64_t low = ranges.low[v];
      const std::int64_t high = ranges.high[v];
      ranges.low[v] = counts && raw < low ? raw : low;
      ranges.high[v] = counts && raw > high ? raw : high;
    }
    ++records_;
  }

  std::int64_t Records() const { return records_; }
  // Records per block: a power of two.
  std::int64_t BlockRecords() const { return std::int64_t{1} << shift_; }
  std::size_t Blocks() const { return blocks_.size(); }
  // Block `index`: records index * BlockRecords() on.
  Ranges Block(std::size_t index) const;

  // The ranges over the blocks that hold records `first` to `last - 1`: the
  // exact ranges where both ends fall on a block's edge, a little wider
  // otherwise.
  Ranges Over(std::int64_t first, std::int64_t last) const;

  std::size_t MemoryUsed() const { return blocks_.capacity() * sizeof(RawRanges); }

 private:
  // The least and greatest raw integers of each value over some records.
  struct RawRanges {
    std::int64_t low[kChannels];
    std::int64_t high[kChannels];

    RawRanges();
    void Take(const RawRanges& other);
  };

  // No value yet.
  static const RawRanges kEmpty;

  // Neighbours merge, as the blocks are at their bound; returns the index
  // of the block that the next record goes to.
  std::size_t Merge();
  Ranges NumbersOf(const RawRanges& raw) const;

  std::size_t most_blocks_;
  std::vector<RawRanges> blocks_;
  std::int64_t records_ = 0;
  int shift_ = 0;
  Values values_;
  std::size_t count_ = 0;  // of the values
  std::int64_t missing_[kChannels] = {};
};
