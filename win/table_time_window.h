#pragma once

#include <optional>
#include <string>

#include "conversion/start_rule.h"
#include "records/time_axis.h"
#include "win/windows_api.h"

// The time column of a table: the records per second and the start of
// record 0, given or read from the file's name.
struct TableTime {
  SampleRate rate;
  StartRule start;
};

// The question that "Save as CSV…" asks after the file, as the Qt window's
// dialog asks it: whether the table begins with a time column (kIdChkTime),
// at how many records per second (kIdEdtRate) and from which start
// (kIdEdtStart: ISO 8601 with its zone, or name:PATTERN). The answers are
// remembered between runs (under HKEY_CURRENT_USER\Software\anemconv) and
// shown again. OK with a rate or start that cannot be read says why
// (kIdLblTimeError) and leaves the window open.
class TableTimeWindow {
 public:
  explicit TableTimeWindow(HWND owner);
  ~TableTimeWindow();
  TableTimeWindow(const TableTimeWindow&) = delete;
  TableTimeWindow& operator=(const TableTimeWindow&) = delete;

  // Shows the window, its owner disabled, until OK or Cancel: false for
  // Cancel; `time` none where the box is not ticked.
  bool Ask(std::optional<TableTime>& time);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void ShowEnabled();
  void OkClick();

  HWND owner_;
  HWND window_ = nullptr;
  HWND with_time_ = nullptr;
  HWND rate_ = nullptr;
  HWND start_ = nullptr;
  HWND error_ = nullptr;
  bool closed_ = false;
  bool accepted_ = false;
  std::optional<TableTime> time_;
};
