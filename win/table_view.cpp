/*
 * Shows rows from a callback in a virtual list view that stores no texts itself. The parent must
 * pass the view's notifications to Notify: there the list asks for a cell's text, and Row finds it
 * in `page_`, calling FetchPage when the row lies outside. A row the user selects is posted to the
 * parent, while SetCurrent selects one silently by holding `setting_` meanwhile.
 */
#include "win/table_view.h"

#include <algorithm>

#include "win/design.h"
#include "win/shown_rows.h"
#include "win/wide_text.h"

namespace {

// Rows fetched at once, at most: more than a view shows.
constexpr std::int64_t kMostPageRows = 256;

}  // namespace

TableView::TableView(HWND parent, int id, const std::vector<std::string>& columns,
                     std::int64_t rows, Fetch fetch)
    : parent_(parent), rows_(ShownRows(rows)), fetch_(std::move(fetch)) {
  view_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | LVS_REPORT |
                                LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_GRIDLINES);
  ::SendMessageW(view_, WM_SETFONT, reinterpret_cast<WPARAM>(DesignFont()), FALSE);
  // Each column as wide as its name or the texts of the first rows.
  FetchPage(0, 32);
  HDC dc = ::GetDC(view_);
  HGDIOBJ old = ::SelectObject(dc, DesignFont());
  auto width_of = [&](const std::string& text) {
    const std::wstring wide = Widen(text);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return size.cx;
  };
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // The header keeps wider margins than the rows.
    LONG width = width_of(columns[c]) + Scaled(12);
    for (const TableRow& row : page_)
      if (c < row.size()) width = std::max(width, width_of(row[c]));
    const std::wstring name = Widen(columns[c]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    // Where Scaled changes nothing, a name 50 wide and texts up to 90 give max(62, 90) + 24 = 114;
    // a very long text stops at 400.
    column.cx = std::min<int>(width + Scaled(24), Scaled(400));
    column.pszText = const_cast<wchar_t*>(name.c_str());
    ::SendMessageW(view_, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(view_, dc);
  ::SendMessageW(view_, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows_), LVSICF_NOINVALIDATEALL);
}

// The source may return fewer rows than `count`, so callers test a row against the size of
// `page_`.
void TableView::FetchPage(std::int64_t first, std::int64_t count) {
  first = std::max<std::int64_t>(first, 0);
  count = std::clamp<std::int64_t>(count, 1, kMostPageRows);
  page_ = fetch_(first, count);
  page_first_ = first;
}

// The pointer is into `page_` and holds until the next fetch. With rows 100 to 163 loaded, row 164
// loads up to 64 rows from 164 on; null means a row out of range or one the source did not give.
const TableRow* TableView::Row(std::int64_t row) {
  if (row < 0 || row >= rows_) return nullptr;
  if (row < page_first_ || row >= page_first_ + static_cast<std::int64_t>(page_.size()))
    FetchPage(row, 64);
  const std::int64_t index = row - page_first_;
  return index < static_cast<std::int64_t>(page_.size()) ? &page_[static_cast<std::size_t>(index)]
                                                         : nullptr;
}

void TableView::SetCurrent(std::int64_t row) {
  // LVM_SETITEMSTATE sends LVN_ITEMCHANGED before it returns, so the flag must stay set across the
  // calls below.
  setting_ = true;
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageW(view_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  if (row >= 0 && row < rows_) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(view_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    ::SendMessageW(view_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  }
  setting_ = false;
}

bool TableView::Notify(const NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      auto& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
      if (!(item.mask & LVIF_TEXT)) return false;
      // The list view reads the text after Notify has returned, so it lives in a member until the
      // next request; a missing cell shows as empty.
      shown_.clear();
      if (const TableRow* row = Row(item.iItem);
          row && item.iSubItem >= 0 && static_cast<std::size_t>(item.iSubItem) < row->size())
        shown_ = Widen((*row)[static_cast<std::size_t>(item.iSubItem)]);
      item.pszText = shown_.data();
      result = 0;
      return true;
    }
    case LVN_ODCACHEHINT: {
      const auto& hint = reinterpret_cast<const NMLVCACHEHINT&>(header);
      // Both ends of the hint are included: rows 10 to 39 ask for 39 - 10 + 1 = 30. Past 256 rows
      // FetchPage cuts the range, and Row loads the rest on demand.
      if (hint.iFrom < page_first_ ||
          hint.iTo >= page_first_ + static_cast<std::int64_t>(page_.size()))
        FetchPage(hint.iFrom, static_cast<std::int64_t>(hint.iTo) - hint.iFrom + 1);
      result = 0;
      return true;
    }
    case LVN_ODFINDITEMW:
      // Means no match: a list view without its own data leaves the search for typed letters to
      // its parent.
      result = -1;
      return true;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Passes on just a row that turns from unselected to selected; a change to all rows at once
      // has item -1. The message is posted, so the parent acts after the list view has finished
      // the change.
      if (setting_ || change.iItem < 0 || !(change.uNewState & LVIS_SELECTED) ||
          (change.uOldState & LVIS_SELECTED))
        return false;
      ::PostMessageW(parent_, kTableRowChosen, static_cast<WPARAM>(header.idFrom),
                     static_cast<LPARAM>(change.iItem));
      result = 0;
      return true;
    }
    default:
      return false;
  }
}
