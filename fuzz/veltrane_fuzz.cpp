// Converts arbitrary bytes as a Veltrane file and checks what the
// conversion promises: the input is untouched, the input view's lines the
// bytes of the input, the messages those that the scan rule (written out
// again below) finds, each handed on, one data line per message in the layout of a message
// kind, the ".log" exactly when a message was found, and memory bounded.

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "records/record_sink.h"
#include "veltrane/veltrane_format.h"

namespace {

// Where a message lies, its kind and its status word.
using Found = std::tuple<std::int64_t, std::uint16_t, std::uint16_t>;

class MessageList : public RecordSink {
 public:
  void Begin(const RecordSchema& schema) override {
    FUZZ_CHECK(schema.format == &VeltraneFormat());
    ++begun;
  }
  // The schema's first columns: the kind's byte, then the status word.
  void Record(const RecordView& record) override {
    messages.emplace_back(record.Offset(), static_cast<std::uint16_t>(*record.Raw(0) * 0x101),
                          static_cast<std::uint16_t>(*record.Raw(1)));
  }
  int begun = 0;
  std::vector<Found> messages;
};

// The scan, written out from its rule: at each position with 13 bytes or
// more left, a 13-byte kind is tried, and a 23-byte kind where 23 bytes are
// left; a message is skipped whole, anything else byte by byte. Counts the
// candidates tried whose checksum fails.
std::vector<Found> Scan(const std::uint8_t* data, std::size_t size, std::int64_t& damaged) {
  std::vector<Found> found;
  damaged = 0;
  auto checksum_holds = [&](std::size_t at, std::size_t length) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; ++i) sum ^= data[at + i];
    return sum == data[at + length - 1];
  };
  for (std::size_t at = 0; size - at >= 13;) {
    const std::uint8_t kind = data[at];
    const bool pair = data[at + 1] == kind;
    const bool short_kind = pair && (kind == 0xB1 || kind == 0xB2);
    const bool long_kind = pair && (kind == 0xB3 || kind == 0xB4) && size - at >= 23;
    if (short_kind || long_kind) {
      const std::size_t length = short_kind ? 13 : 23;
      if (checksum_holds(at, length)) {
        found.emplace_back(static_cast<std::int64_t>(at), static_cast<std::uint16_t>(kind * 0x101),
                           static_cast<std::uint16_t>(data[at + 2] | data[at + 3] << 8));
        at += length;
        continue;
      }
      ++damaged;
    }
    ++at;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = PutInput(data, size);
  ConversionViews views;
  MessageList sink;
  const ConversionResult result = Convert(FuzzRequest(&VeltraneFormat()), &views, &sink);
  FUZZ_CHECK(result.failures.empty() && !result.failed_attempt && result.report);

  FUZZ_CHECK(views.ReInFile.Count() == static_cast<std::int64_t>(size / 16 + 1));
  for (std::int64_t i = 0; i < views.ReInFile.Count(); ++i) {
    LineList one;
    const std::size_t at = static_cast<std::size_t>(i) * 16;
    one.AppendHex({data + at, std::min<std::size_t>(16, size - at)}, ',');
    FUZZ_CHECK(views.ReInFile.Get(i) == one.Get(0));
  }
  std::int64_t damaged = 0;
  FUZZ_CHECK(sink.begun == 1);
  FUZZ_CHECK(sink.messages == Scan(data, size, damaged));
  FUZZ_CHECK(result.account.Count("damaged_messages") == damaged);
  const std::int64_t records = result.records;
  FUZZ_CHECK(records == static_cast<std::int64_t>(sink.messages.size()));
  FUZZ_CHECK(views.ReOutFile.Count() == (records == 0 ? 0 : records + 1));
  for (std::int64_t i = 1; i < views.ReOutFile.Count(); ++i) {
    std::string line = views.ReOutFile.Get(i);
    auto commas = std::count(line.begin(), line.end(), ',');
    FUZZ_CHECK(!line.empty() && line.back() == ',' && (commas == 5 || commas == 10));
  }
  CheckFiles(input, records != 0, views.ReOutFile);
  // Lines beyond a few megabytes go to files.
  FUZZ_CHECK(views.ReInFile.MemoryUsed() + views.ReOutFile.MemoryUsed() <= 48u << 20);
  return 0;
}
