/*
 * Checks the text of a data line against literal strings, for messages whose fields all hold the
 * same 16 bits. That one pattern shows how each column reads it: as hex, unsigned or signed, and
 * with how many decimals. Further tests pair each kind's header with its line and check that the
 * writer keeps within its stated capacity.
 */
#include "veltrane/veltrane_formatter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "veltrane_test_support.h"

namespace {

// The data line of `message`, written into a buffer of exactly the room the
// writer asks for.
std::string LineOf(const VeltraneMessage& message) {
  char text[kVeltraneLineCapacity];
  // The string is built from the start and the returned end, so the writer need not store a
  // closing zero.
  return {text, WriteVeltraneLine(text, message)};
}

// A message of `kind` whose fields all hold the 16 bits `raw`.
VeltraneMessage WithAllFields(std::uint16_t kind, std::uint16_t raw) {
  // Fields that the kind does not print are filled too, so one helper serves all kinds; the length
  // is 13 without the analogue columns and 23 with them.
  VeltraneMessage message;
  message.kind = kind;
  message.length = kind == kVeltranePolar || kind == kVeltraneUvw ? 13 : 23;
  message.status = message.dir = message.mag = message.sos = raw;
  // The cast keeps the bits and changes the reading: 0xFFFF is 65535 in DIR but -1 in W, printed
  // as -0.01.
  message.u = message.v = message.w = message.an1 = message.an2 = message.an3 = message.an4 =
      message.prt = static_cast<std::int16_t>(raw);
  return message;
}

TEST(VeltraneFormatter, ColumnTextsAtTheEdgesOfTheirRanges) {
  // For 0x8000 the signed value is -32768: W counts hundredths and gives -327.68, while AN1 to AN4
  // double it to -65536 ten-thousandths and give -6.5536.
  struct {
    std::uint16_t raw;
    const char* polar_analogue;  // STATUS,DIR,MAG,W,SOS,AN1..AN4,PRT
    const char* uvw;             // STATUS,U,V,W,SOS
  } cases[] = {
      {0xFFFF, "FFFF,65535,655.35,-0.01,655.35,-0.0002,-0.0002,-0.0002,-0.0002,-0.01,",
       "FFFF,-0.01,-0.01,-0.01,655.35,"},
      {0x8000, "8000,32768,327.68,-327.68,327.68,-6.5536,-6.5536,-6.5536,-6.5536,-327.68,",
       "8000,-327.68,-327.68,-327.68,327.68,"},
      {0x7FFF, "7FFF,32767,327.67,327.67,327.67,6.5534,6.5534,6.5534,6.5534,327.67,",
       "7FFF,327.67,327.67,327.67,327.67,"},
      {0, "0000,0,0.00,0.00,0.00,0.0000,0.0000,0.0000,0.0000,0.00,", "0000,0.00,0.00,0.00,0.00,"},
      {1, "0001,1,0.01,0.01,0.01,0.0002,0.0002,0.0002,0.0002,0.01,", "0001,0.01,0.01,0.01,0.01,"},
      {0x000A, "000A,10,0.10,0.10,0.10,0.0020,0.0020,0.0020,0.0020,0.10,",
       "000A,0.10,0.10,0.10,0.10,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineOf(WithAllFields(kVeltranePolarAnalogue, c.raw)), c.polar_analogue) << c.raw;
    EXPECT_EQ(LineOf(WithAllFields(kVeltraneUvw, c.raw)), c.uvw) << c.raw;
  }
}

// Each kind has its header, and its data line the columns of that header.
TEST(VeltraneFormatter, HeaderAndColumnsOfEachKind) {
  // A data line ends with a comma after its last column, and the header does not. Zero values
  // still print all their decimals.
  struct {
    std::uint16_t kind;
    const char* header;
    const char* zero_line;
  } cases[] = {
      {kVeltranePolar, "STATUS,DIR,MAG,W,SOS", "0000,0,0.00,0.00,0.00,"},
      {kVeltraneUvw, "STATUS,U,V,W,SOS", "0000,0.00,0.00,0.00,0.00,"},
      {kVeltranePolarAnalogue, "STATUS,DIR,MAG,W,SOS,AN1,AN2,AN3,AN4,PRT",
       "0000,0,0.00,0.00,0.00,0.0000,0.0000,0.0000,0.0000,0.00,"},
      {kVeltraneUvwAnalogue, "STATUS,U,V,W,SOS,AN1,AN2,AN3,AN4,PRT",
       "0000,0.00,0.00,0.00,0.00,0.0000,0.0000,0.0000,0.0000,0.00,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(VeltraneHeader(c.kind), c.header);
    EXPECT_EQ(LineOf(WithAllFields(c.kind, 0)), c.zero_line);
  }
}

// The writer stores no byte past the room it asks for, whatever the values.
TEST(VeltraneFormatter, TheLongestLineFitsItsRoom) {
  for (std::uint16_t kind : {kVeltranePolarAnalogue, kVeltraneUvwAnalogue}) {
    // 0x8000 gives every column its widest text: with U, V and W and the analogue columns the line
    // is 76 characters, commas included.
    for (std::uint16_t raw : {0x8000, 0xFFFF, 0x7FFF, 0x8001}) {
      char text[kVeltraneLineCapacity + 32];
      // The 32 bytes past the capacity are a guard. The returned end shows only where the text
      // stops, so a stray store beyond the room is found by a changed '#'.
      std::memset(text, '#', sizeof text);
      const char* end = WriteVeltraneLine(text, WithAllFields(kind, raw));
      EXPECT_LE(end - text, static_cast<std::ptrdiff_t>(kVeltraneLineCapacity));
      EXPECT_EQ(std::string(text + kVeltraneLineCapacity, 32), std::string(32, '#'))
          << kind << " " << raw;
    }
  }
}

}  // namespace
