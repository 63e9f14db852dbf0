#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/input_file.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

namespace zelnar_framing {

// A frame as nearly every one is: its separator, then `frame_length` - 2
// payload bytes (at most 32) with no 0xBA among them. When the window holds
// such a frame at `ahead` and 32 bytes past its separator, stores its
// payload bytes in `payload`, leaving those past them as they were, and
// returns true; the units then add up as FrameZelnarRecords counts them.
// Any other frame is left to the byte-by-byte framing.
inline bool TakePlainFrame(std::span<const std::uint8_t> ahead, std::int64_t frame_length,
                           std::uint8_t (&payload)[kZelnarPayloadSize]) {
#if defined(__SSE2__) || defined(_M_X64)
  if (frame_length < 2 || frame_length > 2 + static_cast<std::int64_t>(kZelnarPayloadSize) ||
      ahead.size() < 2 + kZelnarPayloadSize || ahead[0] != kZelnarSeparatorByte ||
      ahead[1] != kZelnarSeparatorByte)
    return false;
  const auto stored = static_cast<int>(frame_length - 2);
  const auto* bytes = reinterpret_cast<const __m128i*>(ahead.data() + 2);
  const __m128i low = _mm_loadu_si128(bytes);
  const __m128i high = _mm_loadu_si128(bytes + 1);
  const __m128i separator = _mm_set1_epi8(static_cast<char>(kZelnarSeparatorByte));
  const auto found = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, separator))) |
                     static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, separator)))
                         << 16;
  const std::uint32_t in_frame = stored == 32 ? ~0u : (1u << stored) - 1;
  if ((found & in_frame) != 0) return false;
  // Bytes 0 to stored - 1 come from the frame, the rest stay.
  const __m128i index_low = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i index_high = _mm_add_epi8(index_low, _mm_set1_epi8(16));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(stored));
  const __m128i take_low = _mm_cmplt_epi8(index_low, limit);
  const __m128i take_high = _mm_cmplt_epi8(index_high, limit);
  auto* kept = reinterpret_cast<__m128i*>(payload);
  const __m128i old_low = _mm_loadu_si128(kept);
  const __m128i old_high = _mm_loadu_si128(kept + 1);
  _mm_storeu_si128(kept,
                   _mm_or_si128(_mm_and_si128(take_low, low), _mm_andnot_si128(take_low, old_low)));
  _mm_storeu_si128(kept + 1, _mm_or_si128(_mm_and_si128(take_high, high),
                                          _mm_andnot_si128(take_high, old_high)));
  return true;
#else
  (void)ahead;
  (void)frame_length;
  (void)payload;
  return false;
#endif
}

}  // namespace zelnar_framing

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
    if (consumed == 0) {
      while (zelnar_framing::TakePlainFrame(file.Ahead(position), frame_length, payload)) {
        if (!on_frame(payload, static_cast<std::size_t>(frame_length - 2), position))
          return ZelnarFramingEnd::kStopped;
        position += frame_length;
      }
      frame_start = position;
    }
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
