#include "tools/sample_generator.h"

#include <cstdio>
#include <random>

namespace {

std::uint16_t Field(std::mt19937& random, int low, int high) {
  return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(low, high)(random));
}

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

std::uint8_t StrayByte(std::mt19937& random) {
  for (;;) {
    auto byte = static_cast<std::uint8_t>(random());
    if (byte < 0xB1 || byte > 0xB4) return byte;
  }
}

}  // namespace

std::vector<std::uint8_t> VeltraneMessage(std::uint16_t kind, const std::vector<std::uint16_t>& fields) {
  std::vector<std::uint8_t> message = {static_cast<std::uint8_t>(kind & 0xFF),
                                       static_cast<std::uint8_t>(kind >> 8)};
  for (std::uint16_t field : fields) {
    message.push_back(static_cast<std::uint8_t>(field & 0xFF));
    message.push_back(static_cast<std::uint8_t>(field >> 8));
  }
  std::uint8_t sum = 0;
  for (std::uint8_t byte : message) sum ^= byte;
  message.push_back(sum);
  return message;
}

std::vector<std::uint8_t> VeltraneSample(const VeltraneSampleOptions& options, SampleSummary* summary) {
  std::mt19937 random(options.seed);
  std::bernoulli_distribution stray(options.stray_rate);
  std::bernoulli_distribution damaged(options.damaged_rate);
  std::vector<std::uint16_t> kinds;
  for (unsigned k = 0; k < 4; ++k)
    if (options.kinds & (1u << k)) kinds.push_back(static_cast<std::uint16_t>(0xB1B1 + k * 0x0101));
  if (kinds.empty()) kinds.push_back(0xB1B1);

  SampleSummary counts;
  std::vector<std::uint8_t> file;
  file.reserve(options.size);
  while (file.size() < options.size) {
    if (stray(random)) {
      int run = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < run && file.size() < options.size; ++i) file.push_back(StrayByte(random));
      continue;
    }
    std::uint16_t kind = kinds[random() % kinds.size()];
    std::vector<std::uint8_t> message = VeltraneMessage(kind, RandomFields(kind, random));
    std::uint64_t room = options.size - file.size();
    if (message.size() > room) {
      // The tail: part of a message, or stray bytes to fill the size.
      for (std::uint64_t i = 0; i < room; ++i)
        file.push_back(options.truncated_tail ? message[i] : StrayByte(random));
      break;
    }
    if (damaged(random)) {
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

bool WriteSampleFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}
