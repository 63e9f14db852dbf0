#include "zelnar/zelnar_text_forms.h"

#include "common/extended.h"
#include "common/number_text.h"

namespace {

std::int32_t Signed(std::uint16_t raw) { return static_cast<std::int16_t>(raw); }

std::string Fixed(const Extended& value, int precision, int decimals) {
  char buffer[64];
  return std::string(buffer, AppendFixed(buffer, value, precision, decimals));
}

// raw x 0.01, precision 6, two decimals.
std::string Hundredths(std::int32_t raw) {
  static const Extended hundredth = ExtendedTenToMinus(2);
  return Fixed(ExtendedMultiply(ExtendedFromInt(raw), hundredth), 6, 2);
}

// (raw x 6.1) x 0.0001, each product rounded to the extended format, then
// precision 4, four decimals.
std::string AnalogueVolts(std::int32_t raw) {
  static const Extended six_point_one = ExtendedFromDouble(6.1);
  static const Extended ten_thousandth = ExtendedTenToMinus(4);
  Extended product = ExtendedMultiply(ExtendedFromInt(raw), six_point_one);
  return Fixed(ExtendedMultiply(product, ten_thousandth), 4, 4);
}

// The character at a 1-based position; a position beyond the end holds none.
char At(const std::string& text, std::size_t position) {
  return position <= text.size() ? text[position - 1] : '\0';
}

// Inserts `piece` so that it begins at the 1-based `position`.
void InsertAt(std::string& text, std::size_t position, const std::string& piece) {
  text = text.substr(0, position - 1) + piece + text.substr(position - 1);
}

void InsertSign(std::string& text) {
  if (At(text, 1) != '-') InsertAt(text, 1, "+");
}

}  // namespace

std::string ZelnarFormText(ZelnarTextForm form, std::uint16_t raw) {
  std::string text;
  // The edits apply in the order given, each to the text the one before left.
  switch (form) {
    case ZelnarTextForm::kDirection: {
      char digits[8];
      text.assign(digits, AppendDecimal(digits, raw));
      if (text.size() == 1) InsertAt(text, 1, "00");
      if (text.size() == 2) InsertAt(text, 1, "0");
      break;
    }
    case ZelnarTextForm::kMagnitude:
      text = Hundredths(raw);
      if (At(text, 2) == '.') InsertAt(text, 1, "0");
      break;
    case ZelnarTextForm::kSignedComponent:
      text = Hundredths(Signed(raw));
      InsertSign(text);
      if (At(text, 3) == '.') InsertAt(text, 2, "0");
      break;
    case ZelnarTextForm::kThreeDigit:
      text = Hundredths(raw);
      if (At(text, 3) == '.') InsertAt(text, 1, "0");
      if (At(text, 2) == '.') InsertAt(text, 1, "00");
      break;
    case ZelnarTextForm::kSignedThreeDigit:
      text = Hundredths(Signed(raw));
      InsertSign(text);
      if (At(text, 4) == '.') InsertAt(text, 2, "0");
      if (At(text, 3) == '.') InsertAt(text, 2, "00");
      break;
    case ZelnarTextForm::kAnalogue:
      text = AnalogueVolts(Signed(raw));
      InsertSign(text);
      break;
  }
  return text;
}
