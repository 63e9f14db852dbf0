#pragma once

#include <string>
#include <string_view>

// The folder of the file chosen last, kept for the user (under
// HKEY_CURRENT_USER\Software\anemconv) so that the open dialog starts there
// the next time, in this run and the next. Empty when none was kept.
std::wstring LoadLastFolder();
void SaveLastFolder(const std::wstring& folder);

// The type chosen with it, by its key ("unknown", "zelnar"), kept beside
// the folder so that the window starts with it selected. Empty when none
// was kept.
std::string LoadLastType();
void SaveLastType(std::string_view key);

// The folder of `path`, made absolute; empty when it has none.
std::wstring FolderOf(const std::wstring& path);
