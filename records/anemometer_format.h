#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "records/conversion_account.h"
#include "records/converter_outputs.h"
#include "records/record_cursor.h"
#include "records/record_schema.h"

// What an attempt of "Unknown" mode found in a file, for the formats tried
// after it to say whether the file is recognisably theirs all the same.
struct AttemptScan {
  bool begins_with_text_line = false;
  std::int64_t record_bytes = 0;
  std::int64_t file_bytes = 0;
};

// A count of a format's own that the accounts give by its key, and what it
// counts.
struct FormatCount {
  enum class Role {
    kDropped,  // records found and dropped in "Unknown" mode: "dropped:"
    kDamaged,  // damaged candidates: "damaged:", and in Damaged()
    kDetail,   // in the JSON account alone
  };
  const char* key;  // "damaged_messages": the JSON account's key
  Role role;
  const char* one;   // "message"
  const char* many;  // "messages"
  const char* what;  // " with a failed checksum"
};

// One kind of anemometer file: what it is called, how its files are told
// from others, and its converter. Each one is registered once (formats.h);
// the type lists, the "Unknown" rule, the hints and the accounts are read
// from the registry.
class AnemometerFormat {
 public:
  virtual ~AnemometerFormat() = default;

  // "Zelnar": the item of the windows' type selector, the account's
  // converter.
  virtual std::string Name() const = 0;
  // "zelnar": the command line's --type value and the JSON account's.
  virtual std::string Key() const = 0;
  // The open dialog's filter for its files ("Zelnar Binary files" of
  // "*.bny"); an empty pattern: none, only "All files".
  virtual std::string FilterName() const { return {}; }
  virtual std::string FilterPattern() const { return {}; }

  // Its records, in words: "Zelnar records" ("decoding Zelnar records"),
  // "no Zelnar frame" ("no Zelnar frame found"), and what its first bytes
  // show ("the file begins with a Zelnar configuration header").
  virtual std::string RecordsName() const = 0;
  virtual std::string NoRecordName() const = 0;
  virtual std::string ShownBy() const = 0;
  // How its ".log" begins ("Sa,Sb,").
  virtual std::string LogBeginning() const = 0;

  // Whether `first_bytes` (the first kKindProbeBytes of a file, or fewer)
  // show a file of this format.
  virtual bool Shows(std::span<const std::uint8_t> first_bytes) const = 0;

  // "Unknown" mode tries the formats in the order of their rank, lowest
  // first, each with its share of the progress by its cost.
  virtual int AttemptRank() const = 0;
  virtual int AttemptCost() const = 0;
  // Whether a file in which an earlier attempt found records, as `scan`
  // says, is recognisably of this format all the same: that attempt's
  // records are then dropped, and this format tried. The rule in words, for
  // the usage text ("a first line of text, messages covering under half of
  // it"); empty where there is none.
  virtual bool Claims(const AttemptScan& scan) const {
    (void)scan;
    return false;
  }
  virtual std::string ClaimRule() const { return {}; }

  // The counts of its own that it notes in an account.
  virtual std::span<const FormatCount> Counts() const { return {}; }

  // How its records of `schema` are found again in a file it converted;
  // none where they cannot be, and the explorer then shows no rows.
  virtual std::unique_ptr<RecordCursor> Cursor(const RecordSchema& schema) const {
    (void)schema;
    return nullptr;
  }

  // Converts the file at `path`: its lines to `outputs`, its figures to
  // `account` (started for this format), and returns the number of records
  // kept. Where `drop_records_if` is set and says so of what it found, its
  // records are dropped (noted under a kDropped count) and none kept.
  virtual std::int64_t Convert(
      const std::string& path, ConverterOutputs& outputs, ConversionAccount& account,
      const std::function<bool(const AttemptScan&)>& drop_records_if) const = 0;
};
