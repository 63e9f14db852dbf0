#pragma once

#include "win/windows_api.h"

// The identifiers of the inspector's controls and of the "Go to" question,
// and the messages its own controls answer, by which a program that drives
// the windows finds and reads them.
enum InspectorControlId : int {
  // The main window's command "Inspect…" (Ctrl+I).
  kIdInspect = 120,
  kIdBtnGoToOffset = 401,
  kIdBtnGoToRecord = 402,
  kIdBtnPreviousStretch = 403,
  kIdBtnNextStretch = 404,
  kIdInspectorSummary = 405,
  kIdInspectorHex = 406,
  kIdInspectorRecords = 407,
  kIdInspectorStretches = 408,
  kIdInspectorPlot = 409,
  kIdInspectorStatus = 410,
  kIdQuestionText = 501,
  kIdQuestionAnswer = 502,
};

// The hex pane's messages, as an edit control's EM_GETSEL and
// EM_POSFROMCHAR: the first byte highlighted (wparam 0) or their count
// (wparam 1), -1 and 0 for none; and the client point of the middle of
// byte wparam's hex digits, MAKELRESULT(x, y), -1 when it is out of sight.
inline constexpr UINT kHexGetHighlight = WM_USER + 1;
inline constexpr UINT kHexPointOfByte = WM_USER + 2;

inline constexpr wchar_t kInspectorWindowClass[] = L"Inspector";
inline constexpr wchar_t kHexPaneClass[] = L"HexPane";
inline constexpr wchar_t kWindPlotClass[] = L"WindPlot";
inline constexpr wchar_t kQuestionWindowClass[] = L"Question";
