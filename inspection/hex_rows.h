#pragma once

#include <cstdint>

// The layout of a hex view of a file's bytes, 16 a row, in character
// columns of a fixed-pitch font: the row's offset, the bytes' two hex
// digits each followed by a space, a space, and the bytes' characters.
namespace hex_rows {

inline constexpr int kRowBytes = 16;
inline constexpr int kOffsetColumns = 12;
inline constexpr int kHexColumn = kOffsetColumns;
inline constexpr int kTextColumn = kHexColumn + kRowBytes * 3 + 1;
inline constexpr int kRowColumns = kTextColumn + kRowBytes;

// The column of the first hex digit, and of the character, of byte `index`
// of a row.
constexpr int HexColumn(int index) { return kHexColumn + index * 3; }
constexpr int TextColumn(int index) { return kTextColumn + index; }

// The byte of a row drawn at `column` (its hex digits and the space after
// them, or its character), as its index in the row; -1 for the offset and
// the space before the characters.
int ByteOfColumn(int column);

// Writes the row of `count` bytes (at most kRowBytes) from file offset
// `row_start` into `out`, kRowColumns characters: the offset in at least
// ten upper-case hex digits, then the bytes, blanks past the last.
void RowText(std::int64_t row_start, const std::uint8_t* bytes, int count,
             char (&out)[kRowColumns]);

// Columns `first` to `end - 1` of a row; empty when first >= end.
struct ColumnSpan {
  int first = 0;
  int end = 0;
  bool Empty() const { return first >= end; }
};

// Where the bytes `from` to `to - 1` meet the row from `row_start`: the
// columns of their hex digits (with the spaces between them, not the one
// after the last) and of their characters; both empty where they miss it.
struct ShadedColumns {
  ColumnSpan hex;
  ColumnSpan text;
};
ShadedColumns Shade(std::int64_t row_start, std::int64_t from, std::int64_t to);

}  // namespace hex_rows
