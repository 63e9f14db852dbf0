/*
 * Lays out one row of the hex view and maps between its columns and its bytes. RowText fills in
 * the characters, ByteOfColumn turns a column back into a byte index, and Shade finds the columns
 * a byte range covers, all from the same column constants.
 */
#include "inspection/hex_rows.h"

#include <algorithm>
#include <iterator>

namespace hex_rows {

// Columns 15, 16 and 17 all give byte 1, while column 60, the gap before the characters, gives -1.
int ByteOfColumn(int column) {
  // The space after a byte's digits counts as the byte's.
  if (column >= kHexColumn && column < kTextColumn - 1) return (column - kHexColumn) / 3;
  if (column >= kTextColumn && column < kRowColumns) return column - kTextColumn;
  return -1;
}

void RowText(std::int64_t row_start, const std::uint8_t* bytes, int count,
             char (&out)[kRowColumns]) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::fill(std::begin(out), std::end(out), ' ');
  // Widens from ten digits up to twelve as the offset needs; digits beyond the twelfth are not
  // drawn.
  int digits = 10;
  while (digits < kOffsetColumns && (row_start >> (4 * digits)) != 0) ++digits;
  for (int d = 0; d < digits; ++d) out[digits - 1 - d] = kDigits[(row_start >> (4 * d)) & 15];
  count = std::clamp(count, 0, kRowBytes);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = bytes[i];
    out[HexColumn(i)] = kDigits[byte >> 4];
    out[HexColumn(i) + 1] = kDigits[byte & 15];
    out[TextColumn(i)] = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
  }
}

// For row 16 and bytes 20 to 39, the range is clipped to indices 4 to 15, giving hex columns 24 to
// 58 and text columns 65 to 76.
ShadedColumns Shade(std::int64_t row_start, std::int64_t from, std::int64_t to) {
  const std::int64_t first = std::max(from, row_start) - row_start;
  const std::int64_t end = std::min(to, row_start + kRowBytes) - row_start;
  if (first >= end) return {};
  const auto a = static_cast<int>(first);
  const auto b = static_cast<int>(end);
  return {{HexColumn(a), HexColumn(b - 1) + 2}, {TextColumn(a), TextColumn(b)}};
}

}  // namespace hex_rows
