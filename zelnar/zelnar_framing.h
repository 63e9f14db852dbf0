#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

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
  kEndOfData,  // the file ended between two frames, or inside a dropped stretch
  kCutShort,   // the file ended inside a frame after a record, or after its last 0xBA
  kStopped,    // the frame handler asked to stop
};

// Why the framing dropped a frame: it is decoded only where it ends on a
// record boundary.
enum class ZelnarFrameFault {
  kSteppedOver,       // a separator took the count past the frame length
  kNoSeparatorAfter,  // it ended where neither a separator nor the end follows
};

// The fault in words, as the account and the record explorer name it.
inline const char* ZelnarFrameFaultText(ZelnarFrameFault fault) {
  return fault == ZelnarFrameFault::kSteppedOver ? "frame past the frame length"
                                                 : "no separator after the frame";
}

// What the framing dropped between two records (or between a record and
// the end of the file): where, how many bytes, and what was wrong with the
// first frame tried there.
struct ZelnarDroppedStretch {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  ZelnarFrameFault fault = ZelnarFrameFault::kNoSeparatorAfter;
};

namespace zelnar_framing {

// The bytes a plain frame is told by: the longest frame and the separator
// after it.
inline constexpr std::size_t kPlainFrameLook = 2 + kZelnarPayloadSize + 2;

// A frame as nearly every one is: its separator, then `frame_length` - 2
// payload bytes (at most 32) with no 0xBA among them, then the next
// separator. When the window holds such a frame at `ahead` and the 36
// bytes from its start, stores its payload bytes in `payload`, leaving
// those past them as they were, and returns true; the units then add up as
// FrameZelnarRecords counts them. Any other frame is left to the
// byte-by-byte framing.
inline bool TakePlainFrame(std::span<const std::uint8_t> ahead, std::int64_t frame_length,
                           std::uint8_t (&payload)[kZelnarPayloadSize]) {
#if defined(__SSE2__) || defined(_M_X64)
  if (frame_length < 2 || frame_length > 2 + static_cast<std::int64_t>(kZelnarPayloadSize) ||
      ahead.size() < kPlainFrameLook || ahead[0] != kZelnarSeparatorByte ||
      ahead[1] != kZelnarSeparatorByte ||
      ahead[static_cast<std::size_t>(frame_length)] != kZelnarSeparatorByte ||
      ahead[static_cast<std::size_t>(frame_length) + 1] != kZelnarSeparatorByte)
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

// How one frame ended when taken unit by unit.
enum class FrameTaken { kNothing, kComplete, kCut, kSteppedOver };

// Takes the frame of `frame_length` units that begins at `start` into
// `payload`, as the format counts units: a separator 0xBA 0xBA counts 2 and
// is not stored, any other byte counts 1 and is stored (only the first 32
// are kept), a single 0xBA too, its follower then being read again. A unit
// counts one byte, so a complete frame ends at `start` + `frame_length`.
// One case is read otherwise: a 0xBA that would be the frame's last unit
// and is followed by a separator or by the end of the file is that last
// payload byte (a payload that ends with 0xBA), where reading it as a
// separator would step over the frame length. `stored` gets the payload
// bytes the frame stored, `end` the offset the frame reached.
template <class File>
FrameTaken TakeFrame(File& file, std::int64_t start, std::int64_t frame_length,
                     std::uint8_t (&payload)[kZelnarPayloadSize], std::size_t& stored,
                     std::int64_t& end) {
  stored = 0;
  std::int64_t position = start;
  std::int64_t consumed = 0;
  FrameTaken taken = FrameTaken::kComplete;
  while (consumed < frame_length) {
    const int byte = file.At(position);
    if (byte < 0) {
      taken = position == start ? FrameTaken::kNothing : FrameTaken::kCut;
      break;
    }
    if (byte != kZelnarSeparatorByte) {
      // A run of payload bytes up to the next 0xBA, taken whole as long as
      // it stays inside the frame: the same as taking them one by one.
      std::span<const std::uint8_t> ahead = file.Ahead(position);
      const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(
          ahead.size(), static_cast<std::uint64_t>(frame_length - consumed)));
      const void* stop = std::memchr(ahead.data(), kZelnarSeparatorByte, limit);
      const std::size_t run =
          stop ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(stop) - ahead.data())
               : limit;
      if (stored < kZelnarPayloadSize)
        std::memcpy(payload + stored, ahead.data(), std::min(run, kZelnarPayloadSize - stored));
      stored += run;
      consumed += static_cast<std::int64_t>(run);
      position += static_cast<std::int64_t>(run);
      continue;
    }
    const int follower = file.At(position + 1);
    bool separator = follower == kZelnarSeparatorByte;
    if (follower < 0 && consumed != frame_length - 1) {
      ++position;
      taken = FrameTaken::kCut;
      break;
    }
    if (separator && consumed == frame_length - 1) {
      const int after = file.At(position + 2);
      separator = after >= 0 && after != kZelnarSeparatorByte;
    }
    if (separator) {
      position += 2;
      consumed += 2;
    } else {
      // A payload 0xBA; its follower is read again as the next unit.
      if (stored < kZelnarPayloadSize) payload[stored] = kZelnarSeparatorByte;
      ++stored;
      ++position;
      ++consumed;
    }
  }
  end = position;
  if (taken == FrameTaken::kComplete && consumed > frame_length) return FrameTaken::kSteppedOver;
  return taken;
}

// Whether a frame that ends at `end` ends on a record boundary: a separator
// follows it, or the end of the file (a lone 0xBA before it too). Looks
// there without moving the read-ahead window, however long the frame.
template <class File>
bool EndsOnRecordBoundary(File& file, std::int64_t end) {
  const int next = file.FarAt(end);
  if (next < 0) return true;
  if (next != kZelnarSeparatorByte) return false;
  const int follower = file.FarAt(end + 1);
  return follower < 0 || follower == kZelnarSeparatorByte;
}

// The first separator at or after `offset`, or -1 when the file ends first
// (`end` then gets the offset where it ended).
template <class File>
std::int64_t FindSeparator(File& file, std::int64_t offset, std::int64_t& end) {
  for (;;) {
    std::span<const std::uint8_t> ahead = file.Ahead(offset);
    if (ahead.empty()) {
      end = offset;
      return -1;
    }
    const void* found = std::memchr(ahead.data(), kZelnarSeparatorByte, ahead.size());
    if (!found) {
      offset += static_cast<std::int64_t>(ahead.size());
      continue;
    }
    offset += static_cast<const std::uint8_t*>(found) - ahead.data();
    const int follower = file.At(offset + 1);
    if (follower == kZelnarSeparatorByte) return offset;
    if (follower < 0) {
      end = offset + 1;
      return -1;
    }
    offset += 2;
  }
}

}  // namespace zelnar_framing

// What was wrong with the frame at `start`, which the framing dropped.
template <class File>
ZelnarFrameFault DroppedFrameFault(File& file, std::int64_t start, std::int64_t frame_length) {
  std::uint8_t payload[kZelnarPayloadSize] = {};
  std::size_t stored = 0;
  std::int64_t end = 0;
  return zelnar_framing::TakeFrame(file, start, frame_length, payload, stored, end) ==
                 zelnar_framing::FrameTaken::kSteppedOver
             ? ZelnarFrameFault::kSteppedOver
             : ZelnarFrameFault::kNoSeparatorAfter;
}

// Cuts records from `start` on, frames of `frame_length` units each, as
// zelnar_framing::TakeFrame takes them. A frame is a record only where it
// ends on a record boundary: a separator follows it, or the end of the
// file. The frame that begins at `measured` (where the framing of the file
// began) is the one the frame length was measured on: it ends on the 0xBA
// that measured it, and is taken without that look. Any other frame that
// steps over the frame length or ends elsewhere is dropped, never handed
// on, and the framing tries again from the next separator after the
// frame's start, so that a damaged frame costs the fewest records.
//
// For each record, `on_frame(payload, stored, start)` gets the payload
// buffer, the payload bytes the frame stored (only the first 32 are kept in
// the buffer) and where the frame began; it returns false to stop. Bytes
// past the current payload keep what earlier records left in the buffer;
// a dropped frame leaves it alone. Each stretch of dropped bytes goes to
// `on_dropped(stretch)` once the record after it is found, or at the end;
// while one grows, `may_continue(offset)` is asked after each MiB of it whether to
// go on (false stops the framing).
template <class OnFrame, class OnDropped, class MayContinue>
ZelnarFramingEnd FrameZelnarRecords(InputFile& file, std::int64_t start, std::int64_t frame_length,
                                    std::int64_t measured,
                                    std::uint8_t (&payload)[kZelnarPayloadSize], OnFrame&& on_frame,
                                    OnDropped&& on_dropped, MayContinue&& may_continue) {
  constexpr std::int64_t kAskStep = std::int64_t{1} << 20;
  std::int64_t next_ask = 0;
  using zelnar_framing::FrameTaken;
  ZelnarDroppedStretch dropped{-1, 0, ZelnarFrameFault::kNoSeparatorAfter};
  auto close_dropped = [&](std::int64_t end) {
    if (dropped.offset < 0) return;
    dropped.length = end - dropped.offset;
    on_dropped(static_cast<const ZelnarDroppedStretch&>(dropped));
    dropped.offset = -1;
  };
  std::uint8_t trial[kZelnarPayloadSize];
  for (std::int64_t position = start;;) {
    while (zelnar_framing::TakePlainFrame(file.Ahead(position), frame_length, payload)) {
      close_dropped(position);
      if (!on_frame(payload, static_cast<std::size_t>(frame_length - 2), position))
        return ZelnarFramingEnd::kStopped;
      position += frame_length;
    }
    // Where no separator follows, the frame is looked at only to say why
    // the stretch is dropped, so that stretches cost no more than their
    // bytes however many separators they hold.
    const bool boundary =
        position == measured || zelnar_framing::EndsOnRecordBoundary(file, position + frame_length);
    FrameTaken taken = FrameTaken::kComplete;
    std::size_t stored = 0;
    std::int64_t end = position;
    if (boundary || dropped.offset < 0) {
      std::memcpy(trial, payload, kZelnarPayloadSize);
      taken = zelnar_framing::TakeFrame(file, position, frame_length, trial, stored, end);
    }
    if (taken == FrameTaken::kNothing || taken == FrameTaken::kCut) {
      if (dropped.offset >= 0) {
        close_dropped(end);
        return ZelnarFramingEnd::kEndOfData;
      }
      return taken == FrameTaken::kNothing ? ZelnarFramingEnd::kEndOfData
                                           : ZelnarFramingEnd::kCutShort;
    }
    if (taken == FrameTaken::kComplete && boundary) {
      close_dropped(position);
      std::memcpy(payload, trial, kZelnarPayloadSize);
      if (!on_frame(payload, stored, position)) return ZelnarFramingEnd::kStopped;
      position += frame_length;
      continue;
    }
    if (dropped.offset < 0) {
      dropped = {position, 0,
                 taken == FrameTaken::kSteppedOver ? ZelnarFrameFault::kSteppedOver
                                                   : ZelnarFrameFault::kNoSeparatorAfter};
      next_ask = position + kAskStep;
    } else if (position >= next_ask) {
      if (!may_continue(position)) return ZelnarFramingEnd::kStopped;
      next_ask = position + kAskStep;
    }
    position = zelnar_framing::FindSeparator(file, position + 1, end);
    if (position < 0) {
      close_dropped(end);
      return ZelnarFramingEnd::kEndOfData;
    }
  }
}

// The same, for a reader that has no use for the dropped stretches.
template <class OnFrame>
ZelnarFramingEnd FrameZelnarRecords(InputFile& file, std::int64_t start, std::int64_t frame_length,
                                    std::int64_t measured,
                                    std::uint8_t (&payload)[kZelnarPayloadSize],
                                    OnFrame&& on_frame) {
  return FrameZelnarRecords(
      file, start, frame_length, measured, payload, std::forward<OnFrame>(on_frame),
      [](const ZelnarDroppedStretch&) {}, [](std::int64_t) { return true; });
}
