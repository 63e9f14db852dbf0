#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "win/windows_api.h"

// The window that shows how far a long conversion has come, as a bar and a
// percentage beside it, what it is doing, and "Cancel" to stop it. Its owner
// is disabled while it is shown.
class ProgressWindow {
 public:
  // Shows `text` over `owner`; "Cancel" (or Esc) sets `cancel`.
  ProgressWindow(HWND owner, const std::wstring& text, std::atomic<bool>& cancel);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  HWND Handle() const { return window_; }

  // `done` of `total` through: the bar, and the whole percent reached.
  void SetProgress(std::int64_t done, std::int64_t total);
  // Says `text` in place of what it said.
  void SetText(const std::wstring& text);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND owner_;
  HWND window_ = nullptr;
  HWND bar_ = nullptr;
  int value_ = -1;
  int percent_ = -1;
  std::atomic<bool>& cancel_;
};
