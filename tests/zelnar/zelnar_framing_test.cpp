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

struct Dropped {
  std::int64_t offset;
  std::int64_t length;
  ZelnarFrameFault fault;
  bool operator==(const Dropped&) const = default;
};

// The framing as the format describes it, one unit at a time: a separator
// 0xBA 0xBA counts 2 and is not stored, any other byte counts 1 and is
// stored, a single 0xBA too, its follower then being read again; a 0xBA
// that would be a frame's last unit and is followed by a separator or the
// end is that last payload byte. A frame is a record where a separator or
// the end follows it (the first, measured one always); any other is
// dropped, and the next try begins at the next separator after its start.
ZelnarFramingEnd UnitByUnit(const Bytes& bytes, std::int64_t frame_length,
                            std::vector<Frame>& frames, std::vector<Dropped>& dropped) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  auto ba = [&](std::int64_t at) { return at < size && bytes[at] == kZelnarSeparatorByte; };
  Payload payload{};
  std::int64_t dropped_from = -1;
  ZelnarFrameFault fault{};
  for (std::int64_t start = 0;;) {
    Payload trial = payload;
    std::size_t stored = 0;
    std::int64_t consumed = 0;
    std::int64_t position = start;
    bool cut = false;
    while (consumed < frame_length) {
      if (position >= size ||
          (ba(position) && position + 1 >= size && consumed != frame_length - 1)) {
        cut = true;
        break;
      }
      const bool separator =
          ba(position) && ba(position + 1) &&
          !(consumed == frame_length - 1 && (position + 2 >= size || ba(position + 2)));
      if (separator) {
        position += 2;
        consumed += 2;
        continue;
      }
      if (stored < trial.size()) trial[stored] = bytes[position];
      ++stored;
      ++position;
      ++consumed;
    }
    if (cut) {
      if (dropped_from >= 0) {
        dropped.push_back({dropped_from, size - dropped_from, fault});
        return ZelnarFramingEnd::kEndOfData;
      }
      return start >= size ? ZelnarFramingEnd::kEndOfData : ZelnarFramingEnd::kCutShort;
    }
    const bool boundary = start == 0 || position >= size ||
                          (ba(position) && (position + 1 >= size || ba(position + 1)));
    if (consumed == frame_length && boundary) {
      if (dropped_from >= 0) dropped.push_back({dropped_from, start - dropped_from, fault});
      dropped_from = -1;
      payload = trial;
      frames.push_back({payload, stored, start});
      start = position;
      continue;
    }
    if (dropped_from < 0) {
      dropped_from = start;
      fault = consumed > frame_length ? ZelnarFrameFault::kSteppedOver
                                      : ZelnarFrameFault::kNoSeparatorAfter;
    }
    do {
      ++start;
    } while (start < size && !(ba(start) && ba(start + 1)));
    if (start >= size) {
      dropped.push_back({dropped_from, size - dropped_from, fault});
      return ZelnarFramingEnd::kEndOfData;
    }
  }
}

// Frames of `frame_length` units, most of them plain (a separator, then
// payload bytes without 0xBA), some with single 0xBA bytes or separators
// inside, some damaged (a byte lost or added, a stray separator), and a
// tail that may cut the last frame short or step over.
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
    switch (random() % 16) {
      case 0:
        bytes.pop_back();
        break;
      case 1:
        bytes.push_back(byte(true));
        break;
      case 2:
        bytes.insert(bytes.end(), {kZelnarSeparatorByte, kZelnarSeparatorByte});
        break;
      default:
        break;
    }
  }
  const auto tail = static_cast<int>(random() % static_cast<unsigned>(frame_length + 1));
  for (int i = 0; i < tail; ++i) bytes.push_back(byte(true));
  return bytes;
}

// Every record as the unit-by-unit framing finds it, its payload buffer
// (bytes past the frame's own included), where it began, every stretch
// dropped and how the framing ended, over a small read-ahead window so
// that frames straddle its edges.
TEST(ZelnarFraming, FindsTheFramesOfTheUnitByUnitFraming) {
  TempDir dir;
  std::mt19937 random(17);
  for (std::int64_t frame_length : {2, 3, 4, 11, 26, 33, 34, 35, 41}) {
    for (int file = 0; file < 12; ++file) {
      const Bytes bytes = MixedFrames(random, frame_length, 40 + file * 60);
      const std::string path = dir.File("frames.bin");
      WriteBytes(path, bytes);
      std::vector<Frame> expected;
      std::vector<Dropped> expected_dropped;
      const ZelnarFramingEnd expected_end =
          UnitByUnit(bytes, frame_length, expected, expected_dropped);

      InputFile input(path, os_file::Share::kReadWrite, 4096);
      std::vector<Frame> found;
      std::vector<Dropped> dropped;
      std::uint8_t payload[kZelnarPayloadSize] = {};
      const ZelnarFramingEnd end = FrameZelnarRecords(
          input, 0, frame_length, 0, payload,
          [&](const std::uint8_t* frame, std::size_t stored, std::int64_t start) {
            Frame noted{{}, stored, start};
            std::copy(frame, frame + kZelnarPayloadSize, noted.payload.begin());
            found.push_back(noted);
            return true;
          },
          [&](const ZelnarDroppedStretch& stretch) {
            dropped.push_back({stretch.offset, stretch.length, stretch.fault});
            EXPECT_EQ(DroppedFrameFault(input, stretch.offset, frame_length), stretch.fault);
          },
          [](std::int64_t) { return true; });
      ASSERT_EQ(found, expected) << "frame length " << frame_length << ", file " << file;
      EXPECT_EQ(dropped, expected_dropped) << "frame length " << frame_length << ", file " << file;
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
        input, 0, 26, 0, payload,
        [&](const std::uint8_t*, std::size_t, std::int64_t) { return ++calls < stop_after; });
    EXPECT_EQ(end, ZelnarFramingEnd::kStopped);
    EXPECT_EQ(calls, stop_after);
  }
}

// A long stretch without a record asks after each MiB whether to go on,
// and stops where told.
TEST(ZelnarFraming, AsksWhetherToGoOnWhileItDropsALongStretch) {
  TempDir dir;
  const std::string path = dir.File("frames.bin");
  Bytes bytes = {kZelnarSeparatorByte, kZelnarSeparatorByte, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  while (bytes.size() < (std::size_t{3} << 20))
    bytes.insert(bytes.end(), {kZelnarSeparatorByte, kZelnarSeparatorByte, 1, 2, 3});
  WriteBytes(path, bytes);
  for (const bool go_on : {true, false}) {
    InputFile input(path);
    std::uint8_t payload[kZelnarPayloadSize] = {};
    int records = 0;
    std::vector<std::int64_t> asked;
    std::vector<ZelnarDroppedStretch> dropped;
    const ZelnarFramingEnd end = FrameZelnarRecords(
        input, 0, 12, 0, payload,
        [&](const std::uint8_t*, std::size_t, std::int64_t) { return ++records > 0; },
        [&](const ZelnarDroppedStretch& stretch) { dropped.push_back(stretch); },
        [&](std::int64_t at) {
          asked.push_back(at);
          return go_on;
        });
    EXPECT_EQ(records, 1);
    if (go_on) {
      EXPECT_EQ(end, ZelnarFramingEnd::kEndOfData);
      EXPECT_EQ(asked.size(), 2u);
      ASSERT_EQ(dropped.size(), 1u);
      EXPECT_EQ(dropped[0].offset, 12);
      EXPECT_EQ(dropped[0].length, static_cast<std::int64_t>(bytes.size()) - 12);
    } else {
      EXPECT_EQ(end, ZelnarFramingEnd::kStopped);
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_GE(asked[0], 12 + (1 << 20));
      EXPECT_TRUE(dropped.empty());
    }
  }
}

}  // namespace
