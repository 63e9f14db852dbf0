#include "zelnar/zelnar_settings.h"

#include <string>
#include <string_view>

namespace {

// Each keyword family sits on a pair of lines: the later one is looked at
// first, the earlier one second, and either suffices.
constexpr std::int64_t kWindLine = 19;
constexpr std::int64_t kSosLine = 17;
constexpr std::int64_t kAbsTempLine = 7;
constexpr std::int64_t kAnalogueLine = 8;
constexpr std::size_t kFirstAnalogueIndex = 6;  // character 7, counted from 1

// The two lines of the pair that ends at `line`.
struct LinePair {
  std::string later;
  std::string earlier;

  LinePair(const LineList& buffer, std::int64_t line)
      : later(buffer.Get(line)), earlier(buffer.Get(line - 1)) {}

  // Whole-line, byte-for-byte, case-sensitive equality on either line.
  bool Holds(std::string_view keyword) const { return later == keyword || earlier == keyword; }
};

bool HasLetterE(const std::string& line, std::size_t index) {
  return index < line.size() && line[index] == 'E';
}

}  // namespace

TZelnarSettings ReadZelnarSettings(const LineList& buffer) {
  TZelnarSettings settings;

  const LinePair wind(buffer, kWindLine);
  // A polar keyword on either line wins over a Cartesian one.
  if (wind.Holds("WINDREP POLAR CAL") || wind.Holds("WINDREP POLAR UNCAL")) {
    settings.WindForm = wfPolar;
  } else if (wind.Holds("WINDREP UVW CAL") || wind.Holds("WINDREP UVW UNCAL")) {
    settings.WindForm = wfUvw;
  }

  const LinePair sos(buffer, kSosLine);
  settings.SosSpeed = sos.Holds("SOSREP SPEED");
  settings.SosSonicTempK = sos.Holds("SOSREP SONICTEMP K");
  settings.SosSonicTempC = sos.Holds("SOSREP SONICTEMP C");
  settings.SosOff = sos.Holds("SOSREP OFF");

  const LinePair abs_temp(buffer, kAbsTempLine);
  settings.AbsTempK = abs_temp.Holds("ABSTEMP ON K");
  settings.AbsTempC = abs_temp.Holds("ABSTEMP ON C");
  settings.AbsTempOff = abs_temp.Holds("ABSTEMP OFF");

  // Input by input: one input may be enabled by line 8 and the next by line 7.
  const LinePair analogue(buffer, kAnalogueLine);
  for (std::size_t input = 0; input < settings.AnalogueEnabled.size(); ++input) {
    std::size_t index = kFirstAnalogueIndex + input;
    settings.AnalogueEnabled[input] =
        HasLetterE(analogue.later, index) || HasLetterE(analogue.earlier, index);
  }
  return settings;
}
