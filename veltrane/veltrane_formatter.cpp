#include "veltrane/veltrane_formatter.h"

#include <array>
#include <string_view>
#include <utility>

#include "veltrane/veltrane_columns.h"

namespace {

// The header line of the kind at `K`: its columns' ".log" names, "," between
// them.
template <std::size_t K>
constexpr std::size_t HeaderSize() {
  std::size_t size = kVeltraneKinds[K].columns.size() - 1;
  for (const VeltraneColumn* column : kVeltraneKinds[K].columns)
    size += std::string_view(column->LogName()).size();
  return size;
}

template <std::size_t K>
constexpr std::array<char, HeaderSize<K>()> kHeader = [] {
  std::array<char, HeaderSize<K>()> text{};
  std::size_t at = 0;
  for (const VeltraneColumn* column : kVeltraneKinds[K].columns) {
    if (at != 0) text[at++] = ',';
    for (char c : std::string_view(column->LogName())) text[at++] = c;
  }
  return text;
}();

// The ".log" text of the value at `I` of the kind at `K`, then ",".
template <std::size_t K, std::size_t I>
char* LineValue(char* out, const VeltraneMessage& message, const std::uint64_t* hundredths) {
  constexpr const VeltraneColumn* column = kVeltraneKinds[K].columns[I];
  out = WriteVeltraneText<VeltraneColumnIndex(column), column->log_form>(out, message, hundredths);
  *out = ',';
  return out + 1;
}

// The data line of a message of the kind at `K`, of the values at `I...`.
template <std::size_t K, std::size_t... I>
char* Line(char* out, const VeltraneMessage& message, std::index_sequence<I...>) {
  const std::uint64_t* const hundredths = HundredthsTexts();
  ((out = LineValue<K, I>(out, message, hundredths)), ...);
  return out;
}

}  // namespace

std::string_view VeltraneHeader(std::uint16_t kind) {
  return WithVeltraneKind(kind, [](auto k) {
    constexpr auto& header = kHeader<decltype(k)::value>;
    return std::string_view(header.data(), header.size());
  });
}

char* WriteVeltraneLine(char* out, const VeltraneMessage& message) {
  return WithVeltraneKind(message.kind, [&](auto k) {
    constexpr std::size_t kind = decltype(k)::value;
    return Line<kind>(out, message,
                      std::make_index_sequence<kVeltraneKinds[kind].columns.size()>{});
  });
}
