#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/main_state.h"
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

// Converts `input` under each failure of a save in turn, and checks that
// each raises its error while the earlier ".log" stays as it was.
template <typename Convert>
void ExpectFailedSavesKeepTheOldLog(const std::vector<std::uint8_t>& input, std::int32_t records,
                                    Convert convert) {
  struct {
    const char* name;
    memory_files::Faults faults;
    std::string error;
  } cases[] = {
      {"disk full part-way", memory_files::Faults{.disk_room = 50},
       "Cannot write file " + kOutput + " (No space left on device)"},
      {"lost writes at close", memory_files::Faults{.close_fails = true},
       "Cannot write file " + kOutput + " (Input/output error)"},
      {"the new file cannot take the old one's place", memory_files::Faults{.replace_fails = true},
       "Cannot create file " + kOutput + " (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", records " + std::to_string(records));
    FaultRun run;
    RunWithFaults(run, input, c.faults, convert);
    EXPECT_EQ(run.error, c.error);
    EXPECT_EQ(run.state.RecordCount, records);
    EXPECT_EQ(OutputAfter(), kOldLog);
  }
}
