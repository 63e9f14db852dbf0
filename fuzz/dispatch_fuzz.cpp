// Runs arbitrary bytes through one press of "Begin" with the type "Unknown"
// and checks the fallback: the Zelnar conversion runs only when the Veltrane
// one found nothing, after its hex rendering of the whole file, and the
// report gives the count of the conversion that counted.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/conversion_dispatch.h"
#include "common/main_state.h"
#include "fuzz_support.h"

namespace {

class ScriptedUi : public ConversionUi {
 public:
  bool RunOpenDialog(int filter_index, std::string& chosen_path) override {
    FUZZ_CHECK(filter_index == 2);
    chosen_path = kFuzzInput;
    return true;
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    boxes.emplace_back(text, caption);
  }
  std::vector<std::pair<std::string, std::string>> boxes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = PutInput(data, size);
  MainState state;
  TfrmVeltrane veltrane(state);
  ScriptedUi ui;
  DispatchConversion(state, veltrane, AnemometerType::kUnknown, ui);

  const std::int64_t dump_lines = static_cast<std::int64_t>(size / 16 + 1);
  const std::int64_t records = state.RecordCount;
  FUZZ_CHECK(!ui.boxes.empty());
  FUZZ_CHECK(ui.boxes.back() == std::make_pair("Decoded " + std::to_string(records) + " records",
                                               std::string("Finished")));
  // The Veltrane dump comes first; Zelnar hex lines follow only when the
  // Veltrane scan found no message, one per Zelnar record.
  FUZZ_CHECK(state.ReInFile.Count() >= dump_lines);
  std::string first_line = state.ReOutFile.Get(0);
  bool veltrane_found = first_line.rfind("STATUS,", 0) == 0;
  if (veltrane_found)
    FUZZ_CHECK(state.ReInFile.Count() == dump_lines);
  else
    FUZZ_CHECK(state.ReInFile.Count() == dump_lines + records);
  FUZZ_CHECK(state.ReOutFile.Count() == (records == 0 ? 0 : records + 1));
  // No error can arise over these files, so no empty box.
  FUZZ_CHECK(ui.boxes.size() == 1);
  CheckFiles(input, memory_files::Find(kFuzzOutput) != nullptr, state.ReOutFile);
  return 0;
}
