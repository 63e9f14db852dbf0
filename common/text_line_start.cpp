/*
 * Runs a three-state machine that keeps its state between calls, so the bytes may arrive in pieces
 * of any size.
 */
#include "common/text_line_start.h"

void TextLineStart::Feed(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    if (state_ != State::kOpen) return;
    if (byte == '\r' || byte == '\n') {
      state_ = seen_text_ ? State::kFound : State::kNotFound;
    } else if ((byte >= 0x20 && byte <= 0x7E) || byte == '\t') {
      seen_text_ = true;
    } else {
      state_ = State::kNotFound;
    }
  }
}
