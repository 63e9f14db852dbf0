#pragma once

#include <string>
#include <string_view>

// Text between the UTF-16 of the Windows API and the UTF-8 of the core,
// which takes UTF-8 paths on every platform.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
