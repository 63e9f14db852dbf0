#include "conversion/conversion.h"

#include <exception>
#include <filesystem>
#include <new>

#include "common/file_identity.h"
#include "common/output_path.h"
#include "conversion/formats.h"
#include "conversion/table_writer.h"
#include "records/converter_outputs.h"
#include "records/phased_progress.h"
#include "records/sink_list.h"

namespace {

// Why "Unknown" mode took the records of the converter it took, where no
// attempt found records of its own.
constexpr char kNotOpened[] = "the file could not be opened";
constexpr char kNotChosen[] = "an error ended the conversion before a converter was chosen";

// Why no ".log" was written when writing it failed.
constexpr char kLogFailed[] = "the .log could not be written";

// Why an output is not written over the input, and why no ".log" then.
constexpr char kIsTheInput[] = "it is the input file";
constexpr char kOutputIsTheInput[] = "an output is the input file";

// Whether a file, a folder or a link of that name is there.
bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(
      std::filesystem::path(std::u8string(path.begin(), path.end())), ignored));
}

// Whether `error` is one of making or writing the ".log".
bool LogFailure(const AppError& error, const std::string& log_path) {
  return !log_path.empty() && error.Path() == log_path &&
         (error.Operation() == FileOperation::kCreate ||
          error.Operation() == FileOperation::kWrite);
}

// Raises what would keep a finished output from taking the place of
// `path`: a folder of that name, or on Windows a read-only file, which
// cannot be replaced.
void CheckPlaceable(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::file_status status = std::filesystem::status(
      std::filesystem::path(std::u8string(path.begin(), path.end())), ignored);
  if (std::filesystem::is_directory(status))
    throw AppError(FileOperation::kCreate, path, "it is a folder");
#ifdef _WIN32
  if (std::filesystem::is_regular_file(status) &&
      (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
    throw AppError(FileOperation::kCreate, path, "it is read-only");
#endif
}

// Runs `format`'s converter as "Unknown" mode's attempt `attempt` of
// `attempts` (in their order), after the attempts before it found nothing;
// its records are dropped where one of the formats after it claims the
// file. Returns the records it kept. Says in the account why the next
// attempt runs, or why none does.
std::int64_t RunAttempt(const ConversionRequest& request, ConverterOutputs& outputs,
                        ConversionResult& result,
                        const std::vector<const AnemometerFormat*>& attempts, std::size_t attempt) {
  ConversionAccount& account = result.account;
  const AnemometerFormat& format = *attempts[attempt];
  const AnemometerFormat* claimed_by = nullptr;
  auto claimed = [&](const AttemptScan& scan) {
    for (std::size_t later = attempt + 1; later < attempts.size() && !claimed_by; ++later)
      if (attempts[later]->Claims(scan)) claimed_by = attempts[later];
    return claimed_by != nullptr;
  };
  std::int64_t kept = 0;
  try {
    kept = format.Convert(request.path, outputs, account, claimed);
  } catch (const AppError&) {
    // Records found were kept for the ".log" that failed.
    account.choice = account.records != 0 ? format.RecordsName() + " found" : kNotChosen;
    throw;
  }
  result.records = kept;
  // A file that could not be opened or read is no sign of another kind
  // of file: the conversion ends there, and an earlier ".log" stays.
  const bool unread = !account.open_error.empty() || account.read_error_offset >= 0;
  account.choice = !account.open_error.empty() ? kNotOpened
                   : kept != 0                 ? format.RecordsName() + " found"
                   : unread                    ? kNotChosen
                   : claimed_by ? format.RecordsName() + " dropped: the file is recognisably " +
                                      claimed_by->Name()
                                : format.NoRecordName() + " found";
  return kept;
}

// The dispatch rule: which converters run, in which order, and why the
// records of "Unknown" mode are those they are. Names each phase to
// `phases`, where somebody listens.
void Dispatch(const ConversionRequest& request, ConverterOutputs& outputs, ConversionResult& result,
              PhasedProgress* phases) {
  ConversionAccount& account = result.account;
  auto begin = [phases](const std::string& name, std::int64_t from, std::int64_t to) {
    if (phases) phases->Begin(name, from, to);
  };
  if (request.type) {
    begin("decoding " + request.type->RecordsName(), 0, PhasedProgress::kScale);
    result.records = request.type->Convert(request.path, outputs, account, {});
    return;
  }
  // "Unknown" mode: each attempt takes its share of the progress by its
  // cost.
  const std::vector<const AnemometerFormat*> attempts = AttemptOrder();
  std::int64_t total_cost = 0;
  for (const AnemometerFormat* format : attempts) total_cost += format->AttemptCost();
  std::int64_t cost_before = 0;
  for (std::size_t attempt = 0; attempt < attempts.size(); ++attempt) {
    const AnemometerFormat& format = *attempts[attempt];
    const bool last = attempt + 1 == attempts.size();
    const std::int64_t from = PhasedProgress::kScale * cost_before / total_cost;
    cost_before += format.AttemptCost();
    const std::int64_t to =
        last ? PhasedProgress::kScale : PhasedProgress::kScale * cost_before / total_cost;
    begin((last ? "decoding " : "looking for ") + format.RecordsName(), from, to);
    if (attempt == 0) {
      // An error of the first attempt is the conversion's.
      if (RunAttempt(request, outputs, result, attempts, attempt) != 0) return;
    } else {
      // The bytes the first attempt saw, whatever was added since.
      outputs.size_limit = account.file_bytes;
      // An error of a later attempt is its failed attempt; the records
      // decoded before it stay counted.
      std::optional<std::string> failed;
      std::int64_t kept = 0;
      try {
        kept = last ? format.Convert(request.path, outputs, account, {})
                    : RunAttempt(request, outputs, result, attempts, attempt);
        if (last) result.records = kept;
      } catch (const AppError& error) {
        if (LogFailure(error, outputs.log_path)) account.no_log_reason = kLogFailed;
        failed = error.what();
      } catch (const std::bad_alloc&) {
        failed = "Out of memory";
      } catch (const std::exception& error) {
        failed = error.what();
      } catch (...) {
        failed = "";
      }
      if (failed) {
        result.failed_attempt = std::move(failed);
        result.records = account.records;
        return;
      }
      if (kept != 0 || last) return;
    }
    if (outputs.Cancelled() || !account.open_error.empty() || account.read_error_offset >= 0)
      return;
  }
}

}  // namespace

std::string ConversionRequest::LogPath() const { return OutputPathIn(output_folder, path, ".log"); }

std::string ConversionRequest::OutputPath(const OutputRequest& output) const {
  return output.path.empty() ? OutputPathIn(output_folder, path, output.extension) : output.path;
}

void ConversionRequest::AddTable(std::string table_path, TableLayout layout) {
  OutputRequest table{std::move(table_path), ".csv", [layout](const std::string& path) {
                        return std::make_unique<TableWriter>(path, layout);
                      }};
  if (layout.rows_per_part != 0 || (layout.time && layout.part_period != 0))
    table.files = [layout](const std::string& path, std::int64_t input_bytes) {
      return TableFiles(path, layout, input_bytes);
    };
  outputs.push_back(std::move(table));
}

std::vector<std::string> ConversionRequest::OutputFiles() const {
  std::vector<std::string> files;
  if (save_log) files.push_back(LogPath());
  std::int64_t input_bytes = -1;
  for (const OutputRequest& output : outputs) {
    const std::string path = OutputPath(output);
    if (!output.files) {
      files.push_back(path);
      continue;
    }
    if (input_bytes < 0) {
      // The input as it is now; one that cannot be read gives no record.
      std::error_code error;
      const std::uintmax_t size = std::filesystem::file_size(
          std::filesystem::path(std::u8string(this->path.begin(), this->path.end())), error);
      input_bytes = error ? 0 : static_cast<std::int64_t>(size);
    }
    for (std::string& file : output.files(path, input_bytes)) files.push_back(std::move(file));
  }
  return files;
}

bool ConversionRequest::OutputsExist() const {
  if (save_log && !Exists(LogPath())) return false;
  for (const OutputRequest& output : outputs) {
    const std::string path = OutputPath(output);
    // A table in parts is there where its first part is.
    const std::string first = output.files ? output.files(path, 0).at(1) : path;
    if (!Exists(first)) return false;
  }
  return true;
}

ConversionRequest TableRequest(const std::string& path, const AnemometerFormat* converter,
                               const std::string& table_path, std::optional<TimeAxis> time) {
  ConversionRequest request;
  request.path = path;
  request.type = converter;
  request.save_log = false;
  request.AddTable(table_path, TableLayout{.time = std::move(time)});
  return request;
}

std::string ReportText(std::int64_t records) {
  return "Decoded " + std::to_string(records) + " records";
}

std::string FailedAttemptText(const ConversionResult& result) {
  if (result.failed_attempt && !result.failed_attempt->empty()) return *result.failed_attempt;
  return "the " + ConverterName(result.account.converter) + " conversion failed";
}

std::string OutputThatIsTheInput(const ConversionRequest& request) {
  const FileIdentity input = FileIdentity::Of(request.path);
  // The input is there: a file that is not cannot be it.
  for (const std::string& file : request.OutputFiles())
    if (Exists(file) && FileIdentity::Of(file) == input) return file;
  return {};
}

ConversionResult Convert(const ConversionRequest& request, ConversionViews* views, RecordSink* sink,
                         ConversionProgress* progress) {
  ConversionResult result;
  ConversionAccount& account = result.account;
  // Writing that output would destroy the file before it is converted.
  if (const std::string output = OutputThatIsTheInput(request); !output.empty()) {
    result.failures.emplace_back(FileOperation::kCreate, output, kIsTheInput);
    result.report = false;
    if (request.save_log) account.no_log_reason = kOutputIsTheInput;
    if (!request.type) account.choice = kNotChosen;
    return result;
  }
  std::optional<PhasedProgress> phases;
  if (progress) phases.emplace(*progress);
  ProgressGate gate(phases ? &*phases : nullptr);
  ConverterOutputs outputs;
  if (views) {
    outputs.input_lines = &views->ReInFile;
    outputs.output_lines = &views->ReOutFile;
    outputs.buffer_lines = &views->ReBuffer;
  }
  if (request.save_log) outputs.log_path = request.LogPath();
  const os_file::Placement placement =
      request.keep_existing ? os_file::Placement::kKeepExisting : os_file::Placement::kReplace;
  outputs.log_placement = placement;
  outputs.progress = &gate;
  // The outputs besides the ".log" take the records beside the caller's
  // sink; the ".log" and they take their places all or none: the ".log"
  // waits until each of them is written whole and has a place to take.
  std::vector<std::unique_ptr<OutputWriter>> writers;
  for (const OutputRequest& output : request.outputs)
    writers.push_back(output.make(request.OutputPath(output)));
  SinkList sinks;
  if (sink) sinks.Add(*sink);
  for (const auto& writer : writers) sinks.Add(*writer);
  outputs.sink = sinks.Empty() ? nullptr : sinks.Single() ? sinks.Single() : &sinks;
  auto finish_writers = [&] {
    for (const auto& writer : writers) {
      writer->Finish();
      for (const std::string& file : writer->Files()) CheckPlaceable(file);
    }
  };
  if (!writers.empty() && request.save_log) outputs.before_placing_log = finish_writers;

  auto fail = [&](AppError error) {
    if (LogFailure(error, outputs.log_path)) account.no_log_reason = kLogFailed;
    result.failures.push_back(std::move(error));
    result.report = false;
    result.records = account.records;
  };
  try {
    Dispatch(request, outputs, result, phases ? &*phases : nullptr);
  } catch (const AppError& error) {
    fail(error);
  } catch (const std::bad_alloc&) {
    fail(AppError("Out of memory"));
  } catch (const std::exception& error) {
    fail(AppError(error.what()));
  }
  result.cancelled = gate.Cancelled();
  // The report is for a conversion that ran to its end.
  if (result.cancelled) result.report = false;
  if (phases && !result.cancelled) phases->Finish();
  if (account.log_existed) result.kept_existing.push_back(request.LogPath());
  if (!account.open_error.empty())
    result.failures.emplace_back(FileOperation::kOpen, request.path, account.open_error);
  if (account.read_error_offset >= 0)
    result.failures.emplace_back(FileOperation::kRead, request.path, account.read_error,
                                 account.read_error_offset);

  // A type that the file's first bytes contradict.
  if (request.type && result.report && result.failures.empty()) {
    const AnemometerFormat* shown = ProbeFileKind(request.path);
    if (shown && shown != request.type) result.other_kind = shown;
  }

  // The other outputs go with the ".log": only where that was written.
  if (!writers.empty() && result.failures.empty() && !result.failed_attempt && !result.cancelled) {
    // Beside a ".log" kept as it was, they are made where they are missing.
    bool wanted = !request.save_log || !account.log_path.empty() || account.log_existed;
    if (!request.save_log) {
      for (const auto& writer : writers) wanted = wanted && writer->Begun();
      wanted = wanted && result.records > 0;
    }
    try {
      if (!wanted) {
        if (!request.save_log) throw AppError("No record found in " + request.path);
      } else {
        if (!request.save_log) finish_writers();
        for (const auto& writer : writers) {
          CommittedFiles committed = writer->Commit(placement);
          auto append = [](std::vector<std::string>& to, const std::vector<std::string>& files) {
            to.insert(to.end(), files.begin(), files.end());
          };
          append(result.saved_outputs, committed.placed);
          append(result.kept_existing, committed.kept);
          append(result.removed_outputs, committed.removed);
          for (AppError& failure : committed.failures)
            result.failures.push_back(std::move(failure));
          if (committed.placed.empty()) continue;
          if (result.table_columns.empty()) result.table_columns = writer->Columns();
          if (std::string note = writer->Note(); !note.empty())
            result.notes.push_back(std::move(note));
        }
      }
    } catch (const AppError& error) {
      result.failures.push_back(error);
    }
  }
  return result;
}
