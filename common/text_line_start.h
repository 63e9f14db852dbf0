#pragma once

#include <cstdint>
#include <span>

// Whether a file begins with a line of text: at least one byte, each a
// printable ASCII character (0x20 to 0x7E) or a tab, and then a CR or LF.
// The file's first bytes are fed in order until it is decided.
class TextLineStart {
 public:
  void Feed(std::span<const std::uint8_t> bytes);
  bool Decided() const { return state_ != State::kOpen; }
  bool Found() const { return state_ == State::kFound; }

 private:
  enum class State { kOpen, kFound, kNotFound };
  State state_ = State::kOpen;
  bool seen_text_ = false;
};
