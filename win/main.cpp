// anemconv: the window program for Windows. Creates the main window (which
// creates the About window after it), converts a file named as the first
// argument, and runs the message loop until the main window is closed.

#include <exception>
#include <string>

#include "win/design.h"
#include "win/main_window.h"
#include "win/message_loop.h"
#include "win/wide_text.h"
#include "win/windows_api.h"

namespace {

// The first argument after the program's name that is no option, as a file
// manager passes it; empty when there is none.
std::wstring FileArgument() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::wstring file;
  for (int i = 1; arguments && i < count; ++i) {
    if (arguments[i][0] == L'-') continue;
    file = arguments[i];
    break;
  }
  ::LocalFree(arguments);
  return file;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_command) {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  try {
    TFrmMain FrmMain;
    FrmMain.Show(show_command);
    const std::wstring file = FileArgument();
    if (!file.empty()) FrmMain.ConvertAtStart(file);
    while (PumpMessage()) {
    }
  } catch (const std::exception& error) {
    ::MessageBoxW(nullptr, Widen(error.what()).c_str(), kProgramName, MB_OK | MB_ICONERROR);
  }
  return 0;
}
