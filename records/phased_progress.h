#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "records/conversion_progress.h"

// One progress for a conversion of several phases, each a converter that
// counts its own work from 0: each phase takes its share of one scale, so
// that the listener sees one bar that only grows, and the phase's name.
class PhasedProgress final : public ConversionProgress {
 public:
  // The whole conversion, in the listener's terms.
  static constexpr std::int64_t kScale = 1'000'000;

  explicit PhasedProgress(ConversionProgress& listener) : listener_(listener) {}

  // A phase named `name` begins, taking the scale from `from` to `to`
  // (fractions of kScale).
  void Begin(std::string_view name, std::int64_t from, std::int64_t to) {
    from_ = from;
    to_ = to;
    listener_.Phase(name);
  }

  bool Continue(std::int64_t done, std::int64_t total) override {
    const std::int64_t share = to_ - from_;
    const std::int64_t part =
        total > 0 ? static_cast<std::int64_t>(
                        static_cast<double>(std::clamp(done, std::int64_t{0}, total)) /
                        static_cast<double>(total) * static_cast<double>(share))
                  : 0;
    return listener_.Continue(from_ + part, kScale);
  }

  // The conversion ran to its end: the whole scale is through.
  void Finish() { listener_.Continue(kScale, kScale); }

 private:
  ConversionProgress& listener_;
  std::int64_t from_ = 0;
  std::int64_t to_ = kScale;
};
