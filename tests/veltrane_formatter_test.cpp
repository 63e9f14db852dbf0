#include <gtest/gtest.h>

#include "veltrane_test_support.h"

namespace {

// Formats one message of `kind` whose fields all hold the 16 bits `raw`.
std::string LineWithAllFields(std::uint16_t kind, std::uint16_t raw) {
  MainState state;
  TfrmVeltrane veltrane(state);
  veltrane.Kind = kind;
  veltrane.Status = veltrane.Dir = veltrane.Mag = veltrane.Sos = raw;
  veltrane.U = veltrane.V = veltrane.W = veltrane.An1 = veltrane.An2 = veltrane.An3 = veltrane.An4 =
      veltrane.Prt = static_cast<std::int16_t>(raw);
  veltrane.HeaderPending = false;
  veltrane.FormatVeltraneRecord();
  return state.ReOutFile.Get(0);
}

TEST(VeltraneFormatter, ColumnTextsAtTheEdgesOfTheirRanges) {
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
    EXPECT_EQ(LineWithAllFields(0xB3B3, c.raw), c.polar_analogue) << c.raw;
    EXPECT_EQ(LineWithAllFields(0xB2B2, c.raw), c.uvw) << c.raw;
  }
}

TEST(VeltraneFormatter, HeaderOnlyBeforeTheFirstLine) {
  MainState state;
  TfrmVeltrane veltrane(state);
  veltrane.Kind = 0xB4B4;
  veltrane.HeaderPending = true;
  veltrane.FormatVeltraneRecord();
  veltrane.Kind = 0xB1B1;
  veltrane.FormatVeltraneRecord();
  EXPECT_FALSE(veltrane.HeaderPending);
  EXPECT_EQ(Lines(state.ReOutFile),
            (std::vector<std::string>{"STATUS,U,V,W,SOS,AN1,AN2,AN3,AN4,PRT",
                                      "0000,0.00,0.00,0.00,0.00,0.0000,0.0000,0.0000,0.0000,0.00,",
                                      "0000,0,0.00,0.00,0.00,"}));
}

}  // namespace
