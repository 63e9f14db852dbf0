#pragma once

#include <cstdint>

// Told how far a conversion has come, and asked whether it may go on: the
// window's progress dialog, the command line's progress line. A conversion
// asks about once a megabyte of its input, and not at all when nobody
// listens.
// How often a conversion asks, in bytes of its input.
inline constexpr std::int64_t kProgressStep = std::int64_t{1} << 20;

class ConversionProgress {
 public:
  virtual ~ConversionProgress() = default;
  // `done` of the `total` bytes of work are through; false stops the
  // conversion at the next record.
  virtual bool Continue(std::int64_t done, std::int64_t total) = 0;
};
