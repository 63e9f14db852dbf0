/*
 * Asks whether a table gets a time column, and with which rate and start. The constructor builds
 * one hidden window and fills it from the registry; Ask shows it, runs a message loop until
 * `closed_` is set and hides it again, so the same window can ask repeatedly. Clicks come through
 * WindowProc to Handle, and OkClick checks the fields, saves them and sets `accepted_`, which
 * decides whether Ask hands out `time_`.
 */
#include "win/table_time_window.h"

#include <vector>

#include "win/control_ids.h"
#include "win/design.h"
#include "win/message_loop.h"
#include "win/wide_text.h"

namespace {

constexpr wchar_t kKey[] = L"Software\\anemconv";
constexpr wchar_t kWithTimeValue[] = L"TableTimeEnabled";
constexpr wchar_t kRateValue[] = L"TableTimeRate";
constexpr wchar_t kStartValue[] = L"TableTimeStart";

// Asks the registry twice, first for the size and then for the text. A value that is missing or
// not a string gives an empty text, as on a first run.
std::wstring Remembered(const wchar_t* value) {
  DWORD bytes = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, kKey, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS)
    return {};
  // The size is in bytes: 10 of them make 5 characters, plus one spare, and all start as nulls.
  std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, kKey, value, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
      ERROR_SUCCESS)
    return {};
  return text.data();
}

// Stores the text with its terminator, which the size of REG_SZ data counts. Where the key cannot
// be opened, the answer is simply not remembered.
void Remember(const wchar_t* value, const std::wstring& text) {
  HKEY key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
    return;
  ::RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
}

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  // Without the spaces around it.
  const std::size_t first = text.find_first_not_of(L' ');
  // Nothing but spaces: substr would throw on a start of npos.
  if (first == std::wstring::npos) return {};
  // For 20 with one space on each side, `first` is 1 and the last other character is at 2, so 2 -
  // 1 + 1 = 2 characters are kept.
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

}  // namespace

// WindowProc sets `window_` at WM_NCCREATE, during CreateWindowExW, so the handle is ready for the
// lines after that call although its result is not used.
TableTimeWindow::TableTimeWindow(HWND owner) : owner_(owner) {
  RegisterWindowClass(kTableTimeWindowClass, WindowProc);
  ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kTableTimeWindowClass,
                    L"Time column", WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ::GetModuleHandleW(nullptr),
                    this);
  SetClientSize(window_, {Scaled(360), Scaled(170)});
  // Creation order is tab order.
  with_time_ =
      Control(window_, kIdChkTime, L"BUTTON", L"&Begin the table with the time of each record",
              WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, ScaledRect(8, 8, 344, 17));
  // A label's underlined letter moves the focus to the next control that can take it, so the label
  // is created just before its field.
  Control(window_, 0, L"STATIC", L"&Records per second (Hz):", SS_LEFT, ScaledRect(8, 36, 130, 14));
  rate_ = Control(window_, kIdEdtRate, L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL,
                  ScaledRect(140, 33, 212, 20), WS_EX_CLIENTEDGE);
  Control(window_, 0, L"STATIC", L"&Time of the first record:", SS_LEFT,
          ScaledRect(8, 62, 130, 14));
  start_ = Control(window_, kIdEdtStart, L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL,
                   ScaledRect(140, 59, 212, 20), WS_EX_CLIENTEDGE);
  Control(window_, 0, L"STATIC", L"2026-06-01T00:00:00Z, or name:%Y%m%d_%H%M%S for the file's name",
          SS_LEFT, ScaledRect(140, 82, 212, 28));
  error_ = Control(window_, kIdLblTimeError, L"STATIC", L"", SS_LEFT, ScaledRect(8, 112, 344, 26));
  Control(window_, IDOK, L"BUTTON", L"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
          ScaledRect(196, 140, 75, 23));
  Control(window_, IDCANCEL, L"BUTTON", L"Cancel", WS_TABSTOP | BS_PUSHBUTTON,
          ScaledRect(277, 140, 75, 23));
  SetFontOfChildren(window_, DesignFont());
  HandleKeysAsDialog(window_);

  ::SendMessageW(with_time_, BM_SETCHECK, Remembered(kWithTimeValue) == L"1" ? BST_CHECKED : 0, 0);
  ::SetWindowTextW(rate_, Remembered(kRateValue).c_str());
  ::SetWindowTextW(start_, Remembered(kStartValue).c_str());
  // BM_SETCHECK sends no click, so the fields must be matched to the restored tick here.
  ShowEnabled();
}

TableTimeWindow::~TableTimeWindow() {
  // Null when the window has gone already, as when its owner was destroyed first and took it
  // along.
  if (window_) ::DestroyWindow(window_);
}

bool TableTimeWindow::Ask(std::optional<TableTime>& time) {
  CentreOnScreen(window_);
  // Clears the outcome of an earlier question; a leftover `closed_` would end the loop at once.
  closed_ = accepted_ = false;
  ::EnableWindow(owner_, FALSE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetFocus(with_time_);
  while (!closed_ && PumpMessage()) {
  }
  // The owner takes the activation back before the window hides.
  ::EnableWindow(owner_, TRUE);
  ::ShowWindow(window_, SW_HIDE);
  ::SetActiveWindow(owner_);
  // On Cancel, or when PumpMessage ends the loop, the caller's `time` stays as it was.
  if (accepted_) time = time_;
  return accepted_;
}

void TableTimeWindow::ShowEnabled() {
  const bool with_time = ::SendMessageW(with_time_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  ::EnableWindow(rate_, with_time);
  ::EnableWindow(start_, with_time);
  ::SetWindowTextW(error_, L"");
}

// With the box ticked, nothing is saved or closed until both fields have been read: an early
// return leaves `closed_` false, so Ask's loop goes on with the focus on the field to correct.
void TableTimeWindow::OkClick() {
  const bool with_time = ::SendMessageW(with_time_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const std::wstring rate_text = TextOf(rate_);
  const std::wstring start_text = TextOf(start_);
  time_.reset();
  if (with_time) {
    const std::optional<SampleRate> rate = ParseSampleRate(Narrow(rate_text));
    if (!rate) {
      ::SetWindowTextW(error_, (L"The records per second are a decimal greater than 0 (20, 12.5), "
                                L"not \"" +
                                rate_text + L"\".")
                                   .c_str());
      ::SetFocus(rate_);
      return;
    }
    std::string reason;
    const std::optional<StartRule> start = StartRule::Parse(Narrow(start_text), reason);
    if (!start) {
      ::SetWindowTextW(error_, (L"The time of the first record: " + Widen(reason) + L".").c_str());
      ::SetFocus(start_);
      return;
    }
    time_ = TableTime{*rate, *start};
  }
  // The fields are saved as text even when the box is not ticked and they were not parsed, so they
  // come back in a later run.
  Remember(kWithTimeValue, with_time ? L"1" : L"0");
  Remember(kRateValue, rate_text);
  Remember(kStartValue, start_text);
  accepted_ = closed_ = true;
}

LRESULT CALLBACK TableTimeWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<TableTimeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TableTimeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->Handle(message, wparam, lparam)
              : ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT TableTimeWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) return 0;
      if (LOWORD(wparam) == kIdChkTime) ShowEnabled();
      if (LOWORD(wparam) == IDOK) OkClick();
      if (LOWORD(wparam) == IDCANCEL) closed_ = true;
      return 0;
    case WM_CLOSE:
      closed_ = true;
      return 0;
    // IsDialogMessageW sends this to learn which button Enter presses; DefWindowProcW does not
    // answer it for an ordinary window.
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_NCDESTROY: {
      // Kept for DefWindowProcW, since `window_` is cleared first so that the destructor does not
      // destroy the window again.
      HWND window = window_;
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return ::DefWindowProcW(window, message, wparam, lparam);
    }
    default:
      return ::DefWindowProcW(window_, message, wparam, lparam);
  }
}
