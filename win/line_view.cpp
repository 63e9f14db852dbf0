/*
 * Shows a list of lines in a list view that stores no text: it asks for each row as it draws it,
 * and Notify reads that row from lines_. The parent therefore has to pass the view's notifications
 * to Notify. Refresh starts afresh after the lines change, and Detach empties the view. The column
 * begins as wide as the view and grows through FitWidest as longer rows are met.
 */
#include "win/line_view.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "common/line_list.h"
#include "win/design.h"
#include "win/shown_rows.h"
#include "win/windows_api.h"

namespace {

constexpr int kMargin = 6;  // pixels the list view keeps left and right of the text
// Characters of a row handed to the list view to draw; it draws no more.
constexpr std::size_t kMostShown = 1024;

// A row as drawn: each byte one character, control characters as blanks.
void Printable(const char* text, std::size_t size, std::wstring& shown) {
  shown.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    // Through unsigned char, because a signed byte of 0x80 or more would be negative and turn into
    // a blank. So 0xE9 becomes character U+00E9.
    const auto c = static_cast<unsigned char>(text[i]);
    shown[i] = c < 0x20 || c == 0x7F ? L' ' : static_cast<wchar_t>(c);
  }
}

}  // namespace

LineView::LineView(HWND parent, int id, const LineList& lines, const RECT& area, bool visible)
    : parent_(parent), lines_(lines) {
  view_ = ::CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_TABSTOP | WS_GROUP | WS_HSCROLL | WS_VSCROLL | (visible ? WS_VISIBLE : 0) |
          LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
      area.left, area.top, area.right - area.left, area.bottom - area.top, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  ::SendMessageW(view_, WM_SETFONT, reinterpret_cast<WPARAM>(ViewFont()), FALSE);
  HDC dc = ::GetDC(view_);
  HGDIOBJ old = ::SelectObject(dc, ViewFont());
  TEXTMETRICW metrics{};
  if (::GetTextMetricsW(dc, &metrics)) char_width_ = std::max<int>(1, metrics.tmAveCharWidth);
  ::SelectObject(dc, old);
  ::ReleaseDC(view_, dc);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  column.cx = area.right - area.left;
  ::SendMessageW(view_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

void LineView::Refresh() {
  rows_ = ShownRows(lines_.Count());
  widest_ = 0;
  // With state left at 0 this clears the selection and focus of every row (index -1). The view
  // keeps them by row number, so they would otherwise carry over to the new lines.
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  ::SendMessageW(view_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  ::SendMessageW(view_, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows_), 0);
  RECT client;
  ::GetClientRect(view_, &client);
  ::SendMessageW(view_, LVM_SETCOLUMNWIDTH, 0, client.right - client.left);
  if (rows_ > 0) ::SendMessageW(view_, LVM_ENSUREVISIBLE, 0, FALSE);
  ::InvalidateRect(view_, nullptr, TRUE);
}

void LineView::Detach() {
  // With rows_ at 0, Notify reads no line, and HasSelection and Copy find nothing. Notify still
  // asks lines_ for its count, though, so lines_ must remain usable.
  rows_ = 0;
  ::SendMessageW(view_, LVM_SETITEMCOUNT, 0, 0);
  ::InvalidateRect(view_, nullptr, TRUE);
}

bool LineView::Notify(const NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      // The header is the first member of the larger structure, and the answer is written into
      // that structure for the view to read, hence the const_cast.
      auto& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
      if (!(item.mask & LVIF_TEXT)) return false;
      std::size_t size = 0;
      // Asked before anything is read: where this gives a text for the row, it is shown in place
      // of a line.
      const std::wstring not_shown = RowsNotShownText(lines_.Count(), item.iItem);
      if (!not_shown.empty()) {
        shown_ = not_shown;
        item.pszText = shown_.data();
        result = 0;
        return true;
      }
      // A row outside the range leaves size at 0 and is drawn blank.
      if (item.iItem >= 0 && item.iItem < rows_) {
        bytes_.resize(kMostShown);
        size = lines_.Read(item.iItem, 0, bytes_.data(), kMostShown);
        // Only a new maximum posts the message. It is posted because the view is still waiting for
        // this row's text, and widening the column has to wait until it has it.
        if (static_cast<std::int64_t>(size) > widest_) {
          // Only the rows drawn are measured: the widest of millions is
          // learned as they come into sight, never by reading them all.
          widest_ = static_cast<std::int64_t>(size);
          ::PostMessageW(parent_, kFitWidestMessage, ::GetDlgCtrlID(view_), 0);
        }
      }
      Printable(bytes_.data(), size, shown_);
      // The view gets a pointer, not a copy, so the text lives in a member that outlasts this
      // call; the next request overwrites it.
      item.pszText = shown_.data();
      result = 0;
      return true;
    }
    case LVN_ODFINDITEMW:
      // Typing in the view does not jump to a row.
      result = -1;
      return true;
    case LVN_KEYDOWN: {
      const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
      // GetKeyState is negative while the key is down, so this leaves keys pressed without Ctrl to
      // the view.
      if (::GetKeyState(VK_CONTROL) >= 0) return false;
      if (key.wVKey == 'C' || key.wVKey == VK_INSERT) {
        Copy();
      } else if (key.wVKey == 'A') {
        SelectAll();
      } else {
        return false;
      }
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

// Never narrows the column; only Refresh does. With characters 8 wide, a row of 200 wants 200 * 8
// + 12 = 1612 pixels. A row of 50 wants 412, which a client area 800 wide raises to 800.
void LineView::FitWidest() {
  RECT client;
  ::GetClientRect(view_, &client);
  const std::int64_t wanted = widest_ * char_width_ + 2 * kMargin;
  const int width = static_cast<int>(std::clamp<std::int64_t>(wanted, client.right, 1 << 20));
  if (width > ::SendMessageW(view_, LVM_GETCOLUMNWIDTH, 0, 0))
    ::SendMessageW(view_, LVM_SETCOLUMNWIDTH, 0, width);
}

bool LineView::HasSelection() const {
  return rows_ > 0 && ::SendMessageW(view_, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
}

void LineView::SelectAll() {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  ::SendMessageW(view_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
}

void LineView::Copy() {
  // The clipboard holds the text whole, in memory: a selection of millions
  // of rows is refused with a word rather than exhausting the memory.
  const auto rows = static_cast<std::int64_t>(::SendMessageW(view_, LVM_GETSELECTEDCOUNT, 0, 0));
  if (rows == 0 || rows_ == 0) return;
  if (rows > kMostCopied) {
    const std::wstring text = L"The selection is too large to copy: " + std::to_wstring(rows) +
                              L" lines. Select at most " + std::to_wstring(kMostCopied) +
                              L" lines at a time.";
    ::MessageBoxW(::GetAncestor(view_, GA_ROOT), text.c_str(), kProgramName,
                  MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::wstring text;
  std::string row;
  // Starting from -1 makes the search include row 0, and it returns -1 after the last selected
  // row.
  for (int index = static_cast<int>(
           ::SendMessageW(view_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       index >= 0 && index < rows_;
       index = static_cast<int>(
           ::SendMessageW(view_, LVM_GETNEXTITEM, static_cast<WPARAM>(index), LVNI_SELECTED))) {
    if (!text.empty()) text += L"\r\n";
    // Takes the whole line, not just the kMostShown characters drawn, then shrinks to what was
    // actually read.
    row.resize(static_cast<std::size_t>(lines_.Length(index)));
    row.resize(lines_.Read(index, 0, row.data(), row.size()));
    // Bytes map to characters as in Printable, but control characters are kept.
    for (const char c : row) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  // The text is complete before the clipboard is opened, so other programs are locked out of it
  // only briefly.
  if (!::OpenClipboard(::GetAncestor(view_, GA_ROOT))) return;
  ::EmptyClipboard();
  // CF_UNICODETEXT must end in a null character, so the terminator is counted and copied too.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* data = ::GlobalLock(memory)) {
      std::memcpy(data, text.c_str(), bytes);
      ::GlobalUnlock(memory);
      // Once SetClipboardData succeeds the system owns the memory and it must not be freed here;
      // after a failure it is still ours to free.
      if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
    } else {
      ::GlobalFree(memory);
    }
  }
  ::CloseClipboard();
}
