#pragma once

#include <optional>
#include <string>

#include "win/windows_api.h"

// Asks for a line of text in a small modal window over `owner`, titled
// `title`, with `question` above the field and `proposed` in it, selected;
// none when the user cancelled.
std::optional<std::wstring> AskText(HWND owner, const std::wstring& title,
                                    const std::wstring& question, const std::wstring& proposed);
