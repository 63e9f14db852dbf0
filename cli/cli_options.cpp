#include "cli/cli_options.h"

const char kUsage[] =
    "Usage: anemconv-cli [--type unknown|zelnar|veltrane] [--print-input] [--print-output] "
    "FILE...\n"
    "\n"
    "Converts each anemometer data FILE to comma-separated text, saved beside it\n"
    "as a \".log\" file: a last \".xyz\" of the name is replaced (run1.bny gives\n"
    "run1.log), any other name gains \".log\" (survey/001 gives survey/001.log).\n"
    "With the type \"unknown\" a file is read as a Veltrane file first, and as\n"
    "a Zelnar file when that finds no record or the file is recognisably a\n"
    "Zelnar file (a first line of text, messages covering under half of it).\n"
    "\n"
    "  --type TYPE      the anemometer type (default: unknown)\n"
    "  --print-input    print the hex lines of the input\n"
    "  --print-output   print the converted lines\n"
    "  --help           print this text\n"
    "  --version        print the version\n"
    "\n"
    "For each FILE the last line printed is \"FILE: Decoded N records\".\n"
    "Exit status: 0 when every file was converted, 1 when a file could not be\n"
    "read or its output not written, 2 for a usage error.\n";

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
  bool only_files = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (only_files || argument.empty() || argument[0] != '-' || argument == "-") {
      options.files.push_back(argument);
    } else if (argument == "--") {
      only_files = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--print-input") {
      options.print_input = true;
    } else if (argument == "--print-output") {
      options.print_output = true;
    } else if (argument == "--type" || argument.rfind("--type=", 0) == 0) {
      std::string value;
      if (argument == "--type") {
        if (i + 1 == arguments.size()) return "--type needs a value";
        value = arguments[++i];
      } else {
        value = argument.substr(7);
      }
      if (!ParseType(value, options.type)) return "unknown anemometer type '" + value + "'";
    } else {
      return "unknown option '" + argument + "'";
    }
  }
  if (!options.help && !options.version && options.files.empty()) return "no FILE given";
  return {};
}
