#include "zelnar/zelnar_framing.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "common/input_file.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Payload = std::array<std::uint8_t, kZelnarPayloadSize>;

struct Frame {
  Payload payload;
  std::size_t stored;
  std::int64_t start;
  bool operator==(const Frame&) const = default;
};

// The framing taken one unit at a time, as the format describes it: a
// separator 0xBA 0xBA counts 2 and is not stored, any other byte counts 1
// and is stored, a single 0xBA too, its follower then being read again.
ZelnarFramingEnd UnitByUnit(const Bytes& bytes, std::int64_t frame_length,
                            std::vector<Frame>& frames) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  Payload payload{};
  std::size_t stored = 0;
  std::int64_t consumed = 0;
  std::int64_t frame_start = 0;
  for (std::int64_t position = 0;;) {
    if (position >= size)
      return consumed == 0 ? ZelnarFramingEnd::kEndOfData : ZelnarFramingEnd::kCutShort;
    if (bytes[position] == kZelnarSeparatorByte) {
      if (position + 1 >= size) return ZelnarFramingEnd::kCutShort;
      if (bytes[position + 1] == kZelnarSeparatorByte) {
        position += 2;
        consumed += 2;
      } else {
        if (stored < payload.size()) payload[stored] = kZelnarSeparatorByte;
        ++stored;
        ++consumed;
        ++position;
      }
    } else {
      if (stored < payload.size()) payload[stored] = bytes[position];
      ++stored;
      ++consumed;
      ++position;
    }
    if (consumed < frame_length) continue;
    if (consumed > frame_length) return ZelnarFramingEnd::kSteppedOver;
    frames.push_back({payload, stored, frame_start});
    consumed = 0;
    stored = 0;
    frame_start = position;
  }
}

// Frames of `frame_length` units, most of them plain (a separator, then
// payload bytes without 0xBA), some with single 0xBA bytes or separators
// inside, and a tail that may cut the last frame short or step over.
Bytes MixedFrames(std::mt19937& random, std::int64_t frame_length, int count) {
  Bytes bytes;
  auto byte = [&](bool separators) {
    const auto value = static_cast<std::uint8_t>(random());
    if (separators && random() % 4 == 0) return kZelnarSeparatorByte;
    return value == kZelnarSeparatorByte ? std::uint8_t{0} : value;
  };
  for (int frame = 0; frame < count; ++frame) {
    const bool plain = random() % 5 != 0;
    bytes.insert(bytes.end(), {kZelnarSeparatorByte, kZelnarSeparatorByte});
    for (std::int64_t i = 2; i < frame_length; ++i) bytes.push_back(byte(!plain));
  }
  const auto tail = static_cast<int>(random() % static_cast<unsigned>(frame_length + 1));
  for (int i = 0; i < tail; ++i) bytes.push_back(byte(true));
  return bytes;
}

// Every frame as the unit-by-unit framing finds it, its payload buffer
// (bytes past the frame's own included), where it began and how the
// framing ended, over a small read-ahead window so that frames straddle
// its edges.
TEST(ZelnarFraming, FindsTheFramesOfTheUnitByUnitFraming) {
  TempDir dir;
  std::mt19937 random(17);
  for (std::int64_t frame_length : {2, 3, 4, 11, 26, 33, 34, 35, 41}) {
    for (int file = 0; file < 12; ++file) {
      const Bytes bytes = MixedFrames(random, frame_length, 40 + file * 60);
      const std::string path = dir.File("frames.bin");
      WriteBytes(path, bytes);
      std::vector<Frame> expected;
      const ZelnarFramingEnd expected_end = UnitByUnit(bytes, frame_length, expected);

      InputFile input(path, os_file::Share::kReadWrite, 4096);
      std::vector<Frame> found;
      std::uint8_t payload[kZelnarPayloadSize] = {};
      const ZelnarFramingEnd end = FrameZelnarRecords(
          input, 0, frame_length, payload,
          [&](const std::uint8_t* frame, std::size_t stored, std::int64_t start) {
            Frame noted{{}, stored, start};
            std::copy(frame, frame + kZelnarPayloadSize, noted.payload.begin());
            found.push_back(noted);
            return true;
          });
      ASSERT_EQ(found, expected) << "frame length " << frame_length << ", file " << file;
      EXPECT_EQ(end, expected_end) << "frame length " << frame_length << ", file " << file;
    }
  }
}

// A handler that asks to stop is called no more, on a plain frame or on
// the second, which stores a single 0xBA.
TEST(ZelnarFraming, StopsWhereTheHandlerAsks) {
  TempDir dir;
  const std::string path = dir.File("frames.bin");
  Bytes bytes;
  for (int frame = 0; frame < 500; ++frame) {
    bytes.insert(bytes.end(), {kZelnarSeparatorByte, kZelnarSeparatorByte});
    for (int i = 2; i < 26; ++i)
      bytes.push_back(static_cast<std::uint8_t>((frame + i) % kZelnarSeparatorByte));
    if (frame == 1) bytes[bytes.size() - 5] = kZelnarSeparatorByte;
  }
  WriteBytes(path, bytes);
  for (int stop_after : {1, 2, 250}) {
    InputFile input(path);
    std::uint8_t payload[kZelnarPayloadSize] = {};
    int calls = 0;
    const ZelnarFramingEnd end = FrameZelnarRecords(
        input, 0, 26, payload,
        [&](const std::uint8_t*, std::size_t, std::int64_t) { return ++calls < stop_after; });
    EXPECT_EQ(end, ZelnarFramingEnd::kStopped);
    EXPECT_EQ(calls, stop_after);
  }
}

}  // namespace
