#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes anemometer sample files for tests, benchmarks and the examples.
// The same options and seed always give the same bytes.

struct VeltraneSampleOptions {
  std::uint64_t size = 4096;    // bytes in the file, exactly
  std::uint32_t seed = 1;
  unsigned kinds = 0xF;         // bit k set: kind 0xB1B1 + k * 0x0101 is used
  double stray_rate = 0.05;     // chance of 1 to 8 stray bytes before a message
  double damaged_rate = 0.02;   // chance that a message has a wrong checksum
  bool truncated_tail = true;   // the file ends inside a message when it can
};

struct SampleSummary {
  std::uint64_t records = 0;  // valid messages (or records) written
  std::uint64_t damaged = 0;  // damaged messages written
};

// One valid Veltrane message of the kind word (0xB1B1 to 0xB4B4) with the
// given 16-bit fields after the kind bytes (5 for 13-byte kinds, 10 for
// 23-byte kinds), checksum included.
std::vector<std::uint8_t> VeltraneMessage(std::uint16_t kind, const std::vector<std::uint16_t>& fields);

// A whole Veltrane file. Stray bytes never take the values 0xB1 to 0xB4,
// so they cannot start a message of their own.
std::vector<std::uint8_t> VeltraneSample(const VeltraneSampleOptions& options,
                                         SampleSummary* summary = nullptr);

// Writes `bytes` to `path`; false on failure.
bool WriteSampleFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
