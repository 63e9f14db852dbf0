#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/main_state.h"
#include "zelnar/zelnar_framing.h"
#include "zelnar/zelnar_settings.h"
#include "zelnar/zelnar_text_forms.h"

// Turns Zelnar record payloads into output lines under one set of settings.
// The header line and the columns of the data line (offsets, text forms,
// separators) are worked out once, when the decoder is made.
class ZelnarDecoder {
 public:
  explicit ZelnarDecoder(const TZelnarSettings& settings);

  // Decodes the record in the 32-byte payload buffer: sets ZelnarHeaderLine,
  // appends it while ZelnarHeaderPending (then clears that), appends the
  // data line to ReOutFile and adds 1 to RecordCount. Reads offsets 0 to 23
  // only, whatever the record's length. The texts are those of ZelnarFormText.
  void Decode(MainState& main, const std::uint8_t* payload) const;

  // The header line: "Sa,Sb," and the name of each value, each name but
  // "AIP6" followed by ",".
  const std::string& Header() const { return header_; }
  // The number of values after the two status bytes.
  std::size_t ValueCount() const { return column_count_; }
  // Writes value `index` of the record in `payload` as Decode writes it in
  // the data line, without its separator, the missing text ("---") included;
  // returns its end. Stores up to 9 bytes past `out`.
  char* WriteValue(char* out, std::size_t index, const std::uint8_t* payload) const;

 private:
  // One value of the data line after the two status bytes.
  struct Column {
    std::uint8_t offset = 0;  // of its big-endian 16-bit field
    ZelnarTextForm form = ZelnarTextForm::kDirection;
    std::uint8_t missing_length = 0;  // 0: the missing value is written as a number
    std::uint8_t separator_length = 0;
    char missing[8] = {};
    char separator[4] = {};
  };

  void AddColumn(int offset, ZelnarTextForm form, std::string_view missing,
                 std::string_view separator);

  std::string header_;
  std::array<Column, 14> columns_{};
  std::size_t column_count_ = 0;
  const std::uint64_t* analogue_texts_;  // of the magnitudes 0 to 32768, built once per process
};

// Decodes one record with the settings read afresh from ReBuffer, as
// ZelnarDecoder::Decode does (payload: the reader's 32-byte buffer).
void DecodeZelnarRecord(MainState& main, const std::uint8_t* payload);
