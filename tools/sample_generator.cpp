/*
 * Builds sample files of two anemometer formats in memory from a seed and options, and can write
 * bytes to disk. VeltraneSample mixes stray runs with checksummed messages up to the requested
 * size, while ZelnarSample puts frames of one fixed length after a text header. Each makes one
 * generator from its seed and passes it by reference through the helpers, so adding, dropping or
 * moving a draw changes the later bytes for the same seed.
 */
#include "tools/sample_generator.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

// Both bounds are included. A negative draw wraps into its two's complement word: -500 becomes
// 65036 (0xFE0C).
std::uint16_t Field(std::mt19937& random, int low, int high) {
  return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(low, high)(random));
}

// Gives 5 fields, or 10 for the analogue kinds, in message order. With two kind bytes and the
// checksum that makes 2 + 10 + 1 = 13 or 2 + 20 + 1 = 23 bytes.
std::vector<std::uint16_t> RandomFields(std::uint16_t kind, std::mt19937& random) {
  bool polar = kind == 0xB1B1 || kind == 0xB3B3;
  bool analogue = kind == 0xB3B3 || kind == 0xB4B4;
  std::vector<std::uint16_t> fields = {Field(random, 0, 0x00FF)};
  if (polar) {
    fields.push_back(Field(random, 0, 359));
    fields.push_back(Field(random, 0, 6000));
  } else {
    fields.push_back(Field(random, -3000, 3000));
    fields.push_back(Field(random, -3000, 3000));
  }
  fields.push_back(Field(random, -500, 500));
  fields.push_back(Field(random, 32000, 35500));
  if (analogue) {
    for (int i = 0; i < 4; ++i) fields.push_back(Field(random, -32768, 32767));
    fields.push_back(Field(random, -4000, 4000));
  }
  return fields;
}

// Draws again until the byte lies outside 0xB1 to 0xB4, the bytes that kind words are made of; 252
// of the 256 values pass.
std::uint8_t StrayByte(std::mt19937& random) {
  for (;;) {
    auto byte = static_cast<std::uint8_t>(random());
    if (byte < 0xB1 || byte > 0xB4) return byte;
  }
}

constexpr std::uint8_t kZelnarSeparatorByte = 0xBA;
// As a signed word this is -20000, outside the ranges drawn for the words it replaces. Neither
// byte is 0xBA, so the replacement in ZelnarSample leaves it intact.
constexpr std::uint16_t kZelnarMissingValue = 0xB1E0;

// High byte first, unlike the fields of a Veltrane message: 359 (0x0167) is stored as 0x01, 0x67.
void PushBigEndian(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

std::string ZelnarWindLine(ZelnarWind wind) {
  switch (wind) {
    case ZelnarWind::kPolar:
      return "WINDREP POLAR CAL";
    case ZelnarWind::kUvw:
      return "WINDREP UVW UNCAL";
    case ZelnarWind::kAxis:
      return "WINDREP AXIS";
  }
  return {};
}

std::string ZelnarSpeedOfSoundLine(ZelnarSpeedOfSound word) {
  switch (word) {
    case ZelnarSpeedOfSound::kSpeed:
      return "SOSREP SPEED";
    case ZelnarSpeedOfSound::kSonicTempK:
      return "SOSREP SONICTEMP K";
    case ZelnarSpeedOfSound::kSonicTempC:
      return "SOSREP SONICTEMP C";
    case ZelnarSpeedOfSound::kOff:
      return "SOSREP OFF";
    // No SOSREP keyword here, yet ZelnarPayload still writes a word; only kOff leaves it out.
    case ZelnarSpeedOfSound::kNone:
      return "SOS FILTER 1";
  }
  return {};
}

std::string ZelnarAbsoluteTemperatureLine(ZelnarAbsoluteTemperature word) {
  switch (word) {
    case ZelnarAbsoluteTemperature::kKelvin:
      return "ABSTEMP ON K";
    case ZelnarAbsoluteTemperature::kCelsius:
      return "ABSTEMP ON C";
    case ZelnarAbsoluteTemperature::kOff:
      return "ABSTEMP OFF";
    case ZelnarAbsoluteTemperature::kNone:
      return "NO PRT";
  }
  return {};
}

// The payload of one record with plausible values; one in 200 records has
// lost its wind and temperature readings (the missing value).
std::vector<std::uint8_t> ZelnarPayload(const ZelnarSampleOptions& options, std::mt19937& random) {
  // A missing word skips its Field draw but still takes two bytes, so the payload length depends
  // on the options alone.
  const bool missing = random() % 200 == 0;
  // Braces evaluate their elements from left to right, which fixes the order of these draws.
  std::vector<std::uint8_t> payload = {static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0),
                                       static_cast<std::uint8_t>(random())};
  if (options.wind == ZelnarWind::kPolar) {
    PushBigEndian(payload, missing ? kZelnarMissingValue : Field(random, 0, 359));
    PushBigEndian(payload, missing ? kZelnarMissingValue : Field(random, 0, 6000));
  } else {
    PushBigEndian(payload, Field(random, -3000, 3000));
    PushBigEndian(payload, Field(random, -3000, 3000));
  }
  PushBigEndian(payload, Field(random, -500, 500));
  switch (options.speed_of_sound) {
    case ZelnarSpeedOfSound::kSonicTempK:
      PushBigEndian(payload, Field(random, 25315, 31315));
      break;
    case ZelnarSpeedOfSound::kSonicTempC:
      PushBigEndian(payload, Field(random, -2000, 4000));
      break;
    case ZelnarSpeedOfSound::kOff:
      break;
    default:
      PushBigEndian(payload, Field(random, 32000, 35500));
      break;
  }
  switch (options.absolute_temperature) {
    case ZelnarAbsoluteTemperature::kCelsius:
      PushBigEndian(payload, missing ? kZelnarMissingValue : Field(random, -2000, 4000));
      break;
    case ZelnarAbsoluteTemperature::kOff:
      break;
    default:
      PushBigEndian(payload, missing ? kZelnarMissingValue : Field(random, 25315, 31315));
      break;
  }
  // One word per set bit, lowest first. With all six inputs and both optional words the payload is
  // 2 + 4 + 2 + 2 + 2 + 12 = 24 bytes.
  for (int input = 0; input < 6; ++input)
    if (options.analogue & (1u << input)) PushBigEndian(payload, Field(random, -32768, 32767));
  return payload;
}

}  // namespace

std::vector<std::uint8_t> VeltraneMessage(std::uint16_t kind,
                                          const std::vector<std::uint16_t>& fields) {
  std::vector<std::uint8_t> message = {static_cast<std::uint8_t>(kind & 0xFF),
                                       static_cast<std::uint8_t>(kind >> 8)};
  for (std::uint16_t field : fields) {
    message.push_back(static_cast<std::uint8_t>(field & 0xFF));
    message.push_back(static_cast<std::uint8_t>(field >> 8));
  }
  std::uint8_t sum = 0;
  // The kind bytes are included, and the XOR over the finished message with its checksum is 0.
  for (std::uint8_t byte : message) sum ^= byte;
  message.push_back(sum);
  return message;
}

std::vector<std::uint8_t> VeltraneSample(const VeltraneSampleOptions& options,
                                         SampleSummary* summary) {
  std::mt19937 random(options.seed);
  std::bernoulli_distribution stray(options.stray_rate);
  std::bernoulli_distribution damaged(options.damaged_rate);
  std::vector<std::uint16_t> kinds;
  // Bit 2, for example, gives 0xB1B1 + 0x0202 = 0xB3B3; bits above 3 are ignored.
  for (unsigned k = 0; k < 4; ++k)
    if (options.kinds & (1u << k)) kinds.push_back(static_cast<std::uint16_t>(0xB1B1 + k * 0x0101));
  // Without an entry the modulo that picks a kind would divide by zero.
  if (kinds.empty()) kinds.push_back(0xB1B1);

  SampleSummary counts;
  std::vector<std::uint8_t> file;
  file.reserve(options.size);
  while (file.size() < options.size) {
    if (stray(random)) {
      int run = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < run && file.size() < options.size; ++i) file.push_back(StrayByte(random));
      // The next turn may start another run, so at a stray rate of 1 the file holds no message at
      // all.
      continue;
    }
    std::uint16_t kind = kinds[random() % kinds.size()];
    std::vector<std::uint8_t> message = VeltraneMessage(kind, RandomFields(kind, random));
    std::uint64_t room = options.size - file.size();
    // A message that fits exactly is still kept whole. With 10 bytes of room, a 13-byte message
    // leaves its first 10 bytes or 10 stray ones, and is not counted.
    if (message.size() > room) {
      // The tail: part of a message, or stray bytes to fill the size.
      for (std::uint64_t i = 0; i < room; ++i)
        file.push_back(options.truncated_tail ? message[i] : StrayByte(random));
      break;
    }
    if (damaged(random)) {
      // The mask is 1 to 255, never 0, so the checksum is sure to change.
      message.back() ^= static_cast<std::uint8_t>(1 + random() % 255);
      ++counts.damaged;
    } else {
      ++counts.records;
    }
    file.insert(file.end(), message.begin(), message.end());
  }
  if (summary) *summary = counts;
  return file;
}

std::vector<std::uint8_t> ZelnarHeader(const ZelnarSampleOptions& options) {
  std::string enables = "INPUT ";
  for (int input = 0; input < 6; ++input) enables += options.analogue & (1u << input) ? 'E' : 'D';
  // Positions matter: the lines set by options are at indexes 7, 8, 17 and 19, counted from 0, and
  // each option value yields a line, so nothing shifts.
  const std::string lines[] = {"ZELNAR RESEARCH ANEMOMETER",
                               "FIRMWARE 3.12",
                               "SERIAL 00417",
                               "OUTPUTRATE 20",
                               "AVERAGING 1",
                               "HEATING OFF",
                               "PRT CAL 100.00",
                               ZelnarAbsoluteTemperatureLine(options.absolute_temperature),
                               enables,
                               "ANALOGUE RANGE 20V",
                               "UNITS M/S",
                               "NODE A",
                               "BAUD 19200",
                               "DATABITS 8",
                               "PARITY NONE",
                               "MESSAGEMODE CONTINUOUS",
                               "SOS FILTER 0",
                               ZelnarSpeedOfSoundLine(options.speed_of_sound),
                               "WINDFILTER 0",
                               ZelnarWindLine(options.wind)};
  std::vector<std::uint8_t> header;
  for (const std::string& line : lines) {
    header.insert(header.end(), line.begin(), line.end());
    header.push_back('\r');
    header.push_back('\n');
  }
  return header;
}

// Measures a throwaway payload made with a generator of its own, so the sample's sequence of draws
// is not disturbed.
std::size_t ZelnarPayloadLength(const ZelnarSampleOptions& options) {
  std::mt19937 random(0);
  return ZelnarPayload(options, random).size();
}

std::vector<std::uint8_t> ZelnarFrame(const std::vector<std::uint8_t>& payload) {
  // Every byte starts as the separator value; the copy then overwrites all but the first two.
  std::vector<std::uint8_t> frame(payload.size() + 2, kZelnarSeparatorByte);
  std::copy(payload.begin(), payload.end(), frame.begin() + 2);
  return frame;
}

std::vector<std::uint8_t> ZelnarSample(const ZelnarSampleOptions& options, SampleSummary* summary) {
  std::mt19937 random(options.seed);
  std::bernoulli_distribution single_ba(options.single_ba_rate);
  std::vector<std::uint8_t> file = ZelnarHeader(options);
  file.reserve(options.size);
  // A size below the header's length cuts the header, and the loop then adds no frames.
  if (file.size() > options.size) file.resize(options.size);
  const std::size_t frame_size = ZelnarPayloadLength(options) + 2;
  const std::uint64_t tail_room = options.tail == ZelnarTail::kSeparator ? 2 : 0;
  SampleSummary counts;
  while (file.size() < options.size) {
    std::vector<std::uint8_t> frame = ZelnarFrame(ZelnarPayload(options, random));
    // Only the chosen records hold a 0xBA, at a place that is neither the
    // last payload byte nor next to another 0xBA.
    for (std::size_t i = 2; i < frame.size(); ++i)
      if (frame[i] == kZelnarSeparatorByte) frame[i] = kZelnarSeparatorByte - 1;
    // The record test comes first, so the first frame is left alone and takes no draw here.
    if (counts.records > 0 && single_ba(random))
      frame[2 + random() % (frame_size - 3)] = kZelnarSeparatorByte;
    std::uint64_t room = options.size - file.size();
    // Holding back two bytes keeps room for a closing separator: a 26-byte frame needs 28 bytes
    // left with kSeparator, but 26 with the other tails.
    if (frame.size() + tail_room > room) {
      if (options.tail == ZelnarTail::kTruncated)
        file.insert(file.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(room));
      // Room can be below 2 only when the header nearly fills the file, since each appended frame
      // leaves at least two bytes.
      if (options.tail == ZelnarTail::kSeparator && room >= 2)
        file.insert(file.end(), {kZelnarSeparatorByte, kZelnarSeparatorByte});
      break;
    }
    file.insert(file.end(), frame.begin(), frame.end());
    ++counts.records;
  }
  if (summary) *summary = counts;
  return file;
}

bool WriteSampleFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Binary mode keeps the bytes unchanged on Windows, where text mode would expand each line feed.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first in the condition so that it also happens after a short write, and its
  // result counts because buffered bytes may fail only then.
  return std::fclose(file) == 0 && written;
}
