// anemconv-cli: converts anemometer data files from the command line with
// the conversion call that the window makes, one FILE after another.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "cli/file_account.h"
#include "common/file_identity.h"
#include "common/output_path.h"
#include "common/standard_streams.h"
#include "conversion/conversion.h"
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

void Complain(const std::string& file, const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "anemconv-cli: %s: %s\n", file.c_str(), reason.c_str());
}

// The path as the file system takes it, from UTF-8 on every platform.
std::filesystem::path FileSystemPath(const std::string& path) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(path), ignored));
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

// One run over the files: the options, the state the files share, what
// has been written, and the totals.
class Run {
 public:
  Run(const CliOptions& options) : options_(options) {
    for (const std::string& file : options.files) inputs_.insert(FileIdentity::Of(file));
    if (options.progress && StandardErrorIsATerminal()) progress_listener_ = &progress_;
  }

  // Converts one file; false when it could not be read, its output was not
  // written, or it was skipped.
  bool ConvertOne(const std::string& file);

  const RunTotals& Totals() const { return totals_; }

 private:
  void Tell(const FileAccount& account, const ConversionViews& views);
  void Skip(FileAccount& account, const std::string& output);
  bool Convert(const std::string& file, FileAccount& account);

  const CliOptions& options_;
  std::set<FileIdentity> inputs_;   // the FILEs of the run
  std::set<FileIdentity> outputs_;  // the outputs given so far
  ProgressLine progress_;
  ConversionProgress* progress_listener_ = nullptr;
  RunTotals totals_;
};

bool Run::ConvertOne(const std::string& file) {
  ++totals_.files;
  FileAccount account;
  account.file = file;
  const std::string log_path = OutputPathIn(options_.output_dir, file, ".log");
  const std::string csv_path = OutputPathIn(options_.output_dir, file, ".csv");
  // Outputs may meet (run1.bny and run1.dat both give run1.log): the second
  // is never written over the first, nor over another FILE of the run.
  std::vector<std::string> outputs = {log_path};
  if (options_.csv) outputs.push_back(csv_path);
  for (const std::string& output : outputs) {
    const FileIdentity key = FileIdentity::Of(output);
    const char* whose = outputs_.count(key)  ? "that of an earlier FILE"
                        : inputs_.count(key) ? "a FILE of this run"
                                             : nullptr;
    if (!whose) continue;
    account.outcome = FileAccount::Outcome::kFailed;
    account.error = "its output " + output + " is " + whose;
    Complain(file, account.error);
    ++totals_.with_errors;
    if (options_.json) std::printf("%s\n", AccountJson(account).c_str());
    return false;
  }
  for (const std::string& output : outputs) outputs_.insert(FileIdentity::Of(output));
  if (options_.no_clobber) {
    std::vector<std::string> outputs = {log_path};
    if (options_.csv) outputs.push_back(csv_path);
    for (const std::string& output : outputs) {
      if (!Exists(output)) continue;
      Skip(account, output);
      return false;
    }
  }
  const bool converted = Convert(file, account);
  // An output made or replaced is a new file, known so from now on.
  for (const std::string& output : outputs) outputs_.insert(FileIdentity::Of(output));
  return converted;
}

// Converts `file` into `account`, and tells what was asked; false on any
// error, each named on standard error.
bool Run::Convert(const std::string& file, FileAccount& account) {
  // The path is used as given: a relative one stays relative, so that it
  // works under a folder of any depth.
  ConversionRequest request;
  request.path = file;
  request.type = options_.type;
  request.output_folder = options_.output_dir;
  request.save_table = options_.csv;
  request.keep_existing = options_.no_clobber;
  // The views are filled only to be printed.
  ConversionViews views;
  const bool print = options_.print_input || options_.print_output;
  progress_.Start(file);
  const ConversionResult result =
      ::Convert(request, print ? &views : nullptr, nullptr, progress_listener_);
  progress_.End();
  account.conversion = result.account;
  if (!result.kept_existing.empty() && result.failures.empty()) {
    // A file of that name came while this one was converted: kept too.
    Skip(account, result.kept_existing);
    return false;
  }
  bool converted = true;
  auto fail = [&](const std::string& error) {
    Complain(file, error);
    account.outcome = FileAccount::Outcome::kFailed;
    account.error += (account.error.empty() ? "" : "; ") + error;
    converted = false;
  };
  if (result.failed_attempt)
    fail(result.failed_attempt->empty() ? "the Zelnar conversion failed" : *result.failed_attempt);
  bool opened = true;
  for (const AppError& failure : result.failures) {
    fail(failure.what());
    if (failure.Operation() == FileOperation::kOpen) opened = false;
  }
  // A file that could not be opened, or whose conversion an error ended,
  // has no report; the records decoded before an error are in its account.
  if (result.report && opened) account.report = ReportText(result.records);
  account.records = result.records;
  account.csv_path = result.table_path;
  if (!converted) ++totals_.with_errors;
  totals_.records += account.records;
  Tell(account, views);
  return converted;
}

// Tells that the FILE of `account` was skipped, since `output` exists.
void Run::Skip(FileAccount& account, const std::string& output) {
  account.outcome = FileAccount::Outcome::kSkipped;
  account.skip_reason = output + " exists";
  ++totals_.skipped;
  if (options_.json)
    std::printf("%s\n", AccountJson(account).c_str());
  else if (!options_.quiet)
    std::printf("%s: skipped (%s)\n", account.file.c_str(), account.skip_reason.c_str());
}

// Prints what was asked for one file that has a report.
void Run::Tell(const FileAccount& account, const ConversionViews& views) {
  if (account.report.empty()) {
    if (options_.json) std::printf("%s\n", AccountJson(account).c_str());
    return;
  }
  if (options_.print_input) PrintLines(views.ReInFile);
  if (options_.print_output) PrintLines(views.ReOutFile);
  if (options_.json) {
    std::printf("%s\n", AccountJson(account).c_str());
  } else if (!options_.quiet) {
    std::printf("%s: %s\n", account.file.c_str(), account.report.c_str());
    if (options_.report) std::fputs(AccountText(account).c_str(), stdout);
  }
}

int RunAll(const std::vector<std::string>& arguments) {
  CliOptions options;
  std::string problem = ParseCliOptions(arguments, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "anemconv-cli: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("anemconv-cli %s\n", kAnemconvVersion);
    return 0;
  }
  Run run(options);
  int status = 0;
  for (const std::string& file : options.files) {
    if (!run.ConvertOne(file)) status = 1;
  }
  if (options.files.size() > 1) {
    if (options.json)
      std::printf("%s\n", TotalsJson(run.Totals()).c_str());
    else if (!options.quiet)
      std::printf("%s\n", TotalsText(run.Totals()).c_str());
  }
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
