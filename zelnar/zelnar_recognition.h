#pragma once

#include <cstdint>

// The rule by which "Unknown" mode gives a file to the Zelnar converter
// although Veltrane messages were found in it: the file begins with a line
// of text (TextLineStart), and the messages cover fewer than half of its
// bytes (twice the sum of their lengths is less than its size).
bool RecognisablyZelnar(bool begins_with_text_line, std::int64_t message_bytes,
                        std::int64_t file_size);
