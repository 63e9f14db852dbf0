#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/number_text.h"
#include "veltrane/veltrane_message.h"

// The one description of the values of Veltrane messages: each column's
// name, unit, field, scale, missing value and plot lane, with its text in
// the ".log" and in the table, and the columns of each kind. The schema, the
// ".log"'s header and data lines and the table's texts are all made from it;
// the writers are instantiated per kind from it at compile time.

// How a value is written.
enum class VeltraneForm : std::uint8_t {
  kHexWord,  // the 16 bits as four upper-case hex digits: "00A5"
  kNumber,   // raw x scale with the column's decimals, at least one integer
             // digit, "-" before a negative value: "275", "-0.12", "2.5000"
};

// One value of a Veltrane message.
struct VeltraneColumn {
  // Its name in the table, the schema and every output but the ".log": the
  // name that the quantity has whichever instrument measured it ("Dir").
  const char* name = "";
  // Its name in the ".log"'s header, where that differs ("DIR"): the
  // ".log" keeps the header that it has always had.
  const char* log_name = nullptr;
  const char* unit = "";
  // What it is, in words.
  const char* quantity = "";
  // The message's field that holds its raw integer: one of the two, read
  // unsigned or signed.
  std::uint16_t VeltraneMessage::*word = nullptr;
  std::int16_t VeltraneMessage::*signed_word = nullptr;
  // The number a raw integer stands for: raw x scale, written with
  // `decimals` decimals (0, 2 or 4); scale x 10^decimals is a whole number.
  double scale = 1.0;
  int decimals = 0;
  bool has_missing = false;
  std::int64_t missing = 0;
  int channel = -1;  // the explorer plot's lane, -1 for none
  VeltraneForm log_form = VeltraneForm::kNumber;
  VeltraneForm table_form = VeltraneForm::kNumber;

  constexpr const char* LogName() const { return log_name ? log_name : name; }
  constexpr bool Signed() const { return signed_word != nullptr; }
  constexpr std::int32_t Raw(const VeltraneMessage& message) const {
    return Signed() ? std::int32_t{message.*signed_word} : std::int32_t{message.*word};
  }
  // The units of the last decimal that one raw step is worth: raw x scale x
  // 10^decimals.
  constexpr std::int32_t UnitsPerRaw() const {
    double units = scale;
    for (int i = 0; i < decimals; ++i) units *= 10;
    return static_cast<std::int32_t>(units + 0.5);
  }
};

// The columns. The hundredths and the analogue volts are exact decimals of
// the raw integer, so that their texts round nothing.
inline constexpr VeltraneColumn kVeltraneStatus{.name = "STATUS",
                                                .quantity = "status word",
                                                .word = &VeltraneMessage::status,
                                                .log_form = VeltraneForm::kHexWord};
inline constexpr VeltraneColumn kVeltraneDir{.name = "Dir",
                                             .log_name = "DIR",
                                             .unit = "degrees",
                                             .quantity = "wind direction in the instrument's frame",
                                             .word = &VeltraneMessage::dir,
                                             .channel = 0};
inline constexpr VeltraneColumn kVeltraneMag{.name = "Mag",
                                             .log_name = "MAG",
                                             .unit = "m/s",
                                             .quantity = "horizontal wind speed",
                                             .word = &VeltraneMessage::mag,
                                             .scale = 0.01,
                                             .decimals = 2,
                                             .channel = 1};
inline constexpr VeltraneColumn kVeltraneU{.name = "U",
                                           .unit = "m/s",
                                           .quantity = "wind component U in the instrument's frame",
                                           .signed_word = &VeltraneMessage::u,
                                           .scale = 0.01,
                                           .decimals = 2,
                                           .channel = 2};
inline constexpr VeltraneColumn kVeltraneV{.name = "V",
                                           .unit = "m/s",
                                           .quantity = "wind component V in the instrument's frame",
                                           .signed_word = &VeltraneMessage::v,
                                           .scale = 0.01,
                                           .decimals = 2,
                                           .channel = 3};
inline constexpr VeltraneColumn kVeltraneW{.name = "W",
                                           .unit = "m/s",
                                           .quantity = "wind component W in the instrument's frame",
                                           .signed_word = &VeltraneMessage::w,
                                           .scale = 0.01,
                                           .decimals = 2,
                                           .channel = 4};
inline constexpr VeltraneColumn kVeltraneSos{.name = "SoS",
                                             .log_name = "SOS",
                                             .unit = "m/s",
                                             .quantity = "speed of sound",
                                             .word = &VeltraneMessage::sos,
                                             .scale = 0.01,
                                             .decimals = 2,
                                             .channel = 5};
// An analogue input: raw x 2 in ten-thousandths of a volt.
constexpr VeltraneColumn VeltraneAnalogue(const char* name, const char* quantity,
                                          std::int16_t VeltraneMessage::*field) {
  return {.name = name,
          .unit = "V",
          .quantity = quantity,
          .signed_word = field,
          .scale = 0.0002,
          .decimals = 4};
}
inline constexpr VeltraneColumn kVeltraneAn1 =
    VeltraneAnalogue("AN1", "analogue input 1", &VeltraneMessage::an1);
inline constexpr VeltraneColumn kVeltraneAn2 =
    VeltraneAnalogue("AN2", "analogue input 2", &VeltraneMessage::an2);
inline constexpr VeltraneColumn kVeltraneAn3 =
    VeltraneAnalogue("AN3", "analogue input 3", &VeltraneMessage::an3);
inline constexpr VeltraneColumn kVeltraneAn4 =
    VeltraneAnalogue("AN4", "analogue input 4", &VeltraneMessage::an4);
inline constexpr VeltraneColumn kVeltranePrt{
    .name = "PRT",
    .unit = "°C",
    .quantity = "temperature of the platinum resistance thermometer",
    .signed_word = &VeltraneMessage::prt,
    .scale = 0.01,
    .decimals = 2};

// The table's columns after the kind: those of every kind, in this order.
inline constexpr std::array<const VeltraneColumn*, 12> kVeltraneColumns = {
    &kVeltraneStatus, &kVeltraneDir, &kVeltraneMag, &kVeltraneU,   &kVeltraneV,   &kVeltraneW,
    &kVeltraneSos,    &kVeltraneAn1, &kVeltraneAn2, &kVeltraneAn3, &kVeltraneAn4, &kVeltranePrt};

// One kind of message: its kind word, its name in the table, and its
// columns in the order of its ".log" line.
struct VeltraneKind {
  std::uint16_t word = 0;
  const char* name = "";
  std::span<const VeltraneColumn* const> columns;
};

inline constexpr const VeltraneColumn* kVeltranePolarColumns[] = {
    &kVeltraneStatus, &kVeltraneDir, &kVeltraneMag, &kVeltraneW, &kVeltraneSos};
inline constexpr const VeltraneColumn* kVeltraneUvwColumns[] = {
    &kVeltraneStatus, &kVeltraneU, &kVeltraneV, &kVeltraneW, &kVeltraneSos};
inline constexpr const VeltraneColumn* kVeltranePolarAnalogueColumns[] = {
    &kVeltraneStatus, &kVeltraneDir, &kVeltraneMag, &kVeltraneW,   &kVeltraneSos,
    &kVeltraneAn1,    &kVeltraneAn2, &kVeltraneAn3, &kVeltraneAn4, &kVeltranePrt};
inline constexpr const VeltraneColumn* kVeltraneUvwAnalogueColumns[] = {
    &kVeltraneStatus, &kVeltraneU,   &kVeltraneV,   &kVeltraneW,   &kVeltraneSos,
    &kVeltraneAn1,    &kVeltraneAn2, &kVeltraneAn3, &kVeltraneAn4, &kVeltranePrt};

// The kinds; a word of none of them is taken as the last.
inline constexpr std::array<VeltraneKind, 4> kVeltraneKinds = {{
    {kVeltranePolar, "polar", kVeltranePolarColumns},
    {kVeltraneUvw, "uvw", kVeltraneUvwColumns},
    {kVeltranePolarAnalogue, "polar_analogue", kVeltranePolarAnalogueColumns},
    {kVeltraneUvwAnalogue, "uvw_analogue", kVeltraneUvwAnalogueColumns},
}};

// Whether `a` and `b` are one column. By their names, which differ: the
// addresses of two objects are no constant to every compiler (GCC's address
// sanitizer keeps them apart).
constexpr bool SameVeltraneColumn(const VeltraneColumn* a, const VeltraneColumn* b) {
  return std::string_view(a->name) == std::string_view(b->name);
}

// Whether the kind at `kind` (of kVeltraneKinds) has the column at `column`
// (of kVeltraneColumns).
constexpr bool VeltraneKindHas(std::size_t kind, std::size_t column) {
  for (const VeltraneColumn* own : kVeltraneKinds[kind].columns)
    if (SameVeltraneColumn(own, kVeltraneColumns[column])) return true;
  return false;
}

// The index in kVeltraneColumns of `column`.
constexpr std::size_t VeltraneColumnIndex(const VeltraneColumn* column) {
  std::size_t index = 0;
  while (!SameVeltraneColumn(kVeltraneColumns[index], column)) ++index;
  return index;
}

// The widest text of a column in `form`.
constexpr int VeltraneWidestText(const VeltraneColumn& column, VeltraneForm form) {
  if (form == VeltraneForm::kHexWord) return 4;
  std::int64_t magnitude = std::int64_t{column.Signed() ? 32768 : 65535} * column.UnitsPerRaw();
  int digits = 1;
  while (magnitude >= 10) magnitude /= 10, ++digits;
  if (digits < column.decimals + 1) digits = column.decimals + 1;
  return digits + (column.decimals > 0 ? 1 : 0) + (column.Signed() ? 1 : 0);
}

// The room the ".log"'s data line of any kind needs: each value at its
// widest and a "," after it, and the 8 bytes that a number writer may store
// past the end of the last value.
constexpr std::size_t VeltraneLineRoom() {
  std::size_t room = 0;
  for (const VeltraneKind& kind : kVeltraneKinds) {
    std::size_t size = 0;
    for (const VeltraneColumn* column : kind.columns)
      size += static_cast<std::size_t>(VeltraneWidestText(*column, column->log_form)) + 1;
    if (size - 1 + 8 > room) room = size - 1 + 8;
  }
  return room;
}

// What the writers take for granted of the description.
static_assert([] {
  for (const VeltraneColumn* column : kVeltraneColumns) {
    // Every 16-bit value has a text: none stands for a missing value.
    if (column->has_missing) return false;
    if ((column->word == nullptr) == (column->signed_word == nullptr)) return false;
    if (column->decimals != 0 && column->decimals != 2 && column->decimals != 4) return false;
    // raw x scale is an exact decimal of `decimals` decimals.
    double units = column->scale;
    for (int i = 0; i < column->decimals; ++i) units *= 10;
    const double off = units - column->UnitsPerRaw();
    if (off > 1e-9 || off < -1e-9 || column->UnitsPerRaw() < 1) return false;
    // Whole numbers are written as unsigned 16-bit values, the others as
    // units below 100000.
    if (column->decimals == 0 && (column->Signed() || column->UnitsPerRaw() != 1)) return false;
    if (std::int64_t{column->Signed() ? 32768 : 65535} * column->UnitsPerRaw() >= 100000)
      return false;
  }
  // The columns are told apart by their names.
  for (std::size_t i = 0; i < kVeltraneColumns.size(); ++i)
    for (std::size_t j = i + 1; j < kVeltraneColumns.size(); ++j)
      if (SameVeltraneColumn(kVeltraneColumns[i], kVeltraneColumns[j])) return false;
  // Each kind's columns are among the table's.
  for (const VeltraneKind& kind : kVeltraneKinds)
    for (const VeltraneColumn* own : kind.columns) {
      bool listed = false;
      for (const VeltraneColumn* column : kVeltraneColumns)
        listed = listed || SameVeltraneColumn(column, own);
      if (!listed) return false;
    }
  return true;
}());

// Calls `use` with std::integral_constant<std::size_t, K>, K the index in
// kVeltraneKinds of the kind whose word is `word`, and returns what it
// returns: one branch per message, the kind's writers then fixed.
template <std::size_t K = 0, class Use>
decltype(auto) WithVeltraneKind(std::uint16_t word, Use&& use) {
  if constexpr (K + 1 == kVeltraneKinds.size()) {
    return use(std::integral_constant<std::size_t, K>{});
  } else {
    if (word == kVeltraneKinds[K].word) return use(std::integral_constant<std::size_t, K>{});
    return WithVeltraneKind<K + 1>(word, std::forward<Use>(use));
  }
}

// Writes the value of the column at `C` (of kVeltraneColumns) of `message`
// in `form`, hundredths from `hundredths` (HundredthsTexts). Returns the
// end; like the "...Spilling" writers, it may store up to 8 bytes past it.
template <std::size_t C, VeltraneForm form>
char* WriteVeltraneText(char* out, const VeltraneMessage& message,
                        const std::uint64_t* hundredths) {
  constexpr const VeltraneColumn& column = *kVeltraneColumns[C];
  const std::int32_t raw = column.Raw(message);
  if constexpr (form == VeltraneForm::kHexWord) {
    return AppendHexWordSpilling(out, static_cast<std::uint16_t>(raw));
  } else if constexpr (column.decimals == 0) {
    return AppendDecimalSpilling(out, static_cast<std::uint16_t>(raw));
  } else if constexpr (column.decimals == 2 && column.UnitsPerRaw() == 1) {
    // The texts of AppendHundredthsSpilling, looked up inline.
    if constexpr (column.Signed())
      return AppendSignedHundredths(out, static_cast<std::int16_t>(raw), hundredths);
    else
      return AppendHundredths(out, static_cast<std::uint16_t>(raw), hundredths);
  } else if constexpr (column.decimals == 2) {
    return AppendHundredthsSpilling(out, raw * column.UnitsPerRaw());
  } else {
    return AppendTenThousandthsSpilling(out, raw * column.UnitsPerRaw());
  }
}

// The number of the value of the column at `C` of `message`, as its text
// in the table stands for it: units of the last decimal divided by a power
// of ten, which rounds as the decimal text does.
template <std::size_t C>
double VeltraneNumber(const VeltraneMessage& message) {
  constexpr const VeltraneColumn& column = *kVeltraneColumns[C];
  constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  return static_cast<double>(column.Raw(message) * column.UnitsPerRaw()) / kPowers[column.decimals];
}
