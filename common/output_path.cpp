#include "common/output_path.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

#ifdef _WIN32
constexpr char kSeparators[] = "/\\";
#else
constexpr char kSeparators[] = "/";
#endif

// What joins `folder` and a name: on Windows the separator that the folder
// uses already, its last one ("C:/data" keeps "/"), or else "\", so that a
// path has one kind of separator; "/" elsewhere.
char SeparatorAfter(const std::string& folder) {
#ifdef _WIN32
  const std::size_t last = folder.find_last_of(kSeparators);
  return last == std::string::npos ? '\\' : folder[last];
#else
  (void)folder;
  return '/';
#endif
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<long>(suffix.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) ==
                             std::tolower(static_cast<unsigned char>(b));
                    });
}

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The byte offset where the last `count` characters of `name` begin, or
// npos when it has no more than `count` characters. A character is a UTF-8
// sequence: a byte that does not continue one begins one.
std::size_t LastCharacters(const std::string& name, int count) {
  std::size_t at = name.size();
  for (int seen = 0; seen < count;) {
    if (at == 0) return std::string::npos;
    if (StartsCharacter(name[--at])) ++seen;
  }
  return at == 0 ? std::string::npos : at;
}

}  // namespace

std::string OutputPathFor(const std::string& input_path, const std::string& extension) {
  std::size_t separator = input_path.find_last_of(kSeparators);
  const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const std::string name = input_path.substr(name_start);
  if (EndsWithIgnoringCase(name, ".log") || EndsWithIgnoringCase(name, extension))
    return input_path + extension;
  std::size_t last_four = LastCharacters(name, 4);
  bool replace = last_four != std::string::npos && name[last_four] == '.' &&
                 name.find('.', last_four + 1) == std::string::npos;
  // A numbered extension (survey.001, survey.002) is part of the name: each
  // keeps an output of its own.
  if (replace && std::all_of(name.begin() + static_cast<long>(last_four) + 1, name.end(),
                             [](char c) { return c >= '0' && c <= '9'; }))
    replace = false;
  if (!replace) return input_path + extension;
  return input_path.substr(0, name_start + last_four) + extension;
}

std::string OutputPathIn(const std::string& folder, const std::string& input_path,
                         const std::string& extension) {
  std::string beside = OutputPathFor(input_path, extension);
  if (folder.empty()) return beside;
  std::size_t separator = beside.find_last_of(kSeparators);
  std::string name = separator == std::string::npos ? beside : beside.substr(separator + 1);
  bool ends_in_separator = std::string_view(kSeparators).find(folder.back()) != std::string::npos;
  return ends_in_separator ? folder + name : folder + SeparatorAfter(folder) + name;
}
