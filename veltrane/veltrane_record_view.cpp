#include "veltrane/veltrane_record_view.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "common/number_text.h"
#include "veltrane/veltrane_format.h"

namespace {

// The schema's columns, in order.
enum Field { kKind, kStatus, kDir, kMag, kU, kV, kW, kSos, kAn1, kAn2, kAn3, kAn4, kPrt };

char* Append(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The kind's name and the "," after it, in 16 bytes to copy whole, and its
// length.
struct KindField {
  char text[16];
  int size;
};

constexpr KindField kPolarField = {"polar,", 6};
constexpr KindField kUvwField = {"uvw,", 4};
constexpr KindField kPolarAnalogueField = {"polar_analogue,", 15};
constexpr KindField kUvwAnalogueField = {"uvw_analogue,", 13};

char* Append(char* out, const KindField& field) {
  std::memcpy(out, field.text, sizeof field.text);
  return out + field.size;
}

// The fields of a message of one kind from STATUS on, empty where the kind
// has none; the kind is a parameter so that a row takes one branch.
template <bool kPolar, bool kAnalogue>
char* Fields(char* out, const VeltraneMessage& message) {
  out = AppendDecimalSpilling(out, message.status);
  *out++ = ',';
  if constexpr (kPolar) {
    out = AppendDecimalSpilling(out, message.dir);
    *out++ = ',';
    out = AppendHundredthsSpilling(out, message.mag);
    out = Append(out, ",,,");
  } else {
    out = Append(out, ",,");
    out = AppendHundredthsSpilling(out, message.u);
    *out++ = ',';
    out = AppendHundredthsSpilling(out, message.v);
    *out++ = ',';
  }
  out = AppendHundredthsSpilling(out, message.w);
  *out++ = ',';
  out = AppendHundredthsSpilling(out, message.sos);
  if constexpr (kAnalogue) {
    for (std::int16_t raw : {message.an1, message.an2, message.an3, message.an4}) {
      *out++ = ',';
      out = AppendTenThousandthsSpilling(out, std::int32_t{raw} * 2);
    }
    *out++ = ',';
    return AppendHundredthsSpilling(out, message.prt);
  } else {
    return Append(out, ",,,,,");
  }
}

ValueColumn Column(const char* name, const char* unit, int decimals = 0, double scale = 1.0,
                   int channel = -1) {
  return {name, unit, scale, decimals, 0, false, 0, channel};
}

}  // namespace

const RecordSchema& VeltraneSchema() {
  // The plot shows one quantity per lane, whatever the message's kind.
  static const RecordSchema schema{
      &VeltraneFormat(),
      {Column("kind", ""), Column("STATUS", ""), Column("DIR", "degrees", 0, 1.0, 0),
       Column("MAG", "m/s", 2, 0.01, 1), Column("U", "m/s", 2, 0.01, 2),
       Column("V", "m/s", 2, 0.01, 3), Column("W", "m/s", 2, 0.01, 4),
       Column("SOS", "m/s", 2, 0.01, 5), Column("AN1", "V", 4, 0.0002),
       Column("AN2", "V", 4, 0.0002), Column("AN3", "V", 4, 0.0002), Column("AN4", "V", 4, 0.0002),
       Column("PRT", "°C", 2, 0.01)},
      nullptr,
      true,
      {}};
  return schema;
}

std::optional<std::int64_t> VeltraneRecordView::Raw(std::size_t index) const {
  const VeltraneMessage& m = message_;
  const bool polar = m.Polar();
  const bool analogue = m.Analogue();
  switch (index) {
    case kKind:
      return m.kind & 0xFF;
    case kStatus:
      return m.status;
    case kDir:
      return polar ? std::optional<std::int64_t>(m.dir) : std::nullopt;
    case kMag:
      return polar ? std::optional<std::int64_t>(m.mag) : std::nullopt;
    case kU:
      return polar ? std::nullopt : std::optional<std::int64_t>(m.u);
    case kV:
      return polar ? std::nullopt : std::optional<std::int64_t>(m.v);
    case kW:
      return m.w;
    case kSos:
      return m.sos;
    case kAn1:
    case kAn2:
    case kAn3:
    case kAn4: {
      const std::int16_t an[] = {m.an1, m.an2, m.an3, m.an4};
      return analogue ? std::optional<std::int64_t>(an[index - kAn1]) : std::nullopt;
    }
    case kPrt:
      return analogue ? std::optional<std::int64_t>(m.prt) : std::nullopt;
    default:
      return std::nullopt;
  }
}

void VeltraneRecordView::Raws(std::span<const std::size_t> columns, std::int64_t* raws) const {
  // Every field at once, then those asked for.
  std::int64_t out[kPrt + 1];
  const VeltraneMessage& m = message_;
  const bool polar = m.Polar();
  const bool analogue = m.Analogue();
  out[kKind] = m.kind & 0xFF;
  out[kStatus] = m.status;
  out[kDir] = polar ? m.dir : kNoRaw;
  out[kMag] = polar ? m.mag : kNoRaw;
  out[kU] = polar ? kNoRaw : m.u;
  out[kV] = polar ? kNoRaw : m.v;
  out[kW] = m.w;
  out[kSos] = m.sos;
  const std::int16_t an[] = {m.an1, m.an2, m.an3, m.an4};
  for (int i = 0; i < 4; ++i) out[kAn1 + i] = analogue ? an[i] : kNoRaw;
  out[kPrt] = analogue ? m.prt : kNoRaw;
  for (std::size_t column : columns) *raws++ = column <= kPrt ? out[column] : kNoRaw;
}

double VeltraneRecordView::Number(std::size_t index) const {
  double number;
  Numbers({&index, 1}, &number);
  return number;
}

void VeltraneRecordView::Numbers(std::span<const std::size_t> columns, double* numbers) const {
  // Every field at once, then those asked for. Hundredths and volts are
  // divided by a power of ten, so that they round as their decimal text
  // does.
  double out[kPrt + 1];
  const VeltraneMessage& m = message_;
  const double none = std::nan("");
  const bool polar = m.Polar();
  const bool analogue = m.Analogue();
  out[kKind] = m.kind & 0xFF;
  out[kStatus] = m.status;
  out[kDir] = polar ? m.dir : none;
  out[kMag] = polar ? m.mag / 100.0 : none;
  out[kU] = polar ? none : m.u / 100.0;
  out[kV] = polar ? none : m.v / 100.0;
  out[kW] = m.w / 100.0;
  out[kSos] = m.sos / 100.0;
  const std::int16_t an[] = {m.an1, m.an2, m.an3, m.an4};
  for (int i = 0; i < 4; ++i) out[kAn1 + i] = analogue ? an[i] * 2 / 10000.0 : none;
  out[kPrt] = analogue ? m.prt / 100.0 : none;
  for (std::size_t column : columns) *numbers++ = column <= kPrt ? out[column] : none;
}

char* VeltraneRecordView::WriteTableValuesSpilling(char* out) const {
  // The ".log"'s texts of a Veltrane message carry no padding: the table
  // writes them as they are.
  *out++ = ',';
  switch (message_.kind) {
    case kVeltranePolar:
      return Fields<true, false>(Append(out, kPolarField), message_);
    case kVeltraneUvw:
      return Fields<false, false>(Append(out, kUvwField), message_);
    case kVeltranePolarAnalogue:
      return Fields<true, true>(Append(out, kPolarAnalogueField), message_);
    default:
      return Fields<false, true>(Append(out, kUvwAnalogueField), message_);
  }
}
