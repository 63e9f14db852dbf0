#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "records/record_sink.h"

namespace {

// A record of one value, its raw integer its number in the file.
class NumberView final : public RecordView {
 public:
  NumberView(std::int64_t number, std::int64_t sequence)
      : RecordView(number * 10, 10, sequence), number_(number) {}
  std::optional<std::int64_t> Raw(std::size_t) const override { return number_; }
  double Number(std::size_t) const override { return static_cast<double>(number_); }
  char* WriteTableValuesSpilling(char* out) const override { return out; }

 private:
  std::int64_t number_;
};

class NumberBatch final : public RecordBatch {
 public:
  // Record `number` of the file is record 2 x `number` of the sequence.
  void Add(std::int64_t number) { numbers_[Place(number * 10, 10, 2 * number)] = number; }
  void Raws(std::span<const std::size_t>, std::int64_t* out) const override {
    for (std::size_t i = 0; i < Count(); ++i) out[i] = numbers_[i];
  }
  std::span<const std::uint8_t> DecoderBytes(std::size_t) const override { return {}; }
  void HandEach(RecordSink& sink) const override {
    for (std::size_t i = 0; i < Count(); ++i) sink.Record(NumberView(numbers_[i], Sequence(i)));
  }

 private:
  std::int64_t numbers_[kMost];
};

// Keeps the numbers of the records it takes, and the size of each batch;
// raises on the batch that `fail_on` counts to.
class KeepingSink final : public RecordSink {
 public:
  void Begin(const RecordSchema&) override {}
  void Record(const RecordView& record) override {
    numbers.push_back(*record.Raw(0));
    EXPECT_EQ(record.Sequence(), 2 * numbers.back());
  }
  void Records(const RecordBatch& batch) override {
    batches.push_back(batch.Count());
    if (static_cast<int>(batches.size()) == fail_on) throw std::runtime_error("disk full");
    std::int64_t raws[RecordBatch::kMost];
    const std::size_t column = 0;
    batch.Raws({&column, 1}, raws);
    for (std::size_t i = 0; i < batch.Count(); ++i) {
      EXPECT_EQ(batch.Offset(i), raws[i] * 10);
      EXPECT_EQ(batch.Sequence(i), raws[i] * 2);
    }
    RecordSink::Records(batch);
  }

  std::vector<std::int64_t> numbers;
  std::vector<std::size_t> batches;
  int fail_on = 0;
};

std::vector<std::int64_t> Upto(std::int64_t count) {
  std::vector<std::int64_t> numbers;
  for (std::int64_t n = 0; n < count; ++n) numbers.push_back(n);
  return numbers;
}

// Every record reaches the sink once, in order: in full batches, what is
// left at Flush, and what was gathered before an error ended the
// conversion.
TEST(BatchingSink, HandsOnEveryRecordOnceInOrder) {
  {
    KeepingSink sink;
    BatchingSink<NumberBatch> batching(&sink);
    for (std::int64_t n = 0; n < 600; ++n) batching.Add(n);
    batching.Flush();
    batching.Flush();
    EXPECT_EQ(sink.numbers, Upto(600));
    EXPECT_EQ(sink.batches, (std::vector<std::size_t>{256, 256, 88}));
  }
  KeepingSink sink;
  EXPECT_THROW(
      {
        BatchingSink<NumberBatch> batching(&sink);
        for (std::int64_t n = 0; n < 300; ++n) batching.Add(n);
        throw std::runtime_error("cannot read");
      },
      std::runtime_error);
  EXPECT_EQ(sink.numbers, Upto(300));
}

// A sink that raises on a batch does not have it again, neither at the
// next Flush nor when the conversion ends.
TEST(BatchingSink, ABatchTheSinkRefusedIsNotHandedOnAgain) {
  KeepingSink sink;
  sink.fail_on = 2;
  {
    BatchingSink<NumberBatch> batching(&sink);
    for (std::int64_t n = 0; n < 256; ++n) batching.Add(n);
    batching.Add(256);
    EXPECT_THROW(batching.Flush(), std::runtime_error);
    batching.Add(257);
  }
  EXPECT_EQ(sink.batches, (std::vector<std::size_t>{256, 1, 1}));
  std::vector<std::int64_t> want = Upto(256);
  want.push_back(257);
  EXPECT_EQ(sink.numbers, want);
}

}  // namespace
