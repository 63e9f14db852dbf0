#include "cli/cli_options.h"

#include <string_view>

const char kUsage[] =
    "Usage: anemconv-cli [OPTION]... FILE...\n"
    "       anemconv-cli --help | --version\n"
    "\n"
    "Converts each anemometer data FILE to comma-separated text, saved beside it\n"
    "as a \".log\" file: a last \".xyz\" of the name is replaced (run1.bny gives\n"
    "run1.log), any other name gains \".log\" (survey/001 gives survey/001.log).\n"
    "With the type \"unknown\" a file is read as a Veltrane file first, and as\n"
    "a Zelnar file when that finds no record or the file is recognisably a\n"
    "Zelnar file (a first line of text, messages covering under half of it).\n"
    "\n"
    "  --type TYPE       the anemometer type: unknown (the default), zelnar or\n"
    "                    veltrane\n"
    "  --csv             also write the records as a table that loads with no\n"
    "                    options, named as the \".log\" with \".csv\", when the\n"
    "                    \".log\" is written\n"
    "  --output-dir DIR  write the \".log\" (and \".csv\") into DIR under the same\n"
    "                    names\n"
    "  --no-clobber      keep an existing \".log\" (with --csv, also \".csv\"): the\n"
    "                    FILE is skipped, not converted\n"
    "  --print-input     print the hex lines of the input\n"
    "  --print-output    print the converted lines\n"
    "  --report          print an account of each conversion under its report\n"
    "  --json            print the account of each FILE as one JSON object on\n"
    "                    one line, in place of its report\n"
    "  --quiet           print no reports, accounts or summary: only errors\n"
    "                    and what --print-input, --print-output and --json ask\n"
    "  --progress        show how far each conversion has come, on standard\n"
    "                    error when that is a terminal\n"
    "  --help            print this text\n"
    "  --version         print the version\n"
    "  --                take every later argument as a FILE\n"
    "\n"
    "A FILE whose output would be that of an earlier FILE of the run, or another\n"
    "FILE of the run itself, is an error and is not converted.\n"
    "A value follows its option as the next argument or after \"=\"\n"
    "(--type=zelnar). For each FILE the last line printed is\n"
    "\"FILE: Decoded N records\", or \"FILE: skipped (OUTPUT exists)\" with\n"
    "--no-clobber. Several FILEs end with a summary line:\n"
    "\"N files, N records, N with errors, N skipped\".\n"
    "\n"
    "Exit status: 0 when every FILE was converted and its output written; 1 when\n"
    "a FILE could not be read, its output not written, or it was skipped; 2 for\n"
    "a usage error.\n";

namespace {

bool ParseType(const std::string& text, AnemometerType& type) {
  if (text == "unknown")
    type = AnemometerType::kUnknown;
  else if (text == "zelnar")
    type = AnemometerType::kZelnar;
  else if (text == "veltrane")
    type = AnemometerType::kVeltrane;
  else
    return false;
  return true;
}

}  // namespace

std::string ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options) {
  struct Flag {
    std::string_view name;
    bool CliOptions::*field;
  };
  const Flag flags[] = {
      {"--help", &CliOptions::help},
      {"--version", &CliOptions::version},
      {"--print-input", &CliOptions::print_input},
      {"--print-output", &CliOptions::print_output},
      {"--csv", &CliOptions::csv},
      {"--report", &CliOptions::report},
      {"--json", &CliOptions::json},
      {"--quiet", &CliOptions::quiet},
      {"--no-clobber", &CliOptions::no_clobber},
      {"--progress", &CliOptions::progress},
  };
  bool only_files = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (only_files || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      only_files = true;
      continue;
    }
    if (argument == "-h") {
      options.help = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    bool known = false;
    for (const Flag& flag : flags) {
      if (name != flag.name) continue;
      if (has_value) return "option '" + name + "' takes no value";
      options.*flag.field = true;
      known = true;
    }
    if (known) continue;
    if (name != "--type" && name != "--output-dir") return "unknown option '" + argument + "'";
    std::string value;
    if (has_value) {
      value = argument.substr(equals + 1);
    } else {
      if (i + 1 == arguments.size()) return name + " needs a value";
      value = arguments[++i];
    }
    if (name == "--type") {
      if (!ParseType(value, options.type)) return "unknown anemometer type '" + value + "'";
    } else {
      if (value.empty()) return "--output-dir needs a folder";
      options.output_dir = value;
    }
  }
  if (!options.help && !options.version && options.files.empty()) return "no FILE given";
  return {};
}
