#pragma once

#include <string>
#include <vector>

#include "conversion/conversion_dispatch.h"

struct CliOptions {
  AnemometerType type = AnemometerType::kUnknown;
  bool print_input = false;
  bool print_output = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

extern const char kUsage[];

// Reads the arguments after the program name into `options`. Returns an
// empty text, or the reason the arguments are not usable.
std::string ParseCliOptions(const std::vector<std::string>& arguments, CliOptions& options);
