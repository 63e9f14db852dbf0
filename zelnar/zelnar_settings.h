#pragma once

#include <array>
#include <cstdint>

#include "common/line_list.h"

// How a Zelnar instrument reports the wind.
enum TWindForm : std::uint8_t {
  wfPolar,  // direction, magnitude and vertical component
  wfUvw,    // three Cartesian components
  wfAxis,   // three axis values; the default when no wind keyword is found
};

// The configuration that a Zelnar file records in its header lines. Every
// flag is decided by its own keyword; none excludes another.
struct TZelnarSettings {
  TWindForm WindForm = wfAxis;
  bool SosSpeed = false;
  bool SosSonicTempK = false;
  bool SosSonicTempC = false;
  bool SosOff = false;
  bool AbsTempK = false;
  bool AbsTempC = false;
  bool AbsTempOff = false;
  std::array<bool, 6> AnalogueEnabled{};  // inputs 1 to 6

  bool operator==(const TZelnarSettings&) const = default;
};

// Reads the settings from fixed zero-based lines of the configuration
// buffer; a missing, short or unmatched line leaves its setting at the default.
TZelnarSettings ReadZelnarSettings(const LineList& buffer);
