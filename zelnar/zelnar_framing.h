#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/input_file.h"

// The framing of Zelnar records, shared by the reader and by the views that
// find a record's hex line again from where its frame began.
inline constexpr std::uint8_t kZelnarSeparatorByte = 0xBA;
// Size of the payload buffer that the reader fills and the decoder reads.
inline constexpr std::size_t kZelnarPayloadSize = 32;

// How the framing ended.
enum class ZelnarFramingEnd {
  kEndOfData,    // the file ended between two frames
  kCutShort,     // the file ended inside a frame, or after its last 0xBA
  kSteppedOver,  // a separator took the count past the frame length
  kStopped,      // the frame handler asked to stop
};

// Cuts frames of `frame_length` units from `start` on, as the reader does: a
// separator 0xBA 0xBA counts 2 units and is not stored, any other byte
// counts 1 and is stored, a single 0xBA too, its follower then being read
// again as the next unit. For each complete frame, `on_frame(payload,
// stored, start)` gets the payload buffer, the payload bytes the frame
// stored (only the first 32 are kept in the buffer) and where the frame
// began; it returns false to stop. Bytes past the current payload keep what
// earlier frames left in the buffer.
template <class OnFrame>
ZelnarFramingEnd FrameZelnarRecords(InputFile& file, std::int64_t start, std::int64_t frame_length,
                                    std::uint8_t (&payload)[kZelnarPayloadSize],
                                    OnFrame&& on_frame) {
  std::size_t payload_index = 0;
  std::int64_t consumed = 0;  // units: 2 for a separator, 1 for a payload byte
  std::int64_t frame_start = start;
  for (std::int64_t position = start;;) {
    int byte = file.At(position);
    if (byte < 0) return consumed == 0 ? ZelnarFramingEnd::kEndOfData : ZelnarFramingEnd::kCutShort;
    if (byte != kZelnarSeparatorByte) {
      // A run of payload bytes up to the next 0xBA, taken whole as long as
      // it stays inside the frame: the same as taking them one by one.
      std::span<const std::uint8_t> ahead = file.Ahead(position);
      auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(
          ahead.size(), static_cast<std::uint64_t>(frame_length - consumed)));
      const void* stop = std::memchr(ahead.data(), kZelnarSeparatorByte, limit);
      std::size_t run =
          stop ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(stop) - ahead.data())
               : limit;
      if (payload_index < kZelnarPayloadSize)
        std::memcpy(payload + payload_index, ahead.data(),
                    std::min(run, kZelnarPayloadSize - payload_index));
      payload_index += run;
      consumed += static_cast<std::int64_t>(run);
      position += static_cast<std::int64_t>(run);
    } else {
      int follower = file.At(++position);
      if (follower < 0) return ZelnarFramingEnd::kCutShort;
      if (follower == kZelnarSeparatorByte) {
        ++position;
        consumed += 2;
      } else {
        // A payload 0xBA; its follower is read again as the next unit.
        if (payload_index < kZelnarPayloadSize) payload[payload_index] = kZelnarSeparatorByte;
        ++payload_index;
        ++consumed;
      }
    }
    if (consumed < frame_length) continue;
    // A separator met one unit before the end steps over the frame length;
    // the count only grows, so that frame could never complete.
    if (consumed > frame_length) return ZelnarFramingEnd::kSteppedOver;
    if (!on_frame(payload, payload_index, frame_start)) return ZelnarFramingEnd::kStopped;
    consumed = 0;
    payload_index = 0;
    frame_start = position;
  }
}
