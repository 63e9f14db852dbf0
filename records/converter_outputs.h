#pragma once

#include <functional>
#include <string>

#include "common/line_list.h"
#include "common/os_file.h"
#include "records/conversion_progress.h"
#include "records/record_sink.h"

// What a converter makes of one file besides its account, each of them
// optional: the lines of the views, the ".log", the records handed on, and
// who is told how far it has come.
struct ConverterOutputs {
  LineList* input_lines = nullptr;   // the input view: hex lines
  LineList* output_lines = nullptr;  // the output view: header and data lines
  LineList* buffer_lines = nullptr;  // the configuration buffer of a Zelnar file
  // The ".log" to write, empty for none, and whether it may replace a file
  // of its name.
  std::string log_path;
  os_file::Placement log_placement = os_file::Placement::kReplace;
  RecordSink* sink = nullptr;
  ProgressGate* progress = nullptr;
  // Called once the ".log" is written whole, just before it takes its
  // place: raises what must keep it from there (an output that goes with
  // it and could not take its own place).
  std::function<void()> before_placing_log;
  // The bytes of the input to convert at most, -1 for its size at the
  // start: a second attempt converts what the first one saw.
  std::int64_t size_limit = -1;

  // Whether the conversion may go on: false once the progress said no.
  bool MayContinue(std::int64_t done, std::int64_t total) {
    return !progress || progress->MayContinue(done, total);
  }
  bool Cancelled() const { return progress && progress->Cancelled(); }
};
