#include "win/message_loop.h"

namespace {

constexpr wchar_t kDialogKeys[] = L"anemconv.dialog-keys";

}  // namespace

void HandleKeysAsDialog(HWND window) { ::SetPropW(window, kDialogKeys, window); }

bool PumpMessage() {
  MSG message;
  const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
  if (got <= 0) {
    ::PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root && ::GetPropW(root, kDialogKeys) && ::IsDialogMessageW(root, &message)) return true;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
  return true;
}
