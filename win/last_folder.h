#pragma once

#include <string>

// The folder of the file chosen last, kept for the user (under
// HKEY_CURRENT_USER\Software\anemconv) so that the open dialog starts there
// the next time, in this run and the next. Empty when none was kept.
std::wstring LoadLastFolder();
void SaveLastFolder(const std::wstring& folder);

// The folder of `path`, made absolute; empty when it has none.
std::wstring FolderOf(const std::wstring& path);
