#include "veltrane/veltrane_format.h"

#include <algorithm>
#include <vector>

#include "veltrane/veltrane_converter.h"
#include "veltrane/veltrane_message_reader.h"
#include "veltrane/veltrane_record_view.h"

namespace {

// The length of the valid message at `at`, or 0.
std::int64_t MessageAt(std::span<const std::uint8_t> bytes, std::int64_t at) {
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  if (at >= size) return 0;
  VeltraneMessage message;
  std::int64_t damaged = 0;
  const std::int64_t available = std::min<std::int64_t>(size - at, kVeltraneLongLength);
  if (ReadVeltraneMessage(bytes.data() + at, available, message, damaged) != VeltraneRead::kFound)
    return 0;
  return message.length;
}

// How much of a stretch Describe looks at.
constexpr std::int64_t kMostLooked = std::int64_t{1} << 16;

// Messages are read again one after the other from a known one, each
// stretch between them stepped over whole.
class VeltraneCursor final : public RecordCursor {
 public:
  void Read(InputFile& input, RecordPlace, std::int64_t offset, std::span<const std::uint8_t>,
            const std::function<std::int64_t(std::int64_t)>& stretch_at,
            const std::function<bool(const RecordView&)>& use) const override {
    VeltraneMessage message;
    std::int64_t damaged = 0;
    for (std::int64_t position = offset;;) {
      if (const std::int64_t stretch = stretch_at(position); stretch > 0) {
        position += stretch;
        continue;
      }
      // Every byte lies in a record or a stretch: a file without its
      // record here is not the file that was converted.
      if (ReadVeltraneMessageAt(input, position, message, damaged) != VeltraneRead::kFound) return;
      if (!use(VeltraneRecordView(message))) return;
      position += message.length;
    }
  }

  // Does a message start in the stretch that fails its checksum ("bad
  // checksum"), or that the end of the file cuts short ("cut message")?
  std::string Describe(const ViewedFile& file, RecordPlace first, std::int64_t offset,
                       std::int64_t length, StretchKind kind,
                       std::int64_t file_bytes) const override {
    if (kind != StretchKind::kStray)
      return RecordCursor::Describe(file, first, offset, length, kind, file_bytes);
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min(length, kMostLooked) + kVeltraneLongLength));
    const std::int64_t got =
        file.Read(offset, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    const std::int64_t looked = std::min(std::min(length, kMostLooked), got);
    bool cut = false;
    VeltraneMessage message;
    for (std::int64_t at = 0; at < looked; ++at) {
      std::int64_t damaged = 0;
      const std::int64_t available = std::min<std::int64_t>(got - at, kVeltraneLongLength);
      ReadVeltraneMessage(bytes.data() + at, available, message, damaged);
      if (damaged > 0) return "bad checksum";
      const std::uint8_t kind_byte = bytes[static_cast<std::size_t>(at)];
      if (kind_byte >= 0xB1 && kind_byte <= 0xB4 && at + 1 < got &&
          bytes[static_cast<std::size_t>(at + 1)] == kind_byte) {
        const std::int64_t message_length =
            kind_byte <= 0xB2 ? kVeltraneShortLength : kVeltraneLongLength;
        if (offset + at + message_length > file_bytes) cut = true;
      }
    }
    return cut ? "cut message" : "stray bytes";
  }
};

constexpr FormatCount kVeltraneCounts[] = {
    {kDroppedVeltraneRecords, FormatCount::Role::kDropped, "Veltrane message", "Veltrane messages",
     ""},
    {kDamagedMessages, FormatCount::Role::kDamaged, "message", "messages",
     " with a failed checksum"},
};

class Veltrane final : public AnemometerFormat {
 public:
  std::string Name() const override { return "Veltrane"; }
  std::string Key() const override { return "veltrane"; }
  std::string RecordsName() const override { return "Veltrane messages"; }
  std::string NoRecordName() const override { return "no Veltrane message"; }
  std::string ShownBy() const override { return "looks like Veltrane messages"; }
  std::string LogBeginning() const override { return "STATUS,"; }

  // Two valid messages one right after the other, wherever they lie.
  bool Shows(std::span<const std::uint8_t> first_bytes) const override {
    const std::int64_t size = static_cast<std::int64_t>(first_bytes.size());
    for (std::int64_t at = 0; at + 2 * kVeltraneShortLength <= size; ++at) {
      const std::int64_t length = MessageAt(first_bytes, at);
      if (length > 0 && MessageAt(first_bytes, at + length) > 0) return true;
    }
    return false;
  }

  // Messages, checked by their checksums, are tried first; the dump and
  // the scan take about 9/8 of the time of a Zelnar conversion.
  int AttemptRank() const override { return 0; }
  int AttemptCost() const override { return 9; }

  std::span<const FormatCount> Counts() const override { return kVeltraneCounts; }

  std::unique_ptr<RecordCursor> Cursor(const RecordSchema&) const override {
    return std::make_unique<VeltraneCursor>();
  }

  std::int64_t Convert(
      const std::string& path, ConverterOutputs& outputs, ConversionAccount& account,
      const std::function<bool(const AttemptScan&)>& drop_records_if) const override {
    return ConvertVeltraneFile(path, outputs, account, drop_records_if);
  }
};

}  // namespace

const AnemometerFormat& VeltraneFormat() {
  static const Veltrane format;
  return format;
}
