#pragma once

#include <cstdint>
#include <span>

#include "common/input_file.h"
#include "veltrane/veltrane_message.h"

// The two lengths of a Veltrane message.
inline constexpr std::int32_t kVeltraneShortLength = 13;
inline constexpr std::int32_t kVeltraneLongLength = 23;

// The length of the messages of the kind whose kind byte is `byte`; 0 for
// a byte that is no kind byte (or -1, no byte).
inline std::int64_t VeltraneKindLength(int byte) {
  return byte == 0xB1 || byte == 0xB2   ? kVeltraneShortLength
         : byte == 0xB3 || byte == 0xB4 ? kVeltraneLongLength
                                        : 0;
}

// What ReadVeltraneMessage found at a position.
enum class VeltraneRead { kFound, kNone, kEndOfData, kReadError };

// Looks for a valid message at `bytes`, of which `available` (up to 23) can
// be read there, trying the kinds in the order polar, U-V-W, U-V-W analogue,
// polar analogue: a kind matches when the doubled kind byte is its own and
// the XOR of the bytes before the last equals the last. On kFound `message`
// holds the fields of the message found (its offset is not set). A position
// whose kind bytes are those of a kind but whose checksum fails adds 1 to
// `damaged` for that kind. Fewer than 13 bytes end the data; with 13 to 22
// bytes no 23-byte message starts here, but a 13-byte one may.
VeltraneRead ReadVeltraneMessage(const std::uint8_t* bytes, std::int64_t available,
                                 VeltraneMessage& message, std::int64_t& damaged);

// ReadVeltraneMessage at `position` of `file`, the message's offset set
// when found; kReadError when reading the file there failed (its FailedAt
// tells where and why).
inline VeltraneRead ReadVeltraneMessageAt(InputFile& file, std::int64_t position,
                                          VeltraneMessage& message, std::int64_t& damaged) {
  std::span<const std::uint8_t> ahead = file.Ahead(position);
  VeltraneRead read;
  if (ahead.size() >= kVeltraneLongLength) {
    read = ReadVeltraneMessage(ahead.data(), kVeltraneLongLength, message, damaged);
  } else {
    // Near the end of the file, or of the read-ahead window.
    std::uint8_t copy[kVeltraneLongLength];
    const std::int64_t got = file.ReadAt(position, copy, kVeltraneLongLength);
    read = ReadVeltraneMessage(copy, got, message, damaged);
    // A 13-byte message read whole before a failing byte stands.
    if (got < kVeltraneLongLength && file.FailedAt() >= 0 && read != VeltraneRead::kFound)
      return VeltraneRead::kReadError;
  }
  message.offset = position;
  return read;
}

// The first position from `position` on, before `until`, where a message
// may start, that is where a kind's byte is doubled (0xB1 0xB1 to 0xB4
// 0xB4): every other position gives kNone, so a scan may go straight on
// from there. `until` where there is none before it; where the file ends or
// cannot be read before that, its last byte or the first byte that cannot
// be read, where ReadVeltraneMessageAt tells which.
std::int64_t NextVeltraneCandidate(InputFile& file, std::int64_t position, std::int64_t until);

// True when the XOR of the first `count` bytes equals `expected`.
bool ChecksumMatches(const std::uint8_t* bytes, int count, std::uint8_t expected);
