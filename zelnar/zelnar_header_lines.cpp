/*
 * Cuts the header bytes into clipped text lines in one forward pass.
 */
#include "zelnar/zelnar_header_lines.h"

#include <algorithm>

std::vector<std::string> ZelnarHeaderLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines;
  auto at = bytes.begin();
  while (at != bytes.end() && lines.size() < kZelnarHeaderMostLines) {
    auto end = std::find_if(at, bytes.end(), [](std::uint8_t b) { return b == '\r' || b == '\n'; });
    // Tests the whole line, even bytes past the 256 kept.
    if (!std::all_of(at, end, [](std::uint8_t b) { return b == '\t' || (b >= 0x20 && b < 0x7F); }))
      break;
    if (end != at) {
      const auto kept =
          std::min<std::size_t>(static_cast<std::size_t>(end - at), kZelnarHeaderMostLineBytes);
      lines.emplace_back(at, at + static_cast<std::ptrdiff_t>(kept));
    }
    // Steps over one byte only: after CR LF the next pass finds an empty line at the LF and skips
    // it.
    at = end == bytes.end() ? end : end + 1;
  }
  return lines;
}
