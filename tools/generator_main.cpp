// anemconv-gen: writes seeded sample files of the anemometer formats.
//
//   anemconv-gen veltrane [--size N] [--seed S] [--kinds MASK] [--stray RATE]
//                         [--damaged RATE] [--no-tail] OUT

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/sample_generator.h"

namespace {

int Usage() {
  std::fputs(
      "Usage: anemconv-gen veltrane [--size N] [--seed S] [--kinds MASK] [--stray RATE]\n"
      "                             [--damaged RATE] [--no-tail] OUT\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string format = argv[1];
  if (format != "veltrane") return Usage();
  VeltraneSampleOptions options;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (argument == "--no-tail") {
      options.truncated_tail = false;
    } else if (argument == "--size" || argument == "--seed" || argument == "--kinds" ||
               argument == "--stray" || argument == "--damaged") {
      const char* text = value();
      if (!text) return Usage();
      if (argument == "--size") options.size = std::strtoull(text, nullptr, 0);
      if (argument == "--seed") options.seed = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
      if (argument == "--kinds") options.kinds = static_cast<unsigned>(std::strtoul(text, nullptr, 0));
      if (argument == "--stray") options.stray_rate = std::strtod(text, nullptr);
      if (argument == "--damaged") options.damaged_rate = std::strtod(text, nullptr);
    } else if (out.empty() && argument[0] != '-') {
      out = argument;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  SampleSummary summary;
  if (!WriteSampleFile(out, VeltraneSample(options, &summary))) {
    std::fprintf(stderr, "anemconv-gen: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %llu messages, %llu damaged\n", out.c_str(),
              static_cast<unsigned long long>(summary.records),
              static_cast<unsigned long long>(summary.damaged));
  return 0;
}
