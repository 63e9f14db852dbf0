#pragma once

#include <cstdint>
#include <string>

// What one conversion did besides its lines and its count, for the front
// ends: filled by the converters and the dispatch, cleared by the dispatch
// at the start of every conversion.
struct ConversionAccount {
  // Why the chosen file could not be opened; empty when every attempt
  // opened it.
  std::string open_error;
  // "Unknown" mode: the Veltrane messages that were found and dropped
  // because the file is recognisably Zelnar.
  std::int32_t dropped_veltrane_records = 0;
  // The ".log" written, empty when none was.
  std::string log_path;
};
