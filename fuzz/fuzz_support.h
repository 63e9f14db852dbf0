#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/line_list.h"
#include "conversion/conversion.h"
#include "memory_files.h"

// The path the fuzzer's bytes are converted from, in the in-memory files.
inline const std::string kFuzzInput = "/fuzz/run1.dat";
inline const std::string kFuzzOutput = "/fuzz/run1.log";

// Makes the fuzzer's bytes the only file there is.
inline std::string PutInput(const std::uint8_t* data, std::size_t size) {
  memory_files::Clear();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  memory_files::Put(kFuzzInput, bytes);
  return bytes;
}

// A conversion of the fuzzer's bytes as `type`, with the ".log" beside them.
inline ConversionRequest FuzzRequest(const AnemometerFormat* type) {
  ConversionRequest request;
  request.path = kFuzzInput;
  request.type = type;
  return request;
}

// Stops the run with a message when a property does not hold.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (false)

// Lines joined with CR LF after each, as the saved file holds them.
inline std::string SavedText(const LineList& lines) {
  std::string text;
  for (std::int64_t i = 0; i < lines.Count(); ++i) {
    std::string line(static_cast<std::size_t>(lines.Length(i)), '\0');
    lines.Read(i, 0, line.data(), line.size());
    text += line + "\r\n";
  }
  return text;
}

// The input is as it was, and besides it at most the ".log" exists: no
// file that a save left half-way.
inline void CheckFiles(const std::string& input, bool log_expected, const LineList& out) {
  const std::string* kept = memory_files::Find(kFuzzInput);
  FUZZ_CHECK(kept && *kept == input);
  const std::string* log = memory_files::Find(kFuzzOutput);
  FUZZ_CHECK((log != nullptr) == log_expected);
  FUZZ_CHECK(memory_files::Count() == (log_expected ? 2u : 1u));
  if (log) FUZZ_CHECK(*log == SavedText(out));
}
