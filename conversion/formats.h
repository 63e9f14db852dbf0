#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/anemometer_format.h"

// The formats registered, in the order of the windows' type selector (after
// "Unknown") and of the command line's --type values.
std::span<const AnemometerFormat* const> Formats();

// The formats in the order in which "Unknown" mode tries them (by their
// rank; of equal ranks, in the order registered).
std::vector<const AnemometerFormat*> AttemptOrder();

// The format whose key is `key`, in any letter case; none where no format
// has it.
const AnemometerFormat* FindFormat(std::string_view key);

// The type named `key`, in any letter case: "unknown" (kUnknownType) or a
// format's key; nothing where no type has that name.
std::optional<const AnemometerFormat*> FindType(std::string_view key);
// The name of `type` that FindType takes: "unknown" or the format's key.
std::string TypeKey(const AnemometerFormat* type);

// Adds `format`, which lives as long as the program, after those
// registered: before the first conversion.
void RegisterFormat(const AnemometerFormat& format);

// The windows' type selector: "Unknown", then each format's name; and the
// format of item `index`, none for "Unknown" or past the last.
std::vector<std::string> TypeSelectorItems();
const AnemometerFormat* TypeOfSelectorItem(int index);
int SelectorItemOf(const AnemometerFormat* type);

// The open dialog's filters of the formats that have one, as their name
// and pattern ("Zelnar Binary files", "*.bny"), before the window's "All
// files"; and the one (from 0) that it opens on for `type`: the format's
// own, or past them, "All files".
struct FileFilter {
  std::string name;
  std::string pattern;
};
std::vector<FileFilter> OpenDialogFilters();
std::size_t OpenDialogFilterFor(const AnemometerFormat* type);

// The type of "Unknown" mode, which tries the formats in turn.
inline constexpr const AnemometerFormat* kUnknownType = nullptr;
