// anemconv-cli: converts anemometer data files from the command line with
// the window's own dispatch, FILE standing for the choice in its open dialog.

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/conversion_dispatch.h"
#include "cli/cli_options.h"
#include "common/app_error.h"
#include "common/main_state.h"
#include "common/os_file.h"
#include "veltrane/veltrane.h"
#include "version.h"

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

// The full path, as the open dialog would hand it on.
std::string ChosenPath(const std::string& file) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(file, error);
  return error ? file : path.string();
}

void Complain(const std::string& file, const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "anemconv-cli: %s: %s\n", file.c_str(), reason.c_str());
}

// The open dialog answers with the file; the boxes are kept for the report.
class CommandLineUi : public ConversionUi {
 public:
  explicit CommandLineUi(std::string path) : path_(std::move(path)) {}

  bool RunOpenDialog(int, std::string& chosen_path) override {
    chosen_path = path_;
    return true;
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    if (caption == "Finished") {
      report = text;
    } else {
      // The empty box after a Zelnar attempt that failed in "unknown" mode.
      failed_attempt = true;
    }
  }

  std::string report;
  bool failed_attempt = false;

 private:
  std::string path_;
};

// Converts one file; false when it could not be read or its output written.
bool ConvertOne(const std::string& file, const CliOptions& options, MainState& state,
                TfrmVeltrane& veltrane) {
  std::string path = ChosenPath(file);
  os_file::Handle probe = os_file::OpenRead(path);
  if (probe == os_file::kInvalidHandle) {
    Complain(file, "Cannot open file " + path + " (" + os_file::LastErrorText() + ")");
    return false;
  }
  os_file::Close(probe);

  CommandLineUi ui(path);
  try {
    DispatchConversion(state, veltrane, options.type, ui);
  } catch (const AppError& error) {
    Complain(file, error.what());
    return false;
  } catch (const std::bad_alloc&) {
    Complain(file, "Out of memory");
    return false;
  }
  if (ui.failed_attempt) Complain(file, "the Zelnar conversion failed part-way");
  if (options.print_input) PrintLines(state.ReInFile);
  if (options.print_output) PrintLines(state.ReOutFile);
  std::printf("%s: %s\n", file.c_str(), ui.report.c_str());
  return !ui.failed_attempt;
}

}  // namespace

int main(int argc, char** argv) {
  CliOptions options;
  std::string problem = ParseCliOptions({argv + 1, argv + argc}, options);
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
  std::fflush(stdout);
  return status;
}
