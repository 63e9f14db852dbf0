#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/record_schema.h"
#include "zelnar/zelnar_framing.h"
#include "zelnar/zelnar_settings.h"
#include "zelnar/zelnar_text_forms.h"

// The room a data line needs: each column moves on by at most 8 bytes of
// text and 3 of separator but may write up to 12; two status bytes come
// first.
inline constexpr std::size_t kZelnarLineCapacity = 6 + 14 * 12;

// The tables the texts of the values are looked up in, built once per
// process: analogue texts of the magnitudes 0 to 32768, hundredths of the
// magnitudes below 65536.
struct ZelnarTextTables {
  const std::uint64_t* analogue = nullptr;
  const std::uint64_t* hundredths = nullptr;
};

// Turns Zelnar record payloads into output lines under one set of settings.
// The header line and the columns of the data line (offsets, text forms,
// separators) are worked out once, when the decoder is made.
class ZelnarDecoder final {
 public:
  explicit ZelnarDecoder(const TZelnarSettings& settings);

  // Writes the data line of the record in the 32-byte payload buffer: the
  // two status bytes as hex, then each value and its separator. Reads
  // offsets 0 to 23 only, whatever the record's length. The texts are those
  // of ZelnarFormText. Returns the end; stores up to kZelnarLineCapacity
  // bytes.
  char* WriteLine(char* out, const std::uint8_t* payload) const;

  // The header line: "Sa,Sb," and the name of each value, each name but
  // "AIP6" followed by ",".
  const std::string& Header() const { return header_; }
  // The schema of the records: the status bytes Sa and Sb, then the values
  // (the header's names with "_" for each space: "SonicT_C"), with their
  // units and scales. Its decoder is none: ZelnarRecordDecoder gives one.
  const RecordSchema& Schema() const { return schema_; }
  // The number of values after the two status bytes.
  std::size_t ValueCount() const { return column_count_; }
  // Writes value `index` of the record in `payload` as Decode writes it in
  // the data line, without its separator, the missing text ("---") included;
  // returns its end. Stores up to 9 bytes past `out`.
  char* WriteValue(char* out, std::size_t index, const std::uint8_t* payload) const;
  // Writes every value of the record, each after a ",", as a plain number:
  // the data line's digits and decimals without padding (no "+", no leading
  // zeros of the integer part but one), nothing for a missing value. Returns
  // the end; stores up to 12 bytes past the end of each value.
  char* WritePlainValues(char* out, const std::uint8_t* payload) const;
  // Value `index`'s raw 16-bit field, read signed where its text has a sign.
  std::int64_t Raw(std::size_t index, const std::uint8_t* payload) const {
    const Column& column = columns_[index];
    const auto word =
        static_cast<std::uint16_t>(payload[column.offset] << 8 | payload[column.offset + 1]);
    return column.is_signed ? std::int64_t{static_cast<std::int16_t>(word)} : std::int64_t{word};
  }
  // Where value `index`'s field lies in the payload buffer, and whether it
  // is read signed.
  std::size_t FieldOffset(std::size_t index) const { return columns_[index].offset; }
  bool FieldSigned(std::size_t index) const { return columns_[index].is_signed; }
  // Its number, as its text in the data line stands for it; NaN where that
  // is the missing text.
  double Number(std::size_t index, const std::uint8_t* payload) const;
  // The number of value `index` whose 16-bit field is `word`.
  double WordNumber(std::size_t index, std::uint16_t word) const;

 private:
  // One value of the data line after the two status bytes.
  struct Column {
    std::uint8_t offset = 0;  // of its big-endian 16-bit field
    ZelnarTextForm form = ZelnarTextForm::kDirection;
    bool is_signed = false;           // its text has a sign: its field is read signed
    std::uint8_t missing_length = 0;  // 0: the missing value is written as a number
    std::uint8_t separator_length = 0;
    char missing[8] = {};
    char separator[4] = {};
  };

  void AddColumn(int offset, ZelnarTextForm form, std::string_view missing,
                 std::string_view separator);

  std::string header_;
  RecordSchema schema_;
  std::array<Column, 14> columns_{};
  std::size_t column_count_ = 0;
  std::size_t first_analogue_ = 0;  // the analogue inputs' columns follow the others
  ZelnarTextTables texts_;
};
