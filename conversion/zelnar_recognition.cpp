/*
 * Decides a format from a file's first line, which must be printable text, and from message bytes
 * making up less than half of the file.
 */
#include "conversion/zelnar_recognition.h"

void TextLineStart::Feed(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    if (state_ != State::kOpen) return;
    if (byte == '\r' || byte == '\n') {
      // An empty first line counts as not found.
      state_ = seen_text_ ? State::kFound : State::kNotFound;
    } else if ((byte >= 0x20 && byte <= 0x7E) || byte == '\t') {
      seen_text_ = true;
    } else {
      state_ = State::kNotFound;
    }
  }
}

bool RecognisablyZelnar(bool begins_with_text_line, std::int64_t message_bytes,
                        std::int64_t file_size) {
  return begins_with_text_line && 2 * message_bytes < file_size;
}
