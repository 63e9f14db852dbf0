// anemconv-gen: writes seeded sample files of the anemometer formats.
//
//   anemconv-gen veltrane [--size N] [--seed S] [--kinds MASK] [--stray RATE]
//                         [--damaged RATE] [--no-tail] [--damage DAMAGE]... OUT
//   anemconv-gen zelnar [--size N] [--seed S] [--wind polar|uvw|axis]
//                       [--sos speed|sonic-k|sonic-c|off|none] [--abs-temp k|c|off|none]
//                       [--analogue MASK] [--ba-rate RATE] [--tail cut|record|separator]
//                       [--damage DAMAGE]... OUT
//
//   anemconv-gen --help
//
// N, S and MASK are whole numbers in decimal digits, RATE a chance from 0
// to 1; any other value is a usage error (status 2) and nothing is written.
// --help (or -h), anywhere, prints the usage on standard output and exits
// with 0.
// DAMAGE is KIND (once in a random record after the first), KIND:COUNT
// (in COUNT random records) or KIND@RECORD (in that record, from 0), KIND
// one of lose, double, insert (a byte), cut (the record's last 1 to 6
// bytes), burst (8 to 64 random bytes), separator (a stray 0xBA 0xBA
// before the record), lose-separator (the record's first two bytes); the
// line printed then also counts the records that the damage hit.
//
// A Zelnar file holds the configuration header, then framed records; the
// defaults give polar wind, speed of sound, absolute temperature in kelvin
// and six analogue inputs. Files of any size are written in bounded memory.
// The line printed counts what a scan of the file must find: the records,
// the damaged ones (Veltrane messages with a failed checksum, a Zelnar
// frame cut short by the end), the bytes of the records and all others.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tools/sample_generator.h"

namespace {

const char kUsage[] =
    "Usage: anemconv-gen veltrane [--size N] [--seed S] [--kinds MASK] [--stray RATE]\n"
    "                             [--damaged RATE] [--no-tail] OUT\n"
    "       anemconv-gen zelnar [--size N] [--seed S] [--wind polar|uvw|axis]\n"
    "                           [--sos speed|sonic-k|sonic-c|off|none]\n"
    "                           [--abs-temp k|c|off|none] [--analogue MASK]\n"
    "                           [--ba-rate RATE] [--tail cut|record|separator] OUT\n"
    "       anemconv-gen --help\n"
    "Either takes [--damage KIND[:COUNT|@RECORD]]... before OUT, KIND one of lose,\n"
    "double, insert, cut, burst, separator, lose-separator.\n"
    "N (bytes), S and MASK are whole numbers in decimal digits; RATE is from 0 to 1.\n";

// Adds the option `name`, a whole number in decimal digits that `Number` holds.
template <typename Number>
void AddWholeNumber(CLI::App& command, const char* name, Number& value) {
  command.add_option_function<std::string>(name, [name, &value](const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
      throw CLI::ValidationError(name, "'" + text + "' is not a whole number");
    std::uint64_t number = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
    if (read.ec != std::errc() || number > std::numeric_limits<Number>::max())
      throw CLI::ValidationError(name, "'" + text + "' is more than " +
                                           std::to_string(std::numeric_limits<Number>::max()));
    value = static_cast<Number>(number);
  });
}

// Adds the option `name`, a chance from 0 to 1 ("0.05", "1", "5e-2").
void AddRate(CLI::App& command, const char* name, double& value) {
  command.add_option_function<std::string>(name, [name, &value](const std::string& text) {
    double rate = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, rate);
    if (error != std::errc() || stop != end || !(rate >= 0 && rate <= 1))
      throw CLI::ValidationError(name, "'" + text + "' is not a rate from 0 to 1");
    value = rate;
  });
}

// Adds the option `name`, one of the names of `choices`.
template <typename Value>
void AddChoice(CLI::App& command, const char* name,
               std::vector<std::pair<std::string, Value>> choices, Value& value) {
  command.add_option_function<std::string>(name, [name, choices, &value](const std::string& text) {
    std::string names;
    for (const auto& [choice, choice_value] : choices) {
      if (text == choice) {
        value = choice_value;
        return;
      }
      names += (names.empty() ? "" : ", ") + choice;
    }
    throw CLI::ValidationError(name, "'" + text + "' is none of " + names);
  });
}

// Adds the option `name`, given any number of times: KIND, KIND:COUNT or
// KIND@RECORD.
void AddDamage(CLI::App& command, const char* name, std::vector<SampleDamage>& damage) {
  command
      .add_option_function<std::vector<std::string>>(
          name,
          [name, &damage](const std::vector<std::string>& texts) {
            const std::pair<const char*, SampleDamageKind> kinds[] = {
                {"lose", SampleDamageKind::kLoseByte},
                {"double", SampleDamageKind::kDoubleByte},
                {"insert", SampleDamageKind::kInsertByte},
                {"cut", SampleDamageKind::kCutRecord},
                {"burst", SampleDamageKind::kBurst},
                {"separator", SampleDamageKind::kStraySeparator},
                {"lose-separator", SampleDamageKind::kLoseSeparator}};
            for (const std::string& text : texts) {
              const std::size_t mark = text.find_first_of(":@");
              const std::string kind_name = text.substr(0, mark);
              const auto kind =
                  std::find_if(std::begin(kinds), std::end(kinds),
                               [&](const auto& kind) { return kind_name == kind.first; });
              std::uint64_t number = 1;
              const std::string digits = mark == std::string::npos ? "1" : text.substr(mark + 1);
              const auto read =
                  std::from_chars(digits.data(), digits.data() + digits.size(), number);
              if (kind == std::end(kinds) || digits.empty() || read.ec != std::errc() ||
                  read.ptr != digits.data() + digits.size() || number > 1'000'000'000)
                throw CLI::ValidationError(name, "'" + text + "' is no damage");
              if (mark != std::string::npos && text[mark] == '@') {
                damage.push_back({kind->second, static_cast<std::int64_t>(number)});
              } else {
                for (std::uint64_t i = 0; i < number; ++i) damage.push_back({kind->second, -1});
              }
            }
          })
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace

int main(int argc, char** argv) {
  VeltraneSampleOptions veltrane_options;
  ZelnarSampleOptions zelnar_options;
  std::string out;

  CLI::App app;
  // The usage comes with every problem, and alone with --help (after a
  // format's name too).
  app.set_help_flag("-h,--help");
  app.allow_windows_style_options(false);  // an OUT may begin with "/"
  app.require_subcommand(0, 1);            // no format is named below
  app.allow_extras();                      // named below, with the format and OUT
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  CLI::App& veltrane = *app.add_subcommand("veltrane");
  AddWholeNumber(veltrane, "--size", veltrane_options.size);
  AddWholeNumber(veltrane, "--seed", veltrane_options.seed);
  AddWholeNumber(veltrane, "--kinds", veltrane_options.kinds);
  AddRate(veltrane, "--stray", veltrane_options.stray_rate);
  AddRate(veltrane, "--damaged", veltrane_options.damaged_rate);
  veltrane.add_flag_callback("--no-tail", [&] { veltrane_options.truncated_tail = false; })
      ->disable_flag_override();
  AddDamage(veltrane, "--damage", veltrane_options.damage);
  veltrane.add_option("OUT", out);

  CLI::App& zelnar = *app.add_subcommand("zelnar");
  AddWholeNumber(zelnar, "--size", zelnar_options.size);
  AddWholeNumber(zelnar, "--seed", zelnar_options.seed);
  AddChoice<ZelnarWind>(
      zelnar, "--wind",
      {{"polar", ZelnarWind::kPolar}, {"uvw", ZelnarWind::kUvw}, {"axis", ZelnarWind::kAxis}},
      zelnar_options.wind);
  AddChoice<ZelnarSpeedOfSound>(zelnar, "--sos",
                                {{"speed", ZelnarSpeedOfSound::kSpeed},
                                 {"sonic-k", ZelnarSpeedOfSound::kSonicTempK},
                                 {"sonic-c", ZelnarSpeedOfSound::kSonicTempC},
                                 {"off", ZelnarSpeedOfSound::kOff},
                                 {"none", ZelnarSpeedOfSound::kNone}},
                                zelnar_options.speed_of_sound);
  AddChoice<ZelnarAbsoluteTemperature>(zelnar, "--abs-temp",
                                       {{"k", ZelnarAbsoluteTemperature::kKelvin},
                                        {"c", ZelnarAbsoluteTemperature::kCelsius},
                                        {"off", ZelnarAbsoluteTemperature::kOff},
                                        {"none", ZelnarAbsoluteTemperature::kNone}},
                                       zelnar_options.absolute_temperature);
  AddWholeNumber(zelnar, "--analogue", zelnar_options.analogue);
  AddRate(zelnar, "--ba-rate", zelnar_options.single_ba_rate);
  AddChoice<ZelnarTail>(zelnar, "--tail",
                        {{"cut", ZelnarTail::kTruncated},
                         {"record", ZelnarTail::kWholeRecord},
                         {"separator", ZelnarTail::kSeparator}},
                        zelnar_options.tail);
  AddDamage(zelnar, "--damage", zelnar_options.damage);
  zelnar.add_option("OUT", out);

  std::string problem;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(kUsage, stdout);
    return 0;
  } catch (const CLI::ParseError& error) {
    problem = error.what();
  }
  // What no option took; CLI11 keeps a "--" there too, which is no problem.
  std::vector<std::string> extras = app.remaining(true);
  std::erase(extras, "--");
  if (!problem.empty()) {
  } else if (!veltrane.parsed() && !zelnar.parsed()) {
    problem = "the first argument is veltrane or zelnar";
  } else if (!extras.empty()) {
    const std::string& extra = extras.front();
    problem = (extra.size() > 1 && extra[0] == '-' ? "unknown option '" : "unexpected argument '") +
              extra + "'";
  } else if (out.empty()) {
    problem = "no OUT given";
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "anemconv-gen: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
  }
  const bool zelnar_format = zelnar.parsed();
  SampleSummary summary;
  bool written = zelnar_format ? WriteZelnarSample(out, zelnar_options, &summary)
                               : WriteVeltraneSample(out, veltrane_options, &summary);
  if (!written) {
    std::fprintf(stderr, "anemconv-gen: cannot write %s\n", out.c_str());
    return 1;
  }
  auto count = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
  std::printf(zelnar_format
                  ? "%s: %llu records, %llu cut short, %llu bytes in records, %llu other bytes"
                  : "%s: %llu messages, %llu damaged, %llu bytes in messages, %llu other bytes",
              out.c_str(), count(summary.records), count(summary.damaged),
              count(summary.record_bytes), count(summary.stray_bytes));
  const bool damage = !(zelnar_format ? zelnar_options.damage : veltrane_options.damage).empty();
  if (damage)
    std::printf(zelnar_format ? ", %llu records hit by the damage\n"
                              : ", %llu messages hit by the damage\n",
                count(summary.damaged_records));
  else
    std::printf("\n");
  return 0;
}
