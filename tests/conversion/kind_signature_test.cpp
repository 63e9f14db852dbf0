/*
 * Checks how a capture's format is told from its bytes, and how a conversion's own outputs are
 * told from captures. Small hand-built byte strings go straight to ProbeKind, while generated
 * samples are written to a temporary folder and probed through ProbeFileKind. Both answer with a
 * pointer to the format, or null when the bytes do not settle it. IsConversionOutput is tried on
 * files that share one name, so that the content alone can decide.
 */
#include "conversion/kind_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_files.h"
#include "test_support.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

// A 23-byte polar analogue message, checksum included.
const std::vector<std::uint8_t> kAnalogue =
    VeltraneMessageBytes(0xB3B3, {0x0063, 90, 250, 0xFFF4, 34000, 1, 2, 3, 4, 2150});

TEST(ProbeKind, NamesTheKindThatTheFirstBytesShow) {
  std::vector<std::uint8_t> broken = kPolar;
  // One flipped bit keeps the length and the leading bytes, so the pair differs from an accepted
  // one only in its checksum.
  broken.back() ^= 0x01;                                                       // its checksum fails
  const std::vector<std::uint8_t> text_line = Hex("5A 45 4C 4E 41 52 0D 0A");  // "ZELNAR\r\n"
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // Compared by address, so each format function must return the same object at every call; null
    // means that no kind may be named.
    const AnemometerFormat* kind;
  } cases[] = {
      {"a Zelnar file", ZelnarFile(), &ZelnarFormat()},
      {"a Veltrane file", VeltraneFile(), &VeltraneFormat()},
      {"messages of both lengths", Concat({Hex("00"), kAnalogue, kPolar}), &VeltraneFormat()},
      {"two messages at the very end", Concat({Hex("00 01 02"), kPolar, kPolar}),
       &VeltraneFormat()},
      {"nothing", {}, nullptr},
      {"one message alone", SingleVeltraneFile(), nullptr},
      {"messages apart", Concat({kPolar, Hex("00"), kPolar}), nullptr},
      {"a failed checksum", Concat({kPolar, broken}), nullptr},
      {"a text line without a separator", Concat({text_line, Hex("BA 00 BA")}), nullptr},
      {"a separator without a text line", Concat({Hex("00 0D 0A BA BA 01 02")}), nullptr},
      {"a text line before messages", Concat({text_line, kPolar, kPolar}), &VeltraneFormat()},
  };
  for (const auto& c : cases) EXPECT_EQ(ProbeKind(c.bytes), c.kind) << c.what;
}

TEST(ProbeKind, ReadsTheFirstBytesOfAFile) {
  TempDir dir;
  ZelnarSampleOptions zelnar;
  zelnar.size = 20000;
  VeltraneSampleOptions veltrane;
  veltrane.size = 20000;
  // Asserted, since a sample that was not written would show up below as a misleading null kind.
  ASSERT_TRUE(WriteZelnarSample(dir.File("run1.bny"), zelnar));
  ASSERT_TRUE(WriteVeltraneSample(dir.File("run2.dat"), veltrane));
  WriteBytes(dir.File("zeros"), std::vector<std::uint8_t>(100000, 0));
  EXPECT_EQ(ProbeFileKind(dir.File("run1.bny")), &ZelnarFormat());
  EXPECT_EQ(ProbeFileKind(dir.File("run2.dat")), &VeltraneFormat());
  EXPECT_EQ(ProbeFileKind(dir.File("zeros")), nullptr);
  // A file that cannot be opened gives the same null as unrecognised bytes, so the result alone
  // does not tell them apart.
  EXPECT_EQ(ProbeFileKind(dir.File("missing")), nullptr);
}

// The outputs that a conversion writes are told from a capture that has
// their name: only the first bytes of a ".log", a table, an account line,
// or nothing at all, count.
TEST(IsConversionOutput, TellsTheOutputsOfAConversionFromOtherFiles) {
  TempDir dir;
  const struct {
    const char* what;
    // A std::string, not a C string, because the Veltrane case holds a zero byte: its explicit
    // length of 4 keeps the bytes 00 10, which would otherwise be cut off.
    std::string text;
    bool output;
  } cases[] = {
      {"a Veltrane .log", "STATUS,DIR,MAG,W,SOS\r\n00E8,123,", true},
      {"a Zelnar .log", "Sa,Sb,Dir,Mag,W,\r\n", true},
      {"a table", "record,offset,Sa,Sb\r\n0,309,", true},
      {"an account line", "{\"file\":\"run1.bny\",\"outcome\"", true},
      {"an empty .log", "", true},
      {"Veltrane messages", std::string("\xB1\xB1\x00\x10", 4), false},
      {"a Zelnar header", "ZELNAR RESEARCH ANEMOMETER\r\n", false},
      {"other text", "status,dir\r\n", false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File("run1.log");
    WriteBytes(path, std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
    EXPECT_EQ(IsConversionOutput(path), c.output) << c.what;
  }
  // An empty file counts as an output, but a missing one or a folder must not: failing to read is
  // different from reading nothing.
  EXPECT_FALSE(IsConversionOutput(dir.File("missing.log")));
  EXPECT_FALSE(IsConversionOutput(dir.Path().string()));
}

}  // namespace
