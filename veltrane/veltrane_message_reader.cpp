#include "veltrane/veltrane_message_reader.h"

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

}  // namespace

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
