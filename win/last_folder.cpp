/*
 * Keeps two texts for the user in the registry, the last folder and the last type, and works out
 * the folder of a path. Loading gives an empty text on failure and saving gives up silently, so
 * callers need no error handling.
 */
#include "win/last_folder.h"

#include <vector>

#include "win/wide_text.h"
#include "win/windows_api.h"

namespace {

constexpr wchar_t kKey[] = L"Software\\anemconv";
constexpr wchar_t kFolderValue[] = L"LastFolder";
constexpr wchar_t kTypeValue[] = L"LastType";

// The text of the user's value `name`; empty when there is none.
std::wstring LoadText(const wchar_t* name) {
  DWORD bytes = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS)
    return {};
  // The first call gave the size in bytes. If the value grows before the second call, that call
  // fails and the result is empty.
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
      ERROR_SUCCESS)
    return {};
  return text.data();
}

void SaveText(const wchar_t* name, const std::wstring& text) {
  HKEY key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
    return;
  ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
}

}  // namespace

std::wstring LoadLastFolder() { return LoadText(kFolderValue); }

void SaveLastFolder(const std::wstring& folder) { SaveText(kFolderValue, folder); }

std::string LoadLastType() { return Narrow(LoadText(kTypeValue)); }

void SaveLastType(std::string_view key) { SaveText(kTypeValue, Widen(key)); }

std::wstring FolderOf(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  WCHAR* name = nullptr;
  // On success this length excludes the terminator that `size` counted, so a value of `size` or
  // more means the buffer was too small.
  const DWORD written = ::GetFullPathNameW(path.c_str(), size, full.data(), &name);
  if (written == 0 || written >= size) return {};
  // `name` points at the part after the last separator: "C:\data\a.bin" is cut to "C:\data\". It
  // is null when the path ends in a separator, and then the whole path stays.
  full.resize(name ? static_cast<std::size_t>(name - full.data()) : written);
  // "C:\data\" gives "C:\data"; a drive's root keeps its separator.
  if (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}
