#pragma once

#include <cstdint>

class TfrmVeltrane;
class ZelnarDecoder;

// Receives the records that the converters decode, in the order of the
// file, beside the lines they append. A converter calls it only while
// MainState::Sink points at it.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // The Veltrane converter starts its scan: records received before belong
  // to no table of this conversion.
  virtual void BeginVeltrane() = 0;
  // A Veltrane message whose first byte is at `offset` in the input; Kind
  // and the value fields of `message` are those of this message.
  virtual void VeltraneRecord(std::int64_t offset, const TfrmVeltrane& message) = 0;

  // The Zelnar converter has read the settings and starts the framing:
  // records received before belong to no table of this conversion.
  virtual void BeginZelnar(const ZelnarDecoder& decoder) = 0;
  // A Zelnar record whose frame began at `offset` in the input (normally on
  // its separator); `payload` is the 32-byte buffer that `decoder` decoded.
  virtual void ZelnarRecord(std::int64_t offset, const ZelnarDecoder& decoder,
                            const std::uint8_t* payload) = 0;
};
