#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "records/record_schema.h"

class RecordSink;

// Records that a converter decoded one after another, handed on together:
// where each lies, and their raw integers a record at a time. A sink that
// takes records in bulk (the explorer's map) reads them here without a call
// per record; any other has each in turn as a view (HandEach).
class RecordBatch {
 public:
  // The records a batch holds at most.
  static constexpr std::size_t kMost = 256;

  virtual ~RecordBatch() = default;

  std::size_t Count() const { return count_; }
  std::int64_t Offset(std::size_t index) const { return offsets_[index]; }
  std::int64_t Length(std::size_t index) const { return lengths_[index]; }
  // The record's place in the instrument's sequence, as RecordView::Sequence
  // gives it.
  std::int64_t Sequence(std::size_t index) const { return sequences_[index]; }
  // The raw integers of `columns` of each record, as RecordView::Raws gives
  // them: those of record i at out + i * columns.size().
  virtual void Raws(std::span<const std::size_t> columns, std::int64_t* out) const = 0;
  // The bytes that RecordDecoder::Decode takes to give record `index` again.
  virtual std::span<const std::uint8_t> DecoderBytes(std::size_t index) const = 0;
  // Hands each record in turn to `sink` as a view.
  virtual void HandEach(RecordSink& sink) const = 0;
  // A copy of the batch that stands on its own once the converter has
  // gone on or ended, for a sink that takes the records on a thread of its
  // own; none where the batch cannot be copied so.
  virtual std::unique_ptr<RecordBatch> Copy() const { return nullptr; }
  // Hands the records to `sink` at once, and empties the batch, whether the
  // sink raises or not.
  void HandTo(RecordSink& sink);

 protected:
  // Gives `to`, an empty batch, the places of this batch's records.
  void CopyPlaces(RecordBatch& to) const {
    std::copy_n(offsets_, count_, to.offsets_);
    std::copy_n(lengths_, count_, to.lengths_);
    std::copy_n(sequences_, count_, to.sequences_);
    to.count_ = count_;
  }
  // Notes where the next record lies, and its place in the sequence;
  // returns its index.
  std::size_t Place(std::int64_t offset, std::int64_t length, std::int64_t sequence) {
    offsets_[count_] = offset;
    lengths_[count_] = length;
    sequences_[count_] = sequence;
    return count_++;
  }

 private:
  std::size_t count_ = 0;
  std::int64_t offsets_[kMost];
  std::int64_t lengths_[kMost];
  std::int64_t sequences_[kMost];
};

// Receives the records that a conversion decodes, in the order of the file,
// beside the lines it writes.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // A converter starts on the file: records received before belong to no
  // table of this conversion. `schema` describes the records that follow,
  // and stays valid until the next Begin.
  virtual void Begin(const RecordSchema& schema) = 0;
  virtual void Record(const RecordView& record) = 0;
  // Records that follow one another, handed on together: by default each
  // in turn.
  virtual void Records(const RecordBatch& batch) { batch.HandEach(*this); }
};

inline void RecordBatch::HandTo(RecordSink& sink) {
  struct Emptying {
    std::size_t& count;
    ~Emptying() { count = 0; }
  } emptying{count_};
  sink.Records(*this);
}

// Gathers the records of a converter in a batch of `Batch`, and hands the
// batch to the sink whenever it fills, at Flush, and when the conversion
// ends early by an error.
template <class Batch>
class BatchingSink {
 public:
  template <class... Args>
  BatchingSink(RecordSink* sink, Args&&... args)
      : sink_(sink), batch_(std::forward<Args>(args)...) {}
  BatchingSink(const BatchingSink&) = delete;
  BatchingSink& operator=(const BatchingSink&) = delete;
  ~BatchingSink() {
    // An error ends the conversion: the records before it still reach the
    // sink, and what the sink raises then gives way to that error.
    try {
      Flush();
    } catch (...) {
    }
  }

  // Takes the next record, as Batch::Add does; the batch is handed on once
  // it is full.
  template <class... Args>
  void Add(Args&&... args) {
    batch_.Add(std::forward<Args>(args)...);
    if (batch_.Count() == RecordBatch::kMost) Flush();
  }
  // Hands on the records gathered.
  void Flush() {
    if (sink_ && batch_.Count() != 0) batch_.HandTo(*sink_);
  }

 private:
  RecordSink* sink_;
  Batch batch_;
};
