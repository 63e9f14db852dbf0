// Converts arbitrary bytes as a Zelnar file and checks what the conversion
// promises: the input is untouched, one hex line, one data line and one
// record handed on per frame, all data lines in the one layout of the
// file's settings, the status bytes of each record leading both its data
// line and its hex line (made again from the file when read), the ".log"
// holding the output lines whenever one was written, and memory bounded.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "records/record_sink.h"
#include "zelnar/zelnar_format.h"

namespace {

// The records handed on: where each began, and its status bytes as a hex
// line shows them ("0A 3C ").
class RecordList : public RecordSink {
 public:
  void Begin(const RecordSchema& schema) override {
    FUZZ_CHECK(schema.format == &ZelnarFormat());
    ++begun;
    header = schema.TableHeader();
  }
  // The schema's first columns: the status bytes Sa and Sb.
  void Record(const RecordView& record) override {
    FUZZ_CHECK(offsets.empty() || record.Offset() > offsets.back());
    offsets.push_back(record.Offset());
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X ", static_cast<unsigned>(*record.Raw(0)),
                  static_cast<unsigned>(*record.Raw(1)));
    status.emplace_back(text);
  }
  int begun = 0;
  std::string header;
  std::vector<std::int64_t> offsets;
  std::vector<std::string> status;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = PutInput(data, size);
  ConversionViews views;
  RecordList sink;
  const ConversionResult result = Convert(FuzzRequest(&ZelnarFormat()), &views, &sink);
  FUZZ_CHECK(result.failures.empty() && !result.failed_attempt && result.report);

  const std::int64_t records = result.records;
  FUZZ_CHECK(sink.begun <= 1);
  FUZZ_CHECK(static_cast<std::int64_t>(sink.status.size()) == records);
  FUZZ_CHECK(views.ReInFile.Count() == records);
  FUZZ_CHECK(views.ReOutFile.Count() == (records == 0 ? 0 : records + 1));
  for (std::int64_t i = 0; i < records; ++i) {
    const std::string& status = sink.status[static_cast<std::size_t>(i)];
    // The data line begins with the decoded status bytes, and the hex line
    // with as many of them as the frame stored.
    const std::string data_status = status.substr(0, 2) + "," + status.substr(3, 2) + ",";
    FUZZ_CHECK(views.ReOutFile.Get(i + 1).compare(0, 6, data_status) == 0);
    std::string hex = views.ReInFile.Get(i);
    FUZZ_CHECK(hex.size() % 3 == 0 && hex.size() <= 96);
    FUZZ_CHECK(status.compare(0, std::min<std::size_t>(hex.size(), 6), hex, 0, 6) == 0);
    FUZZ_CHECK(sink.offsets[static_cast<std::size_t>(i)] < static_cast<std::int64_t>(size));
  }
  // The stretches dropped lie between the records, outside them.
  const ConversionAccount& account = result.account;
  FUZZ_CHECK(account.record_bytes + account.dropped_bytes <= static_cast<std::int64_t>(size));
  FUZZ_CHECK(static_cast<std::int64_t>(account.stretches.size()) <= account.dropped_stretches);
  for (const DroppedStretch& stretch : account.stretches) {
    FUZZ_CHECK(stretch.length > 0);
    const auto after = std::lower_bound(sink.offsets.begin(), sink.offsets.end(), stretch.offset);
    FUZZ_CHECK(after == sink.offsets.end() || *after >= stretch.offset + stretch.length);
    FUZZ_CHECK(after == sink.offsets.begin() || records == 0 ||
               *(after - 1) + account.record_bytes / records <= stretch.offset);
  }
  if (records > 0) {
    // The table's names are the ".log" header's, "_" for each space.
    std::string names = "record,offset," + views.ReOutFile.Get(0);
    if (names.back() == ',') names.pop_back();
    std::replace(names.begin(), names.end(), ' ', '_');
    FUZZ_CHECK(names == sink.header);
    std::string first = views.ReOutFile.Get(1);
    auto commas = std::count(first.begin(), first.end(), ',');
    for (std::int64_t i = 2; i < views.ReOutFile.Count(); ++i) {
      std::string line = views.ReOutFile.Get(i);
      FUZZ_CHECK(std::count(line.begin(), line.end(), ',') == commas);
    }
  }
  // The ".log" exists once the framing began, and always when a record was found.
  const bool log = memory_files::Find(kFuzzOutput) != nullptr;
  FUZZ_CHECK(log == (sink.begun == 1));
  FUZZ_CHECK(records == 0 || log);
  CheckFiles(input, log, views.ReOutFile);
  // Lines beyond a few megabytes go to files.
  FUZZ_CHECK(views.ReInFile.MemoryUsed() + views.ReOutFile.MemoryUsed() +
                 views.ReBuffer.MemoryUsed() <=
             72u << 20);
  return 0;
}
