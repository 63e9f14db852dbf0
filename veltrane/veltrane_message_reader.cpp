#include "veltrane/veltrane_message_reader.h"

#include <algorithm>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Little-endian 16-bit field at `offset`.
std::uint16_t Word(const std::uint8_t* bytes, int offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int16_t SignedWord(const std::uint8_t* bytes, int offset) {
  return static_cast<std::int16_t>(Word(bytes, offset));
}

// One kind's attempt: true when a valid message of that kind starts at
// `bytes`; `end_of_data` when too few bytes are left for it to be told.
template <int Length, std::uint16_t Kind>
bool ReadMessage(const std::uint8_t* bytes, std::int64_t available, VeltraneMessage& message,
                 std::int64_t& damaged, bool& end_of_data) {
  if (available < Length) {
    // A 23-byte attempt with at least 13 bytes left only means that no
    // 23-byte message starts here: the scan moves on, so a 13-byte
    // message among the last 22 bytes is still found.
    if (!(Length == kVeltraneLongLength && available >= kVeltraneShortLength)) end_of_data = true;
    return false;
  }
  // Only a message of this kind is decoded.
  if (Word(bytes, 0) != Kind) return false;
  if (!ChecksumMatches(bytes, Length - 1, bytes[Length - 1])) {
    ++damaged;
    return false;
  }
  message.kind = Kind;
  message.length = Length;
  message.status = Word(bytes, 2);
  if constexpr (Kind == kVeltranePolar || Kind == kVeltranePolarAnalogue) {
    message.dir = Word(bytes, 4);
    message.mag = Word(bytes, 6);
  } else {
    message.u = SignedWord(bytes, 4);
    message.v = SignedWord(bytes, 6);
  }
  message.w = SignedWord(bytes, 8);
  message.sos = Word(bytes, 10);
  if constexpr (Length == kVeltraneLongLength) {
    message.an1 = SignedWord(bytes, 12);
    message.an2 = SignedWord(bytes, 14);
    message.an3 = SignedWord(bytes, 16);
    message.an4 = SignedWord(bytes, 18);
    message.prt = SignedWord(bytes, 20);
  }
  return true;
}

// Whether `byte` followed by `next` is the doubled byte of a kind.
bool KindPair(std::uint8_t byte, std::uint8_t next) {
  return static_cast<std::uint8_t>(byte - 0xB1) < 4 && next == byte;
}

// The index of the first kind pair that starts in `bytes` before `count`,
// reading up to bytes[count] for the pair's second byte; `count` for none.
std::size_t FindKindPair(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
#ifdef __SSE2__
  // Sixteen positions at a time: a byte and the one after it equal, and
  // the byte within 0xB1 to 0xB4.
  const __m128i first_kind = _mm_set1_epi8(static_cast<char>(0xB1));
  const __m128i three = _mm_set1_epi8(3);
  for (; i + 16 <= count; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
    const __m128i above = _mm_sub_epi8(here, first_kind);
    const __m128i kind = _mm_cmpeq_epi8(_mm_min_epu8(above, three), above);
    const int found = _mm_movemask_epi8(_mm_and_si128(kind, _mm_cmpeq_epi8(here, next)));
    if (found != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
#endif
  for (; i < count; ++i)
    if (KindPair(bytes[i], bytes[i + 1])) return i;
  return count;
}

}  // namespace

std::int64_t NextVeltraneCandidate(InputFile& file, std::int64_t position, std::int64_t until) {
  while (position < until) {
    const std::span<const std::uint8_t> ahead = file.Ahead(position);
    if (ahead.empty()) return position;
    if (ahead.size() == 1) {
      // The window's last byte: its pair's second byte lies past it, or
      // past the end of the file.
      const int next = file.FarAt(position + 1);
      if (next < 0 || KindPair(ahead[0], static_cast<std::uint8_t>(next))) return position;
      ++position;
      continue;
    }
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(ahead.size()) - 1, until - position));
    const std::size_t found = FindKindPair(ahead.data(), count);
    position += static_cast<std::int64_t>(found);
    if (found < count) return position;
  }
  return until;
}

bool ChecksumMatches(const std::uint8_t* bytes, int count, std::uint8_t expected) {
  std::uint8_t sum = 0;
  for (int i = 0; i < count; ++i) sum ^= bytes[i];
  return sum == expected;
}

VeltraneRead ReadVeltraneMessage(const std::uint8_t* bytes, std::int64_t available,
                                 VeltraneMessage& message, std::int64_t& damaged) {
  bool end_of_data = false;
  const bool found = ReadMessage<kVeltraneShortLength, kVeltranePolar>(bytes, available, message,
                                                                       damaged, end_of_data) ||
                     ReadMessage<kVeltraneShortLength, kVeltraneUvw>(bytes, available, message,
                                                                     damaged, end_of_data) ||
                     ReadMessage<kVeltraneLongLength, kVeltraneUvwAnalogue>(
                         bytes, available, message, damaged, end_of_data) ||
                     ReadMessage<kVeltraneLongLength, kVeltranePolarAnalogue>(
                         bytes, available, message, damaged, end_of_data);
  if (end_of_data) return VeltraneRead::kEndOfData;
  return found ? VeltraneRead::kFound : VeltraneRead::kNone;
}
