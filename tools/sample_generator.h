#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes anemometer sample files for tests, benchmarks and the examples.
// The same options and seed always give the same bytes, in memory or
// written to a file of any size in bounded memory. The summary of a file
// is what a scan of it must find, by construction.

// Damage that serial loggers leave in their files, made on purpose in one
// record (a Veltrane message, or a Zelnar frame: its separator and
// payload): a byte lost, doubled, or a random byte added; the record cut
// short by 1 to 6 bytes at its end; a burst of 8 to 64 random bytes added;
// and in Zelnar files a stray separator 0xBA 0xBA before the record, or the
// record's separator lost.
enum class SampleDamageKind {
  kLoseByte,
  kDoubleByte,
  kInsertByte,
  kCutRecord,
  kBurst,
  kStraySeparator,
  kLoseSeparator,
};

struct SampleDamage {
  SampleDamageKind kind = SampleDamageKind::kLoseByte;
  // The record (from 0) it is made in; -1: a random one after the first,
  // each such damage in a record of its own.
  std::int64_t record = -1;
};

struct VeltraneSampleOptions {
  std::uint64_t size = 4096;  // bytes in the file, exactly
  std::uint32_t seed = 1;
  unsigned kinds = 0xF;        // bit k set: kind 0xB1B1 + k * 0x0101 is used
  double stray_rate = 0.05;    // chance of 1 to 8 stray bytes before a message
  double damaged_rate = 0.02;  // chance that a message has a wrong checksum
  bool truncated_tail = true;  // the file ends inside a message when it can
  // The records are those of the file without it, the file's size less
  // what the damage takes and more what it adds.
  std::vector<SampleDamage> damage;
};

struct SampleSummary {
  // Veltrane: the valid messages. Zelnar: the complete frames, none when
  // the file ends before the framing can learn the frame length.
  std::uint64_t records = 0;
  // Veltrane: the damaged messages, each the only doubled kind byte that
  // the scan meets in it. Zelnar: 1 when a frame is cut short by the end.
  std::uint64_t damaged = 0;
  std::uint64_t record_bytes = 0;  // the bytes of those records
  // Every other byte: stray runs, damaged messages, a cut tail, a header,
  // the records the damage made on purpose hit.
  std::uint64_t stray_bytes = 0;
  // The records the damage made on purpose hit: not counted in `records`.
  std::uint64_t damaged_records = 0;
};

// One valid Veltrane message of the kind word (0xB1B1 to 0xB4B4) with the
// given 16-bit fields after the kind bytes (5 for 13-byte kinds, 10 for
// 23-byte kinds), checksum included.
std::vector<std::uint8_t> VeltraneMessageBytes(std::uint16_t kind,
                                               const std::vector<std::uint16_t>& fields);

// A whole Veltrane file. Stray bytes never take the values 0xB1 to 0xB4,
// so they cannot start a message of their own; a damaged message, and a
// message cut by the end, holds no doubled kind byte but its first and
// does not end in a kind byte, so a scan finds no candidate in it but that.
std::vector<std::uint8_t> VeltraneSample(const VeltraneSampleOptions& options,
                                         SampleSummary* summary = nullptr);
// The same bytes written to `path`; false when they cannot be.
bool WriteVeltraneSample(const std::string& path, const VeltraneSampleOptions& options,
                         SampleSummary* summary = nullptr);

// What a Zelnar configuration header reports: the wind form, the content of
// the speed-of-sound word and of the absolute temperature word (kNone: no
// keyword at all, so the word still takes room in the record).
enum class ZelnarWind { kPolar, kUvw, kAxis };
enum class ZelnarSpeedOfSound { kSpeed, kSonicTempK, kSonicTempC, kOff, kNone };
enum class ZelnarAbsoluteTemperature { kKelvin, kCelsius, kOff, kNone };
// How a Zelnar file ends: inside a record cut at the exact size, after the
// last whole record, or after a lone separator following it.
enum class ZelnarTail { kTruncated, kWholeRecord, kSeparator };

struct ZelnarSampleOptions {
  std::uint64_t size = 4096;  // bytes in the file: exactly that with kTruncated, else at most
  std::uint32_t seed = 1;
  ZelnarWind wind = ZelnarWind::kPolar;
  ZelnarSpeedOfSound speed_of_sound = ZelnarSpeedOfSound::kSpeed;
  ZelnarAbsoluteTemperature absolute_temperature = ZelnarAbsoluteTemperature::kKelvin;
  unsigned analogue = 0x3F;      // bit k set: analogue input k + 1 is enabled
  double single_ba_rate = 0.02;  // chance that a record after the first holds a payload byte 0xBA
  ZelnarTail tail = ZelnarTail::kTruncated;
  // As for Veltrane files.
  std::vector<SampleDamage> damage;
};

// The configuration header of a Zelnar file: 20 text lines ended by CR LF,
// the keywords of the options on lines 19 (wind), 17 (speed of sound), 7
// (absolute temperature) and 8 ("E" or "D" at characters 7 to 12), other
// instrument text on the rest. It holds no byte 0xBA.
std::vector<std::uint8_t> ZelnarHeader(const ZelnarSampleOptions& options);

// Payload bytes of one record under the options' settings.
std::size_t ZelnarPayloadLength(const ZelnarSampleOptions& options);

// One frame: the separator 0xBA 0xBA, then the payload.
std::vector<std::uint8_t> ZelnarFrame(const std::vector<std::uint8_t>& payload);

// A whole Zelnar file: the header, then framed records of plausible values,
// some holding a single payload byte 0xBA; the first record holds none, and
// no payload holds two adjacent 0xBA or ends with one, so every record is
// framed as written.
std::vector<std::uint8_t> ZelnarSample(const ZelnarSampleOptions& options,
                                       SampleSummary* summary = nullptr);
// The same bytes written to `path`; false when they cannot be.
bool WriteZelnarSample(const std::string& path, const ZelnarSampleOptions& options,
                       SampleSummary* summary = nullptr);

// Writes `bytes` to `path`; false on failure.
bool WriteSampleFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
