#include <string_view>

#include "common/number_text.h"
#include "veltrane/veltrane.h"

namespace {

constexpr std::string_view kPolarHeader = "STATUS,DIR,MAG,W,SOS";
constexpr std::string_view kUvwHeader = "STATUS,U,V,W,SOS";
constexpr std::string_view kPolarAnalogueHeader = "STATUS,DIR,MAG,W,SOS,AN1,AN2,AN3,AN4,PRT";
constexpr std::string_view kUvwAnalogueHeader = "STATUS,U,V,W,SOS,AN1,AN2,AN3,AN4,PRT";

// A value in hundredths, as the picture "0.00", then ",".
char* Hundredths(char* out, std::int32_t raw) {
  out = AppendHundredthsFast(out, raw);
  *out = ',';
  return out + 1;
}

// An analogue input: raw times 2, in ten-thousandths, as "0.0000", then ",".
char* Analogue(char* out, std::int16_t raw) {
  out = AppendTenThousandthsFast(out, std::int32_t{raw} * 2);
  *out = ',';
  return out + 1;
}

}  // namespace

void TfrmVeltrane::FormatVeltraneRecord() {
  const bool polar = Kind == 0xB1B1 || Kind == 0xB3B3;
  const bool analogue = Kind == 0xB3B3 || Kind == 0xB4B4;
  if (HeaderPending) {
    main_.ReOutFile.Append(polar ? (analogue ? kPolarAnalogueHeader : kPolarHeader)
                                 : (analogue ? kUvwAnalogueHeader : kUvwHeader));
    HeaderPending = false;
  }
  // The longest line has 66 characters; the number writers may store up to
  // 8 bytes at a time, a little past the end of what they write.
  main_.ReOutFile.AppendWritten(80, [&](char* out) {
    out = AppendHex(out, Status, 4);
    *out++ = ',';
    if (polar) {
      out = AppendDecimal(out, Dir);
      *out++ = ',';
      out = Hundredths(out, Mag);
    } else {
      out = Hundredths(out, U);
      out = Hundredths(out, V);
    }
    out = Hundredths(out, W);
    out = Hundredths(out, Sos);
    if (analogue) {
      out = Analogue(out, An1);
      out = Analogue(out, An2);
      out = Analogue(out, An3);
      out = Analogue(out, An4);
      out = Hundredths(out, Prt);
    }
    return out;
  });
}
