#include "conversion/kind_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_files.h"
#include "test_support.h"
#include "tools/sample_generator.h"

namespace {

// A 23-byte polar analogue message, checksum included.
const std::vector<std::uint8_t> kAnalogue =
    VeltraneMessageBytes(0xB3B3, {0x0063, 90, 250, 0xFFF4, 34000, 1, 2, 3, 4, 2150});

TEST(ProbeKind, NamesTheKindThatTheFirstBytesShow) {
  std::vector<std::uint8_t> broken = kPolar;
  broken.back() ^= 0x01;                                                       // its checksum fails
  const std::vector<std::uint8_t> text_line = Hex("5A 45 4C 4E 41 52 0D 0A");  // "ZELNAR\r\n"
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    KindSignature kind;
  } cases[] = {
      {"a Zelnar file", ZelnarFile(), KindSignature::kZelnar},
      {"a Veltrane file", VeltraneFile(), KindSignature::kVeltrane},
      {"messages of both lengths", Concat({Hex("00"), kAnalogue, kPolar}),
       KindSignature::kVeltrane},
      {"two messages at the very end", Concat({Hex("00 01 02"), kPolar, kPolar}),
       KindSignature::kVeltrane},
      {"nothing", {}, KindSignature::kNone},
      {"one message alone", SingleVeltraneFile(), KindSignature::kNone},
      {"messages apart", Concat({kPolar, Hex("00"), kPolar}), KindSignature::kNone},
      {"a failed checksum", Concat({kPolar, broken}), KindSignature::kNone},
      {"a text line without a separator", Concat({text_line, Hex("BA 00 BA")}),
       KindSignature::kNone},
      {"a separator without a text line", Concat({Hex("00 0D 0A BA BA 01 02")}),
       KindSignature::kNone},
      {"a text line before messages", Concat({text_line, kPolar, kPolar}),
       KindSignature::kVeltrane},
  };
  for (const auto& c : cases) EXPECT_EQ(ProbeKind(c.bytes), c.kind) << c.what;
}

TEST(ProbeKind, ReadsTheFirstBytesOfAFile) {
  TempDir dir;
  ZelnarSampleOptions zelnar;
  zelnar.size = 20000;
  VeltraneSampleOptions veltrane;
  veltrane.size = 20000;
  ASSERT_TRUE(WriteZelnarSample(dir.File("run1.bny"), zelnar));
  ASSERT_TRUE(WriteVeltraneSample(dir.File("run2.dat"), veltrane));
  WriteBytes(dir.File("zeros"), std::vector<std::uint8_t>(100000, 0));
  EXPECT_EQ(ProbeFileKind(dir.File("run1.bny")), KindSignature::kZelnar);
  EXPECT_EQ(ProbeFileKind(dir.File("run2.dat")), KindSignature::kVeltrane);
  EXPECT_EQ(ProbeFileKind(dir.File("zeros")), KindSignature::kNone);
  EXPECT_EQ(ProbeFileKind(dir.File("missing")), KindSignature::kNone);
}

}  // namespace
