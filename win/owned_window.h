#pragma once

#include <algorithm>

#include "win/windows_api.h"

// The window procedure of a window that belongs to one object, the one
// given as its creation parameter: from the window's first message to its
// last, the object's `owner_window` holds the window, and each message in
// between goes to the object's `handle`.
template <class Owner>
LRESULT RouteToOwner(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                     HWND Owner::*owner_window, LRESULT (Owner::*handle)(UINT, WPARAM, LPARAM)) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->*owner_window = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Owner*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->*owner_window = nullptr;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return (self->*handle)(message, wparam, lparam);
}

// Answers WM_PAINT: `paint(dc, client)` draws the whole client area aside,
// in a bitmap that then goes to the window at once, so that nothing
// flickers while it changes.
template <class Paint>
void PaintAside(HWND window, Paint paint) {
  PAINTSTRUCT painting;
  HDC dc = ::BeginPaint(window, &painting);
  RECT client;
  ::GetClientRect(window, &client);
  HDC aside = ::CreateCompatibleDC(dc);
  HBITMAP bitmap =
      ::CreateCompatibleBitmap(dc, std::max<int>(1, client.right), std::max<int>(1, client.bottom));
  HGDIOBJ old = ::SelectObject(aside, bitmap);
  paint(aside, client);
  ::BitBlt(dc, 0, 0, client.right, client.bottom, aside, 0, 0, SRCCOPY);
  ::SelectObject(aside, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(aside);
  ::EndPaint(window, &painting);
}
