#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/start_rule.h"
#include "records/time_axis.h"

struct CliOptions {
  const AnemometerFormat* type = nullptr;  // none: "unknown"
  bool print_input = false;
  bool print_output = false;
  bool csv = false;        // also the table of the records, as ".csv"
  std::int64_t split = 0;  // --split ROWS: the table in parts of ROWS records; 0: one file
  // --split DURATION: the table in parts of that many microseconds; 0: none.
  std::int64_t split_period = 0;
  // --rate HZ and --start TIME: the table's time column.
  std::optional<SampleRate> rate;
  std::optional<StartRule> start;
  bool report = false;      // an account under each report line
  bool json = false;        // the account as JSON in place of the report line
  std::string json_file;    // --json=FILE: the JSON Lines go there; empty: standard output
  bool quiet = false;       // no report lines, accounts or summary
  bool no_clobber = false;  // an existing output is kept and its FILE skipped
  bool progress = false;    // how far each conversion has come, on a terminal
  bool strict = false;      // damaged stretches dropped make the FILE an error
  std::string output_dir;   // empty: beside each FILE
  unsigned jobs = 1;        // FILEs converted at once; 0: one per core
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// The text of --help.
std::string UsageText();

// Reads the arguments after the program name into `options`: long options
// with their value as the next argument or after "=", "--" before FILEs
// that begin with "-". Returns an empty text, or the reason the arguments
// are not usable.
std::string ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options);
