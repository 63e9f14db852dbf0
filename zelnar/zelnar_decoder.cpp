#include "zelnar/zelnar_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/digit_texts.h"
#include "common/number_text.h"
#include "zelnar/zelnar_format.h"

namespace {

// The 16-bit pattern an instrument writes for a value it could not measure.
constexpr std::uint16_t ZelnarMissingValue = 0xB1E0;

constexpr const char* kAnalogueNames[] = {"AIP1,", "AIP2,", "AIP3,", "AIP4,", "AIP5,", "AIP6"};

// A sonic temperature is followed by three spaces, not a comma.
constexpr std::string_view kAfterSonicTemperature = "   ";

// The texts below are written straight from the raw value. They equal
// ZelnarFormText for every raw value: the hundredths of raw x 0.01 are
// exact, and the analogue roundings come from a table built from it.

constexpr std::array<char, 512> kHexPairs = [] {
  std::array<char, 512> pairs{};
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 256; ++i) {
    pairs[2 * i] = kDigits[i >> 4];
    pairs[2 * i + 1] = kDigits[i & 15];
  }
  return pairs;
}();

// The big-endian 16-bit field at `field`: the byte at the lower offset is
// the high one.
std::uint16_t FieldWord(const std::uint8_t* field) {
  std::uint16_t word;
  std::memcpy(&word, field, 2);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap16(word);
  return word;
}

// A status byte as two hex digits and a comma.
char* StatusByte(char* out, std::uint8_t byte) {
  std::memcpy(out, &kHexPairs[2 * byte], 2);
  out[2] = ',';
  return out + 3;
}

// A direction with at least three digits, zeros before them ("066"):
// stores up to 8 bytes.
char* Direction(char* out, std::uint16_t value) {
  if (value >= 1000) return AppendDecimalSpilling(out, value);
  std::memcpy(out, &kThreeDigitTexts[value], 4);
  return out + 3;
}

// Writes the sign of `raw` read signed, and returns its magnitude.
unsigned SignAndMagnitude(char*& out, std::uint16_t raw) {
  auto value = static_cast<std::int16_t>(raw);
  *out++ = value < 0 ? '-' : '+';
  return static_cast<unsigned>(value < 0 ? -value : value);
}

// The analogue texts of the magnitudes 0 to 32768 without their sign, each
// in an 8-byte slot ("0.0030", "10.3700") whose last byte holds the text's
// length, built once per process. The two products round the same way for
// a raw value and its negative, so the text of -m is "-" and that of m.
const std::uint64_t* AnalogueTexts() {
  static const std::unique_ptr<std::uint64_t[]> slots = [] {
    constexpr std::size_t kMagnitudes = 32769;
    auto texts = std::make_unique<std::uint64_t[]>(kMagnitudes);
    for (std::size_t m = 0; m < kMagnitudes; ++m) {
      std::string text = ZelnarFormText(ZelnarTextForm::kAnalogue, static_cast<std::uint16_t>(m));
      char slot[8] = {};
      std::memcpy(slot, text.data() + 1, text.size() - 1);
      slot[7] = static_cast<char>(text.size() - 1);
      std::memcpy(&texts[m], slot, 8);
    }
    return texts;
  }();
  return slots.get();
}

// The analogue text of `magnitude` from its slot: stores 8 bytes.
char* AnalogueText(char* out, unsigned magnitude, const std::uint64_t* analogue_texts) {
  const std::uint64_t slot = analogue_texts[magnitude];
  std::memcpy(out, &slot, 8);
  return out + (slot >> 56);
}

// The analogue text of `raw` with its sign, "+" or "-", as the line has it.
char* SignedAnalogueText(char* out, std::uint16_t raw, const std::uint64_t* analogue_texts) {
  const unsigned magnitude = SignAndMagnitude(out, raw);
  return AnalogueText(out, magnitude, analogue_texts);
}

// The analogue text of `raw` with a "-" only when it is negative.
char* PlainAnalogueText(char* out, std::uint16_t raw, const std::uint64_t* analogue_texts) {
  const auto value = static_cast<std::int16_t>(raw);
  *out = '-';
  out += value < 0;
  return AnalogueText(out, static_cast<unsigned>(value < 0 ? -value : value), analogue_texts);
}

// Writes `raw` in `form`: moves on by at most 8 bytes, writes at most 9.
char* FormText(char* out, ZelnarTextForm form, std::uint16_t raw, ZelnarTextTables texts) {
  switch (form) {
    case ZelnarTextForm::kDirection:
      return Direction(out, raw);
    case ZelnarTextForm::kMagnitude:
      return AppendHundredths(out, raw, 2, texts.hundredths);
    case ZelnarTextForm::kThreeDigit:
      return AppendHundredths(out, raw, 3, texts.hundredths);
    case ZelnarTextForm::kSignedComponent: {
      const auto magnitude = static_cast<std::uint16_t>(SignAndMagnitude(out, raw));
      return AppendHundredths(out, magnitude, 2, texts.hundredths);
    }
    case ZelnarTextForm::kSignedThreeDigit: {
      const auto magnitude = static_cast<std::uint16_t>(SignAndMagnitude(out, raw));
      return AppendHundredths(out, magnitude, 3, texts.hundredths);
    }
    case ZelnarTextForm::kAnalogue:
      return SignedAnalogueText(out, raw, texts.analogue);
  }
  return out;
}

// Writes `raw` in `form` without its padding: no "+", no leading zeros but
// one. Moves on by at most 8 bytes, writes at most 9.
char* PlainText(char* out, ZelnarTextForm form, std::uint16_t raw, ZelnarTextTables texts) {
  switch (form) {
    case ZelnarTextForm::kDirection:
      return AppendDecimalSpilling(out, raw);
    case ZelnarTextForm::kMagnitude:
    case ZelnarTextForm::kThreeDigit:
      return AppendHundredths(out, raw, texts.hundredths);
    case ZelnarTextForm::kSignedComponent:
    case ZelnarTextForm::kSignedThreeDigit:
      return AppendSignedHundredths(out, static_cast<std::int16_t>(raw), texts.hundredths);
    case ZelnarTextForm::kAnalogue:
      return PlainAnalogueText(out, raw, texts.analogue);
  }
  return out;
}

}  // namespace

namespace {

// Whether values of `form` are read signed.
bool SignedForm(ZelnarTextForm form) {
  return form == ZelnarTextForm::kSignedComponent || form == ZelnarTextForm::kSignedThreeDigit ||
         form == ZelnarTextForm::kAnalogue;
}

// The unit of the value named `name`, as docs/output-format.md gives it.
const char* UnitOf(std::string_view name) {
  if (name == "Dir") return "degrees";
  if (name == "SonicT_K" || name == "AbsT_K") return "K";
  if (name == "SonicT_C" || name == "AbsT_C") return "°C";
  if (name.starts_with("AIP")) return "V";
  return "m/s";
}

// What the value named `name` is, in words.
std::string QuantityOf(std::string_view name) {
  if (name == "Dir") return "wind direction in the instrument's frame";
  if (name == "Mag") return "horizontal wind speed";
  if (name == "U" || name == "V" || name == "W")
    return "wind component " + std::string(name) + " in the instrument's frame";
  if (name.starts_with("AX")) return "wind component along axis " + std::string(name.substr(2));
  if (name == "SoS") return "speed of sound";
  if (name.starts_with("SonicT")) return "sonic temperature";
  if (name.starts_with("AbsT")) return "absolute temperature";
  if (name.starts_with("AIP")) return "analogue input " + std::string(name.substr(3));
  return std::string(name);
}

}  // namespace

ZelnarDecoder::ZelnarDecoder(const TZelnarSettings& settings)
    : texts_{AnalogueTexts(), HundredthsTexts()} {
  using enum ZelnarTextForm;
  header_ = "Sa,Sb,";
  switch (settings.WindForm) {
    case wfPolar:
      header_ += "Dir,Mag,W,";
      AddColumn(2, kDirection, "---", ",");
      AddColumn(4, kMagnitude, "---", ",");
      AddColumn(6, kSignedComponent, "", ",");
      break;
    case wfUvw:
    case wfAxis:
      header_ += settings.WindForm == wfUvw ? "U,V,W," : "AX1,AX2,AX3,";
      AddColumn(2, kSignedComponent, "", ",");
      AddColumn(4, kSignedComponent, "", ",");
      AddColumn(6, kSignedComponent, "", ",");
      break;
  }

  // The speed-of-sound word lies at 8 for each of its flags. The later
  // offsets follow the two OFF keywords alone: without SOSREP OFF the word
  // takes room even when no column is written for it.
  if (settings.SosSpeed) {
    header_ += "SoS,";
    AddColumn(8, kThreeDigit, "", ",");
  }
  if (settings.SosSonicTempK) {
    header_ += "SonicT K,";
    AddColumn(8, kThreeDigit, "", kAfterSonicTemperature);
  }
  if (settings.SosSonicTempC) {
    header_ += "SonicT C,";
    AddColumn(8, kSignedThreeDigit, "", kAfterSonicTemperature);
  }
  const int temperature_offset = settings.SosOff ? 8 : 10;
  if (settings.AbsTempK) {
    header_ += "AbsT K,";
    AddColumn(temperature_offset, kThreeDigit, "------", ",");
  }
  if (settings.AbsTempC) {
    header_ += "AbsT C,";
    AddColumn(temperature_offset, kSignedThreeDigit, "-------", ",");
  }
  first_analogue_ = column_count_;
  int analogue_offset = 12 - (settings.SosOff ? 2 : 0) - (settings.AbsTempOff ? 2 : 0);
  for (std::size_t input = 0; input < settings.AnalogueEnabled.size(); ++input) {
    if (!settings.AnalogueEnabled[input]) continue;
    header_ += kAnalogueNames[input];
    AddColumn(analogue_offset, kAnalogue, "",
              input + 1 < settings.AnalogueEnabled.size() ? "," : "");
    analogue_offset += 2;
  }

  // The lanes of the explorer's plot.
  constexpr std::size_t kZelnarLanes = 4;
  schema_.format = &ZelnarFormat();
  schema_.columns = {{"Sa", ""}, {"Sb", ""}};
  for (ValueColumn& status : schema_.columns) {
    status.quantity = "status byte " + status.name.substr(1);
    status.raw_type = RawType::kUint8;
  }
  std::size_t index = 0;
  for (std::size_t start = 6; start < header_.size(); ++index) {
    std::size_t comma = std::min(header_.find(',', start), header_.size());
    std::string name = header_.substr(start, comma - start);
    std::replace(name.begin(), name.end(), ' ', '_');
    const Column& column = columns_[index];
    ValueColumn value{name, UnitOf(name)};
    value.quantity = QuantityOf(name);
    value.raw_type = column.is_signed ? RawType::kInt16 : RawType::kUint16;
    switch (column.form) {
      case kDirection:
        break;
      case kAnalogue:
        value.scale = 0.00061;
        value.decimals = 4;
        value.significant = 4;
        break;
      default:
        value.scale = 0.01;
        value.decimals = 2;
        break;
    }
    if (column.missing_length != 0) {
      value.has_missing = true;
      value.missing = SignedForm(column.form)
                          ? std::int64_t{static_cast<std::int16_t>(ZelnarMissingValue)}
                          : ZelnarMissingValue;
    }
    // The plot shows the first values, each in a lane of its own.
    if (index < kZelnarLanes) value.channel = static_cast<int>(index);
    schema_.columns.push_back(std::move(value));
    start = comma + 1;
  }
}

void ZelnarDecoder::AddColumn(int offset, ZelnarTextForm form, std::string_view missing,
                              std::string_view separator) {
  Column& column = columns_[column_count_++];
  column.offset = static_cast<std::uint8_t>(offset);
  column.form = form;
  column.is_signed = SignedForm(form);
  column.missing_length = static_cast<std::uint8_t>(missing.size());
  missing.copy(column.missing, sizeof column.missing);
  column.separator_length = static_cast<std::uint8_t>(separator.size());
  separator.copy(column.separator, sizeof column.separator);
}

char* ZelnarDecoder::WriteLine(char* line, const std::uint8_t* payload) const {
  // The members in locals: a store of a character may alias any of them.
  const Column* column = columns_.data();
  const Column* const analogue = column + first_analogue_;
  const Column* const end = column + column_count_;
  const ZelnarTextTables texts = texts_;
  char* out = StatusByte(line, payload[0]);
  out = StatusByte(out, payload[1]);
  for (; column != analogue; ++column) {
    const std::uint16_t raw = FieldWord(payload + column->offset);
    if (column->missing_length != 0 && raw == ZelnarMissingValue) {
      std::memcpy(out, column->missing, sizeof column->missing);
      out += column->missing_length;
    } else {
      out = FormText(out, column->form, raw, texts);
    }
    std::memcpy(out, column->separator, sizeof column->separator);
    out += column->separator_length;
  }
  // The analogue inputs come last, each written whatever its value.
  for (; column != end; ++column) {
    out = SignedAnalogueText(out, FieldWord(payload + column->offset), texts.analogue);
    *out = ',';
    out += column->separator_length;
  }
  return out;
}

char* ZelnarDecoder::WriteValue(char* out, std::size_t index, const std::uint8_t* payload) const {
  const Column& column = columns_[index];
  const std::uint16_t raw = FieldWord(payload + column.offset);
  if (column.missing_length != 0 && raw == ZelnarMissingValue) {
    std::memcpy(out, column.missing, column.missing_length);
    return out + column.missing_length;
  }
  return FormText(out, column.form, raw, texts_);
}

char* ZelnarDecoder::WritePlainValues(char* out, const std::uint8_t* payload) const {
  const Column* column = columns_.data();
  const Column* const analogue = column + first_analogue_;
  const Column* const end = column + column_count_;
  const ZelnarTextTables texts = texts_;
  for (; column != analogue; ++column) {
    const std::uint16_t raw = FieldWord(payload + column->offset);
    *out++ = ',';
    if (column->missing_length == 0 || raw != ZelnarMissingValue)
      out = PlainText(out, column->form, raw, texts);
  }
  for (; column != end; ++column) {
    *out++ = ',';
    out = PlainAnalogueText(out, FieldWord(payload + column->offset), texts.analogue);
  }
  return out;
}

double ZelnarDecoder::Number(std::size_t index, const std::uint8_t* payload) const {
  return WordNumber(index, FieldWord(payload + columns_[index].offset));
}

double ZelnarDecoder::WordNumber(std::size_t index, std::uint16_t raw) const {
  const Column& column = columns_[index];
  if (column.missing_length != 0 && raw == ZelnarMissingValue) return std::nan("");
  // Hundredths divided by a hundred round as their decimal text does.
  switch (column.form) {
    case ZelnarTextForm::kDirection:
      return raw;
    case ZelnarTextForm::kMagnitude:
    case ZelnarTextForm::kThreeDigit:
      return raw / 100.0;
    case ZelnarTextForm::kSignedComponent:
    case ZelnarTextForm::kSignedThreeDigit:
      return static_cast<std::int16_t>(raw) / 100.0;
    case ZelnarTextForm::kAnalogue:
      break;
  }
  // Volts are rounded to four significant digits in the text: the number
  // is that of the text, its digits over ten thousand, which rounds as the
  // decimal text does.
  char text[32] = {};  // zeroed: some compilers cannot see that FormText writes a sign
  const char* const end = FormText(text, column.form, raw, texts_);
  std::int64_t ten_thousandths = 0;
  for (const char* digit = text; digit != end; ++digit)
    if (*digit >= '0' && *digit <= '9') ten_thousandths = ten_thousandths * 10 + (*digit - '0');
  return (text[0] == '-' ? -ten_thousandths : ten_thousandths) / 10000.0;
}
