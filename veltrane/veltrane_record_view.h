#pragma once

#include <algorithm>
#include <memory>

#include "records/record_schema.h"
#include "records/record_sink.h"
#include "veltrane/veltrane_message.h"

// The schema of the records of a Veltrane file: one table for every kind,
// its columns the message's kind and those of kVeltraneColumns, the union of
// the fields of all kinds (kind, STATUS, Dir, Mag, U, V, W, SoS, AN1 to AN4,
// PRT: the names of the table, not the ".log"'s), a field that a kind has
// not given none. The values' texts are their
// table forms there.
const RecordSchema& VeltraneSchema();

// A Veltrane message as a record of that schema. The kind's raw integer is
// its kind byte (0xB1 to 0xB4); its table text is the kind's name ("polar",
// "uvw", "polar_analogue", "uvw_analogue").
class VeltraneRecordView final : public RecordView {
 public:
  explicit VeltraneRecordView(const VeltraneMessage& message, std::int64_t sequence = kNoSequence)
      : RecordView(message.offset, message.length, sequence), message_(message) {}

  std::optional<std::int64_t> Raw(std::size_t index) const override;
  void Raws(std::span<const std::size_t> columns, std::int64_t* out) const override;
  double Number(std::size_t index) const override;
  void Numbers(std::span<const std::size_t> columns, double* out) const override;
  char* WriteTableValuesSpilling(char* out) const override;

 private:
  const VeltraneMessage& message_;
};

// Veltrane messages gathered for a sink.
class VeltraneRecordBatch final : public RecordBatch {
 public:
  // Takes the message that is record `sequence` of the instrument's
  // sequence.
  void Add(const VeltraneMessage& message, std::int64_t sequence) {
    messages_[Place(message.offset, message.length, sequence)] = message;
  }
  void Raws(std::span<const std::size_t> columns, std::int64_t* out) const override;
  std::span<const std::uint8_t> DecoderBytes(std::size_t) const override { return {}; }
  void HandEach(RecordSink& sink) const override {
    for (std::size_t i = 0; i < Count(); ++i)
      sink.Record(VeltraneRecordView(messages_[i], Sequence(i)));
  }
  std::unique_ptr<RecordBatch> Copy() const override {
    auto copy = std::make_unique<VeltraneRecordBatch>();
    CopyPlaces(*copy);
    std::copy_n(messages_, Count(), copy->messages_);
    return copy;
  }

 private:
  VeltraneMessage messages_[kMost];
};
