#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The least and greatest value of a few channels of every record (the
// quantities of the wind and the speed of sound or temperature), kept per
// block of 2^k records while the records come, so that a plot of any number
// of records draws from a bounded set of blocks. Once the blocks would pass their bound, two
// neighbours merge into one and the blocks hold twice as many records.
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

  // At most `most_blocks` blocks (a power of two) are kept.
  explicit WindEnvelope(std::size_t most_blocks = std::size_t{1} << 16);

  // Back to no record and blocks of one record.
  void Clear();
  // The next record's values; a NaN is a value the record does not have.
  void Add(const float (&values)[kChannels]);

  std::int64_t Records() const { return records_; }
  // Records per block: a power of two.
  std::int64_t BlockRecords() const { return std::int64_t{1} << shift_; }
  std::size_t Blocks() const { return blocks_.size(); }
  // Block `index`: records index * BlockRecords() on.
  const Ranges& Block(std::size_t index) const { return blocks_[index]; }

  // The ranges over the blocks that hold records `first` to `last - 1`: the
  // exact ranges where both ends fall on a block's edge, a little wider
  // otherwise.
  Ranges Over(std::int64_t first, std::int64_t last) const;

  std::size_t MemoryUsed() const { return blocks_.capacity() * sizeof(Ranges); }

 private:
  std::size_t most_blocks_;
  std::vector<Ranges> blocks_;
  std::int64_t records_ = 0;
  int shift_ = 0;
};
