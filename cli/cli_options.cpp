#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "conversion/formats.h"

namespace {

// The text of --help, around the parts that the formats give.
constexpr char kUsageStart[] =
    "Usage: anemconv-cli [OPTION]... FILE...\n"
    "       anemconv-cli --help | --version\n"
    "\n"
    "Converts each anemometer data FILE to comma-separated text, saved beside it\n"
    "as a \".log\" file: a last \".xyz\" of the name is replaced (run1.bny gives\n"
    "run1.log), any other name gains \".log\" (survey/001 gives survey/001.log),\n"
    "and so does a numbered one (survey.001 gives survey.001.log).\n";
constexpr char kUsageOptions[] =
    "  --csv             also write the records as a table that loads with no\n"
    "                    options, named as the \".log\" with \".csv\", when the\n"
    "                    \".log\" is written\n"
    "  --split ROWS      with --csv, write the table as parts of at most ROWS\n"
    "                    records each, with the header row: run1_001.csv,\n"
    "                    run1_002.csv, ... in place of run1.csv (at most 999);\n"
    "                    files of an earlier table of that name that are not\n"
    "                    rewritten (run1.csv, later parts) are removed\n"
    "  --split DURATION  with a time column, write the table as parts of the\n"
    "                    records of each period of DURATION (30min, 1h, 1d) from\n"
    "                    midnight UTC, named by its start: run1_2026-06-01T0000.csv\n"
    "  --rate HZ         with --csv and --start, give the table a first column\n"
    "                    \"time\": record n (gaps of damaged stretches counted) at\n"
    "                    the start + n / HZ, ISO 8601 UTC with microseconds\n"
    "  --start TIME      the time of record 0: ISO 8601 with its zone\n"
    "                    (2026-06-01T00:00:00Z, 2026-06-01T02:00:00+02:00), or\n"
    "                    name:PATTERN to read each FILE's name (name:%Y%m%d_%H%M%S\n"
    "                    for tower_20260601_000000.dat, in UTC); a FILE whose name\n"
    "                    does not match is an error\n"
    "  --output-dir DIR  write the \".log\" (and \".csv\") into DIR under the same\n"
    "                    names; DIR and its parents are made where missing\n"
    "  --no-clobber      keep an existing \".log\" (with --csv, also \".csv\"): the\n"
    "                    FILE is skipped, not converted\n"
    "  --print-input     print the hex lines of the input\n"
    "  --print-output    print the converted lines\n"
    "  --report          print an account of each conversion under its report\n"
    "  --json            print the account of each FILE as one JSON object on\n"
    "                    one line, in place of its report\n"
    "  --json=FILE       write those lines to FILE instead, made whole at the end\n"
    "  --quiet           print no reports, accounts, notes or summary: only errors\n"
    "                    and what --print-input, --print-output and --json ask\n"
    "  --progress        show how far each conversion has come, on standard\n"
    "                    error when that is a terminal\n"
    "  --strict          a FILE from which damaged stretches were dropped is an\n"
    "                    error\n"
    "  --jobs N          convert N FILEs at once (0: one per core; default 1);\n"
    "                    everything is printed and written as with one at a time\n"
    "  --help            print this text\n"
    "  --version         print the version\n"
    "  --                take every later argument as a FILE\n"
    "\n"
    "A FILE that is the \".log\" or \".csv\" of another FILE of the run (left by an\n"
    "earlier run over the same folder, as its text shows), or the --json FILE of\n"
    "an earlier run, is skipped with a note. A FILE whose\n"
    "output would be that of an earlier FILE of the run is an error and is not\n"
    "converted. A FILE in which no record is found is told why, and which type\n"
    "to try where its first bytes show the other kind. Stretches of a Zelnar FILE\n"
    "whose frames do not end on a record boundary are dropped, and a line on\n"
    "standard error tells how many, their bytes and the records they held.\n"
    "A table of more rows than a spreadsheet keeps (1048576 with the header) is\n"
    "noted on standard error.\n"
    "A value follows its option as the next argument or after \"=\"\n";
constexpr char kUsageEnd[] =
    "For each FILE the last line printed is\n"
    "\"FILE: Decoded N records\", or \"FILE: skipped (OUTPUT exists)\" with\n"
    "--no-clobber. Several FILEs end with a summary line:\n"
    "\"N files, N records, N with errors, N skipped\".\n"
    "\n"
    "Exit status: 0 when every FILE was converted and its output written, or\n"
    "skipped; 1 when a FILE could not be read or its output not written, or the\n"
    "output folder or the JSON file could not be made, or with --strict\n"
    "damaged stretches were dropped; 2 for a usage error.\n";

// `text` as lines of at most `width` characters, broken between words,
// every line after the first indented by `indent` spaces.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent = 0) {
  std::string wrapped;
  std::size_t line = 0;  // characters on the line so far
  bool first = true;     // the line's first word, with the spaces before it
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t word = end - start;
    if (!first && word > 0 && line + 1 + word > width) {
      wrapped += "\n" + std::string(indent, ' ');
      line = indent;
    } else if (!first) {
      wrapped += ' ';
      ++line;
    }
    first = false;
    wrapped.append(text, start, word);
    line += word;
    start = end + 1;
  }
  return wrapped + "\n";
}

// "unknown, zelnar OR veltrane": the type names, in the selector's order.
std::string TypeList(const std::string& unknown, const std::string& last_joint) {
  std::string list = unknown;
  const auto formats = Formats();
  for (std::size_t i = 0; i < formats.size(); ++i)
    list += (i + 1 == formats.size() ? " " + last_joint + " " : ", ") + formats[i]->Key();
  return list;
}

// Takes the anemometer type named in any letter case: "unknown" or a
// format's key.
bool ParseType(const std::string& text, const AnemometerFormat*& type) {
  const std::optional<const AnemometerFormat*> found = FindType(text);
  if (found) type = *found;
  return found.has_value();
}

// Sets the value of --type, --split, --output-dir, --jobs, --rate or --start;
// returns "" or
// why it is unusable.
std::string TakeValue(std::string_view name, const std::string& value, CliOptions& options) {
  if (name == "--type") {
    if (!ParseType(value, options.type))
      return "unknown anemometer type '" + value + "': the types are " + TypeList("unknown", "and");
  } else if (name == "--jobs") {
    if (value.empty()) return "--jobs needs a number";
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, options.jobs);
    if (error != std::errc() || stop != end)
      return "invalid number of jobs '" + value + "': --jobs takes 0 (one per core) or more";
  } else if (name == "--split") {
    if (const std::optional<std::int64_t> period = ParsePartPeriod(value)) {
      options.split_period = *period;
      options.split = 0;
      return {};
    }
    std::int64_t rows = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rows);
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || rows <= 0)
      return "--split needs a number of rows greater than 0, or a duration such as 30min, 1h "
             "or 1d, not '" +
             value + "'";
    options.split = rows;
    options.split_period = 0;
  } else if (name == "--rate") {
    options.rate = ParseSampleRate(value);
    if (!options.rate)
      return "--rate needs the records per second as a decimal greater than 0 (20, 12.5), not '" +
             value + "'";
  } else if (name == "--start") {
    std::string reason;
    options.start = StartRule::Parse(value, reason);
    if (!options.start) return "--start '" + value + "': " + reason;
  } else {
    if (value.empty()) return "--output-dir needs a folder";
    options.output_dir = value;
  }
  return {};
}

// Ends the reading of the arguments at the first unusable one.
struct Unusable {
  std::string reason;
};

// The option an argument names: what comes before any "=".
std::string OptionName(const std::string& argument) {
  return argument.substr(0, argument.find('='));
}

}  // namespace

std::string UsageText() {
  // "Unknown" mode's rule: each format's attempt, in their order.
  const std::vector<const AnemometerFormat*> attempts = AttemptOrder();
  std::string rule;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const AnemometerFormat& format = *attempts[i];
    if (i == 0) {
      rule = "With the type \"unknown\" a file is read as a " + format.Name() + " file first";
      continue;
    }
    rule += ", and as a " + format.Name() + " file when that finds no record";
    if (!format.ClaimRule().empty())
      rule +=
          " or the file is recognisably a " + format.Name() + " file (" + format.ClaimRule() + ")";
  }
  const std::string types = TypeList("unknown (the default)", "or");
  return kUsageStart + Wrapped(rule + ".", 72) + "\n" +
         Wrapped("  --type TYPE       the anemometer type: " + types, 76, 20) + kUsageOptions +
         "(--type=" + Formats().front()->Key() + "). " + kUsageEnd;
}

std::string ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options) {
  struct Flag {
    const char* names;
    bool CliOptions::*field;
  };
  const Flag flags[] = {
      {"-h,--help", &CliOptions::help},
      {"--version", &CliOptions::version},
      {"--print-input", &CliOptions::print_input},
      {"--print-output", &CliOptions::print_output},
      {"--csv", &CliOptions::csv},
      {"--report", &CliOptions::report},
      {"--json", &CliOptions::json},
      {"--quiet", &CliOptions::quiet},
      {"--no-clobber", &CliOptions::no_clobber},
      {"--progress", &CliOptions::progress},
      {"--strict", &CliOptions::strict},
  };
  const char* const value_options[] = {"--type", "--split", "--output-dir",
                                       "--jobs", "--rate",  "--start"};

  // "--json=FILE" names the file of the JSON Lines; "--json" alone, or
  // with FILE as the next argument, is the flag, followed by a FILE to
  // convert. So the file is taken here, before "--", and CLI11 reads a flag.
  std::vector<std::string> read = arguments;
  for (std::string& argument : read) {
    if (argument == "--") break;
    if (!argument.starts_with("--json=")) continue;
    options.json_file = argument.substr(7);
    if (options.json_file.empty()) return "--json= needs a file";
    argument = "--json";
  }

  // CLI11 takes the arguments off the back of this reversed copy as it reads
  // them: the last one taken tells how the option just read was written.
  std::vector<std::string> unread(read.rbegin(), read.rend());
  auto taken = [&](std::size_t back) {
    const std::size_t count = read.size() - unread.size();
    return back < count ? read[count - 1 - back] : std::string();
  };

  CLI::App app;
  app.set_help_flag();                     // --help prints UsageText()
  app.allow_windows_style_options(false);  // "/csv" is a FILE on Windows too
  app.allow_extras();                      // FILEs, "--" and unknown options, told apart below

  for (const Flag& flag : flags) {
    app.add_flag_callback(
           flag.names,
           [&, flag] {
             // CLI11 also reads "--csv=" and "--csv=true" as "--csv", and "-hx" as "-h -x".
             const std::string argument = taken(0);
             if (argument.starts_with("--") && argument.find('=') != std::string::npos)
               throw Unusable{"option '" + OptionName(argument) + "' takes no value"};
             if (!argument.starts_with("--") && argument.size() != 2)
               throw Unusable{"unknown option '" + argument + "'"};
             options.*flag.field = true;
           })
        ->disable_flag_override()
        ->trigger_on_parse();
  }
  for (const char* name : value_options) {
    app.add_option_function<std::string>(
           name,
           [&, name](const std::string& value) {
             // CLI11 reads "--type=" as "--type", its value the next argument.
             const bool inline_value = taken(0) == std::string(name) + "=" + value;
             const bool empty = !inline_value && taken(1) == std::string(name) + "=";
             std::string reason = TakeValue(name, empty ? "" : value, options);
             if (!reason.empty()) throw Unusable{reason};
           })
        ->trigger_on_parse();
  }

  std::string reason;
  try {
    app.parse(unread);
  } catch (const Unusable& unusable) {
    reason = unusable.reason;
  } catch (const CLI::ParseError& error) {
    // A flag given a value, or an option that ends the arguments without one.
    const std::string argument = taken(0);
    const std::string name = OptionName(argument);
    const CLI::Option* option = app.get_option_no_throw(name);
    if (!option)
      reason = error.what();
    else if (option->get_expected_min() == 0)
      reason = "option '" + name + "' takes no value";
    else if (name != argument)
      reason = TakeValue(name, "", options);
    else
      reason = name + " needs a value";
  }
  // What CLI11 left, in order: unknown options and FILEs, and a first "--"
  // after which every argument is a FILE. An unknown option comes before
  // the problem that stopped the reading.
  bool only_files = false;
  for (const std::string& argument : app.remaining()) {
    if (!only_files && argument == "--") {
      only_files = true;
    } else if (!only_files && argument.size() > 1 && argument[0] == '-') {
      return "unknown option '" + argument + "'";
    } else {
      options.files.push_back(argument);
    }
  }
  if (!reason.empty()) return reason;
  if ((options.split != 0 || options.split_period != 0) && !options.csv)
    return "--split needs --csv";
  if (options.rate && !options.start) return "--rate needs --start: the time of record 0";
  if (options.start && !options.rate) return "--start needs --rate: the records per second";
  if (options.rate && !options.csv)
    return "--rate and --start give the table a time: they need --csv";
  if (options.split_period != 0 && !options.rate)
    return "--split " + PartPeriodText(options.split_period) +
           " splits by the records' time: it needs --rate and --start";
  if (!options.help && !options.version && options.files.empty()) return "no FILE given";
  return {};
}
