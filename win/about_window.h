#pragma once

#include <string>
#include <vector>

#include "win/windows_api.h"

// The About window: the program's name and version, what it does and the
// maker's contact details in an editable memo, and a "Close" button. It is
// created once, hidden, and shown modally on every "&About"; what is typed
// into the memo, where the window was moved and where the focus was stay
// for the next showing.
class TFrmAbout {
 public:
  explicit TFrmAbout(HWND owner);
  ~TFrmAbout();
  TFrmAbout(const TFrmAbout&) = delete;
  TFrmAbout& operator=(const TFrmAbout&) = delete;

  HWND Handle() const { return window_; }

  // Shows the window, its owner disabled, until it is closed.
  void ShowModal();

  // The memo's designed text, one entry per line.
  static const std::vector<std::wstring>& DesignedText();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void buCloseClick();

  HWND owner_;
  HWND window_ = nullptr;
  HWND buClose = nullptr;
  HWND Memo1 = nullptr;
  HWND focus_ = nullptr;
  bool shown_before_ = false;
  bool closed_ = false;
};
