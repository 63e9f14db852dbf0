#pragma once

#include <optional>
#include <string>

#include "common/main_state.h"
#include "memory_files.h"
#include "test_support.h"

inline const std::string kInput = "/data/run1.dat";
inline const std::string kOutput = "/data/run1.log";
inline const std::string kOldLog = "an earlier conversion's lines\r\n";

// What a conversion over the in-memory files left behind.
struct FaultRun {
  MainState state;
  std::string error;  // the message of the error it raised, or "(no error)"
};

// Runs `convert` on `input` with the failures of `faults` planned and an
// earlier ".log" in place, and checks that the input is as it was.
template <typename Convert>
void RunWithFaults(FaultRun& run, const std::vector<std::uint8_t>& input,
                   const memory_files::Faults& faults, Convert convert) {
  memory_files::Clear();
  std::string bytes(input.begin(), input.end());
  memory_files::Put(kInput, bytes);
  memory_files::Put(kOutput, kOldLog);
  memory_files::Plan(faults);
  run.state.FileName = kInput;
  run.error = ErrorOf([&] { convert(run.state); });
  memory_files::Plan({});
  const std::string* kept = memory_files::Find(kInput);
  ASSERT_NE(kept, nullptr);
  if (faults.shrinks_to < 0) {
    EXPECT_TRUE(*kept == bytes) << "the input changed";
  }
}

// The ".log" as it stands, and no other file beside the input.
inline std::string OutputAfter() {
  EXPECT_EQ(memory_files::Count(), 2u) << "a partial file was left behind";
  const std::string* log = memory_files::Find(kOutput);
  return log ? *log : "(none)";
}
