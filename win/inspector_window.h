#pragma once

#include <memory>

#include "inspection/inspection.h"
#include "win/windows_api.h"

class HexPane;
class RecordMap;
class TableView;
class ViewedFile;
class WindPlot;

// A window on a converted file, as the Qt window's "Inspect…": its bytes as
// hex beside its records as a table, the stretches outside the records
// listed (and shaded in the hex), the wind against the record number, and
// "Go to offset…", "Go to record…", "Previous damage" and "Next damage".
// Choosing a record highlights its bytes; clicking a byte chooses the record
// that holds it, or its stretch. What a choice chooses and says is the
// Inspection's; this window shows it. Everything is read again from the
// file as it is shown; once the file has changed since its conversion, the
// window says so on its status line and shows nothing else.
class InspectorWindow {
 public:
  // Opens the window over `owner`, on record 0.
  InspectorWindow(HWND owner, std::shared_ptr<const RecordMap> map);
  ~InspectorWindow();
  InspectorWindow(const InspectorWindow&) = delete;
  InspectorWindow& operator=(const InspectorWindow&) = delete;

  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Layout();
  // Shows what a choice of the inspection changed.
  void Show(Inspection::Shown shown);
  void GoToOffsetClick();
  void GoToRecordClick();

  HWND window_ = nullptr;
  Inspection inspection_;
  std::shared_ptr<const ViewedFile> file_;
  HWND buttons_[4] = {};
  HWND summary_ = nullptr;
  HWND status_ = nullptr;
  std::unique_ptr<HexPane> hex_;
  std::unique_ptr<TableView> records_;
  std::unique_ptr<TableView> stretches_;
  std::unique_ptr<WindPlot> plot_;
};
