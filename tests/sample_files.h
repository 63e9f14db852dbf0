#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"
#include "veltrane_test_support.h"

// Three Veltrane polar messages between stray bytes.
inline std::vector<std::uint8_t> VeltraneFile() {
  return Concat({Hex("00 11"), kPolar, kPolar, Hex("22"), kPolar, Hex("33 44")});
}

// One Veltrane polar message alone.
inline std::vector<std::uint8_t> SingleVeltraneFile() { return kPolar; }

constexpr std::int32_t kVeltraneFileRecords = 3;

// A Zelnar file: two configuration lines, then three records of eight
// payload bytes, each after the separator BA BA. No Veltrane message is in it.
inline std::vector<std::uint8_t> ZelnarFile() {
  return Concat({Hex("5A 45 4C 4E 41 52 0D 0A"),        // "ZELNAR\r\n"
                 Hex("53 45 52 49 41 4C 20 31 0D 0A"),  // "SERIAL 1\r\n"
                 Hex("BA BA 00 10 01 02 03 04 05 06"), Hex("BA BA 00 10 FF 9C 00 64 00 C8"),
                 Hex("BA BA 01 20 00 32 FF CE 01 2C")});
}

constexpr std::int32_t kZelnarFileRecords = 3;
