#pragma once

// The Windows API with the common controls, the common dialogs and the
// shell's drops and arguments, in the order their headers need.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>
// clang-format on
