/*
 * Shows progress in a window over its disabled owner and turns Cancel, Esc or the close box into a
 * flag the caller supplied. The constructor builds and shows the window, SetProgress and SetText
 * update it, and the destructor takes it down; cancelling does not close it. Nothing here pumps
 * messages, so a click reaches WindowProc only while the creating thread dispatches them.
 */
#include "win/progress_window.h"

#include <algorithm>
#include <string>

#include "win/control_ids.h"
#include "win/design.h"
#include "win/message_loop.h"
#include "win/windows_api.h"

namespace {

constexpr int kSteps = 1000;

}  // namespace

// `cancel` is kept as a reference, so it must outlive this object.
ProgressWindow::ProgressWindow(HWND owner, const std::wstring& text, std::atomic<bool>& cancel)
    : owner_(owner), cancel_(cancel) {
  // The static is initialised once, so the class is registered for the first window and not again.
  static const bool registered = [] {
    RegisterWindowClass(kProgressWindowClass, WindowProc);
    return true;
  }();
  (void)registered;
  window_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kProgressWindowClass,
                              kProgramName, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, owner,
                              nullptr, ::GetModuleHandleW(nullptr), this);
  SetClientSize(window_, {Scaled(360), Scaled(100)});
  // The text ends in the path: a long one loses its middle, not its name.
  Control(window_, kIdProgressText, L"STATIC", text.c_str(), SS_LEFT | SS_PATHELLIPSIS,
          ScaledRect(12, 12, 336, 16));
  bar_ = Control(window_, kIdProgressBar, PROGRESS_CLASSW, L"", 0, ScaledRect(12, 36, 296, 16));
  ::SendMessageW(bar_, PBM_SETRANGE32, 0, kSteps);
  // The percentage beside the bar, as the command line's --progress says it.
  Control(window_, kIdProgressPercent, L"STATIC", L"0%", SS_RIGHT | SS_NOPREFIX,
          ScaledRect(312, 37, 36, 16));
  HWND button = Control(window_, kIdProgressCancel, L"BUTTON", L"Cancel",
                        WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, ScaledRect(273, 64, 75, 25));
  SetFontOfChildren(window_, DesignFont());
  HandleKeysAsDialog(window_);

  // Over the middle of its owner.
  RECT over, frame;
  ::GetWindowRect(owner, &over);
  ::GetWindowRect(window_, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window_, nullptr, over.left + (over.right - over.left - width) / 2,
                 over.top + (over.bottom - over.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::EnableWindow(owner_, FALSE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetFocus(button);
}

ProgressWindow::~ProgressWindow() {
  // The owner takes the activation back before the window goes.
  ::EnableWindow(owner_, TRUE);
  ::SetActiveWindow(owner_);
  ::DestroyWindow(window_);
}

void ProgressWindow::SetProgress(std::int64_t done, std::int64_t total) {
  // With 1 of 3 done, 1 * 1000 / 3 gives step 333 and the text 33%. A total of 0 gives 0 instead
  // of a division by zero, and `done` past `total` stops at 1000.
  const int value =
      total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * kSteps / total, 0, kSteps)) : 0;
  // The remembered values start at -1, so the first call sets bar and text even at 0. From step
  // 333 to 335 the bar moves while the text stays at 33%.
  if (value == value_) return;
  value_ = value;
  ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(value), 0);
  const int percent = value * 100 / kSteps;
  if (percent == percent_) return;
  percent_ = percent;
  ::SetDlgItemTextW(window_, kIdProgressPercent, (std::to_wstring(percent) + L"%").c_str());
}

void ProgressWindow::SetText(const std::wstring& text) {
  ::SetDlgItemTextW(window_, kIdProgressText, text.c_str());
}

LRESULT CALLBACK ProgressWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  if (message == WM_NCCREATE) {
    ::SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  // Null for messages that come before WM_NCCREATE, which is why the cases below check it.
  auto* self = reinterpret_cast<ProgressWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // IsDialogMessageW reports Esc as IDCANCEL, whatever the button's own id.
      if (self && (LOWORD(wparam) == kIdProgressCancel || LOWORD(wparam) == IDCANCEL)) {
        self->cancel_ = true;
        ::EnableWindow(::GetDlgItem(window, kIdProgressCancel), FALSE);
      }
      return 0;
    // Returning 0 keeps DefWindowProcW from destroying the window, whose handle the object still
    // uses.
    case WM_CLOSE:
      if (self) self->cancel_ = true;
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}
