#include "zelnar/zelnar_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// A buffer of `count` blank lines with the given lines filled in.
LineList Buffer(const std::map<int, std::string>& lines, int count = 20) {
  LineList buffer;
  for (int i = 0; i < count; ++i) {
    auto line = lines.find(i);
    buffer.Append(line == lines.end() ? "" : line->second);
  }
  return buffer;
}

// Everything but the wind form keeps its default, so a comparison with this also shows that a wind
// keyword sets nothing else.
TZelnarSettings Polar() {
  TZelnarSettings settings;
  settings.WindForm = wfPolar;
  return settings;
}

TZelnarSettings Uvw() {
  TZelnarSettings settings;
  settings.WindForm = wfUvw;
  return settings;
}

TEST(ZelnarSettings, ReadsEachFamilyFromItsPairOfLines) {
  TZelnarSettings sos_speed_and_off;
  // The flags are independent, not a choice of one: each line of the pair adds its own, whichever
  // line holds which keyword.
  sos_speed_and_off.SosSpeed = sos_speed_and_off.SosOff = true;
  TZelnarSettings sos_speed_and_sonic_k;
  sos_speed_and_sonic_k.SosSpeed = sos_speed_and_sonic_k.SosSonicTempK = true;
  TZelnarSettings sonic_c;
  sonic_c.SosSonicTempC = true;
  TZelnarSettings abs_k_and_c;
  abs_k_and_c.AbsTempK = abs_k_and_c.AbsTempC = true;
  TZelnarSettings abs_off;
  abs_off.AbsTempOff = true;
  TZelnarSettings inputs_1_and_3;
  // Element 0 is input 1, which is read from character 7 counted from 1. In "INPUT EAEBCD" the E's
  // stand at 7 and 9, giving inputs 1 and 3.
  inputs_1_and_3.AnalogueEnabled = {true, false, true, false, false, false};
  TZelnarSettings inputs_1_to_3_and_5;
  // Both lines add to one result: "INPUT EEE" ends at character 9 and gives inputs 1 to 3, and the
  // E at character 11 of "INPUT ....E." gives input 5.
  inputs_1_to_3_and_5.AnalogueEnabled = {true, true, true, false, true, false};
  TZelnarSettings input_6;
  input_6.AnalogueEnabled = {false, false, false, false, false, true};

  struct {
    const char* name;
    LineList buffer;
    TZelnarSettings expected;
  } cases[] = {
      {"empty buffer", LineList(), {}},
      {"fewer than seven lines", Buffer({{5, "ABSTEMP ON K"}}, 6), {}},
      {"polar on line 19", Buffer({{19, "WINDREP POLAR CAL"}}), Polar()},
      {"polar uncal on line 18", Buffer({{18, "WINDREP POLAR UNCAL"}}), Polar()},
      {"UVW uncal on line 19", Buffer({{19, "WINDREP UVW UNCAL"}}), Uvw()},
      {"UVW cal on line 18", Buffer({{18, "WINDREP UVW CAL"}}), Uvw()},
      {"polar on line 18 wins over UVW on line 19",
       Buffer({{19, "WINDREP UVW CAL"}, {18, "WINDREP POLAR UNCAL"}}), Polar()},
      {"polar on line 19 wins over UVW on line 18",
       Buffer({{19, "WINDREP POLAR CAL"}, {18, "WINDREP UVW UNCAL"}}), Polar()},
      {"a trailing blank makes the line differ", Buffer({{19, "WINDREP POLAR CAL "}}), {}},
      {"a leading blank makes the line differ", Buffer({{19, " WINDREP POLAR CAL"}}), {}},
      {"a tab makes the line differ", Buffer({{19, "WINDREP\tUVW CAL"}}), {}},
      {"lower case is not a keyword", Buffer({{19, "windrep uvw cal"}}), {}},
      {"a keyword on line 20 is not looked at", Buffer({{20, "WINDREP POLAR CAL"}}, 21), {}},
      {"a wind keyword on a speed-of-sound line is not looked at",
       Buffer({{17, "WINDREP POLAR CAL"}}),
       {}},
      {"speed on 17 and off on 16 set both", Buffer({{17, "SOSREP SPEED"}, {16, "SOSREP OFF"}}),
       sos_speed_and_off},
      {"speed on 16 and sonic K on 17 set both",
       Buffer({{16, "SOSREP SPEED"}, {17, "SOSREP SONICTEMP K"}}), sos_speed_and_sonic_k},
      {"sonic C on line 16", Buffer({{16, "SOSREP SONICTEMP C"}}), sonic_c},
      {"no speed-of-sound keyword leaves all four clear",
       Buffer({{17, "SOSREP"}, {16, "SOSREP SONICTEMP"}, {15, "SOSREP OFF"}}),
       {}},
      {"absolute K on 7 and C on 6 set both", Buffer({{7, "ABSTEMP ON K"}, {6, "ABSTEMP ON C"}}),
       abs_k_and_c},
      {"absolute off on line 6", Buffer({{6, "ABSTEMP OFF"}}), abs_off},
      {"absolute temperature on line 8 is not looked at", Buffer({{8, "ABSTEMP OFF"}}), {}},
      {"E at characters 7 and 9 of line 8", Buffer({{8, "INPUT EAEBCD"}}), inputs_1_and_3},
      {"a lower-case e enables nothing", Buffer({{8, "INPUT eeeeee"}}), {}},
      {"short line 8 enables up to input 3, line 7 enables input 5",
       Buffer({{8, "INPUT EEE"}, {7, "INPUT ....E."}}), inputs_1_to_3_and_5},
      {"input 6 from character 12 of line 7", Buffer({{7, "INPUT DDDDDE"}}), input_6},
      {"characters beyond 12 enable nothing", Buffer({{8, "INPUT DDDDDDE"}}), {}},
      {"an E at characters 1 to 6 enables nothing", Buffer({{8, "EEEEEE"}}), {}},
  };
  for (const auto& c : cases) {
    // All cases fail at the same EXPECT_EQ, so the name is what tells them apart in the output.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadZelnarSettings(c.buffer), c.expected);
  }
}

TEST(ZelnarSettings, ReadsAFullHeader) {
  LineList buffer = Buffer({{6, "ABSTEMP ON C"},
                            {7, "ABSTEMP ON K"},
                            {8, "INPUT EDEDED"},
                            {16, "SOSREP SONICTEMP C"},
                            {17, "SOSREP SPEED"},
                            {19, "WINDREP UVW CAL"}});
  TZelnarSettings expected = Uvw();
  expected.SosSpeed = expected.SosSonicTempC = true;
  expected.AbsTempK = expected.AbsTempC = true;
  // "INPUT EDEDED" has E at characters 7, 9 and 11.
  expected.AnalogueEnabled = {true, false, true, false, true, false};
  EXPECT_EQ(ReadZelnarSettings(buffer), expected);
}

}  // namespace
