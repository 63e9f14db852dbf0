/*
 * Implements a complete small format: a converter, a view of one record, and a cursor that reads
 * records again. Convert slides a four-byte window over the file, moving on by four bytes after a
 * good record and by one byte otherwise, and passes each good record to the log and, where there
 * is one, to the sink. TestRecord does the halving for both ways of reading. The cursor leans on
 * the stretches it is told of and does not test the complement again.
 */
#include "tests/formats/test_format.h"

#include <charconv>
#include <memory>

#include "records/file_conversion.h"
#include "records/record_schema.h"

namespace {

constexpr std::uint8_t kMark = 0xC7;
constexpr std::int64_t kLength = 4;
constexpr char kBadRecords[] = "bad_test_records";
constexpr FormatCount kCounts[] = {
    {kBadRecords, FormatCount::Role::kDamaged, "record", "records", " with a bad complement"}};

class TestRecord final : public RecordView {
 public:
  TestRecord(std::int64_t offset, std::uint8_t value)
      : RecordView(offset, kLength), value_(value) {}
  std::optional<std::int64_t> Raw(std::size_t) const override { return value_; }
  double Number(std::size_t) const override { return value_ / 2.0; }
  // Writes a comma and the value with one decimal, and returns the new end. 5 gives ",2.5": 5 / 2
  // is 2 in integers, and an odd value adds the half.
  char* WriteTableValuesSpilling(char* out) const override {
    *out++ = ',';
    out = std::to_chars(out, out + 8, value_ / 2).ptr;
    *out++ = '.';
    *out++ = value_ % 2 ? '5' : '0';
    return out;
  }

 private:
  std::uint8_t value_;
};

// Reads the records again one after the other, stepping over the
// stretches between them.
class TestCursor final : public RecordCursor {
 public:
  void Read(InputFile& input, RecordPlace, std::int64_t offset, std::span<const std::uint8_t>,
            const std::function<std::int64_t(std::int64_t)>& stretch_at,
            const std::function<bool(const RecordView&)>& use) const override {
    std::uint8_t bytes[kLength];
    for (std::int64_t at = offset;; at += kLength) {
      while (const std::int64_t stretch = stretch_at(at)) at += stretch;
      // A short read, as at the end of the file, ends the walk without an error.
      if (input.ReadAt(at, bytes, kLength) != kLength || bytes[0] != kMark) return;
      if (!use(TestRecord(at, bytes[2]))) return;
    }
  }
};

class Test final : public AnemometerFormat {
 public:
  std::string Name() const override { return "Test"; }
  std::string Key() const override { return "test"; }
  std::string RecordsName() const override { return "test records"; }
  std::string NoRecordName() const override { return "no test record"; }
  std::string ShownBy() const override { return "begins with a test mark"; }
  std::string LogBeginning() const override { return "T\r\n"; }
  bool Shows(std::span<const std::uint8_t> first_bytes) const override {
    return first_bytes.size() >= 2 && first_bytes[0] == kMark && first_bytes[1] == kMark;
  }
  int AttemptRank() const override { return 2; }
  int AttemptCost() const override { return 1; }
  std::span<const FormatCount> Counts() const override { return kCounts; }

  std::unique_ptr<RecordCursor> Cursor(const RecordSchema&) const override {
    return std::make_unique<TestCursor>();
  }

  std::int64_t Convert(const std::string& path, ConverterOutputs& outputs,
                       ConversionAccount& account,
                       const std::function<bool(const AttemptScan&)>&) const override {
    FileConversion conversion(path, outputs, account, *this);
    RecordSchema schema;
    schema.format = this;
    schema.columns = {{"T", "K", 0.5, 1}};
    schema.columns[0].channel = 0;
    if (outputs.sink) outputs.sink->Begin(schema);
    if (!conversion.Open()) return 0;
    std::uint8_t bytes[kLength];
    for (std::int64_t at = 0; at + kLength <= conversion.Size();) {
      if (conversion.Input().ReadAt(at, bytes, kLength) != kLength) break;
      if (bytes[0] != kMark || bytes[1] != kMark) {
        ++at;
        continue;
      }
      // A byte XOR its complement is 0xFF: 05 and FA pass, 03 and 03 give 0.
      if ((bytes[2] ^ bytes[3]) != 0xFF) {
        ++account.counts[kBadRecords];
        // Moves on by one byte only, since a good record may begin inside the four bytes of a bad
        // one.
        ++at;
        continue;
      }
      const TestRecord record(at, bytes[2]);
      char text[16];
      const char* end = record.WriteTableValuesSpilling(text);
      if (account.records == 0) conversion.AppendLog("T");
      // The log has no leading comma, so the text is taken from its second character.
      conversion.AppendLog(std::string_view(text + 1, static_cast<std::size_t>(end - text - 1)));
      if (outputs.sink) outputs.sink->Record(record);
      ++account.records;
      account.record_bytes += kLength;
      at += kLength;
    }
    account.file_bytes = conversion.Size();
    if (!conversion.EndReading()) return account.records;
    conversion.PlaceLog(account.records != 0);
    return account.records;
  }
};

}  // namespace

const AnemometerFormat& TestFormat() {
  // Built on the first call, so it exists even when another file registers it during static
  // initialisation. Its address serves as the format's identity.
  static const Test format;
  return format;
}
