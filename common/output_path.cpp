#include "common/output_path.h"

#include <algorithm>
#include <cctype>

#include "common/line_list.h"

namespace {

bool EndsWithLogIgnoringCase(const std::string& path) {
  static constexpr char kSuffix[] = ".log";
  if (path.size() < 4) return false;
  return std::equal(path.end() - 4, path.end(), kSuffix, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::string OutputPathFor(const std::string& input_path) {
  if (EndsWithLogIgnoringCase(input_path)) return input_path + ".log";
  std::size_t kept = input_path.size() < 4 ? 0 : input_path.size() - 4;
  return input_path.substr(0, kept) + ".log";
}

void SaveConversionOutput(const LineList& lines, const std::string& input_path) {
  lines.SaveToFile(OutputPathFor(input_path));
}
