// anemconv-cli: converts anemometer data files from the command line with
// the conversion call that the window makes, one FILE after another or
// several at once, printing what each gave in the order of the FILEs.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "common/app_error.h"
#include "common/file_identity.h"
#include "common/file_replacer.h"
#include "common/standard_streams.h"
#include "conversion/conversion.h"
#include "conversion/file_account.h"
#include "conversion/kind_signature.h"
#include "conversion/netcdf_writer.h"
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

// How far one of several conversions at once has come, in thousandths,
// for the line of the whole batch to read from another thread.
class JobProgress : public ConversionProgress {
 public:
  bool Continue(std::int64_t done, std::int64_t total) override {
    const std::int64_t share = total > 0 ? std::min<std::int64_t>(done * 1000 / total, 1000) : 0;
    thousandths_.store(static_cast<int>(share), std::memory_order_relaxed);
    return true;
  }
  int Thousandths() const { return thousandths_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> thousandths_{0};
};

// How far a batch of conversions at once has come, as one line on the
// terminal that is written over, and cleared before anything else is
// printed. The files count by their size, so that a large one weighs as
// much as the small ones that take as long.
class BatchLine {
 public:
  // The sizes of the files in the order of the run.
  explicit BatchLine(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      std::error_code error;
      const std::uintmax_t size = std::filesystem::file_size(FileSystemPath(file), error);
      // A file that cannot be read or is empty still counts for a little.
      weights_.push_back(1 + (error ? 0 : static_cast<std::int64_t>(size)));
    }
    for (std::int64_t weight : weights_) total_ += weight;
  }
  // The files before `done` are through; `share(index)` gives in
  // thousandths how far the one at `index`, from `done` on, has come.
  template <typename Share>
  void Show(std::size_t done, Share&& share) {
    std::int64_t through = 0;
    for (std::size_t i = 0; i < weights_.size(); ++i) {
      if (i < done)
        through += weights_[i];
      else if (const int thousandths = share(i); thousandths > 0)
        through += static_cast<std::int64_t>(static_cast<double>(weights_[i]) * thousandths / 1000);
    }
    const int percent = static_cast<int>(through * 100 / total_);
    if (written_ && percent == percent_ && done == done_) return;
    percent_ = percent;
    done_ = done;
    std::fprintf(stderr, "\r%zu of %zu files: %d%%\033[K", done, weights_.size(), percent);
    std::fflush(stderr);
    written_ = true;
  }
  void Clear() {
    if (written_) {
      std::fputs("\r\033[K", stderr);
      std::fflush(stderr);
    }
    written_ = false;
  }

 private:
  std::vector<std::int64_t> weights_;
  std::int64_t total_ = 0;
  std::size_t done_ = 0;
  int percent_ = -1;
  bool written_ = false;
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

// What one FILE has to print, held until the FILEs before it are printed:
// texts for standard output and standard error, JSON lines, and the lines
// of its views, in the order they are printed.
class Printout {
 public:
  void Out(std::string text) { pieces_.push_back({Stream::kOut, std::move(text), nullptr}); }
  // "anemconv-cli: FILE: REASON" on standard error.
  void FileError(const std::string& file, const std::string& reason) {
    pieces_.push_back({Stream::kError, file + ": " + reason, nullptr});
  }
  void Json(std::string line) { pieces_.push_back({Stream::kJson, std::move(line), nullptr}); }
  // The lines, which must stay until printed.
  void Lines(const LineList& lines) { pieces_.push_back({Stream::kOut, {}, &lines}); }

  // Prints it all; each JSON line through `json`.
  template <typename JsonPrinter>
  void Print(JsonPrinter&& json) const {
    for (const Piece& piece : pieces_) {
      if (piece.lines)
        PrintLines(*piece.lines);
      else if (piece.stream == Stream::kOut)
        std::fputs(piece.text.c_str(), stdout);
      else if (piece.stream == Stream::kError)
        PrintError(piece.text);
      else
        json(piece.text);
    }
  }

 private:
  // Says what went wrong on standard error, after what standard output
  // holds so far.
  static void PrintError(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "anemconv-cli: %s\n", text.c_str());
  }

  enum class Stream { kOut, kError, kJson };
  struct Piece {
    Stream stream;
    std::string text;
    const LineList* lines;
  };
  std::vector<Piece> pieces_;
};

// One FILE of the run: what was decided for it, and what it gave.
struct FileJob {
  explicit FileJob(std::size_t index) : index(index) {}

  std::size_t index;
  // The outputs it would write, the ".log" first.
  std::vector<std::string> outputs;
  // To be converted, rather than skipped or refused before.
  bool convert = false;
  // The conversion has ended (set and read under the run's lock).
  bool done = false;
  // Converted or skipped, with no error.
  bool ok = true;
  FileAccount account;
  RunTotals totals;  // its share of the run's totals
  ConversionViews views;
  Printout printout;
  JobProgress progress;
};

// One run over the files: the options, the state the files share, what
// has been written, and the totals.
class Run {
 public:
  // `made_by`: the program, its version and the command, for the history
  // of the netCDF files.
  Run(const CliOptions& options, std::string made_by);

  // Where the accounts go with --json=FILE: the file is made whole, in
  // place only once the run has ended. False, with the error named, when
  // it cannot be made or would be a FILE of the run or one's output.
  bool OpenJsonFile();
  // Puts the JSON file in its place; false, with the error named, when it
  // could not be written whole.
  bool CloseJsonFile();

  // Converts every FILE, `jobs` at a time, and prints what each gave in the
  // order of the FILEs; false when one could not be read or its output was
  // not written. A skipped FILE is no failure.
  bool ConvertAll(unsigned jobs);

  const RunTotals& Totals() const { return totals_; }
  // Prints one JSON line, to standard output or the JSON file.
  void PrintJson(const std::string& line);

 private:
  // Decides whether the FILE of `job` is converted, in the order of the
  // FILEs, before it is.
  void Plan(FileJob& job);
  // Converts the FILE of `job`, on any thread: it reads only the options
  // and writes only the job.
  void Convert(FileJob& job, ConversionProgress* progress) const;
  // Notes what the FILE of `job` made and prints what it gave, in the order
  // of the FILEs; false when it failed.
  bool Finish(FileJob& job);
  // Whether the FILE at `index` must wait for `earlier`, under way, before
  // it is planned: their outputs may be one file, which the plan tells
  // only once the earlier one's are made.
  bool MustWaitFor(std::size_t index, const FileJob& earlier) const;
  std::vector<std::string> OutputsOf(std::size_t index) const;
  // The conversion of `file` that the options ask for.
  ConversionRequest Request(const std::string& file) const;
  // The time axis of the records of `file`, where the options give one;
  // none, with the reason, where its start cannot be had from its name.
  std::optional<TimeAxis> TimeAxisOf(const std::string& file, std::string& reason) const;

  void PrintFileResult(FileJob& job) const;
  void Skip(FileJob& job, const std::string& reason, bool report_line) const;

  const CliOptions& options_;
  std::string made_by_;
  // Each FILE that is the ".log" or table of another FILE of the run (an
  // output of an earlier run over the same folder), and the outputs given.
  RunPlan plan_;
  bool progress_ = false;  // a progress line is shown
  ProgressLine progress_line_;
  RunTotals totals_;
  std::unique_ptr<FileReplacer> json_file_;
  std::string json_error_;  // the first failure to write the JSON file
};

Run::Run(const CliOptions& options, std::string made_by)
    : options_(options),
      made_by_(std::move(made_by)),
      plan_(options.files, options.output_dir, options.json_file, "the --json file") {
  progress_ = options.progress && StandardErrorIsATerminal();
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

std::vector<std::string> Run::OutputsOf(std::size_t index) const {
  return Request(options_.files[index]).OutputFiles();
}

bool Run::MustWaitFor(std::size_t index, const FileJob& earlier) const {
  if (!earlier.convert || !plan_.OutputOf(index).empty()) return false;
  for (const std::string& output : OutputsOf(index))
    for (const std::string& other : earlier.outputs)
      if (MayBecomeOneFile(output, other)) return true;
  return false;
}

void Run::Plan(FileJob& job) {
  const std::string& file = options_.files[job.index];
  ++job.totals.files;
  job.account.file = file;
  job.account.netcdf_asked = options_.netcdf;
  if (!plan_.OutputOf(job.index).empty()) {
    // Left by an earlier run: its FILE is converted again instead.
    const std::string reason = plan_.OutputOf(job.index) + " of this run";
    if (!options_.quiet) job.printout.FileError(file, "skipped (" + reason + ")");
    Skip(job, reason, false);
    return;
  }
  // A start read from the name that gives none: the FILE's error.
  std::string no_start;
  if (options_.start && !TimeAxisOf(file, no_start)) {
    job.account.outcome = FileAccount::Outcome::kFailed;
    job.account.error = "--start " + options_.start->Text() + ": " + no_start;
    job.printout.FileError(file, job.account.error);
    ++job.totals.with_errors;
    if (options_.json) job.printout.Json(AccountJson(job.account));
    job.ok = false;
    return;
  }
  job.outputs = OutputsOf(job.index);
  // Outputs may meet (run1.bny and run1.dat both give run1.log): the second
  // is never written over the first, nor over another FILE of the run.
  for (const std::string& output : job.outputs) {
    const RunPlan::Clash clash = plan_.ClashOf(output);
    const char* whose = clash == RunPlan::Clash::kEarlierOutput ? "that of an earlier FILE"
                        : clash == RunPlan::Clash::kFile        ? "a FILE of this run"
                                                                : nullptr;
    if (!whose) continue;
    job.account.outcome = FileAccount::Outcome::kFailed;
    job.account.error = "its output " + output + " is " + whose;
    job.printout.FileError(file, job.account.error);
    ++job.totals.with_errors;
    if (options_.json) job.printout.Json(AccountJson(job.account));
    job.ok = false;
    return;
  }
  for (const std::string& output : job.outputs) plan_.Give(output);
  job.convert = true;
}

std::optional<TimeAxis> Run::TimeAxisOf(const std::string& file, std::string& reason) const {
  if (!options_.rate || !options_.start) return std::nullopt;
  const std::optional<std::int64_t> start = options_.start->StartOf(file, reason);
  if (!start) return std::nullopt;
  return TimeAxis(*start, *options_.rate);
}

ConversionRequest Run::Request(const std::string& file) const {
  // The path is used as given: a relative one stays relative, so that it
  // works under a folder of any depth.
  ConversionRequest request;
  request.path = file;
  request.type = options_.type;
  request.output_folder = options_.output_dir;
  std::string no_start;
  if (options_.csv)
    request.AddTable({}, TableLayout{.rows_per_part = options_.split,
                                     .time = TimeAxisOf(file, no_start),
                                     .part_period = options_.split_period});
  if (options_.netcdf) request.AddNetcdf(made_by_, {}, TimeAxisOf(file, no_start));
  request.keep_existing = options_.no_clobber;
  return request;
}

// Converts the FILE of `job` into its account, and tells what was asked;
// not ok on any error, each named.
void Run::Convert(FileJob& job, ConversionProgress* progress) const {
  const std::string file = job.account.file;
  const ConversionRequest request = Request(file);
  // With every output there already, the FILE is skipped; where some are
  // missing, it is converted and those are made, the others kept.
  if (options_.no_clobber && request.OutputsExist()) {
    Skip(job, job.outputs.front() + " exists", true);
    return;
  }
  // The views are filled only to be printed.
  const bool print = options_.print_input || options_.print_output;
  const ConversionResult result =
      ::Convert(request, print ? &job.views : nullptr, nullptr, progress);
  std::vector<FileMessage> messages;
  job.account = AccountOfConversion(file, request, result, options_.strict, messages);
  job.account.netcdf_asked = options_.netcdf;
  if (job.account.outcome == FileAccount::Outcome::kSkipped) {
    Skip(job, job.account.skip_reason, true);
    return;
  }
  std::string no_start;
  job.account.time = TimeAxisOf(file, no_start);
  for (const FileMessage& message : messages)
    if (message.error || !options_.quiet) job.printout.FileError(file, message.text);
  const bool converted = job.account.outcome != FileAccount::Outcome::kFailed;
  if (!converted) ++job.totals.with_errors;
  job.totals.records += job.account.records;
  job.ok = converted;
  PrintFileResult(job);
}

bool Run::Finish(FileJob& job) {
  // An output made or replaced is a new file, known so from now on.
  if (job.convert)
    for (const std::string& output : job.outputs) plan_.Give(output);
  totals_.files += job.totals.files;
  totals_.records += job.totals.records;
  totals_.with_errors += job.totals.with_errors;
  totals_.skipped += job.totals.skipped;
  job.printout.Print([this](const std::string& line) { PrintJson(line); });
  return job.ok;
}

bool Run::ConvertAll(unsigned jobs) {
  const std::size_t count = options_.files.size();
  jobs = static_cast<unsigned>(std::min<std::size_t>(std::max(jobs, 1u), count));
  // Each FILE from the one to print next up to the one to plan next, at
  // most `jobs` of them: under way, or done and waiting for those before
  // it to be printed. So the run holds what `jobs` conversions hold.
  std::vector<std::unique_ptr<FileJob>> files(count);
  std::size_t next_plan = 0;
  std::size_t next_finish = 0;
  std::mutex mutex;
  std::condition_variable work;   // the workers: a FILE to convert, or the end
  std::condition_variable ended;  // the run: a conversion has ended
  std::deque<FileJob*> queue;
  bool closing = false;
  std::vector<std::thread> workers;
  auto convert_next = [&] {
    for (;;) {
      FileJob* job = nullptr;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return closing || !queue.empty(); });
        if (queue.empty()) return;
        job = queue.front();
        queue.pop_front();
      }
      Convert(*job, progress_ ? &job->progress : nullptr);
      {
        std::lock_guard lock(mutex);
        job->done = true;
      }
      ended.notify_one();
    }
  };
  if (jobs > 1)
    for (unsigned i = 0; i < jobs; ++i) workers.emplace_back(convert_next);

  std::optional<BatchLine> batch_line;
  if (progress_ && jobs > 1) batch_line.emplace(options_.files);
  bool all_ok = true;
  while (next_finish < count) {
    while (next_plan < count && next_plan - next_finish < jobs &&
           std::none_of(files.begin() + static_cast<std::ptrdiff_t>(next_finish),
                        files.begin() + static_cast<std::ptrdiff_t>(next_plan),
                        [&](const auto& earlier) { return MustWaitFor(next_plan, *earlier); })) {
      auto job = std::make_unique<FileJob>(next_plan);
      Plan(*job);
      if (!job->convert) {
        job->done = true;
      } else if (jobs == 1) {
        // One at a time: converted here, with the line of its own progress.
        progress_line_.Start(job->account.file);
        Convert(*job, progress_ ? &progress_line_ : nullptr);
        progress_line_.End();
        job->done = true;
      } else {
        std::lock_guard lock(mutex);
        queue.push_back(job.get());
        work.notify_one();
      }
      files[next_plan++] = std::move(job);
    }
    FileJob& head = *files[next_finish];
    {
      std::unique_lock lock(mutex);
      if (!batch_line) {
        ended.wait(lock, [&] { return head.done; });
      } else if (!ended.wait_for(lock, std::chrono::milliseconds(200), [&] { return head.done; })) {
        batch_line->Show(next_finish, [&](std::size_t i) {
          return i >= next_plan ? 0 : files[i]->done ? 1000 : files[i]->progress.Thousandths();
        });
        continue;
      }
    }
    if (batch_line) batch_line->Clear();
    if (!Finish(head)) all_ok = false;
    files[next_finish++].reset();
  }
  {
    std::lock_guard lock(mutex);
    closing = true;
  }
  work.notify_all();
  for (std::thread& worker : workers) worker.join();
  return all_ok;
}

// Tells that the FILE of `job` was skipped, and why: in its account, and
// with `report_line` in place of its report.
void Run::Skip(FileJob& job, const std::string& reason, bool report_line) const {
  FileAccount& account = job.account;
  account.outcome = FileAccount::Outcome::kSkipped;
  account.skip_reason = reason;
  ++job.totals.skipped;
  if (options_.json)
    job.printout.Json(AccountJson(account));
  else if (!options_.quiet && report_line)
    job.printout.Out(account.file + ": skipped (" + account.skip_reason + ")\n");
}

// Prints what was asked for one file that has a report.
void Run::PrintFileResult(FileJob& job) const {
  const FileAccount& account = job.account;
  if (account.report.empty()) {
    if (options_.json) job.printout.Json(AccountJson(account));
    return;
  }
  if (options_.print_input) job.printout.Lines(job.views.ReInFile);
  if (options_.print_output) job.printout.Lines(job.views.ReOutFile);
  if (options_.json) {
    job.printout.Json(AccountJson(account));
  } else if (!options_.quiet) {
    job.printout.Out(account.file + ": " + account.report + "\n");
    if (options_.report) job.printout.Out(AccountText(account));
  }
}

// The command line as a POSIX shell would take it back: "anemconv-cli" and
// the arguments, each in single quotes where it holds more than letters,
// digits and -_./:=,+@%.
std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line = "anemconv-cli";
  for (const std::string& argument : arguments) {
    const bool plain =
        !argument.empty() && argument.find_first_not_of(
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                 "0123456789-_./:=,+@%") == std::string::npos;
    line += ' ';
    if (plain) {
      line += argument;
      continue;
    }
    line += '\'';
    for (char c : argument) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

unsigned JobsOf(const CliOptions& options) {
  if (options.jobs != 0) return options.jobs;
  return std::max(std::thread::hardware_concurrency(), 1u);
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
  Run run(options, std::string("anemconv-cli ") + kAnemconvVersion + ": " + CommandLine(arguments));
  if (!run.OpenJsonFile()) return 1;
  int status = run.ConvertAll(JobsOf(options)) ? 0 : 1;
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
  KeepNetcdfFilesAtExit();
  return RunAll({argv + 1, argv + argc});
}
#endif
