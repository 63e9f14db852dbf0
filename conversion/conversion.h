#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/app_error.h"
#include "common/line_list.h"
#include "conversion/kind_signature.h"
#include "conversion/table_writer.h"
#include "records/anemometer_format.h"
#include "records/conversion_account.h"
#include "records/conversion_progress.h"
#include "records/output_writer.h"
#include "records/record_sink.h"

// The lines of the three views of a conversion.
struct ConversionViews {
  LineList ReInFile;   // input view: hex lines
  LineList ReOutFile;  // output view: header and data lines
  LineList ReBuffer;   // hidden configuration buffer of the Zelnar reader

  void Clear() {
    ReInFile.Clear();
    ReOutFile.Clear();
    ReBuffer.Clear();
  }
};

// An output to save besides the ".log": where, and the writer that makes it.
struct OutputRequest {
  // The output's path; empty: beside the ".log", with `extension` in place
  // of ".log".
  std::string path{};
  std::string extension{};
  // Makes the writer of the output at the path given.
  std::function<std::unique_ptr<OutputWriter>(const std::string& path)> make{};
  // Every file that the output at the path given may write or remove, for
  // an input of the size given, where that is more than the path itself (a
  // table in parts).
  std::function<std::vector<std::string>(const std::string& path, std::int64_t input_bytes)>
      files{};
};

// One conversion to make: of which file, read as which type, and which
// outputs to save where.
struct ConversionRequest {
  // The file, as given: a relative path stays relative.
  std::string path{};
  // The format to read it as (formats.h); none: "Unknown" mode.
  const AnemometerFormat* type = nullptr;
  // Whether the ".log" is saved.
  bool save_log = true;
  // The outputs saved besides the ".log", such as the table: with the
  // ".log", where that was written (or kept), and then all of them or none;
  // without it, all of them whenever a converter found records.
  std::vector<OutputRequest> outputs{};
  // The folder of the ".log" and the other outputs; empty: the input's own
  // folder.
  std::string output_folder{};
  // Whether an output takes its name only where no file has it, even one
  // made while the conversion ran; otherwise it replaces that file.
  bool keep_existing = false;

  // Asks for the table of the records (TableWriter) at `table_path`, or
  // where that is empty the ".csv" beside the ".log", laid out by `layout`:
  // with a time axis, in parts (TablePartPath, TablePeriodPartPath).
  void AddTable(std::string table_path = {}, TableLayout layout = {});
  // The same in parts of `rows_per_part` records, where that is not 0.
  void AddTable(std::string table_path, std::int64_t rows_per_part) {
    AddTable(std::move(table_path), TableLayout{.rows_per_part = rows_per_part});
  }
  // Where the ".log" and the output `output` go.
  std::string LogPath() const;
  std::string OutputPath(const OutputRequest& output) const;
  // Every file that the conversion may write or remove: the ".log" where it
  // is saved, then each output's files (a table in parts: its path and
  // every part's), in the order of the request.
  std::vector<std::string> OutputFiles() const;
  // Whether the ".log" where it is saved and every output are there
  // already: a table in parts where its first part is.
  bool OutputsExist() const;
};

// What a conversion did, for a front end to show.
struct ConversionResult {
  // The number of records decoded, as the report gives it.
  std::int64_t records = 0;
  ConversionAccount account;
  // "Unknown" mode: the message of the error that ended an attempt after
  // the first, shown in a box with an empty caption before the report.
  std::optional<std::string> failed_attempt;
  // The progress stopped it: the lines and count so far stay, no output
  // was saved, and there is no report.
  bool cancelled = false;
  // What failed, in the order shown: the file could not be opened or read,
  // or an output could not be made or written.
  std::vector<AppError> failures;
  // Whether the report follows the failures: false when an error ended the
  // conversion, or it was cancelled, whose count is then left unreported.
  bool report = true;
  // The outputs besides the ".log" that were written, in the order of the
  // request.
  std::vector<std::string> saved_outputs;
  // The columns of the first of them that is a table, in order, with their
  // units; none where no table was written.
  std::vector<TableColumn> table_columns;
  // Files of earlier outputs of the same names that the outputs removed (the
  // parts of an earlier, longer split of the table), so that none is left
  // to look like one of theirs.
  std::vector<std::string> removed_outputs;
  // What to tell of the outputs written, one text each: a table longer than
  // a spreadsheet keeps (TableWriter::Note).
  std::vector<std::string> notes;
  // With keep_existing: the outputs (the ".log" first) that were not
  // written because a file of their name was there, kept as it was; the
  // others were made.
  std::vector<std::string> kept_existing;
  // With a type asked for: another kind, where the file's first bytes show
  // that kind (ProbeFileKind), so that its records, if any, are likely
  // nonsense and that type is the one to try; none otherwise. The
  // conversion is made as asked all the same.
  const AnemometerFormat* other_kind = nullptr;
};

// "Decoded N records".
std::string ReportText(std::int64_t records);

// The failed attempt's message, or where it has none "the Zelnar conversion
// failed" (of the attempt's converter).
std::string FailedAttemptText(const ConversionResult& result);

// The request that saves the records of `path` as a table at `table_path`
// alone, with no ".log": decoded again by `converter`, the one that gave the
// records before (in "Unknown" mode the type it chose); with a first column
// "time" on `time`, where given.
ConversionRequest TableRequest(const std::string& path, const AnemometerFormat* converter,
                               const std::string& table_path,
                               std::optional<TimeAxis> time = std::nullopt);

// The output that `request` asks for (its ".log" or another) that would be
// the input file itself: through a link, a hard link, or on Windows a name
// in other letters; empty when there is none.
std::string OutputThatIsTheInput(const ConversionRequest& request);

// Converts the file that `request` names, by its type: a format runs its
// converter; "Unknown" runs the converters of the formats in their attempt
// order (AttemptOrder: the Veltrane converter, then the Zelnar one), each
// after the one before found nothing, or found records in a file that a
// later format claims (AnemometerFormat::Claims: recognisably Zelnar),
// which it then drops; a file that an attempt could not open or read ends
// the conversion there. The account's choice says which of these it was,
// and an error inside an attempt after the first is its failed attempt. Appends to
// the views and hands the records to the sink, where they are given; tells
// `progress` how far it has come on one scale for the whole conversion,
// names each phase (in "Unknown" mode each attempt, with its share by its
// cost), ends at the whole scale when it ran to its end, and stops when it
// says no. A file that an output would replace (OutputThatIsTheInput) is
// not converted: the failure "Cannot create file OUTPUT (it is the input
// file)" ends the conversion before anything is read or written. Shows
// nothing and asks nothing; every failure is in the result.
ConversionResult Convert(const ConversionRequest& request, ConversionViews* views = nullptr,
                         RecordSink* sink = nullptr, ConversionProgress* progress = nullptr);
