// Converts arbitrary bytes as a Zelnar file and checks what the conversion
// promises: the input is untouched, one hex line and one data line per
// record, all data lines in the one layout of the file's settings, the
// ".log" holding the output lines whenever one was written, the hex lines
// (made again from the file when read) showing the bytes the decoder was
// given, and memory bounded.

#include <algorithm>
#include <cstdint>
#include <string>

#include "conversion/main_state.h"
#include "fuzz_support.h"
#include "zelnar/zelnar_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = PutInput(data, size);
  MainState state;
  state.FileName = kFuzzInput;
  ConvertZelnarFile(state);

  const std::int64_t records = state.RecordCount;
  FUZZ_CHECK(state.ReInFile.Count() == records);
  FUZZ_CHECK(state.ReOutFile.Count() == (records == 0 ? 0 : records + 1));
  for (std::int64_t i = 0; i < state.ReInFile.Count(); ++i) {
    FUZZ_CHECK(state.ReInFile.Length(i) % 3 == 0 && state.ReInFile.Length(i) <= 96);
    // A record of two bytes or more shows its status bytes in both views.
    std::string hex = state.ReInFile.Get(i);
    if (hex.size() >= 6) {
      FUZZ_CHECK(state.ReOutFile.Get(i + 1).compare(
                     0, 6, hex.substr(0, 2) + "," + hex.substr(3, 2) + ",") == 0);
    }
  }
  if (records > 0) {
    std::string first = state.ReOutFile.Get(1);
    auto commas = std::count(first.begin(), first.end(), ',');
    for (std::int64_t i = 2; i < state.ReOutFile.Count(); ++i) {
      std::string line = state.ReOutFile.Get(i);
      FUZZ_CHECK(std::count(line.begin(), line.end(), ',') == commas);
    }
  }
  // The ".log" exists once the framing began, and always when a record was found.
  bool log = memory_files::Find(kFuzzOutput) != nullptr;
  FUZZ_CHECK(records == 0 || log);
  CheckFiles(input, log, state.ReOutFile);
  // Lines beyond a few megabytes go to files.
  FUZZ_CHECK(state.ReInFile.MemoryUsed() + state.ReOutFile.MemoryUsed() +
                 state.ReBuffer.MemoryUsed() <=
             72u << 20);
  return 0;
}
