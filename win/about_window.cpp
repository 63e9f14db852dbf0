#include "win/about_window.h"

#include "win/control_ids.h"
#include "win/design.h"
#include "win/message_loop.h"

TFrmAbout::TFrmAbout(HWND owner) : owner_(owner) {
  RegisterWindowClass(kAboutWindowClass, WindowProc);
  // The platform's sizeable frame with its title-bar boxes.
  ::CreateWindowExW(WS_EX_CONTROLPARENT, kAboutWindowClass, L"About", WS_OVERLAPPEDWINDOW,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                    ::GetModuleHandleW(nullptr), this);
  SetClientSize(window_, {Scaled(177), Scaled(249)});

  // Creation order is tab order: "Close" first, then the memo.
  buClose = Control(window_, kIdbuClose, L"BUTTON", L"Close", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
                    ScaledRect(48, 224, 75, 25));
  std::wstring text;
  for (const std::wstring& line : DesignedText()) {
    if (!text.empty()) text += L"\r\n";
    text += line;
  }
  // Word wrap on, no scroll bars, editable.
  Memo1 = Control(window_, kIdMemo1, L"EDIT", text.c_str(),
                  WS_TABSTOP | WS_GROUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                  ScaledRect(0, 0, 177, 209), WS_EX_CLIENTEDGE);
  SetFontOfChildren(window_, DesignFont());
  HandleKeysAsDialog(window_);
  focus_ = buClose;
}

TFrmAbout::~TFrmAbout() {
  if (window_) ::DestroyWindow(window_);
}

const std::vector<std::wstring>& TFrmAbout::DesignedText() {
  // Lines 9 to 20 are the maker's contact block: company, postal address
  // over six lines, a gap, then telephone and fax over two lines each.
  static const std::vector<std::wstring> text = {
      L"Corvel",
      L"Version: 1.01-05",
      L"Binary to ASCII ",
      L"Converter for",
      L"Veltrane and ",
      L"Research",
      L"Anemometers.",
      L"",
      L"Fictitious Instruments Ltd",
      L"Unit 0",
      L"Placeholder Park",
      L"Nowhere Lane",
      L"Sampletown",
      L"Imaginaryshire",
      L"XX0 0XX",
      L"",
      L"Tel:",
      L"+00 (0)000 000000",
      L"Fax:",
      L"+00 (0)000 000001",
  };
  return text;
}

void TFrmAbout::ShowModal() {
  // Centred on the desktop the first time; later showings keep the place
  // where the window was last.
  if (!shown_before_) {
    shown_before_ = true;
    CentreOnScreen(window_);
  }
  closed_ = false;
  ::EnableWindow(owner_, FALSE);
  ::ShowWindow(window_, SW_SHOW);
  ::SetFocus(focus_);
  while (!closed_ && PumpMessage()) {
  }
  // The owner takes the activation back before the window hides.
  ::EnableWindow(owner_, TRUE);
  ::ShowWindow(window_, SW_HIDE);
  ::SetActiveWindow(owner_);
}

void TFrmAbout::buCloseClick() {
  HWND focus = ::GetFocus();
  if (focus && ::GetParent(focus) == window_) focus_ = focus;
  closed_ = true;
}

LRESULT CALLBACK TFrmAbout::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TFrmAbout*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TFrmAbout*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->Handle(message, wparam, lparam)
              : ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT TFrmAbout::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // Esc (IDCANCEL) does nothing: the window has no cancel button.
      if (LOWORD(wparam) == kIdbuClose && HIWORD(wparam) == BN_CLICKED) buCloseClick();
      return 0;
    case WM_CLOSE:
      buCloseClick();
      return 0;
    case DM_GETDEFID: {
      // Enter presses the focused button.
      HWND focus = ::GetFocus();
      if (focus == buClose) return MAKELRESULT(kIdbuClose, DC_HASDEFID);
      return 0;
    }
    case WM_NCDESTROY: {
      HWND window = window_;
      ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      return ::DefWindowProcW(window, message, wparam, lparam);
    }
    default:
      return ::DefWindowProcW(window_, message, wparam, lparam);
  }
}
