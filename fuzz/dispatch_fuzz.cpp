// Runs arbitrary bytes through one conversion of the type "Unknown" and
// checks the fallback: the Veltrane result stands when it found messages
// in a file that is not recognisably Zelnar; otherwise the Zelnar
// conversion runs after the Veltrane hex rendering of the whole file, and
// the report gives the count of the conversion that counted.

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

// The rule, written out again from its statement.
bool BeginsWithTextLine(const std::string& bytes) {
  std::size_t end = bytes.find_first_of("\r\n");
  if (end == std::string::npos || end == 0) return false;
  for (std::size_t i = 0; i < end; ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = PutInput(data, size);

  // What the Veltrane conversion alone finds in these bytes.
  ConversionRequest veltrane_alone = FuzzRequest(&VeltraneFormat());
  veltrane_alone.save_log = false;
  const ConversionResult alone = Convert(veltrane_alone);
  const std::int64_t messages = alone.records;
  const std::int64_t message_bytes = alone.account.record_bytes;
  FUZZ_CHECK(memory_files::Count() == 1u);
  const bool zelnar_file =
      BeginsWithTextLine(input) && 2 * message_bytes < static_cast<std::int64_t>(size);

  ConversionViews views;
  const ConversionResult result = Convert(FuzzRequest(nullptr), &views);

  const std::int64_t dump_lines = static_cast<std::int64_t>(size / 16 + 1);
  const std::int64_t records = result.records;
  // No error can arise over these files: the report alone.
  FUZZ_CHECK(result.failures.empty() && !result.failed_attempt && result.report);
  FUZZ_CHECK(!result.cancelled);
  // The Veltrane result stands exactly when it found messages in a file
  // that is not recognisably Zelnar; then nothing of the Zelnar conversion
  // follows. Otherwise its messages are dropped and the Zelnar lines follow
  // the Veltrane dump, one per Zelnar record.
  const bool veltrane_stands = messages > 0 && !zelnar_file;
  FUZZ_CHECK(views.ReInFile.Count() >= dump_lines);
  FUZZ_CHECK(result.account.Count("dropped_veltrane_records") ==
             (messages > 0 && zelnar_file ? messages : 0));
  FUZZ_CHECK(result.account.converter == (veltrane_stands ? &VeltraneFormat() : &ZelnarFormat()));
  const bool veltrane_lines = views.ReOutFile.Get(0).rfind("STATUS,", 0) == 0;
  FUZZ_CHECK(veltrane_lines == veltrane_stands);
  if (veltrane_stands) {
    FUZZ_CHECK(records == messages);
    FUZZ_CHECK(views.ReInFile.Count() == dump_lines);
    FUZZ_CHECK(views.ReBuffer.Count() == 0);
  } else {
    FUZZ_CHECK(views.ReInFile.Count() == dump_lines + records);
  }
  FUZZ_CHECK(views.ReOutFile.Count() == (records == 0 ? 0 : records + 1));
  CheckFiles(input, memory_files::Find(kFuzzOutput) != nullptr, views.ReOutFile);
  return 0;
}
