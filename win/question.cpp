/*
 * Asks for one line of text and returns when the user has answered or the program is ending.
 * AskText builds the window and runs its own message loop, while QuestionProc writes the outcome
 * into an Asking on AskText's stack, reached through the window's user data. Setting `done` ends
 * the loop, and the window is destroyed before the Asking goes out of scope.
 */
#include "win/question.h"

#include "win/design.h"
#include "win/inspector_ids.h"
#include "win/message_loop.h"

namespace {

// The state of one question, while it is asked.
struct Asking {
  bool done = false;
  std::optional<std::wstring> answer;
};

LRESULT CALLBACK QuestionProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE)
    ::SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  auto* asking = reinterpret_cast<Asking*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // BN_CLICKED is 0, as is the high word that IsDialogMessageW sends for Enter and Esc, so
      // those keys pass here as clicks do.
      if (!asking || HIWORD(wparam) != BN_CLICKED) break;
      if (LOWORD(wparam) == IDOK) {
        HWND field = ::GetDlgItem(window, kIdQuestionAnswer);
        // The length leaves out the terminator, but the count given to GetWindowTextW includes it:
        // for abc the string holds 3 characters and the call is told 4, the last landing on the
        // string's own terminator.
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(field)), L'\0');
        ::GetWindowTextW(field, text.data(), static_cast<int>(text.size() + 1));
        // An empty field still gives an answer, an empty string, which differs from the none of
        // Cancel.
        asking->answer = std::move(text);
        asking->done = true;
      } else if (LOWORD(wparam) == IDCANCEL) {
        asking->done = true;
      }
      return 0;
    // Only marks the end; AskText destroys the window once the owner is enabled again.
    case WM_CLOSE:
      if (asking) asking->done = true;
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::optional<std::wstring> AskText(HWND owner, const std::wstring& title,
                                    const std::wstring& question, const std::wstring& proposed) {
  static const bool registered = [] {
    RegisterWindowClass(kQuestionWindowClass, QuestionProc);
    return true;
  }();
  (void)registered;
  Asking asking;
  HWND window = ::CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kQuestionWindowClass,
                                  title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0,
                                  owner, nullptr, ::GetModuleHandleW(nullptr), &asking);
  SetClientSize(window, {Scaled(360), Scaled(96)});
  Control(window, kIdQuestionText, L"STATIC", question.c_str(), SS_LEFT | SS_NOPREFIX,
          ScaledRect(12, 12, 336, 16));
  HWND field = Control(window, kIdQuestionAnswer, L"EDIT", proposed.c_str(),
                       WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, ScaledRect(12, 32, 336, 21),
                       WS_EX_CLIENTEDGE);
  Control(window, IDOK, L"BUTTON", L"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
          ScaledRect(192, 62, 75, 25));
  Control(window, IDCANCEL, L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON,
          ScaledRect(273, 62, 75, 25));
  SetFontOfChildren(window, DesignFont());
  HandleKeysAsDialog(window);
  // Over the middle of its owner, which waits meanwhile.
  RECT over, frame;
  ::GetWindowRect(owner, &over);
  ::GetWindowRect(window, &frame);
  ::SetWindowPos(window, nullptr,
                 over.left + (over.right - over.left - (frame.right - frame.left)) / 2,
                 over.top + (over.bottom - over.top - (frame.bottom - frame.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
  ::EnableWindow(owner, FALSE);
  ::ShowWindow(window, SW_SHOW);
  ::SetFocus(field);
  ::SendMessageW(field, EM_SETSEL, 0, -1);
  // A false from PumpMessage ends the wait too; `answer` is still none then, since it is set
  // together with `done`.
  while (!asking.done && PumpMessage()) {
  }
  ::EnableWindow(owner, TRUE);
  ::SetActiveWindow(owner);
  ::DestroyWindow(window);
  return asking.answer;
}
