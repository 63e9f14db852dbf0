/*
 * Converts text both ways between UTF-8 and UTF-16, through WidePath in one direction and the
 * Windows API in the other.
 */
#include "win/wide_text.h"

#include "common/wide_path.h"
#include "win/windows_api.h"

std::wstring Widen(std::string_view utf8) { return WidePath(utf8); }

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Measures first; with the source length given, no terminator is counted.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
  return utf8;
}
