#pragma once

#include <random>
#include <string>

#include "common/os_file.h"

// What the POSIX file layer offers beyond os_file.h.
namespace os_file {

// Makes a draft with a hidden name beside `target` (see DraftName), as
// CreateDraft does where the file system has no nameless files. Each name
// tried takes its random part from `random`; a name that some file has
// already is never opened, the next one is tried. False on failure.
bool CreateNamedDraft(const std::string& target, Draft& draft, std::mt19937_64& random);

}  // namespace os_file
