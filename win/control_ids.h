#pragma once

// The identifiers of the main window's controls, the About window's and the
// progress window's, by which a program that drives the windows finds them.
enum ControlId : int {
  kIdLabel1 = 101,
  kIdReInFile = 102,
  kIdLabel2 = 103,
  kIdReOutFile = 104,
  kIdrgType = 105,
  // The type selector's items, "Unknown" and then each format's
  // (TypeItemId): the first three from here, any more from kIdTypeMore.
  kIdTypeUnknown = 106,
  kIdBtnConvert = 109,
  kIdBtnAbout = 110,
  kIdBtnClose = 111,
  kIdReBuffer = 112,
  kIdTypeMore = 113,
  kIdbuClose = 201,
  kIdMemo1 = 202,
  kIdProgressText = 301,
  kIdProgressBar = 302,
  kIdProgressCancel = 303,
  // The output view's "Save as CSV…", also as a command that a program
  // that drives the window posts.
  kIdSaveCsv = 130,
  // The time column window's.
  kIdChkTime = 601,
  kIdEdtRate = 602,
  kIdEdtStart = 603,
  kIdLblTimeError = 604,  // its buttons are IDOK and IDCANCEL
};

// The identifier of the type selector's item `index`: 0 for "Unknown", 1
// for Zelnar, 2 for Veltrane, as the window lists them.
inline constexpr int TypeItemId(int index) {
  return index < 3 ? kIdTypeUnknown + index : kIdTypeMore + index - 3;
}

// The window classes.
inline constexpr wchar_t kMainWindowClass[] = L"TFrmMain";
inline constexpr wchar_t kAboutWindowClass[] = L"TFrmAbout";
inline constexpr wchar_t kProgressWindowClass[] = L"ConversionProgress";
inline constexpr wchar_t kTableTimeWindowClass[] = L"TableTime";
