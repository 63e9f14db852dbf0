#pragma once

#include <cstdint>

// The four kinds of Veltrane message, as their doubled first byte reads
// little-endian.
inline constexpr std::uint16_t kVeltranePolar = 0xB1B1;
inline constexpr std::uint16_t kVeltraneUvw = 0xB2B2;
inline constexpr std::uint16_t kVeltranePolarAnalogue = 0xB3B3;
inline constexpr std::uint16_t kVeltraneUvwAnalogue = 0xB4B4;

// One decoded Veltrane message: where it lies in the file, its kind and
// length, and its fields. Only the fields of its kind are meaningful: the
// polar kinds carry Dir and Mag, the U-V-W kinds U and V, the analogue kinds
// (23 bytes) An1 to An4 and Prt besides; every kind carries Status, W and Sos.
struct VeltraneMessage {
  std::int64_t offset = 0;
  std::uint16_t kind = 0;
  std::int32_t length = 0;
  std::uint16_t status = 0;
  std::uint16_t dir = 0;
  std::uint16_t mag = 0;
  std::int16_t u = 0;
  std::int16_t v = 0;
  std::int16_t w = 0;
  std::uint16_t sos = 0;
  std::int16_t an1 = 0;
  std::int16_t an2 = 0;
  std::int16_t an3 = 0;
  std::int16_t an4 = 0;
  std::int16_t prt = 0;
};
