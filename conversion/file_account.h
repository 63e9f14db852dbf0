#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/kind_signature.h"
#include "records/conversion_account.h"
#include "records/record_schema.h"
#include "records/time_axis.h"

// What became of one file, for its account (the command line's FILE, the
// Python module's conversion).
struct FileAccount {
  enum class Outcome { kConverted, kSkipped, kFailed };

  std::string file;  // as given
  Outcome outcome = Outcome::kConverted;
  // The errors named on standard error for the file, joined by "; ".
  std::string error;
  // "Decoded N records", empty when no report was made.
  std::string report;
  std::int64_t records = 0;
  // The table written, empty when none was.
  std::string csv_path;
  // Every file of the table written, in order: the table, or its parts.
  std::vector<std::string> csv_parts;
  // Its columns, with their units.
  std::vector<TableColumn> columns;
  // Whether a netCDF file was asked for, and the one written, empty when
  // none was.
  bool netcdf_asked = false;
  std::string netcdf_path;
  // The time axis of its records, where one was asked for.
  std::optional<TimeAxis> time;
  // Why the file was skipped.
  std::string skip_reason;
  ConversionAccount conversion;
  // The kind the file's first bytes show, where the type asked for is the
  // other one.
  const AnemometerFormat* other_kind = nullptr;
};

// What to tell of a file as its conversion is accounted for: an error, or
// a note (an output kept, a file found without records, damage dropped),
// which a quiet front end leaves out.
struct FileMessage {
  bool error = false;
  std::string text;
};

// The account of `file`, converted as `request` asks, from the conversion's
// `result`, with what to tell of it in the order that the command line
// prints it, appended to `messages`. The file is skipped where every output
// it would have made came while it was converted, and failed on any error;
// `strict`: damaged stretches dropped are an error too.
FileAccount AccountOfConversion(const std::string& file, const ConversionRequest& request,
                                const ConversionResult& result, bool strict,
                                std::vector<FileMessage>& messages);

// The few indented lines that --report prints under the report line, each
// ended by "\n".
std::string AccountText(const FileAccount& account);

// The account as one JSON object on one line, without its line end.
std::string AccountJson(const FileAccount& account);

// What the framing dropped, for one line on standard error ("2 damaged
// stretches dropped: 57 bytes outside the records, about 2 records lost"),
// or nothing when it dropped nothing.
std::string DroppedText(const ConversionAccount& account);

// The totals of a run over several files.
struct RunTotals {
  std::int64_t files = 0;
  std::int64_t records = 0;
  std::int64_t with_errors = 0;
  std::int64_t skipped = 0;
};

// "N files, N records, N with errors, N skipped".
std::string TotalsText(const RunTotals& totals);
// {"summary":{"files":N,"records":N,"with_errors":N,"skipped":N}}
std::string TotalsJson(const RunTotals& totals);
