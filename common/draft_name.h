#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The hidden name that a draft of `target_name` (a name without its folder)
// has beside it: ".run1.log.anemconv-Xa81Qz.tmp" for "run1.log", the six
// letters and digits taken from `random`. It stays within the 255 bytes
// that a name may have: of a longer target name, the end is left out, at a
// character boundary of its UTF-8, so that the target's own name fits.
inline std::string DraftName(std::string_view target_name, std::uint64_t random) {
  constexpr std::size_t kLongestName = 255;
  constexpr std::string_view kMark = ".anemconv-";
  constexpr std::string_view kEnd = ".tmp";
  constexpr std::size_t kRandomLength = 6;
  static constexpr char kLetters[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const std::size_t room = kLongestName - 1 - kMark.size() - kRandomLength - kEnd.size();
  std::size_t keep = target_name.size();
  if (keep > room) {
    keep = room;
    // Bytes 10xxxxxx continue a character begun before them.
    while (keep > 0 && (static_cast<unsigned char>(target_name[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string name = ".";
  name += target_name.substr(0, keep);
  name += kMark;
  for (std::size_t i = 0; i < kRandomLength; ++i) {
    name += kLetters[random % 62];
    random /= 62;
  }
  name += kEnd;
  return name;
}
