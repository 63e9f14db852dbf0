#pragma once

#include "win/windows_api.h"

// The windows are designed at 96 dots per inch and drawn at the system's:
// lengths and fonts are scaled by its dots per inch.
int SystemDpi();

// A designed length in pixels at the system's dots per inch.
int Scaled(int designed);

// A designed rectangle (left, top, width, height) at the system's dots per
// inch, as left, top, right, bottom.
RECT ScaledRect(int left, int top, int width, int height);

// "MS Sans Serif" 8 points, or the system's proportional font of that size.
HFONT DesignFont();

// "Courier New" 8 points, or a fixed-pitch font of that size.
HFONT ViewFont();

// Sets `font` on every child window of `parent`.
void SetFontOfChildren(HWND parent, HFONT font);

// Resizes `window` so that its client area is `client` wide and high.
void SetClientSize(HWND window, SIZE client);

// Moves `window` to the middle of the work area of the screen it is on.
void CentreOnScreen(HWND window);

// A child control of `parent`, visible, with the id, class, text, styles
// (beside WS_CHILD and WS_VISIBLE) and place given.
HWND Control(HWND parent, int id, const wchar_t* kind, const wchar_t* text, DWORD style,
             const RECT& area, DWORD extended_style = 0);

// Registers a window class of the program's windows: the arrow cursor, the
// face colour of buttons behind, `procedure` for its messages.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure);

// What the product is called: the main window's caption, and the title of
// the program's error boxes and progress window, as on Linux.
inline constexpr wchar_t kProgramName[] = L"Tresk Anemometer Binary to ASCII Converter";
