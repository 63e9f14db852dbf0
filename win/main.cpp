// anemconv: the window program for Windows. Creates the main window (which
// creates the About window after it), converts the files named as
// arguments, and runs the message loop until the main window is closed.

#include <exception>
#include <string>
#include <vector>

#include "win/design.h"
#include "win/main_window.h"
#include "win/message_loop.h"
#include "win/wide_text.h"
#include "win/windows_api.h"

namespace {

// The arguments after the program's name that are no option, as a file
// manager passes them (Explorer: each file dropped on the program).
std::vector<std::wstring> FileArguments() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::wstring> files;
  for (int i = 1; arguments && i < count; ++i) {
    if (arguments[i][0] == L'-') continue;
    files.emplace_back(arguments[i]);
  }
  ::LocalFree(arguments);
  return files;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show_command) {
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  try {
    TFrmMain FrmMain;
    FrmMain.Show(show_command);
    const std::vector<std::wstring> files = FileArguments();
    if (!files.empty()) FrmMain.ConvertAtStart(files);
    while (PumpMessage()) {
    }
  } catch (const std::exception& error) {
    ::MessageBoxW(nullptr, Widen(error.what()).c_str(), kProgramName, MB_OK | MB_ICONERROR);
  }
  return 0;
}
