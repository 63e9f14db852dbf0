#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/line_list.h"
#include "memory_files.h"
#include "records/conversion_account.h"
#include "records/converter_outputs.h"
#include "test_support.h"

inline const std::string kInput = "/data/run1.dat";
inline const std::string kOutput = "/data/run1.log";
inline const std::string kOldLog = "an earlier conversion's lines\r\n";

// One converter's call: ConvertVeltraneFile or ConvertZelnarFile.
using ConverterCall =
    std::function<std::int64_t(const std::string&, ConverterOutputs&, ConversionAccount&)>;

// What a conversion over the in-memory files left behind.
struct FaultRun {
  LineList in;
  LineList out;
  LineList buffer;  // starts with one line "earlier"
  ConversionAccount account;
  std::int64_t records = -1;  // what the converter returned; -1 when it raised
  std::string error;          // the message of the error it raised, or "(no error)"
};

// Runs `convert` on `input` with the failures of `faults` planned and an
// earlier ".log" in place, and checks that the input is as it was.
inline void RunWithFaults(FaultRun& run, const std::vector<std::uint8_t>& input,
                          const memory_files::Faults& faults, const ConverterCall& convert) {
  memory_files::Clear();
  std::string bytes(input.begin(), input.end());
  memory_files::Put(kInput, bytes);
  memory_files::Put(kOutput, kOldLog);
  memory_files::Plan(faults);
  run.buffer.Append("earlier");
  ConverterOutputs outputs;
  outputs.input_lines = &run.in;
  outputs.output_lines = &run.out;
  outputs.buffer_lines = &run.buffer;
  outputs.log_path = kOutput;
  run.error = ErrorOf([&] { run.records = convert(kInput, outputs, run.account); });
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

// The output lines hold the header and one line per record counted.
inline void ExpectOneLinePerRecord(const FaultRun& run) {
  EXPECT_EQ(run.out.Count(), run.account.records == 0 ? 0 : run.account.records + 1);
}

// Converts `input` of `records` records under each failure of the ".log" in
// turn, and checks that each raises its error while the earlier ".log"
// stays as it was, then checks `also` of the run. A write that fails stops
// the conversion at the next block of the ".log"; the others fail at the
// end, every record counted.
inline void ExpectFailedSavesKeepTheOldLog(
    const std::vector<std::uint8_t>& input, std::int64_t records, const ConverterCall& convert,
    const std::function<void(const FaultRun&)>& also = [](const FaultRun&) {}) {
  struct {
    const char* name;
    memory_files::Faults faults;
    std::string error;
    bool stops_early;
  } cases[] = {
      {"disk full part-way", memory_files::Faults{.disk_room = 50},
       "Cannot write file " + kOutput + " (No space left on device)", true},
      {"lost writes at close", memory_files::Faults{.close_fails = true},
       "Cannot write file " + kOutput + " (Input/output error)", false},
      {"the new file cannot take the old one's place", memory_files::Faults{.replace_fails = true},
       "Cannot create file " + kOutput + " (Permission denied)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", records " + std::to_string(records));
    FaultRun run;
    RunWithFaults(run, input, c.faults, convert);
    EXPECT_EQ(run.error, c.error);
    if (c.stops_early) {
      EXPECT_GT(run.account.records, 0);
      EXPECT_LE(run.account.records, records);
    } else {
      EXPECT_EQ(run.account.records, records);
    }
    EXPECT_EQ(OutputAfter(), kOldLog);
    also(run);
  }
}
