#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The most lines, and the most bytes of a line, that the account keeps of a
// configuration header: whatever the file, the account stays small.
inline constexpr std::size_t kZelnarHeaderMostLines = 64;
inline constexpr std::size_t kZelnarHeaderMostLineBytes = 256;

// The text lines of a Zelnar file's configuration header, given its bytes
// before the first frame: cut at CR, LF or CR LF, without their line ends,
// empty lines left out, up to the first line that holds a byte other than
// printable ASCII or tab (the header's end, in a file that is no Zelnar
// file). Lines past the most, and bytes of a line past its most, are left
// out.
std::vector<std::string> ZelnarHeaderLines(std::span<const std::uint8_t> bytes);
