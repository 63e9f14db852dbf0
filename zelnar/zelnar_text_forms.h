#pragma once

#include <cstdint>
#include <string>

// The six forms in which the values of a Zelnar record are written. Each
// takes the raw 16 bits of a field and reads them signed or unsigned itself.
enum class ZelnarTextForm : std::uint8_t {
  kDirection,         // unsigned whole number, at least three digits: "007"
  kMagnitude,         // unsigned hundredths, at least two integer digits: "05.15"
  kSignedComponent,   // signed hundredths, a sign and two integer digits: "-03.40"
  kThreeDigit,        // unsigned hundredths, three integer digits: "009.99"
  kSignedThreeDigit,  // signed hundredths, a sign and three integer digits: "+021.37"
  kAnalogue,          // signed raw x 6.1 x 0.0001, a sign, 4 significant digits, 4 decimals
};

// The text of `raw` in `form`, worked out from scratch: the scaled value
// in 80-bit extended arithmetic, its fixed-point text, then the form's edits.
std::string ZelnarFormText(ZelnarTextForm form, std::uint16_t raw);
