/*
 * Compares whole numbers without division: 49 message bytes of 100 pass, 50 fail.
 */
#include "zelnar/zelnar_recognition.h"

bool RecognisablyZelnar(bool begins_with_text_line, std::int64_t message_bytes,
                        std::int64_t file_size) {
  return begins_with_text_line && 2 * message_bytes < file_size;
}
