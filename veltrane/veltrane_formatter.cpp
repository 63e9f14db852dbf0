#include "veltrane/veltrane_formatter.h"

#include "common/number_text.h"

namespace {

constexpr std::string_view kPolarHeader = "STATUS,DIR,MAG,W,SOS";
constexpr std::string_view kUvwHeader = "STATUS,U,V,W,SOS";
constexpr std::string_view kPolarAnalogueHeader = "STATUS,DIR,MAG,W,SOS,AN1,AN2,AN3,AN4,PRT";
constexpr std::string_view kUvwAnalogueHeader = "STATUS,U,V,W,SOS,AN1,AN2,AN3,AN4,PRT";

// A value in hundredths, as the picture "0.00", then ",".
char* Hundredths(char* out, std::int32_t raw) {
  out = AppendHundredthsSpilling(out, raw);
  *out = ',';
  return out + 1;
}

// An analogue input: raw times 2, in ten-thousandths, as "0.0000", then ",".
char* Analogue(char* out, std::int16_t raw) {
  out = AppendTenThousandthsSpilling(out, std::int32_t{raw} * 2);
  *out = ',';
  return out + 1;
}

}  // namespace

std::string_view VeltraneHeader(std::uint16_t kind) {
  switch (kind) {
    case kVeltranePolar:
      return kPolarHeader;
    case kVeltranePolarAnalogue:
      return kPolarAnalogueHeader;
    case kVeltraneUvwAnalogue:
      return kUvwAnalogueHeader;
    default:
      return kUvwHeader;
  }
}

char* WriteVeltraneLine(char* out, const VeltraneMessage& message) {
  out = AppendHexWordSpilling(out, message.status);
  *out++ = ',';
  if (message.Polar()) {
    out = AppendDecimalSpilling(out, message.dir);
    *out++ = ',';
    out = Hundredths(out, message.mag);
  } else {
    out = Hundredths(out, message.u);
    out = Hundredths(out, message.v);
  }
  out = Hundredths(out, message.w);
  out = Hundredths(out, message.sos);
  if (message.Analogue()) {
    out = Analogue(out, message.an1);
    out = Analogue(out, message.an2);
    out = Analogue(out, message.an3);
    out = Analogue(out, message.an4);
    out = Hundredths(out, message.prt);
  }
  return out;
}
