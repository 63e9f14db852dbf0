#include "zelnar/zelnar_frame_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "records/converter_outputs.h"
#include "sample_files.h"
#include "test_support.h"
#include "tools/sample_generator.h"
#include "zelnar/zelnar_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The lines of a saved file, without their CR LF.
std::vector<std::string> SavedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string HexLine(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line;
  for (std::uint8_t byte : bytes) line += {kDigits[byte >> 4], kDigits[byte & 15], ' '};
  return line;
}

// A header without keywords (three axis values, from payload offsets 2 to
// 7), then frames of eight payload bytes. In about a third of the frames
// after the first, two of the bytes are a separator 0xBA 0xBA, which counts
// for two and stores nothing: the frame stores six bytes, and its data line
// takes the last two from the frames before it. `stored` gets the bytes
// each frame stores.
Bytes ShortFrames(int count, std::vector<Bytes>& stored) {
  std::mt19937 random(5);
  Bytes bytes = Hex("48 44 52 0D 0A");
  for (int frame = 0; frame < count; ++frame) {
    Bytes payload(8);
    for (auto& byte : payload) {
      do byte = static_cast<std::uint8_t>(random());
      while (byte == 0xBA);
    }
    Bytes kept = payload;
    if (frame > 0 && random() % 3 == 0) {
      const std::size_t at = random() % 7;
      payload[at] = payload[at + 1] = 0xBA;
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at),
                 kept.begin() + static_cast<std::ptrdiff_t>(at) + 2);
    }
    bytes.insert(bytes.end(), {0xBA, 0xBA});
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    stored.push_back(kept);
  }
  return bytes;
}

Bytes Generated(ZelnarWind wind, double single_ba_rate) {
  ZelnarSampleOptions options;
  options.size = 600000;
  options.wind = wind;
  options.single_ba_rate = single_ba_rate;
  return ZelnarSample(options);
}

// The lines of the views are made again from the file, by framing on from
// the nearest frame that the conversion noted, with the payload buffer as
// that frame left it: read in any order, the output lines are those of the
// ".log", and the input lines the bytes each frame stored.
TEST(ZelnarFrameLines, AreTheLinesOfTheConversionInAnyOrder) {
  std::vector<Bytes> short_stored;
  const Bytes short_frames = ShortFrames(20000, short_stored);
  struct {
    const char* name;
    Bytes bytes;
    const std::vector<Bytes>* stored;  // what each frame stores, where known
  } cases[] = {
      {"short frames that keep bytes of the frames before", short_frames, &short_stored},
      {"a generated polar file with single 0xBA bytes", Generated(ZelnarWind::kPolar, 0.3),
       nullptr},
      {"a generated UVW file", Generated(ZelnarWind::kUvw, 0.02), nullptr},
      {"a small file", ZelnarFile(), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("run1.bny");
    WriteBytes(path, c.bytes);
    LineList in, out;
    ConverterOutputs outputs;
    outputs.input_lines = &in;
    outputs.output_lines = &out;
    outputs.log_path = dir.File("run1.log");
    ConversionAccount account;
    const std::int64_t records = ConvertZelnarFile(path, outputs, account);
    const std::vector<std::string> log = SavedLines(ReadText(dir.File("run1.log")));
    ASSERT_GT(records, 0);
    ASSERT_EQ(static_cast<std::int64_t>(log.size()), records + 1);
    ASSERT_EQ(out.Count(), records + 1);
    ASSERT_EQ(in.Count(), records);
    if (c.stored) {
      ASSERT_EQ(static_cast<std::int64_t>(c.stored->size()), records);
    }
    auto expect_line = [&](std::int64_t i, const char* order) {
      const auto at = static_cast<std::size_t>(i);
      ASSERT_EQ(out.Get(i), log[at]) << order << ", line " << i;
      if (i > 0 && c.stored) {
        ASSERT_EQ(in.Get(i - 1), HexLine((*c.stored)[at - 1])) << order << ", frame " << i - 1;
      }
    };

    EXPECT_EQ(Lines(out), log) << "in order";
    for (std::int64_t i = out.Count() - 1; i >= 0; --i) expect_line(i, "in reverse");
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int64_t> any(0, out.Count() - 1);
    for (int n = 0; n < 3000; ++n) expect_line(any(random), "at random");
    EXPECT_EQ(out.Get(out.Count()), "");
  }
}

}  // namespace
