/*
 * Turns layouts designed at 96 dots per inch into windows and fonts at the system's resolution,
 * which is read once and shared by the scaling and the font heights. SetClientSize and
 * CentreOnScreen work in real pixels, so designed sizes go through Scaled first. SetFontOfChildren
 * reaches only controls that exist when it is called, so it comes after their creation. The two
 * fonts are created on first use and shared by later callers, who must not delete them.
 */
#include "win/design.h"

namespace {

constexpr int kPointSize = 8;

HFONT Font(const wchar_t* family, BYTE charset, BYTE pitch_and_family) {
  // A negative height asks for the character height without internal leading: 8 points at 96 dpi
  // gives -11.
  return ::CreateFontW(-::MulDiv(kPointSize, SystemDpi(), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                       FALSE, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       pitch_and_family, family);
}

BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  ::SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  // TRUE keeps the enumeration going; FALSE would leave the remaining children with their old
  // font.
  return TRUE;
}

}  // namespace

int SystemDpi() {
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int dots = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dots > 0 ? dots : 96;
  }();
  return dpi;
}

int Scaled(int designed) { return ::MulDiv(designed, SystemDpi(), 96); }

RECT ScaledRect(int left, int top, int width, int height) {
  // Edges are scaled, not the width, so neighbours still meet: at 120 dpi, left 1 and width 1 end
  // at 3, where the next control starts, while a separately scaled width would end at 2.
  return {Scaled(left), Scaled(top), Scaled(left + width), Scaled(top + height)};
}

HFONT DesignFont() {
  // Windows maps "MS Sans Serif" to its TrueType successor; without either
  // the font mapper takes a proportional sans-serif font.
  static const HFONT font = Font(L"MS Sans Serif", DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS);
  return font;
}

HFONT ViewFont() {
  // Fixed pitch first: where "Courier New" is missing the mapper takes
  // another fixed-pitch font rather than a proportional one of the name.
  static const HFONT font = Font(L"Courier New", ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
  return font;
}

void SetFontOfChildren(HWND parent, HFONT font) {
  ::EnumChildWindows(parent, SetFontOfChild, reinterpret_cast<LPARAM>(font));
}

void SetClientSize(HWND window, SIZE client) {
  // The adjustment moves left and top below zero for the borders and caption, so the outer size is
  // the difference of the edges.
  RECT frame{0, 0, client.cx, client.cy};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE)));
  ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOnScreen(HWND window) {
  RECT frame;
  ::GetWindowRect(window, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  // The work area leaves out the taskbar and may not start at 0, hence its origin is added to the
  // centring offset.
  const RECT& area = monitor.rcWork;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND Control(HWND parent, int id, const wchar_t* kind, const wchar_t* text, DWORD style,
             const RECT& area, DWORD extended_style) {
  // For a child window the menu argument carries the control's identifier, which WM_COMMAND
  // reports back.
  return ::CreateWindowExW(extended_style, kind, text, WS_CHILD | WS_VISIBLE | style, area.left,
                           area.top, area.right - area.left, area.bottom - area.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           ::GetModuleHandleW(nullptr), nullptr);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system colour used as a class brush must be its index plus one.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = name;
  ::RegisterClassExW(&window_class);
}
