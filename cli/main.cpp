// anemconv-cli: converts anemometer data files from the command line with
// the conversion call that the window makes, one FILE after another.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "cli/file_account.h"
#include "common/app_error.h"
#include "common/file_identity.h"
#include "common/file_replacer.h"
#include "common/standard_streams.h"
#include "conversion/conversion.h"
#include "conversion/kind_hint.h"
#include "conversion/kind_signature.h"
#include "conversion/run_plan.h"
#include "version.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

void PrintLines(const LineList& lines) {
  std::vector<char> buffer(1 << 16);
  for (std::int64_t i = 0; i < lines.Count(); ++i) {
    std::int64_t length = lines.Length(i);
    for (std::int64_t from = 0; from < length;) {
      std::size_t got = lines.Read(i, from, buffer.data(), buffer.size());
      std::fwrite(buffer.data(), 1, got, stdout);
      from += static_cast<std::int64_t>(got);
    }
    std::fputc('\n', stdout);
  }
}

// Says what went wrong with `file` on standard error, after what standard
// output holds so far.
void PrintFileError(const std::string& file, const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "anemconv-cli: %s: %s\n", file.c_str(), reason.c_str());
}

// The path as the file system takes it, from UTF-8 on every platform.
std::filesystem::path FileSystemPath(const std::string& path) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

bool StandardErrorIsATerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// How far the conversion of one file has come, as a line on the terminal
// that each step writes over.
class ProgressLine : public ConversionProgress {
 public:
  void Start(const std::string& file) {
    file_ = file;
    phase_.clear();
    percent_ = -1;
  }
  bool Continue(std::int64_t done, std::int64_t total) override {
    int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(done * 100 / total, 100)) : 0;
    if (percent != percent_) {
      percent_ = percent;
      if (phase_.empty())
        std::fprintf(stderr, "\r%s: %d%%\033[K", file_.c_str(), percent);
      else
        std::fprintf(stderr, "\r%s: %d%% (%s)\033[K", file_.c_str(), percent, phase_.c_str());
      std::fflush(stderr);
      written_ = true;
    }
    return true;
  }
  void Phase(std::string_view name) override {
    phase_ = name;
    percent_ = -2;  // written again at the next step, with its phase
  }
  // Clears the line again.
  void End() {
    if (written_) std::fputs("\r\033[K", stderr);
    written_ = false;
    percent_ = -1;
  }

 private:
  std::string file_;
  std::string phase_;
  int percent_ = -1;
  bool written_ = false;  // a line is on the terminal
};

// Makes the output folder and its parents where it is missing, and says
// so; false, with the reason named, when it cannot be made.
bool MakeOutputFolder(const std::string& folder, bool quiet) {
  const std::filesystem::path path = FileSystemPath(folder);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  if (!std::filesystem::create_directories(path, error) || error) {
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    std::fprintf(stderr, "anemconv-cli: Cannot create folder %s (%s)\n", folder.c_str(),
                 error.message().c_str());
    return false;
  }
  if (!quiet) std::fprintf(stderr, "anemconv-cli: Created folder %s\n", folder.c_str());
  return true;
}

// One run over the files: the options, the state the files share, what
// has been written, and the totals.
class Run {
 public:
  Run(const CliOptions& options);

  // Where the accounts go with --json=FILE: the file is made whole, in
  // place only once the run has ended. False, with the error named, when
  // it cannot be made or would be a FILE of the run or one's output.
  bool OpenJsonFile();
  // Puts the JSON file in its place; false, with the error named, when it
  // could not be written whole.
  bool CloseJsonFile();

  // Converts the FILE at `index`; false when it could not be read or its
  // output was not written. A skipped FILE is no failure.
  bool ConvertOne(std::size_t index);

  const RunTotals& Totals() const { return totals_; }
  // Prints one JSON line, to standard output or the JSON file.
  void PrintJson(const std::string& line);

 private:
  void PrintFileResult(const FileAccount& account, const ConversionViews& views);
  void Skip(FileAccount& account, const std::string& reason, bool report_line);
  // The conversion of `file` that the options ask for.
  ConversionRequest Request(const std::string& file) const;
  bool Convert(const ConversionRequest& request, FileAccount& account);

  const CliOptions& options_;
  // Each FILE that is the ".log" or table of another FILE of the run (an
  // output of an earlier run over the same folder), and the outputs given.
  RunPlan plan_;
  ProgressLine progress_;
  ConversionProgress* progress_listener_ = nullptr;
  RunTotals totals_;
  std::unique_ptr<FileReplacer> json_file_;
  std::string json_error_;  // the first failure to write the JSON file
};

Run::Run(const CliOptions& options)
    : options_(options),
      plan_(options.files, options.output_dir, options.json_file, "the --json file") {
  if (options.progress && StandardErrorIsATerminal()) progress_listener_ = &progress_;
}

bool Run::OpenJsonFile() {
  const std::string& path = options_.json_file;
  if (path.empty()) return true;
  const FileIdentity key = FileIdentity::Of(path);
  for (std::size_t i = 0; i < options_.files.size(); ++i) {
    const std::string& file = options_.files[i];
    // A FILE skipped as an earlier run's output is neither.
    if (!plan_.OutputOf(i).empty()) continue;
    const bool input = FileIdentity::Of(file) == key;
    const std::vector<std::string> outputs = Request(file).OutputFiles();
    const bool output = std::any_of(outputs.begin(), outputs.end(), [&](const std::string& output) {
      return FileIdentity::Of(output) == key;
    });
    if (!input && !output) continue;
    std::fprintf(stderr, "anemconv-cli: --json=%s: it is %s\n", path.c_str(),
                 input ? ("the FILE " + file).c_str() : ("an output of " + file).c_str());
    return false;
  }
  // A folder, a pipe or a device could take no file in its place at the
  // end: refused before anything is converted.
  std::error_code ignored;
  const std::filesystem::file_status status =
      std::filesystem::status(FileSystemPath(path), ignored);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    std::fprintf(stderr, "anemconv-cli: --json=%s: it is %s\n", path.c_str(),
                 std::filesystem::is_directory(status) ? "a folder" : "not a regular file");
    return false;
  }
  try {
    json_file_ = std::make_unique<FileReplacer>(path);
  } catch (const AppError& error) {
    std::fprintf(stderr, "anemconv-cli: %s\n", error.what());
    return false;
  }
  return true;
}

void Run::PrintJson(const std::string& line) {
  if (!json_file_) {
    std::printf("%s\n", line.c_str());
    return;
  }
  if (!json_error_.empty()) return;
  try {
    json_file_->Write(line.data(), line.size());
    json_file_->Write("\n", 1);
  } catch (const AppError& error) {
    json_error_ = error.what();
  }
}

bool Run::CloseJsonFile() {
  if (!json_file_) return true;
  if (json_error_.empty()) {
    try {
      json_file_->Commit();
    } catch (const AppError& error) {
      json_error_ = error.what();
    }
  }
  json_file_.reset();
  if (json_error_.empty()) return true;
  std::fprintf(stderr, "anemconv-cli: %s\n", json_error_.c_str());
  return false;
}

bool Run::ConvertOne(std::size_t index) {
  const std::string& file = options_.files[index];
  ++totals_.files;
  FileAccount account;
  account.file = file;
  if (!plan_.OutputOf(index).empty()) {
    // Left by an earlier run: its FILE is converted again instead.
    const std::string reason = plan_.OutputOf(index) + " of this run";
    if (!options_.quiet) PrintFileError(file, "skipped (" + reason + ")");
    Skip(account, reason, false);
    return true;
  }
  const ConversionRequest request = Request(file);
  // Outputs may meet (run1.bny and run1.dat both give run1.log): the second
  // is never written over the first, nor over another FILE of the run.
  const std::vector<std::string> outputs = request.OutputFiles();
  for (const std::string& output : outputs) {
    const RunPlan::Clash clash = plan_.ClashOf(output);
    const char* whose = clash == RunPlan::Clash::kEarlierOutput ? "that of an earlier FILE"
                        : clash == RunPlan::Clash::kFile        ? "a FILE of this run"
                                                                : nullptr;
    if (!whose) continue;
    account.outcome = FileAccount::Outcome::kFailed;
    account.error = "its output " + output + " is " + whose;
    PrintFileError(file, account.error);
    ++totals_.with_errors;
    if (options_.json) PrintJson(AccountJson(account));
    return false;
  }
  for (const std::string& output : outputs) plan_.Give(output);
  // With every output there already, the FILE is skipped; where some are
  // missing, it is converted and those are made, the others kept.
  if (options_.no_clobber && request.OutputsExist()) {
    Skip(account, outputs.front() + " exists", true);
    return true;
  }
  const bool converted = Convert(request, account);
  // An output made or replaced is a new file, known so from now on.
  for (const std::string& output : outputs) plan_.Give(output);
  return converted;
}

ConversionRequest Run::Request(const std::string& file) const {
  // The path is used as given: a relative one stays relative, so that it
  // works under a folder of any depth.
  ConversionRequest request;
  request.path = file;
  request.type = options_.type;
  request.output_folder = options_.output_dir;
  if (options_.csv) request.AddTable({}, options_.split);
  request.keep_existing = options_.no_clobber;
  return request;
}

// Converts the file of `request` into `account`, and tells what was asked;
// false on any error, each named on standard error.
bool Run::Convert(const ConversionRequest& request, FileAccount& account) {
  const std::string& file = request.path;
  // The views are filled only to be printed.
  ConversionViews views;
  const bool print = options_.print_input || options_.print_output;
  progress_.Start(file);
  const ConversionResult result =
      ::Convert(request, print ? &views : nullptr, nullptr, progress_listener_);
  progress_.End();
  account.conversion = result.account;
  if (!result.kept_existing.empty() && result.saved_outputs.empty() &&
      result.account.log_path.empty() && result.failures.empty()) {
    // Files of those names came while this one was converted: kept too.
    Skip(account, result.kept_existing.front() + " exists", true);
    return true;
  }
  // The others were made, and these kept as they were.
  if (!options_.quiet) {
    for (const std::string& kept : result.kept_existing)
      PrintFileError(file, kept + " exists: kept");
    for (const std::string& removed : result.removed_outputs)
      PrintFileError(file, "removed " + removed + ", left from an earlier table");
    for (const std::string& note : result.notes) PrintFileError(file, note);
  }
  bool converted = true;
  auto fail = [&](const std::string& error) {
    PrintFileError(file, error);
    account.outcome = FileAccount::Outcome::kFailed;
    account.error += (account.error.empty() ? "" : "; ") + error;
    converted = false;
  };
  if (result.failed_attempt) fail(FailedAttemptText(result));
  bool opened = true;
  for (const AppError& failure : result.failures) {
    fail(failure.what());
    if (failure.Operation() == FileOperation::kOpen) opened = false;
  }
  // A file that could not be opened, or whose conversion an error ended,
  // has no report; the records decoded before an error are in its account.
  if (result.report && opened) {
    account.report = ReportText(result.records);
    if (result.records == 0 && converted && !options_.quiet)
      PrintFileError(file, NoRecordText(options_.type, result.other_kind));
    // Records all the same: said, since they may well be nonsense.
    if (result.records != 0 && converted && !options_.quiet) {
      if (options_.type && result.other_kind)
        PrintFileError(file, OtherKindText(*options_.type, *result.other_kind));
    }
    const std::string dropped = DroppedText(result.account);
    if (!dropped.empty() && converted) {
      if (options_.strict)
        fail(dropped);
      else if (!options_.quiet)
        PrintFileError(file, dropped);
    }
  }
  account.records = result.records;
  // The table is the one output asked for besides the ".log": one file, or
  // its parts.
  if (options_.split == 0 && !result.saved_outputs.empty())
    account.csv_path = result.saved_outputs.front();
  account.csv_parts = result.saved_outputs;
  account.columns = result.table_columns;
  account.other_kind = result.other_kind;
  if (!converted) ++totals_.with_errors;
  totals_.records += account.records;
  PrintFileResult(account, views);
  return converted;
}

// Tells that the FILE of `account` was skipped, and why: in its account,
// and with `report_line` in place of its report.
void Run::Skip(FileAccount& account, const std::string& reason, bool report_line) {
  account.outcome = FileAccount::Outcome::kSkipped;
  account.skip_reason = reason;
  ++totals_.skipped;
  if (options_.json)
    PrintJson(AccountJson(account));
  else if (!options_.quiet && report_line)
    std::printf("%s: skipped (%s)\n", account.file.c_str(), account.skip_reason.c_str());
}

// Prints what was asked for one file that has a report.
void Run::PrintFileResult(const FileAccount& account, const ConversionViews& views) {
  if (account.report.empty()) {
    if (options_.json) PrintJson(AccountJson(account));
    return;
  }
  if (options_.print_input) PrintLines(views.ReInFile);
  if (options_.print_output) PrintLines(views.ReOutFile);
  if (options_.json) {
    PrintJson(AccountJson(account));
  } else if (!options_.quiet) {
    std::printf("%s: %s\n", account.file.c_str(), account.report.c_str());
    if (options_.report) std::fputs(AccountText(account).c_str(), stdout);
  }
}

int RunAll(const std::vector<std::string>& arguments) {
  CliOptions options;
  std::string problem = ParseCliOptions(arguments, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "anemconv-cli: %s\nTry 'anemconv-cli --help' for more information.\n",
                 problem.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("anemconv-cli %s\n", kAnemconvVersion);
    return 0;
  }
  if (!options.output_dir.empty() && !MakeOutputFolder(options.output_dir, options.quiet)) return 1;
  Run run(options);
  if (!run.OpenJsonFile()) return 1;
  int status = 0;
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    if (!run.ConvertOne(i)) status = 1;
  }
  if (options.files.size() > 1) {
    if (options.json)
      run.PrintJson(TotalsJson(run.Totals()));
    else if (!options.quiet)
      std::printf("%s\n", TotalsText(run.Totals()).c_str());
  }
  if (!run.CloseJsonFile()) status = 1;
  // Output that did not reach its place is a failure like any other.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "anemconv-cli: cannot write to standard output (%s)\n",
                 std::strerror(errno));
    return 1;
  }
  return status;
}

}  // namespace

#ifdef _WIN32
// The Command Prompt hands "examples\*.bny" over as it stands: a Windows
// program expands wildcards itself. This asks the C runtime's start-up to
// do so, as the UTF-16 arguments are read, with the system's wide file
// search, so that any name matches whole.
extern "C" {
int _dowildcard = -1;
}

// Windows hands the arguments over as UTF-16; the core takes UTF-8 paths.
int wmain(int argc, wchar_t** argv) {
  if (!EnsureStandardStreams()) return 1;
  ::SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), size, nullptr, nullptr);
    argument.resize(argument.size() - 1);
    arguments.push_back(argument);
  }
  return RunAll(arguments);
}
#else
int main(int argc, char** argv) {
  if (!EnsureStandardStreams()) return 1;
  return RunAll({argv + 1, argv + argc});
}
#endif
