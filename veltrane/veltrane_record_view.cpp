#include "veltrane/veltrane_record_view.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "veltrane/veltrane_columns.h"
#include "veltrane/veltrane_format.h"

namespace {

constexpr std::size_t kColumns = kVeltraneColumns.size();
using ColumnIndices = std::make_index_sequence<kColumns>;

// "," and the table's text of the value of the column at `C` of a message
// of the kind at `K`; "," alone where the kind has no such value.
template <std::size_t K, std::size_t C>
char* TableValue(char* out, const VeltraneMessage& message, const std::uint64_t* hundredths) {
  *out++ = ',';
  if constexpr (VeltraneKindHas(K, C))
    out = WriteVeltraneText<C, kVeltraneColumns[C]->table_form>(out, message, hundredths);
  return out;
}

// The table's values of a message of the kind at `K`: the kind's name,
// then a text for each column at `C...`.
template <std::size_t K, std::size_t... C>
char* TableValues(char* out, const VeltraneMessage& message, std::index_sequence<C...>) {
  constexpr std::string_view name = kVeltraneKinds[K].name;
  *out++ = ',';
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  const std::uint64_t* const hundredths = HundredthsTexts();
  ((out = TableValue<K, C>(out, message, hundredths)), ...);
  return out;
}

// The number of the column at `C` of a message of the kind at `K`.
template <std::size_t K, std::size_t C>
double Number(const VeltraneMessage& message) {
  if constexpr (VeltraneKindHas(K, C))
    return VeltraneNumber<C>(message);
  else
    return std::nan("");
}

// The numbers of a message of the kind at `K`: the kind's, then those of
// the columns at `C...`.
template <std::size_t K, std::size_t... C>
void Numbers(const VeltraneMessage& message, double* out, std::index_sequence<C...>) {
  out[0] = message.kind & 0xFF;
  ((out[1 + C] = Number<K, C>(message)), ...);
}

// The raw integer of the column at `C` of a message of the kind at `K`.
template <std::size_t K, std::size_t C>
std::int64_t RawOf(const VeltraneMessage& message) {
  if constexpr (VeltraneKindHas(K, C))
    return kVeltraneColumns[C]->Raw(message);
  else
    return kNoRaw;
}

// The raw integers of a message of the kind at `K`: the kind's, then those
// of the columns at `C...`.
template <std::size_t K, std::size_t... C>
void Raws(const VeltraneMessage& message, std::int64_t* out, std::index_sequence<C...>) {
  out[0] = message.kind & 0xFF;
  ((out[1 + C] = RawOf<K, C>(message)), ...);
}

}  // namespace

const RecordSchema& VeltraneSchema() {
  // The plot shows one quantity per lane, whatever the message's kind.
  static const RecordSchema schema = [] {
    RecordSchema made{&VeltraneFormat(), {{"kind", ""}}, nullptr, true, {}};
    for (const VeltraneKind& kind : kVeltraneKinds)
      made.columns[0].labels.push_back({kind.word & 0xFF, kind.name});
    for (std::size_t c = 0; c < kColumns; ++c) {
      const VeltraneColumn* column = kVeltraneColumns[c];
      made.columns.push_back({column->name, column->unit, column->scale, column->decimals, 0,
                              column->has_missing, column->missing, column->channel});
      for (std::size_t kind = 0; kind < kVeltraneKinds.size(); ++kind)
        if (!VeltraneKindHas(kind, c)) made.columns.back().in_every_record = false;
    }
    return made;
  }();
  return schema;
}

std::optional<std::int64_t> VeltraneRecordView::Raw(std::size_t index) const {
  if (index == 0) return message_.kind & 0xFF;
  if (index > kColumns) return std::nullopt;
  const std::size_t column = index - 1;
  return WithVeltraneKind(message_.kind, [&](auto k) -> std::optional<std::int64_t> {
    if (!VeltraneKindHas(decltype(k)::value, column)) return std::nullopt;
    return kVeltraneColumns[column]->Raw(message_);
  });
}

void VeltraneRecordView::Raws(std::span<const std::size_t> columns, std::int64_t* raws) const {
  // Every value at once, then those asked for.
  std::int64_t all[1 + kColumns];
  WithVeltraneKind(message_.kind,
                   [&](auto k) { ::Raws<decltype(k)::value>(message_, all, ColumnIndices{}); });
  for (std::size_t column : columns) *raws++ = column <= kColumns ? all[column] : kNoRaw;
}

double VeltraneRecordView::Number(std::size_t index) const {
  double number;
  Numbers({&index, 1}, &number);
  return number;
}

void VeltraneRecordView::Numbers(std::span<const std::size_t> columns, double* numbers) const {
  // Every value at once, then those asked for.
  double all[1 + kColumns];
  WithVeltraneKind(message_.kind,
                   [&](auto k) { ::Numbers<decltype(k)::value>(message_, all, ColumnIndices{}); });
  const double none = std::nan("");
  for (std::size_t column : columns) *numbers++ = column <= kColumns ? all[column] : none;
}

char* VeltraneRecordView::WriteTableValuesSpilling(char* out) const {
  return WithVeltraneKind(message_.kind, [&](auto k) {
    return TableValues<decltype(k)::value>(out, message_, ColumnIndices{});
  });
}

void VeltraneRecordBatch::Raws(std::span<const std::size_t> columns, std::int64_t* out) const {
  // A column at a time: its field and the kinds that have it looked up
  // once, each message's kind once.
  std::uint8_t kinds[kMost];
  for (std::size_t i = 0; i < Count(); ++i)
    kinds[i] = static_cast<std::uint8_t>(
        WithVeltraneKind(messages_[i].kind, [](auto k) { return decltype(k)::value; }));
  const std::size_t stride = columns.size();
  for (std::size_t k = 0; k < stride; ++k) {
    std::int64_t* to = out + k;
    const std::size_t index = columns[k];
    if (index == 0 || index > kColumns) {
      for (std::size_t i = 0; i < Count(); ++i)
        to[i * stride] = index == 0 ? messages_[i].kind & 0xFF : kNoRaw;
      continue;
    }
    const VeltraneColumn& column = *kVeltraneColumns[index - 1];
    bool has[kVeltraneKinds.size()];
    for (std::size_t kind = 0; kind < kVeltraneKinds.size(); ++kind)
      has[kind] = VeltraneKindHas(kind, index - 1);
    if (column.Signed())
      for (std::size_t i = 0; i < Count(); ++i)
        to[i * stride] = has[kinds[i]] ? messages_[i].*column.signed_word : kNoRaw;
    else
      for (std::size_t i = 0; i < Count(); ++i)
        to[i * stride] = has[kinds[i]] ? messages_[i].*column.word : kNoRaw;
  }
}
