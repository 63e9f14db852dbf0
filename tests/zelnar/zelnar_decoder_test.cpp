/*
 * Checks the text header, data lines, single values, plain values and numbers that a decoder makes
 * from a 32-byte big-endian payload, against literal lines and against each other over all 65536
 * raw words. A settings builder picks the columns, a decoder is built from it, and the same
 * payload pointer then goes to its writing and number calls. The literal cases pin which bytes
 * each column reads. The sweeps put one word in every slot, so they test formatting and conversion
 * but cannot notice a wrong offset. The last test builds the settings from configuration lines
 * instead.
 */
#include "zelnar/zelnar_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"
#include "zelnar/zelnar_record_view.h"
#include "zelnar/zelnar_settings.h"

namespace {

// Adds chainable setters to the settings, so a case can state its flags in one expression. The
// setters return a reference to the object they are called on, often a temporary; copying it into
// a case within the same expression keeps it from dangling.
struct Settings : TZelnarSettings {
  explicit Settings(TWindForm wind) { WindForm = wind; }
  // `off` is not the same as three false columns. With all four false the columns vanish but their
  // word still takes bytes 8 and 9; with `off` true the word itself is gone and what follows moves
  // up by two bytes.
  Settings& Sos(bool speed, bool sonic_k, bool sonic_c, bool off) {
    SosSpeed = speed;
    SosSonicTempK = sonic_k;
    SosSonicTempC = sonic_c;
    SosOff = off;
    return *this;
  }
  Settings& AbsTemp(bool kelvin, bool celsius, bool off) {
    AbsTempK = kelvin;
    AbsTempC = celsius;
    AbsTempOff = off;
    return *this;
  }
  // Index 0 stands for column AIP1 and index 5 for AIP6.
  Settings& Inputs(std::array<bool, 6> enabled) {
    AnalogueEnabled = enabled;
    return *this;
  }
};

// The 32-byte payload buffer: the given bytes, then zeros.
std::vector<std::uint8_t> Payload(std::string_view hex) {
  std::vector<std::uint8_t> payload = Hex(hex);
  // The decoder gets a bare pointer without a length, so short hex strings must be filled up to
  // the full size; resize appends zeros.
  payload.resize(kZelnarPayloadSize);
  return payload;
}

// Offsets 0 to 23 of this payload hold 00 01 02 ... 17 (hex), so each
// field's raw value tells where it was read.
const std::vector<std::uint8_t> kCounting =
    Payload("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17");

// The data line of `payload`, written into a buffer of exactly the room the
// decoder asks for.
std::string LineOf(const ZelnarDecoder& decoder, const std::uint8_t* payload) {
  // The buffer is not terminated here; the string is built from its start and the end pointer that
  // WriteLine returns.
  char text[kZelnarLineCapacity];
  return {text, decoder.WriteLine(text, payload)};
}

// Expected layout: two status bytes, three wind words at 2, 4 and 6, the speed-of-sound word, the
// absolute temperature word, then one word per enabled input. In the counting payload bytes 2 and
// 3 are 0x0203 = 515, hence +05.15. The analogue texts fit 0.00061 per count rounded to four
// significant digits: bytes 10 and 11 are 0x0A0B = 2571, giving 1.56831 and the text +1.5680.
TEST(ZelnarDecoder, ColumnsAndOffsetsFollowTheSettings) {
  // Short names keep the flag arguments below readable as a table: X switches a flag on, o leaves
  // it off.
  constexpr bool o = false, X = true;
  struct {
    const char* name;
    Settings settings;
    std::vector<std::uint8_t> payload;
    const char* header;
    const char* line;
  } cases[] = {
      {"nothing found: three axis values", Settings(wfAxis), kCounting, "Sa,Sb,AX1,AX2,AX3,",
       "00,01,+05.15,+10.29,+15.43,"},
      {"UVW", Settings(wfUvw), Payload("FF FF FE AC 00 05 B1 E0"), "Sa,Sb,U,V,W,",
       "FF,FF,-03.40,+00.05,-200.00,"},
      {"polar", Settings(wfPolar), Payload("00 00 01 05 02 03 FF F6"), "Sa,Sb,Dir,Mag,W,",
       "00,00,261,05.15,-00.10,"},
      {"polar missing values: dashes in direction and magnitude only", Settings(wfPolar),
       Payload("00 00 B1 E0 B1 E0 B1 E0"), "Sa,Sb,Dir,Mag,W,", "00,00,---,---,-200.00,"},
      {"speed and sonic K both from bytes 8 and 9, absolute K at 10",
       Settings(wfAxis).Sos(X, X, o, o).AbsTemp(X, o, o), kCounting,
       "Sa,Sb,AX1,AX2,AX3,SoS,SonicT K,AbsT K,",
       "00,01,+05.15,+10.29,+15.43,020.57,020.57   025.71,"},
      {"sonic C as the last field ends in three spaces", Settings(wfAxis).Sos(o, o, X, o),
       kCounting, "Sa,Sb,AX1,AX2,AX3,SonicT C,", "00,01,+05.15,+10.29,+15.43,+020.57   "},
      {"the missing value in speed of sound and sonic temperatures is a number",
       Settings(wfAxis).Sos(X, X, X, o), Payload("00 00 00 00 00 00 00 00 B1 E0"),
       "Sa,Sb,AX1,AX2,AX3,SoS,SonicT K,SonicT C,",
       "00,00,+00.00,+00.00,+00.00,455.36,455.36   -200.00   "},
      {"SOSREP OFF: absolute temperature at 8, analogue from 10",
       Settings(wfAxis).Sos(o, o, o, X).AbsTemp(X, X, o).Inputs({X, o, o, o, o, o}), kCounting,
       "Sa,Sb,AX1,AX2,AX3,AbsT K,AbsT C,AIP1,",
       "00,01,+05.15,+10.29,+15.43,020.57,+020.57,+1.5680,"},
      {"ABSTEMP OFF: analogue from 10 behind the speed-of-sound word",
       Settings(wfAxis).AbsTemp(o, o, X).Inputs({X, o, o, o, o, o}), kCounting,
       "Sa,Sb,AX1,AX2,AX3,AIP1,", "00,01,+05.15,+10.29,+15.43,+1.5680,"},
      {"both OFF: analogue from 8",
       Settings(wfAxis).Sos(o, o, o, X).AbsTemp(o, o, X).Inputs({X, o, o, o, o, o}), kCounting,
       "Sa,Sb,AX1,AX2,AX3,AIP1,", "00,01,+05.15,+10.29,+15.43,+1.2550,"},
      {"inputs 2 and 5 take 12 and 14", Settings(wfAxis).Inputs({o, X, o, o, X, o}), kCounting,
       "Sa,Sb,AX1,AX2,AX3,AIP2,AIP5,", "00,01,+05.15,+10.29,+15.43,+1.8820,+2.1950,"},
      {"all six inputs, the sixth without a comma", Settings(wfAxis).Inputs({X, X, X, X, X, X}),
       kCounting, "Sa,Sb,AX1,AX2,AX3,AIP1,AIP2,AIP3,AIP4,AIP5,AIP6",
       "00,01,+05.15,+10.29,+15.43,+1.8820,+2.1950,+2.5090,+2.8220,+3.1360,+3.4500"},
      {"absolute temperatures: missing value as dashes", Settings(wfAxis).AbsTemp(X, X, o),
       Payload("00 00 00 00 00 00 00 00 00 00 B1 E0"), "Sa,Sb,AX1,AX2,AX3,AbsT K,AbsT C,",
       "00,00,+00.00,+00.00,+00.00,------,-------,"},
      {"every column at once",
       Settings(wfPolar).Sos(X, X, X, o).AbsTemp(X, X, o).Inputs({X, X, X, X, X, X}),
       Payload("FF FF FF FF FF FF 80 00 FF FF 80 00 80 00 80 00 80 00 80 00 80 00 80 00"),
       "Sa,Sb,Dir,Mag,W,SoS,SonicT K,SonicT C,AbsT K,AbsT C,AIP1,AIP2,AIP3,AIP4,AIP5,AIP6",
       "FF,FF,65535,655.35,-327.68,655.35,655.35   -000.01   327.68,-327.68,"
       "-19.9900,-19.9900,-19.9900,-19.9900,-19.9900,-19.9900"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ZelnarDecoder decoder(c.settings);
    EXPECT_EQ(decoder.Header(), c.header);
    EXPECT_EQ(LineOf(decoder, c.payload.data()), c.line);

    // The values one by one, as the table takes them: each is the text of
    // its column in the data line, in order, one per name of the header.
    const std::string line = c.line;
    // The same start works for header and line, since the two status bytes print as two hex digits
    // and a comma each.
    std::size_t at = 6;  // after "Sa,Sb,"
    std::size_t names = 0;
    // Counts the commas, one for each name that is followed by one.
    for (std::size_t comma = 0; (comma = decoder.Header().find(',', comma)) != std::string::npos;
         ++comma)
      ++names;
    // A header ending in AIP6 has no closing comma, so its last name is still uncounted: ten
    // commas there mean eleven names.
    if (decoder.Header().back() != ',') ++names;
    // The value count leaves out Sa and Sb, hence the 2. A failed ASSERT returns from the whole
    // test, so later cases are then not run.
    ASSERT_EQ(decoder.ValueCount() + 2, names);
    for (std::size_t index = 0; index < decoder.ValueCount(); ++index) {
      char text[32];
      // The filler shows up stray writes: a value may use at most 9 characters, and the rest must
      // still be '#' afterwards.
      std::memset(text, '#', sizeof text);
      const std::string value(text, decoder.WriteValue(text, index, c.payload.data()));
      EXPECT_EQ(std::string(text + 9, sizeof text - 9), std::string(sizeof text - 9, '#'))
          << "stored past its room, value " << index;
      ASSERT_EQ(line.compare(at, value.size(), value), 0) << "value " << index << ": " << value;
      // Moves past the value and then its separator, a comma or the three spaces behind a sonic
      // temperature, so that `at` stands on the next value.
      at += value.size();
      while (at < line.size() && (line[at] == ',' || line[at] == ' ')) ++at;
    }
    // Reaching the end proves that the line holds no text beyond the values.
    EXPECT_EQ(at, line.size());
  }
}

// The decoder writes its texts straight from the raw values; they must be
// the texts of the six forms for every raw value.
// A data line's value as a plain number: no "+", no leading zeros of the
// integer part but one, nothing for a missing value (dashes alone).
std::string Plain(std::string text) {
  // Must come before the sign is looked at, or "---" would be taken for a negative number. Empty
  // text also returns here, which makes reading text[0] below valid.
  if (text.find_first_not_of('-') == std::string::npos) return "";
  std::string sign = text[0] == '-' ? "-" : "";
  if (text[0] == '+' || text[0] == '-') text.erase(0, 1);
  // Stops when the next character is no digit, so one zero stays before the point: "000.05"
  // becomes "0.05", and "007" becomes "7". The cast is needed because isdigit is undefined for
  // negative char values.
  while (text.size() > 1 && text[0] == '0' && std::isdigit(static_cast<unsigned char>(text[1])))
    text.erase(0, 1);
  return sign + text;
}

TEST(ZelnarDecoder, PlainValuesAreTheLinesWithoutPadding) {
  // "-000.05" matters most: its sign must survive although the integer part is zero.
  const std::pair<const char*, const char*> cases[] = {
      {"+01.25", "1.25"},       {"007", "7"},   {"-003.40", "-3.40"}, {"+000.00", "0.00"},
      {"-000.05", "-0.05"},     {"100", "100"}, {"05.15", "5.15"},    {"+0.0031", "0.0031"},
      {"-10.3700", "-10.3700"}, {"---", ""},    {"-------", ""},
  };
  for (const auto& [line, plain] : cases) EXPECT_EQ(Plain(line), plain) << line;
}

TEST(ZelnarDecoder, WritesEveryFormOfEveryRawValue) {
  using enum ZelnarTextForm;
  // These settings give seven columns that use all six forms; the three-digit form comes twice, as
  // speed of sound, where 0xB1E0 is a number, and as absolute temperature, where it is missing.
  const ZelnarDecoder decoder{Settings(wfPolar)
                                  .Sos(true, false, true, false)
                                  .AbsTemp(true, false, false)
                                  .Inputs({true, false, false, false, false, false})};
  for (int raw = 0; raw <= 0xFFFF; ++raw) {
    auto bits = static_cast<std::uint16_t>(raw);
    const bool missing = bits == 0xB1E0;
    std::vector<std::uint8_t> payload;
    // Puts the same word in each slot, high byte first, so the expected line can be built from
    // `bits` alone.
    for (std::size_t i = 0; i < kZelnarPayloadSize / 2; ++i)
      payload.insert(payload.end(), {std::uint8_t(raw >> 8), std::uint8_t(raw)});
    // Six characters and the terminator, at most "FF,FF,", fit in 8.
    char status[8];
    std::snprintf(status, sizeof status, "%02X,%02X,", raw >> 8, raw & 0xFF);
    // The word 0xB1E0 turns into dashes in direction, magnitude and absolute temperature only. The
    // signed columns print it as -200.00 and speed of sound as 455.36.
    std::string expected = status + (missing ? "---" : ZelnarFormText(kDirection, bits)) + "," +
                           (missing ? "---" : ZelnarFormText(kMagnitude, bits)) + "," +
                           ZelnarFormText(kSignedComponent, bits) + "," +
                           ZelnarFormText(kThreeDigit, bits) + "," +
                           ZelnarFormText(kSignedThreeDigit, bits) + "   " +
                           (missing ? "------" : ZelnarFormText(kThreeDigit, bits)) + "," +
                           ZelnarFormText(kAnalogue, bits) + ",";
    ASSERT_EQ(LineOf(decoder, payload.data()), expected) << raw;
    // The table's values: the same without padding.
    std::string plain;
    for (std::size_t value = 0; value < decoder.ValueCount(); ++value) {
      char text[16];
      // The comma goes before each value, so a missing one leaves an empty field: for 0xB1E0 the
      // text starts ",,,-200.00,455.36".
      plain += "," + Plain({text, decoder.WriteValue(text, value, payload.data())});
    }
    char text[kZelnarLineCapacity];
    ASSERT_EQ(std::string(text, decoder.WritePlainValues(text, payload.data())), plain) << raw;
  }
}

// A value as a number is the number of its text in the data line, for every
// form and every raw value; the missing text is no number.
TEST(ZelnarDecoder, NumbersAreThoseOfTheTexts) {
  const ZelnarDecoder decoder{Settings(wfPolar)
                                  .Sos(true, false, true, false)
                                  .AbsTemp(true, false, false)
                                  .Inputs({true, false, false, false, false, false})};
  for (int raw = 0; raw <= 0xFFFF; ++raw) {
    std::vector<std::uint8_t> payload;
    for (std::size_t i = 0; i < kZelnarPayloadSize / 2; ++i)
      payload.insert(payload.end(), {std::uint8_t(raw >> 8), std::uint8_t(raw)});
    for (std::size_t value = 0; value < decoder.ValueCount(); ++value) {
      // Room for the longest value and the terminator that strtod needs; WriteValue returns the
      // position just behind its last character.
      char text[32];
      *decoder.WriteValue(text, value, payload.data()) = '\0';
      const double number = decoder.Number(value, payload.data());
      // Two dashes are needed to tell a missing value from a negative number such as -200.00.
      if (text[0] == '-' && text[1] == '-') {
        ASSERT_TRUE(std::isnan(number)) << raw << " " << value;
      } else {
        // The comparison is exact, without tolerance: Number must yield the very double that
        // strtod reads from the decimal text, so a scaling that differs in the last bit fails.
        ASSERT_EQ(number, std::strtod(text, nullptr)) << raw << " " << value << " " << text;
      }
    }
  }
}

// A value's number rises with its raw integer, in every form, as the
// explorer's envelope, which keeps raw integers, takes it to; the schema
// gives the number of each raw integer.
TEST(ZelnarDecoder, NumbersRiseWithTheRawIntegers) {
  // Two decoders are needed because one has a single wind form: the first brings the polar
  // columns, the second U, V and W and absolute temperature in Celsius.
  for (const ZelnarDecoder& decoder :
       {ZelnarDecoder{Settings(wfPolar)
                          .Sos(true, true, true, false)
                          .AbsTemp(true, false, false)
                          .Inputs({true, false, false, false, false, false})},
        ZelnarDecoder{Settings(wfUvw).Sos(false, true, false, true).AbsTemp(false, true, false)}}) {
    const RecordSchema schema = ZelnarSchema(decoder);
    for (std::size_t value = 0; value < decoder.ValueCount(); ++value) {
      std::vector<std::pair<std::int64_t, double>> numbers;
      for (int word = 0; word <= 0xFFFF; ++word) {
        std::uint8_t payload[kZelnarPayloadSize];
        for (std::size_t i = 0; i < kZelnarPayloadSize; i += 2) {
          payload[i] = static_cast<std::uint8_t>(word >> 8);
          payload[i + 1] = static_cast<std::uint8_t>(word);
        }
        const std::int64_t raw = decoder.Raw(value, payload);
        const double number = decoder.Number(value, payload);
        // Schema columns include the two status columns, so value 0 is column 2.
        const double of_raw = schema.NumberOf(value + 2, raw);
        // NaN is unequal to itself, so two missing results need their own check.
        ASSERT_TRUE(of_raw == number || (std::isnan(of_raw) && std::isnan(number)))
            << value << " " << word;
        const ValueColumn& column = schema.columns[value + 2];
        // A NaN is allowed only for the raw integer that the schema marks as missing. It is kept
        // out of `numbers`, since a comparison with NaN is false and would fail the order check
        // below.
        if (std::isnan(number))
          ASSERT_TRUE(column.has_missing && raw == column.missing) << value << " " << word;
        else
          numbers.emplace_back(raw, number);
      }
      // Words run from 0 to 0xFFFF, but signed columns go 0 to 32767 and then -32768 to -1, so the
      // pairs must be put in raw order first.
      std::sort(numbers.begin(), numbers.end());
      // Neighbours may be equal, as analogue values are rounded: at 0.00061 per count, 32766 and
      // 32767 give 19.98726 and 19.98787, both 19.99.
      for (std::size_t i = 1; i < numbers.size(); ++i)
        ASSERT_LE(numbers[i - 1].second, numbers[i].second)
            << "value " << value << ", raw " << numbers[i].first;
    }
  }
}

// The decoder stores no byte past the room it asks for, whatever the values.
TEST(ZelnarDecoder, TheLongestLineFitsItsRoom) {
  const ZelnarDecoder decoder{Settings(wfPolar)
                                  .Sos(true, true, true, false)
                                  .AbsTemp(true, true, false)
                                  .Inputs({true, true, true, true, true, true})};
  // The first payload yields the widest texts, with a five-digit direction and minus signs, 121
  // characters in all; the others try the lowest signed word and the missing word in each slot.
  for (const char* hex :
       {"FF FF FF FF FF FF 80 00 FF FF 80 00 80 00 80 00 80 00 80 00 80 00 80 00",
        "80 00 80 00 80 00 80 00 80 00 80 00 80 00 80 00 80 00 80 00 80 00 80 00",
        "B1 E0 B1 E0 B1 E0 B1 E0 B1 E0 B1 E0 B1 E0 B1 E0 B1 E0 B1 E0 B1 E0 B1 E0"}) {
    // The 32 extra bytes are a guard zone behind the promised room; a write beyond the end pointer
    // is caught there too.
    char text[kZelnarLineCapacity + 32];
    std::memset(text, '#', sizeof text);
    // The temporary payload lives until the end of this statement, which is enough because the
    // returned pointer points into `text`.
    const char* end = decoder.WriteLine(text, Payload(hex).data());
    EXPECT_LE(end - text, static_cast<std::ptrdiff_t>(kZelnarLineCapacity));
    EXPECT_EQ(std::string(text + kZelnarLineCapacity, 32), std::string(32, '#')) << hex;
  }
}

TEST(ZelnarDecoder, TakesItsSettingsFromTheConfigurationBuffer) {
  LineList buffer;
  // Twenty lines, empty but for two: index 8 enables only the sixth input and index 19 selects the
  // polar form.
  for (int line = 0; line < 20; ++line)
    buffer.Append(line == 19 ? "WINDREP POLAR UNCAL" : line == 8 ? "INPUT DDDDDE" : "");
  const ZelnarDecoder decoder(ReadZelnarSettings(buffer));
  EXPECT_EQ(decoder.Header(), "Sa,Sb,Dir,Mag,W,AIP6");
  // Disabled inputs take no room, so AIP6 is read from bytes 12 and 13: 0x0999 = 2457, times
  // 0.00061 is 1.49877, printed as +1.4990. The speed-of-sound and absolute temperature words
  // still occupy bytes 8 to 11 although neither has a column.
  EXPECT_EQ(LineOf(decoder, Payload("12 00 00 07 00 32 00 96 00 00 00 00 09 99").data()),
            "12,00,007,00.50,+01.50,+1.4990");
}

}  // namespace
