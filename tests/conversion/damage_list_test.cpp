#include "exploration/damage_list.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(DamageList, StretchesComeBackFromMemoryAndTheScratchFileAlike) {
  // Three in memory at a time: most of them go to the scratch file.
  DamageList list(3);
  std::vector<DamagedStretch> added;
  for (std::int64_t i = 0; i < 20; ++i) {
    const DamagedStretch stretch{i * 100 + i % 7, 1 + i % 5,
                                 i % 4 == 0 ? StretchKind::kCutFrame : StretchKind::kStray};
    list.Add(stretch.offset, stretch.length, stretch.kind);
    added.push_back(stretch);
  }
  ASSERT_EQ(list.Count(), 20);
  // Read out of order, so that pages are read again.
  for (std::int64_t i : {19, 0, 7, 3, 18, 1, 12}) {
    const DamagedStretch got = list.At(i);
    EXPECT_EQ(got.offset, added[static_cast<std::size_t>(i)].offset) << i;
    EXPECT_EQ(got.length, added[static_cast<std::size_t>(i)].length) << i;
    EXPECT_EQ(got.kind, added[static_cast<std::size_t>(i)].kind) << i;
  }
  // Every byte: in the stretch that holds it, or in none.
  for (std::int64_t byte = 0; byte < 2000; ++byte) {
    std::int64_t want = -1;
    for (std::size_t i = 0; i < added.size(); ++i)
      if (added[i].offset <= byte && byte < added[i].offset + added[i].length)
        want = static_cast<std::int64_t>(i);
    ASSERT_EQ(list.Find(byte), want) << byte;
  }
  EXPECT_EQ(list.FirstEndingAfter(150), 2);  // the stretch at 202
  EXPECT_EQ(list.FirstEndingAfter(5000), 20);
  EXPECT_EQ(list.Bytes(), std::accumulate(added.begin(), added.end(), std::int64_t{0},
                                          [](std::int64_t sum, const DamagedStretch& s) {
                                            return sum + s.length;
                                          }));
}

TEST(DamageList, AStretchThatContinuesTheLastOfItsKindLengthensIt) {
  DamageList list;
  list.Add(10, 5);
  list.Add(15, 3);
  list.Add(18, 2, StretchKind::kCutFrame);
  list.Add(0, 0);  // nothing
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0).offset, 10);
  EXPECT_EQ(list.At(0).length, 8);
  EXPECT_EQ(list.At(1).kind, StretchKind::kCutFrame);
  EXPECT_EQ(list.Find(17), 0);
  EXPECT_EQ(list.Find(19), 1);
  EXPECT_EQ(list.Find(20), -1);
}

TEST(DamageList, TheOverviewCountsTheBytesOfEachSpanAsTheSpansWiden) {
  DamageList list;
  list.Add(100, 50);
  list.Add(4000, 200);  // across two spans of 4 KiB
  ASSERT_EQ(list.SpanBytes(), 4096);
  EXPECT_EQ(list.Spans(), (std::vector<std::int64_t>{146, 104}));
  // Far into the file: wider spans, the same bytes in them.
  list.Add(std::int64_t{3} << 30, 1000);
  ASSERT_LE(list.Spans().size(), DamageList::kSpans);
  const std::int64_t span = list.SpanBytes();
  EXPECT_EQ(list.Spans().front(), 250);
  EXPECT_EQ(list.Spans()[static_cast<std::size_t>((std::int64_t{3} << 30) / span)], 1000);
  EXPECT_EQ(std::accumulate(list.Spans().begin(), list.Spans().end(), std::int64_t{0}),
            list.Bytes());
}

}  // namespace
