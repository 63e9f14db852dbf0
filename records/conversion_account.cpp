/*
 * Looks up a conversion's noted counts by key and totals its damage.
 */
#include "records/conversion_account.h"

#include "records/anemometer_format.h"

std::int64_t ConversionAccount::Count(std::string_view key) const {
  // A key in both maps yields the figure in dropped.
  for (const auto* noted : {&dropped, &counts})
    if (const auto found = noted->find(key); found != noted->end()) return found->second;
  return 0;
}

std::int64_t ConversionAccount::Damaged() const {
  std::int64_t damaged = dropped_stretches;
  // 2 stretches and 3 under a kDamaged key give 5.
  if (converter)
    for (const FormatCount& count : converter->Counts())
      if (count.role == FormatCount::Role::kDamaged) damaged += Count(count.key);
  return damaged;
}

std::string ConverterName(const AnemometerFormat* converter) {
  return converter ? converter->Name() : std::string();
}
