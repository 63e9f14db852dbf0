/*
 * Continue runs without the interpreter's lock and takes it at most once per kTurn, save at the
 * end; an exception waits in stop_ until RaiseStop.
 */
#include "python/python_progress.h"

#include <utility>

namespace py = pybind11;

namespace {

// How often at most the lock is taken again while a conversion runs.
constexpr std::chrono::milliseconds kTurn{100};

}  // namespace

PythonProgress::PythonProgress(py::object callback)
    : callback_(std::move(callback)), last_turn_(std::chrono::steady_clock::now()) {
  const py::module_ threading = py::module_::import("threading");
  on_main_thread_ = threading.attr("current_thread")().is(threading.attr("main_thread")());
}

bool PythonProgress::Continue(std::int64_t done, std::int64_t total) {
  if (stop_) return false;
  // A total of 0 never counts as the end, so kTurn still applies.
  const bool end = total > 0 && done >= total;
  const auto now = std::chrono::steady_clock::now();
  if (!end && now - last_turn_ < kTurn) return true;
  if (!on_main_thread_ && callback_.is_none()) return true;
  last_turn_ = now;
  // Declared outside the try, so the lock is still held while the catch moves the exception.
  py::gil_scoped_acquire lock;
  try {
    if (on_main_thread_ && PyErr_CheckSignals() != 0) throw py::error_already_set();
    if (!callback_.is_none())
      callback_(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0, phase_);
  } catch (py::error_already_set& error) {
    stop_.emplace(std::move(error));
    return false;
  }
  return true;
}

void PythonProgress::RaiseStop() {
  if (!stop_) return;
  // Moved out and cleared first, so a second call raises nothing.
  py::error_already_set error = std::move(*stop_);
  stop_.reset();
  throw error;
}
