#pragma once

#include <cstdint>
#include <string_view>

// How often a conversion tells how far it has come, in bytes of its input.
inline constexpr std::int64_t kProgressStep = std::int64_t{1} << 20;

// Told how far a conversion has come, and asked whether it may go on: the
// window's progress dialog, the command line's progress line.
class ConversionProgress {
 public:
  virtual ~ConversionProgress() = default;
  // `done` of the `total` bytes of work are through; false stops the
  // conversion at the next record.
  virtual bool Continue(std::int64_t done, std::int64_t total) = 0;
  // A phase of the conversion begins ("looking for Veltrane messages",
  // "decoding Zelnar records"), for the listener to name.
  virtual void Phase(std::string_view /*name*/) {}
};

// A conversion's side of its progress: asks the listener, if there is one,
// and remembers a "no".
class ProgressGate {
 public:
  explicit ProgressGate(ConversionProgress* listener = nullptr) : listener_(listener) {}

  // Whether anybody listens, so that a conversion asks at all.
  bool HasListener() const { return listener_ != nullptr; }
  // `done` of the `total` bytes of work are through; false once
  // the listener said no.
  bool MayContinue(std::int64_t done, std::int64_t total) {
    if (!listener_ || cancelled_) return !cancelled_;
    if (!listener_->Continue(done, total)) cancelled_ = true;
    return !cancelled_;
  }
  bool Cancelled() const { return cancelled_; }

 private:
  ConversionProgress* listener_;
  bool cancelled_ = false;
};
