// anemconv-cli: converts anemometer data files from the command line, the
// way the window's "&Begin" converts the file chosen in its open dialog.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "common/app_error.h"
#include "common/main_state.h"
#include "common/os_file.h"
#include "veltrane/veltrane.h"
#include "zelnar/zelnar_reader.h"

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

  state.RecordCount = 0;
  state.ReInFile.Clear();
  state.ReOutFile.Clear();
  state.FileName = path;
  try {
    if (options.type == AnemometerType::kZelnar) {
      ConvertZelnarFile(state);
    } else {
      veltrane.ConvertVeltraneFile();
    }
  } catch (const AppError& error) {
    Complain(file, error.what());
    return false;
  } catch (const std::bad_alloc&) {
    Complain(file, "Out of memory");
    return false;
  }
  if (options.print_input) PrintLines(state.ReInFile);
  if (options.print_output) PrintLines(state.ReOutFile);
  std::printf("%s: Decoded %d records\n", file.c_str(), state.RecordCount);
  return true;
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
  if (options.type == AnemometerType::kUnknown) {
    std::fprintf(stderr, "anemconv-cli: the unknown conversion is not available yet\n");
    return 2;
  }
  MainState state;
  TfrmVeltrane veltrane(state);
  int status = 0;
  for (const std::string& file : options.files) {
    if (!ConvertOne(file, options, state, veltrane)) status = 1;
  }
  return status;
}
