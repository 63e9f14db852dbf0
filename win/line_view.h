#pragma once

#include <cstdint>
#include <string>

#include "win/windows_api.h"

class LineList;

// Posted by a view to its parent, with its id, when it drew a row wider
// than its column: the parent calls FitWidest.
inline constexpr UINT kFitWidestMessage = WM_APP + 1;

// A read-only view of a line list: a virtual list view (LVS_OWNERDATA) of
// one column in a fixed-pitch font, no word wrap, both scroll bars. It asks
// the list only for the rows it draws, so millions of rows cost it
// nothing. Rows are selected with the mouse or the keyboard and copied with
// Ctrl+C; Ctrl+A selects them all.
class LineView {
 public:
  // Creates the view as child `id` of `parent` at `area`, showing no rows
  // until Refresh.
  LineView(HWND parent, int id, const LineList& lines, const RECT& area, bool visible);

  HWND Handle() const { return view_; }

  // Shows the rows the list has now: back to the top, nothing selected.
  void Refresh();
  // Shows no rows, and reads none, until the next Refresh: while the list
  // is being filled elsewhere.
  void Detach();

  // Handles a notification of the view to its parent; true when handled,
  // with the answer in `result`.
  bool Notify(const NMHDR& header, LRESULT& result);
  // Widens the column to the widest row drawn so far.
  void FitWidest();

  // Whether any row is selected.
  bool HasSelection() const;
  // Selects every row.
  void SelectAll();
  // Puts the selected rows on the clipboard, one a line. A selection of
  // more than kMostCopied rows is refused with a message.
  void Copy();

  static constexpr std::int64_t kMostCopied = 200000;

 private:
  std::int64_t Rows() const { return rows_; }

  HWND view_;
  HWND parent_;
  const LineList& lines_;
  std::int64_t rows_ = 0;
  std::int64_t widest_ = 0;  // characters of the widest row drawn
  int char_width_ = 8;
  std::string bytes_;
  std::wstring shown_;
};
