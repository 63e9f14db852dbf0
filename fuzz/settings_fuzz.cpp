// Reads the Zelnar settings from arbitrary text lines, loaded as the reader
// loads them, and checks each setting against its own keyword test.

#include <array>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "zelnar/zelnar_settings.h"

namespace {

bool Found(const LineList& lines, int first, const char* keyword) {
  return lines.Get(first) == keyword || lines.Get(first - 1) == keyword;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PutInput(data, size);
  LineList lines;
  lines.LoadFromFile(kFuzzInput);
  TZelnarSettings settings = ReadZelnarSettings(lines);

  bool polar = Found(lines, 19, "WINDREP POLAR CAL") || Found(lines, 19, "WINDREP POLAR UNCAL");
  bool uvw = Found(lines, 19, "WINDREP UVW CAL") || Found(lines, 19, "WINDREP UVW UNCAL");
  // Polar wins when the two lines name different forms, and axis is the result when neither polar
  // nor UVW is found.
  FUZZ_CHECK(settings.WindForm == (polar ? wfPolar : uvw ? wfUvw : wfAxis));
  FUZZ_CHECK(settings.SosSpeed == Found(lines, 17, "SOSREP SPEED"));
  FUZZ_CHECK(settings.SosSonicTempK == Found(lines, 17, "SOSREP SONICTEMP K"));
  FUZZ_CHECK(settings.SosSonicTempC == Found(lines, 17, "SOSREP SONICTEMP C"));
  FUZZ_CHECK(settings.SosOff == Found(lines, 17, "SOSREP OFF"));
  FUZZ_CHECK(settings.AbsTempK == Found(lines, 7, "ABSTEMP ON K"));
  FUZZ_CHECK(settings.AbsTempC == Found(lines, 7, "ABSTEMP ON C"));
  FUZZ_CHECK(settings.AbsTempOff == Found(lines, 7, "ABSTEMP OFF"));
  std::string line8 = lines.Get(8);
  std::string line7 = lines.Get(7);
  // Inputs 0 to 5 sit at characters 6 to 11, so input 2 is read at character 8. An 'E' there on
  // either line enables it, and the size tests keep short lines from being indexed past their end.
  for (std::size_t input = 0; input < 6; ++input) {
    std::size_t at = 6 + input;
    bool enabled =
        (at < line8.size() && line8[at] == 'E') || (at < line7.size() && line7[at] == 'E');
    FUZZ_CHECK(settings.AnalogueEnabled[input] == enabled);
  }
  // A second reading of the same lines must agree, which would expose state carried from one call
  // to the next.
  FUZZ_CHECK(ReadZelnarSettings(lines) == settings);
  return 0;
}
