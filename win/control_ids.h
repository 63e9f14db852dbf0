#pragma once

// The identifiers of the main window's controls, the About window's and the
// progress window's, by which a program that drives the windows finds them.
enum ControlId : int {
  kIdLabel1 = 101,
  kIdReInFile = 102,
  kIdLabel2 = 103,
  kIdReOutFile = 104,
  kIdrgType = 105,
  kIdTypeUnknown = 106,
  kIdTypeZelnar = 107,
  kIdTypeVeltrane = 108,
  kIdBtnConvert = 109,
  kIdBtnAbout = 110,
  kIdBtnClose = 111,
  kIdReBuffer = 112,
  kIdbuClose = 201,
  kIdMemo1 = 202,
  kIdProgressText = 301,
  kIdProgressBar = 302,
  kIdProgressCancel = 303,
};

// The window classes.
inline constexpr wchar_t kMainWindowClass[] = L"TFrmMain";
inline constexpr wchar_t kAboutWindowClass[] = L"TFrmAbout";
inline constexpr wchar_t kProgressWindowClass[] = L"ConversionProgress";
