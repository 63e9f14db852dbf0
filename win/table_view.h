#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inspection/inspector_tables.h"
#include "win/windows_api.h"

// Posted by a table view to its parent when the user made a row current:
// wparam is the view's id, lparam the row.
inline constexpr UINT kTableRowChosen = WM_APP + 21;

// A read-only table of any number of rows with one current row: a virtual
// list view (LVS_OWNERDATA) that asks its source only for the rows it
// draws, a page at a time, and keeps that page alone.
class TableView {
 public:
  using Fetch = std::function<std::vector<TableRow>(std::int64_t first, std::int64_t count)>;

  // The columns' names; each as wide as its name or the first rows' texts.
  TableView(HWND parent, int id, const std::vector<std::string>& columns, std::int64_t rows,
            Fetch fetch);

  HWND Handle() const { return view_; }

  // Makes `row` current (none for -1) and brings it into sight; tells no
  // one.
  void SetCurrent(std::int64_t row);

  // Handles a notification of the view to its parent; true when handled,
  // with the answer in `result`.
  bool Notify(const NMHDR& header, LRESULT& result);

 private:
  // The row's texts, from the page fetched last or a new one from it.
  const TableRow* Row(std::int64_t row);
  void FetchPage(std::int64_t first, std::int64_t count);

  HWND view_;
  HWND parent_;
  std::int64_t rows_;
  Fetch fetch_;
  std::vector<TableRow> page_;
  std::int64_t page_first_ = -1;
  std::wstring shown_;
  bool setting_ = false;  // while SetCurrent selects: no one is told
};
