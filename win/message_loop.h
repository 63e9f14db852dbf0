#pragma once

#include "win/windows_api.h"

// Lets the keyboard move through `window`'s controls as in a dialog: Tab,
// the arrow keys in a group, Alt and an underlined letter, Enter on a
// button.
void HandleKeysAsDialog(HWND window);

// Lets the keys of `keys` give `window`'s commands, before the dialog keys.
void HandleKeysOf(HWND window, HACCEL keys);

// Waits for one message of the thread and dispatches it; false when it was
// the end of the program, which is then left for the outermost loop.
bool PumpMessage();
