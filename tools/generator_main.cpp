// anemconv-gen: writes seeded sample files of the anemometer formats.
//
//   anemconv-gen veltrane [--size N] [--seed S] [--kinds MASK] [--stray RATE]
//                         [--damaged RATE] [--no-tail] OUT
//   anemconv-gen zelnar [--size N] [--seed S] [--wind polar|uvw|axis]
//                       [--sos speed|sonic-k|sonic-c|off|none] [--abs-temp k|c|off|none]
//                       [--analogue MASK] [--ba-rate RATE] [--tail cut|record|separator] OUT
//
// A Zelnar file holds the configuration header, then framed records; the
// defaults give polar wind, speed of sound, absolute temperature in kelvin
// and six analogue inputs. Files of any size are written in bounded memory.
// The line printed counts what a scan of the file must find: the records,
// the damaged ones (Veltrane messages with a failed checksum, a Zelnar
// frame cut short by the end), the bytes of the records and all others.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tools/sample_generator.h"

namespace {

int Usage() {
  std::fputs(
      "Usage: anemconv-gen veltrane [--size N] [--seed S] [--kinds MASK] [--stray RATE]\n"
      "                             [--damaged RATE] [--no-tail] OUT\n"
      "       anemconv-gen zelnar [--size N] [--seed S] [--wind polar|uvw|axis]\n"
      "                           [--sos speed|sonic-k|sonic-c|off|none]\n"
      "                           [--abs-temp k|c|off|none] [--analogue MASK]\n"
      "                           [--ba-rate RATE] [--tail cut|record|separator] OUT\n",
      stderr);
  return 2;
}

// Looks `name` up among `choices`; false when it is none of them.
template <typename Value>
bool Choose(const std::map<std::string, Value>& choices, const char* name, Value& value) {
  auto choice = choices.find(name);
  if (choice == choices.end()) return false;
  value = choice->second;
  return true;
}

bool ReadZelnarOption(const std::string& argument, const char* text, ZelnarSampleOptions& options) {
  if (argument == "--size") {
    options.size = std::strtoull(text, nullptr, 0);
  } else if (argument == "--seed") {
    options.seed = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
  } else if (argument == "--analogue") {
    options.analogue = static_cast<unsigned>(std::strtoul(text, nullptr, 0));
  } else if (argument == "--ba-rate") {
    options.single_ba_rate = std::strtod(text, nullptr);
  } else if (argument == "--wind") {
    return Choose<ZelnarWind>(
        {{"polar", ZelnarWind::kPolar}, {"uvw", ZelnarWind::kUvw}, {"axis", ZelnarWind::kAxis}},
        text, options.wind);
  } else if (argument == "--sos") {
    return Choose<ZelnarSpeedOfSound>({{"speed", ZelnarSpeedOfSound::kSpeed},
                                       {"sonic-k", ZelnarSpeedOfSound::kSonicTempK},
                                       {"sonic-c", ZelnarSpeedOfSound::kSonicTempC},
                                       {"off", ZelnarSpeedOfSound::kOff},
                                       {"none", ZelnarSpeedOfSound::kNone}},
                                      text, options.speed_of_sound);
  } else if (argument == "--abs-temp") {
    return Choose<ZelnarAbsoluteTemperature>({{"k", ZelnarAbsoluteTemperature::kKelvin},
                                              {"c", ZelnarAbsoluteTemperature::kCelsius},
                                              {"off", ZelnarAbsoluteTemperature::kOff},
                                              {"none", ZelnarAbsoluteTemperature::kNone}},
                                             text, options.absolute_temperature);
  } else if (argument == "--tail") {
    return Choose<ZelnarTail>({{"cut", ZelnarTail::kTruncated},
                               {"record", ZelnarTail::kWholeRecord},
                               {"separator", ZelnarTail::kSeparator}},
                              text, options.tail);
  } else {
    return false;
  }
  return true;
}

bool ReadVeltraneOption(const std::string& argument, const char* text,
                        VeltraneSampleOptions& options) {
  if (argument == "--size") {
    options.size = std::strtoull(text, nullptr, 0);
  } else if (argument == "--seed") {
    options.seed = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
  } else if (argument == "--kinds") {
    options.kinds = static_cast<unsigned>(std::strtoul(text, nullptr, 0));
  } else if (argument == "--stray") {
    options.stray_rate = std::strtod(text, nullptr);
  } else if (argument == "--damaged") {
    options.damaged_rate = std::strtod(text, nullptr);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string format = argv[1];
  if (format != "veltrane" && format != "zelnar") return Usage();
  const bool zelnar = format == "zelnar";
  VeltraneSampleOptions veltrane_options;
  ZelnarSampleOptions zelnar_options;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--no-tail" && !zelnar) {
      veltrane_options.truncated_tail = false;
    } else if (argument[0] == '-') {
      if (i + 1 >= argc) return Usage();
      const char* text = argv[++i];
      if (zelnar ? !ReadZelnarOption(argument, text, zelnar_options)
                 : !ReadVeltraneOption(argument, text, veltrane_options))
        return Usage();
    } else if (out.empty()) {
      out = argument;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  SampleSummary summary;
  bool written = zelnar ? WriteZelnarSample(out, zelnar_options, &summary)
                        : WriteVeltraneSample(out, veltrane_options, &summary);
  if (!written) {
    std::fprintf(stderr, "anemconv-gen: cannot write %s\n", out.c_str());
    return 1;
  }
  auto count = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
  std::printf(zelnar
                  ? "%s: %llu records, %llu cut short, %llu bytes in records, %llu other bytes\n"
                  : "%s: %llu messages, %llu damaged, %llu bytes in messages, %llu other bytes\n",
              out.c_str(), count(summary.records), count(summary.damaged),
              count(summary.record_bytes), count(summary.stray_bytes));
  return 0;
}
