#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/conversion_progress.h"

// A conversion's progress as Python sees it, while the conversion runs
// without the interpreter's lock: now and then the lock is taken again to
// call the caller's `callback(fraction, phase)`, and, on the interpreter's
// main thread, to run the handlers of signals that came, so that Ctrl+C
// (KeyboardInterrupt) stops the conversion. An exception that either
// raises stops it and is kept, for the caller to raise again.
class PythonProgress final : public ConversionProgress {
 public:
  // `callback`: None, or a callable. Made, and destroyed, with the lock
  // held.
  explicit PythonProgress(pybind11::object callback);
  PythonProgress(const PythonProgress&) = delete;
  PythonProgress& operator=(const PythonProgress&) = delete;

  bool Continue(std::int64_t done, std::int64_t total) override;
  void Phase(std::string_view name) override { phase_ = name; }

  // Raises the exception that stopped the conversion, if one did. With the
  // lock held.
  void RaiseStop();

 private:
  pybind11::object callback_;
  bool on_main_thread_ = false;
  std::string phase_;
  std::chrono::steady_clock::time_point last_turn_;
  std::optional<pybind11::error_already_set> stop_;
};
