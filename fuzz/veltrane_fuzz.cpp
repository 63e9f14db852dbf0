// Converts arbitrary bytes as a Veltrane file and checks what the
// conversion promises: the input is untouched, one data line per record in
// the layout of a message kind, the input view's lines the bytes of the
// input, the ".log" exactly when a record was found, and memory bounded.

#include <algorithm>
#include <cstdint>
#include <string>

#include "conversion/main_state.h"
#include "fuzz_support.h"
#include "veltrane/veltrane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = PutInput(data, size);
  MainState state;
  state.FileName = kFuzzInput;
  TfrmVeltrane veltrane(state);
  veltrane.ConvertVeltraneFile();

  FUZZ_CHECK(state.ReInFile.Count() == static_cast<std::int64_t>(size / 16 + 1));
  for (std::int64_t i = 0; i < state.ReInFile.Count(); ++i) {
    LineList one;
    const std::size_t at = static_cast<std::size_t>(i) * 16;
    one.AppendHex({data + at, std::min<std::size_t>(16, size - at)}, ',');
    FUZZ_CHECK(state.ReInFile.Get(i) == one.Get(0));
  }
  const std::int64_t records = state.RecordCount;
  FUZZ_CHECK(state.ReOutFile.Count() == (records == 0 ? 0 : records + 1));
  for (std::int64_t i = 1; i < state.ReOutFile.Count(); ++i) {
    std::string line = state.ReOutFile.Get(i);
    auto commas = std::count(line.begin(), line.end(), ',');
    FUZZ_CHECK(!line.empty() && line.back() == ',' && (commas == 5 || commas == 10));
  }
  CheckFiles(input, records != 0, state.ReOutFile);
  // Lines beyond a few megabytes go to files.
  FUZZ_CHECK(state.ReInFile.MemoryUsed() + state.ReOutFile.MemoryUsed() <= 48u << 20);
  return 0;
}
