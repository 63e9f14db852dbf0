/*
 * Takes a thread's messages one at a time and offers each to its top-level window's command keys,
 * then its dialog keys, before ordinary dispatch; a window opts into either through a property.
 */
#include "win/message_loop.h"

namespace {

constexpr wchar_t kDialogKeys[] = L"anemconv.dialog-keys";
constexpr wchar_t kCommandKeys[] = L"anemconv.command-keys";

}  // namespace

void HandleKeysAsDialog(HWND window) { ::SetPropW(window, kDialogKeys, window); }

void HandleKeysOf(HWND window, HACCEL keys) { ::SetPropW(window, kCommandKeys, keys); }

bool PumpMessage() {
  MSG message;
  const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
  // Reading WM_QUIT, which gives 0, removes it, so its exit code is posted again for an outer
  // loop.
  if (got <= 0) {
    ::PostQuitMessage(static_cast<int>(message.wParam));
    return false;
  }
  HWND root = message.hwnd ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (auto* keys = root ? static_cast<HACCEL>(::GetPropW(root, kCommandKeys)) : nullptr;
      keys && ::TranslateAcceleratorW(root, keys, &message))
    return true;
  if (root && ::GetPropW(root, kDialogKeys) && ::IsDialogMessageW(root, &message)) return true;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
  return true;
}
