// anemconv-cli: converts anemometer data files from the command line with
// the window's own dispatch, FILE standing for the choice in its open dialog.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "common/app_error.h"
#include "conversion/conversion_dispatch.h"
#include "conversion/main_state.h"
#include "veltrane/veltrane.h"
#include "version.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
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

// The open dialog answers with the file; what is reported is kept.
class CommandLineUi : public ConversionUi {
 public:
  explicit CommandLineUi(std::string path) : path_(std::move(path)) {}

  bool RunOpenDialog(int, std::string& chosen_path) override {
    chosen_path = path_;
    return true;
  }
  void ShowCannotOpen(const std::string& path, const std::string& reason) override {
    cannot_open = CannotOpenText(path, reason);
  }
  void ShowFailedAttempt(const std::string& message) override {
    failed_attempt = true;
    failure = message.empty() ? "the Zelnar conversion failed" : message;
  }
  void ShowReport(std::int32_t records) override { report = ReportText(records); }

  std::string cannot_open;
  bool failed_attempt = false;
  std::string failure;
  std::string report;

 private:
  std::string path_;
};

// Converts one file; false when it could not be read or its output written.
bool ConvertOne(const std::string& file, const CliOptions& options, MainState& state,
                TfrmVeltrane& veltrane) {
  // The path is used as given: a relative one stays relative, so that it
  // works under a folder of any depth.
  CommandLineUi ui(file);
  try {
    DispatchConversion(state, veltrane, options.type, ui);
  } catch (const AppError& error) {
    Complain(file, error.what());
    return false;
  } catch (const std::bad_alloc&) {
    Complain(file, "Out of memory");
    return false;
  }
  if (!ui.cannot_open.empty()) {
    Complain(file, ui.cannot_open);
    return false;
  }
  if (ui.failed_attempt) Complain(file, ui.failure);
  if (options.print_input) PrintLines(state.ReInFile);
  if (options.print_output) PrintLines(state.ReOutFile);
  std::printf("%s: %s\n", file.c_str(), ui.report.c_str());
  return !ui.failed_attempt;
}

int Run(const std::vector<std::string>& arguments) {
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
  MainState state;
  TfrmVeltrane veltrane(state);
  int status = 0;
  for (const std::string& file : options.files) {
    if (!ConvertOne(file, options, state, veltrane)) status = 1;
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
  ::SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), size, nullptr, nullptr);
    argument.resize(argument.size() - 1);
    arguments.push_back(argument);
  }
  return Run(arguments);
}
#else
int main(int argc, char** argv) { return Run({argv + 1, argv + argc}); }
#endif
