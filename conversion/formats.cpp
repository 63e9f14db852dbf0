/*
 * Holds the one list of anemometer formats and answers lookups by key, by selector position and by
 * dialog filter. Selector items and filters follow the order of registration, while AttemptOrder
 * sorts a copy by rank.
 */
#include "conversion/formats.h"

#include <algorithm>
#include <string>

#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

namespace {

// A local static is built on first use, so the list is ready even for a call made during static
// initialisation.
std::vector<const AnemometerFormat*>& Registry() {
  // Each format of the program, registered once here.
  static std::vector<const AnemometerFormat*> formats = {
      &ZelnarFormat(),
      &VeltraneFormat(),
  };
  return formats;
}

// Changes ASCII letters only, whatever the locale.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

std::span<const AnemometerFormat* const> Formats() { return Registry(); }

std::vector<const AnemometerFormat*> AttemptOrder() {
  std::vector<const AnemometerFormat*> order = Registry();
  // Stable, so formats of equal rank keep their registered order.
  std::stable_sort(order.begin(), order.end(),
                   [](const AnemometerFormat* a, const AnemometerFormat* b) {
                     return a->AttemptRank() < b->AttemptRank();
                   });
  return order;
}

const AnemometerFormat* FindFormat(std::string_view key) {
  const std::string wanted = Lower(key);
  // Only the wanted key is lowered, so a format's own key has to be lower case to be found.
  for (const AnemometerFormat* format : Registry())
    if (format->Key() == wanted) return format;
  return nullptr;
}

// An empty optional means no such type; "unknown" is a found type, given as kUnknownType.
std::optional<const AnemometerFormat*> FindType(std::string_view key) {
  if (Lower(key) == "unknown") return kUnknownType;
  if (const AnemometerFormat* format = FindFormat(key)) return format;
  return std::nullopt;
}

std::string TypeKey(const AnemometerFormat* type) { return type ? type->Key() : "unknown"; }

// Keeps the address, so the format has to outlive its use here. Growing the list can invalidate
// spans from Formats().
void RegisterFormat(const AnemometerFormat& format) { Registry().push_back(&format); }

std::vector<std::string> TypeSelectorItems() {
  std::vector<std::string> items = {"Unknown"};
  for (const AnemometerFormat* format : Registry()) items.push_back(format->Name());
  return items;
}

const AnemometerFormat* TypeOfSelectorItem(int index) {
  const auto& formats = Registry();
  // Item 0 is "Unknown", so item 1 is formats[0]; an index out of range also gives null.
  if (index < 1 || static_cast<std::size_t>(index) > formats.size()) return nullptr;
  return formats[static_cast<std::size_t>(index - 1)];
}

int SelectorItemOf(const AnemometerFormat* type) {
  const auto& formats = Registry();
  const auto found = std::find(formats.begin(), formats.end(), type);
  return found == formats.end() ? 0 : static_cast<int>(found - formats.begin()) + 1;
}

std::vector<FileFilter> OpenDialogFilters() {
  std::vector<FileFilter> filters;
  for (const AnemometerFormat* format : Registry())
    if (!format->FilterPattern().empty())
      filters.push_back({format->FilterName(), format->FilterPattern()});
  return filters;
}

std::size_t OpenDialogFilterFor(const AnemometerFormat* type) {
  std::size_t index = 0;
  for (const AnemometerFormat* format : Registry()) {
    if (format->FilterPattern().empty()) continue;
    if (format == type) return index;
    ++index;
  }
  // A type without a pattern, or null, gets the position just past the last filter.
  return index;
}
