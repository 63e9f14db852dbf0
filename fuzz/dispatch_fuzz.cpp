// Runs arbitrary bytes through one press of "Begin" with the type "Unknown"
// and checks the fallback: the Veltrane result stands when it found
// messages in a file that is not recognisably Zelnar; otherwise the Zelnar
// conversion runs after the Veltrane hex rendering of the whole file, and
// the report gives the count of the conversion that counted.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "conversion/conversion_dispatch.h"
#include "conversion/main_state.h"
#include "fuzz_support.h"

namespace {

class ScriptedUi : public ConversionUi {
 public:
  bool RunOpenDialog(int filter_index, std::string& chosen_path) override {
    FUZZ_CHECK(filter_index == 2);
    chosen_path = kFuzzInput;
    return true;
  }
  void ShowCannotOpen(const std::string&, const std::string&) override { ++other_boxes; }
  void ShowFailedAttempt(const std::string&) override { ++other_boxes; }
  void ShowReport(std::int32_t records) override { reports.push_back(records); }
  std::vector<std::int32_t> reports;
  int other_boxes = 0;
};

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
  std::int64_t message_bytes = 0;
  std::int32_t messages = 0;
  {
    MainState alone;
    alone.FileName = kFuzzInput;
    TfrmVeltrane veltrane(alone);
    veltrane.ConvertVeltraneFile();
    messages = alone.RecordCount;
    message_bytes = veltrane.MessageBytes;
  }
  PutInput(data, size);
  const bool zelnar_file =
      BeginsWithTextLine(input) && 2 * message_bytes < static_cast<std::int64_t>(size);

  MainState state;
  TfrmVeltrane veltrane(state);
  ScriptedUi ui;
  DispatchConversion(state, veltrane, AnemometerType::kUnknown, ui);

  const std::int64_t dump_lines = static_cast<std::int64_t>(size / 16 + 1);
  const std::int64_t records = state.RecordCount;
  // No error can arise over these files: the report alone.
  FUZZ_CHECK(ui.other_boxes == 0);
  FUZZ_CHECK(ui.reports == std::vector<std::int32_t>{state.RecordCount});
  // The Veltrane result stands exactly when it found messages in a file
  // that is not recognisably Zelnar; then nothing of the Zelnar conversion
  // follows. Otherwise its messages are dropped and the Zelnar lines follow
  // the Veltrane dump, one per Zelnar record.
  const bool veltrane_stands = messages > 0 && !zelnar_file;
  FUZZ_CHECK(state.ReInFile.Count() >= dump_lines);
  FUZZ_CHECK(state.Account.dropped_veltrane_records ==
             (messages > 0 && zelnar_file ? messages : 0));
  const bool veltrane_lines = state.ReOutFile.Get(0).rfind("STATUS,", 0) == 0;
  FUZZ_CHECK(veltrane_lines == veltrane_stands);
  if (veltrane_stands) {
    FUZZ_CHECK(records == messages);
    FUZZ_CHECK(state.ReInFile.Count() == dump_lines);
  } else {
    FUZZ_CHECK(state.ReInFile.Count() == dump_lines + records);
  }
  FUZZ_CHECK(state.ReOutFile.Count() == (records == 0 ? 0 : records + 1));
  CheckFiles(input, memory_files::Find(kFuzzOutput) != nullptr, state.ReOutFile);
  return 0;
}
