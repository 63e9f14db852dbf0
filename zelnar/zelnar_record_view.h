#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "records/record_schema.h"
#include "records/record_sink.h"
#include "zelnar/zelnar_decoder.h"
#include "zelnar/zelnar_framing.h"

// A Zelnar record as a record of its decoder's schema: the two status bytes,
// then the values, read from the 32-byte payload buffer it was decoded from.
class ZelnarRecordView final : public RecordView {
 public:
  ZelnarRecordView(const ZelnarDecoder& decoder, const std::uint8_t* payload, std::int64_t offset,
                   std::int64_t length, std::int64_t sequence = kNoSequence)
      : RecordView(offset, length, sequence), decoder_(decoder), payload_(payload) {}

  std::optional<std::int64_t> Raw(std::size_t index) const override;
  void Raws(std::span<const std::size_t> columns, std::int64_t* out) const override;
  double Number(std::size_t index) const override;
  void Numbers(std::span<const std::size_t> columns, double* out) const override;
  char* WriteTableValuesSpilling(char* out) const override;
  std::span<const std::uint8_t> DecoderBytes() const override {
    return {payload_, kZelnarPayloadSize};
  }

 private:
  const ZelnarDecoder& decoder_;
  const std::uint8_t* payload_;
};

// Zelnar records gathered for a sink: the payload buffer of each as its
// frame left it.
class ZelnarRecordBatch final : public RecordBatch {
 public:
  explicit ZelnarRecordBatch(std::shared_ptr<const ZelnarDecoder> decoder)
      : decoder_(std::move(decoder)) {}

  // Takes the record that is `sequence` of the instrument's sequence.
  void Add(const std::uint8_t* payload, std::int64_t offset, std::int64_t length,
           std::int64_t sequence) {
    std::memcpy(payloads_[Place(offset, length, sequence)], payload, kZelnarPayloadSize);
  }
  void Raws(std::span<const std::size_t> columns, std::int64_t* out) const override {
    // A column at a time, its field's place and sign looked up once.
    const std::size_t stride = columns.size();
    for (std::size_t k = 0; k < stride; ++k) {
      const std::size_t column = columns[k];
      std::int64_t* to = out + k;
      if (column < 2) {
        for (std::size_t i = 0; i < Count(); ++i) to[i * stride] = payloads_[i][column];
        continue;
      }
      const std::size_t at = decoder_->FieldOffset(column - 2);
      auto word = [&](std::size_t i) {
        return static_cast<std::uint16_t>(payloads_[i][at] << 8 | payloads_[i][at + 1]);
      };
      if (decoder_->FieldSigned(column - 2))
        for (std::size_t i = 0; i < Count(); ++i)
          to[i * stride] = static_cast<std::int16_t>(word(i));
      else
        for (std::size_t i = 0; i < Count(); ++i) to[i * stride] = word(i);
    }
  }
  std::span<const std::uint8_t> DecoderBytes(std::size_t index) const override {
    return {payloads_[index], kZelnarPayloadSize};
  }
  void HandEach(RecordSink& sink) const override {
    for (std::size_t i = 0; i < Count(); ++i)
      sink.Record(ZelnarRecordView(*decoder_, payloads_[i], Offset(i), Length(i), Sequence(i)));
  }
  std::unique_ptr<RecordBatch> Copy() const override {
    auto copy = std::make_unique<ZelnarRecordBatch>(decoder_);
    CopyPlaces(*copy);
    std::memcpy(copy->payloads_, payloads_, Count() * kZelnarPayloadSize);
    return copy;
  }

 private:
  std::shared_ptr<const ZelnarDecoder> decoder_;
  std::uint8_t payloads_[kMost][kZelnarPayloadSize];
};

// Gives a Zelnar record again from its payload buffer, under the settings of
// the decoder it was made with.
class ZelnarRecordDecoder final : public RecordDecoder {
 public:
  explicit ZelnarRecordDecoder(const ZelnarDecoder& decoder) : decoder_(decoder) {}
  void Decode(const std::uint8_t* bytes, std::int64_t offset, std::int64_t length,
              const std::function<void(const RecordView&)>& use) const override {
    use(ZelnarRecordView(decoder_, bytes, offset, length));
  }
  // The number that raw integer `raw` of column `index` stands for.
  double Number(std::size_t index, std::int64_t raw) const {
    if (index < 2) return static_cast<double>(raw);
    return decoder_.WordNumber(index - 2, static_cast<std::uint16_t>(raw));
  }

 private:
  ZelnarDecoder decoder_;
};

// The schema of the records that `decoder` decodes, with a record decoder
// of its own.
inline RecordSchema ZelnarSchema(const ZelnarDecoder& decoder) {
  RecordSchema schema = decoder.Schema();
  auto record_decoder = std::make_shared<ZelnarRecordDecoder>(decoder);
  schema.decoder = record_decoder;
  // Volts are rounded to significant digits as the decoder's texts are.
  schema.number = [record_decoder](std::size_t index, std::int64_t raw) {
    return record_decoder->Number(index, raw);
  };
  return schema;
}
