// save_csv_bytes veltrane|zelnar INPUT TABLE
//
// Saves the records of INPUT as the table TABLE as the window's "Save as
// CSV" does (the records decoded again by their converter, no views, no
// ".log", asked now and then whether to go on), then prints the table's
// size and what this process wrote, as the system counts it: the bytes
// handed to write calls (wchar), those calls (syscw) and the bytes sent to
// storage (write_bytes).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "conversion/conversion.h"
#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

// The write figures of /proc/self/io, by name.
std::map<std::string, std::int64_t> WriteFigures() {
  std::map<std::string, std::int64_t> figures;
  std::ifstream io("/proc/self/io");
  std::string name;
  std::int64_t value = 0;
  while (io >> name >> value) {
    name.pop_back();  // the ":"
    if (name == "wchar" || name == "syscw" || name == "write_bytes") figures[name] = value;
  }
  return figures;
}

// Goes on whenever asked, as the window does unless "Cancel" is pressed.
class NeverCancel : public ConversionProgress {
 public:
  bool Continue(std::int64_t, std::int64_t) override {
    ++asked;
    return true;
  }
  std::int64_t asked = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "veltrane") != 0 && std::strcmp(argv[1], "zelnar") != 0)) {
    std::fputs("Usage: save_csv_bytes veltrane|zelnar INPUT TABLE\n", stderr);
    return 2;
  }
  const ConversionRequest request = TableRequest(
      argv[2], std::strcmp(argv[1], "veltrane") == 0 ? &VeltraneFormat() : &ZelnarFormat(),
      argv[3]);
  NeverCancel progress;
  const auto before = WriteFigures();
  const ConversionResult result = Convert(request, nullptr, nullptr, &progress);
  auto after = WriteFigures();
  for (const AppError& failure : result.failures) std::fprintf(stderr, "%s\n", failure.what());
  if (!result.failures.empty() || result.saved_outputs.empty()) return 1;

  const auto table =
      static_cast<std::int64_t>(std::filesystem::file_size(result.saved_outputs.front()));
  std::printf("records:     %lld\n", static_cast<long long>(result.records));
  std::printf("table:       %lld bytes\n", static_cast<long long>(table));
  for (const char* name : {"wchar", "write_bytes"}) {
    const std::int64_t written = after[name] - before.at(name);
    std::printf("%-12s %lld bytes (%.4f of the table)\n", (std::string(name) + ":").c_str(),
                static_cast<long long>(written), table ? double(written) / double(table) : 0.0);
  }
  std::printf("syscw:       %lld write calls\n",
              static_cast<long long>(after["syscw"] - before.at("syscw")));
  std::printf("asked:       %lld times whether to go on\n", static_cast<long long>(progress.asked));
  return 0;
}
