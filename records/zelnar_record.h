#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The columns that a Zelnar file's settings give its records: the header
// line's names and the text of each value.
class ZelnarLayout {
 public:
  virtual ~ZelnarLayout() = default;
  // The header line: "Sa,Sb," and the name of each value.
  virtual const std::string& Header() const = 0;
  // The number of values after the two status bytes.
  virtual std::size_t ValueCount() const = 0;
  // Writes value `index` of the record in `payload` as the data line holds
  // it, without its separator; returns its end. Stores up to 9 bytes past
  // `out`.
  virtual char* WriteValue(char* out, std::size_t index, const std::uint8_t* payload) const = 0;
  // Writes every value of the record, each after a ",", as a plain number:
  // the data line's digits and decimals without padding (no "+", no leading
  // zeros of the integer part but one), nothing for a missing value. Returns
  // the end; stores up to 12 bytes past the end of each value.
  virtual char* WritePlainValues(char* out, const std::uint8_t* payload) const = 0;
  // Value `index` of the record in `payload` as the number its text in the
  // data line stands for; NaN where that is the missing text.
  virtual float Number(std::size_t index, const std::uint8_t* payload) const = 0;
  // A copy that outlives the conversion whose settings gave this layout.
  virtual std::unique_ptr<ZelnarLayout> Clone() const = 0;
};

// One decoded Zelnar record: where its frame began in the file (normally on
// its separator), the frame's length in bytes, and the 32-byte payload
// buffer it was decoded from, valid while the record is handed on.
struct ZelnarRecord {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  const std::uint8_t* payload = nullptr;
};
