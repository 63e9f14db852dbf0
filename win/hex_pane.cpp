/*
 * Draws a file as rows of hex and characters, reading the bytes in sight anew at each paint
 * instead of holding the file. top_, the first row in sight, ties it together: keys, wheel, scroll
 * bar and ShowByte change it through ScrollTo, which clamps it, updates the bar and asks for a
 * repaint. Paint and ByteAt use the same cell size, one to place bytes and the other to find them
 * under the mouse. A click only tells the parent, which answers by calling Highlight.
 */
#include "win/hex_pane.h"

#include <algorithm>
#include <vector>

#include "common/viewed_file.h"
#include "exploration/damage_list.h"
#include "explorer_view/hex_rows.h"
#include "explorer_view/scroll_scale.h"
#include "win/design.h"
#include "win/explorer_ids.h"
#include "win/owned_window.h"

namespace {

using hex_rows::kRowBytes;
using hex_rows::kRowColumns;

const COLORREF kDamageShade = RGB(255, 200, 200);
const COLORREF kHighlight = RGB(170, 210, 255);

}  // namespace

// `damage` is kept by reference and must outlive the pane. The size is fixed here, so later
// scrolling and clicks reckon with the length given now.
HexPane::HexPane(HWND parent, int id, std::shared_ptr<const ViewedFile> file, std::int64_t size,
                 const DamageList& damage)
    : file_(std::move(file)), size_(size), damage_(damage) {
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
    window_class.lpszClassName = kHexPaneClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
  // The parent's DC is used because the pane has no window yet, and the cell size has to be known
  // before creation brings the first WM_SIZE. If measuring fails, the defaults of 8 and 14 stay;
  // the floor of 1 keeps PageRows and ByteAt from dividing by zero.
  HDC dc = ::GetDC(parent);
  HGDIOBJ old = ::SelectObject(dc, ViewFont());
  SIZE zero{};
  TEXTMETRICW metrics{};
  if (::GetTextExtentPoint32W(dc, L"0", 1, &zero)) advance_ = std::max<int>(1, zero.cx);
  if (::GetTextMetricsW(dc, &metrics)) row_height_ = std::max<int>(1, metrics.tmHeight);
  ::SelectObject(dc, old);
  ::ReleaseDC(parent, dc);
  ::CreateWindowExW(WS_EX_CLIENTEDGE, kHexPaneClass, L"",
                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | WS_VSCROLL, 0, 0, 0, 0, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr),
                    this);
}

HexPane::~HexPane() {
  if (window_) ::DestroyWindow(window_);
}

// A window width, not a client width: to the row, its margins and one spare character it adds the
// scroll bar and the two borders of WS_EX_CLIENTEDGE.
int HexPane::FullWidth() const {
  return ColumnX(kRowColumns) + kMargin + advance_ + ::GetSystemMetrics(SM_CXVSCROLL) +
         2 * ::GetSystemMetrics(SM_CXEDGE);
}

// Rounds up, so a last, partly filled row counts: 33 bytes make (33 + 15) / 16 = 3 rows, 32 make 2
// and an empty file none.
std::int64_t HexPane::Rows() const { return (size_ + kRowBytes - 1) / kRowBytes; }

// Counts whole rows only: a client area 300 high with rows of 14 gives 21, though part of a 22nd
// is visible. At least 1, so that paging still moves in a tiny window.
std::int64_t HexPane::PageRows() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  return std::max<std::int64_t>(1, (client.bottom - client.top) / row_height_);
}

std::int64_t HexPane::LastTop() const { return std::max<std::int64_t>(Rows() - PageRows(), 0); }

void HexPane::SyncScrollBar() {
  SCROLLINFO bar{};
  bar.cbSize = sizeof bar;
  bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  const auto page = static_cast<int>(std::min<std::int64_t>(PageRows(), 1 << 20));
  bar.nMin = 0;
  // Windows lets the thumb go no further than nMax - nPage + 1, so the page is added for the end
  // of the bar to mean LastTop(). If ToBar gives 79 and the page is 21, nMax is 99 and the
  // furthest position 79.
  bar.nMax = scroll_scale::ToBar(LastTop(), LastTop()) + page - 1;
  bar.nPage = static_cast<UINT>(page);
  bar.nPos = scroll_scale::ToBar(top_, LastTop());
  ::SetScrollInfo(window_, SB_VERT, &bar, TRUE);
}

// Callers may pass rows beyond either end, such as top_ - 1 at the top; the clamp brings them
// back. An unchanged top returns early, without a repaint.
void HexPane::ScrollTo(std::int64_t top) {
  top = std::clamp<std::int64_t>(top, 0, LastTop());
  if (top == top_) return;
  top_ = top;
  SyncScrollBar();
  ::InvalidateRect(window_, nullptr, FALSE);
}

void HexPane::ShowByte(std::int64_t offset) {
  const std::int64_t row = offset / kRowBytes;
  // A row already in sight is left where it is. Otherwise it lands a third of a page down, with
  // some context above: byte 1600 is row 100, and with a page of 21 the top becomes 93.
  if (row < top_ || row >= top_ + PageRows()) ScrollTo(row - PageRows() / 3);
}

// A negative offset clears the highlight. The repaint is asked for here as well because ShowByte
// does nothing when the row is already in sight, yet the colours have changed.
void HexPane::Highlight(std::int64_t offset, std::int64_t length) {
  highlight_offset_ = offset;
  highlight_length_ = offset >= 0 ? length : 0;
  if (offset >= 0) ShowByte(offset);
  ::InvalidateRect(window_, nullptr, FALSE);
}

// With top_ 93 and rows of 14, y = 30 is row 95, and index 5 there gives byte 95 * 16 + 5 = 1525.
// The margin, a column that belongs to no byte and places past the end of the file give -1.
std::int64_t HexPane::ByteAt(int x, int y) const {
  // Tested before dividing, because integer division rounds toward zero: a point in the margin
  // would otherwise count as column 0.
  if (x < ColumnX(0) || y < 0) return -1;
  const int index = hex_rows::ByteOfColumn((x - ColumnX(0)) / advance_);
  if (index < 0) return -1;
  const std::int64_t offset = (top_ + y / row_height_) * kRowBytes + index;
  return offset < size_ ? offset : -1;
}

void HexPane::Paint(HDC dc, const RECT& area) {
  ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_WINDOW));
  const std::int64_t first = top_ * kRowBytes;
  // One row more than a page, for the row cut off at the bottom edge.
  const std::int64_t end = std::min(size_, (top_ + PageRows() + 1) * kRowBytes);
  if (first >= end) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - first));
  const std::int64_t got =
      file_->Read(first, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  auto fill = [&](std::int64_t row_start, hex_rows::ColumnSpan columns, HBRUSH brush) {
    if (columns.Empty()) return;
    const auto top = static_cast<int>((row_start - first) / kRowBytes) * row_height_;
    const RECT cells{ColumnX(columns.first), top, ColumnX(columns.end), top + row_height_};
    ::FillRect(dc, &cells, brush);
  };
  auto shade = [&](std::int64_t from, std::int64_t to, COLORREF color) {
    HBRUSH brush = ::CreateSolidBrush(color);
    // Clipping to the bytes in sight means a stretch of any length costs only the visible rows.
    // The loop then starts at the beginning of the row holding `from`: bytes 20 to 39 touch the
    // rows at 16 and 32.
    from = std::max(from, first);
    to = std::min(to, end);
    for (std::int64_t row_start = from - from % kRowBytes; row_start < to; row_start += kRowBytes) {
      const hex_rows::ShadedColumns columns = hex_rows::Shade(row_start, from, to);
      fill(row_start, columns.hex, brush);
      fill(row_start, columns.text, brush);
    }
    ::DeleteObject(brush);
  };
  // The stretches outside the records in sight, then the highlight.
  for (std::int64_t i = damage_.FirstEndingAfter(first); i < damage_.Count(); ++i) {
    const DamagedStretch stretch = damage_.At(i);
    // Stopping here relies on the list being in order of offset.
    if (stretch.offset >= end) break;
    shade(stretch.offset, stretch.offset + stretch.length, kDamageShade);
  }
  // Filled after the damage, so it covers the damage shade where the two overlap.
  if (highlight_offset_ >= 0)
    shade(highlight_offset_, highlight_offset_ + highlight_length_, kHighlight);
  // The text goes on after the fills, with a transparent background, or it would wipe out the
  // shading behind it.
  HGDIOBJ old = ::SelectObject(dc, ViewFont());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  // Each character at its column, whatever the font's own spacing.
  INT advances[kRowColumns];
  std::fill(std::begin(advances), std::end(advances), advance_);
  char text[kRowColumns];
  wchar_t wide[kRowColumns];
  for (std::int64_t row_start = first; row_start < end; row_start += kRowBytes) {
    const std::int64_t at = row_start - first;
    // A read may bring fewer bytes than asked. With 20 read, the first row gets 16, the second 4
    // and later ones 0 instead of a negative count.
    const auto count = static_cast<int>(std::clamp<std::int64_t>(got - at, 0, kRowBytes));
    // `text` is not initialised and is drawn whole, so RowText has to fill all kRowColumns
    // characters even for a count of 0.
    hex_rows::RowText(row_start, bytes.data() + at, count, text);
    std::copy(std::begin(text), std::end(text), wide);
    ::ExtTextOutW(dc, ColumnX(0), static_cast<int>(at / kRowBytes) * row_height_, 0, nullptr, wide,
                  kRowColumns, advances);
  }
  ::SelectObject(dc, old);
}

LRESULT CALLBACK HexPane::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return RouteToOwner(window, message, wparam, lparam, &HexPane::window_, &HexPane::Handle);
}

LRESULT HexPane::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      PaintAside(window_, [this](HDC dc, const RECT& client) { Paint(dc, client); });
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased, since Paint begins by filling the whole area itself.
      return 1;
    case WM_SIZE:
      // A taller window lowers LastTop(): with 100 rows, a page growing from 21 to 40 takes it
      // from 79 to 60. ScrollTo would not do here, as it skips the scroll bar when top_ stays the
      // same, and the page size has changed.
      top_ = std::min(top_, LastTop());
      SyncScrollBar();
      ::InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_VSCROLL: {
      SCROLLINFO bar{};
      bar.cbSize = sizeof bar;
      // The message itself carries only 16 bits of the thumb's position; the full value comes from
      // GetScrollInfo.
      bar.fMask = SIF_TRACKPOS;
      ::GetScrollInfo(window_, SB_VERT, &bar);
      switch (LOWORD(wparam)) {
        case SB_LINEUP:
          ScrollTo(top_ - 1);
          break;
        case SB_LINEDOWN:
          ScrollTo(top_ + 1);
          break;
        case SB_PAGEUP:
          ScrollTo(top_ - PageRows());
          break;
        case SB_PAGEDOWN:
          ScrollTo(top_ + PageRows());
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          ScrollTo(scroll_scale::FromBar(bar.nTrackPos, LastTop()));
          break;
        case SB_TOP:
          ScrollTo(0);
          break;
        case SB_BOTTOM:
          ScrollTo(LastTop());
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Fine wheels send less than WHEEL_DELTA (120) at a time, so the remainder is kept: a turn
      // of 180 scrolls 3 rows and leaves 60 for the next. Turning the other way gives negative
      // rows and remainder.
      wheel_ += GET_WHEEL_DELTA_WPARAM(wparam);
      const int rows = wheel_ / WHEEL_DELTA * 3;
      wheel_ %= WHEEL_DELTA;
      ScrollTo(top_ - rows);
      return 0;
    }
    case WM_GETDLGCODE:
      // Without this, dialog key handling would use the arrow keys to move the focus to another
      // control.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wparam) {
        case VK_UP:
          ScrollTo(top_ - 1);
          return 0;
        case VK_DOWN:
          ScrollTo(top_ + 1);
          return 0;
        case VK_PRIOR:
          ScrollTo(top_ - PageRows());
          return 0;
        case VK_NEXT:
          ScrollTo(top_ + PageRows());
          return 0;
        case VK_HOME:
          ScrollTo(0);
          return 0;
        case VK_END:
          ScrollTo(LastTop());
          return 0;
        default:
          break;
      }
      break;
    case WM_LBUTTONDOWN: {
      ::SetFocus(window_);
      const std::int64_t offset = ByteAt(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      // Sent, not posted, so the parent has handled the choice by the time this returns.
      if (offset >= 0)
        ::SendMessageW(::GetParent(window_), kHexByteClicked, 0, static_cast<LPARAM>(offset));
      return 0;
    }
    case kHexGetHighlight:
      return static_cast<LRESULT>(wparam == 0 ? highlight_offset_ : highlight_length_);
    case kHexPointOfByte: {
      const auto offset = static_cast<std::int64_t>(wparam);
      const std::int64_t row = offset / kRowBytes - top_;
      // The row cut off at the bottom counts as out of sight, as it does in ShowByte.
      if (offset < 0 || offset >= size_ || row < 0 || row >= PageRows()) return -1;
      const int index = static_cast<int>(offset % kRowBytes);
      // One character past the first digit is the boundary between the two digits, hence the
      // middle of the pair.
      return MAKELRESULT(ColumnX(hex_rows::HexColumn(index)) + advance_,
                         static_cast<int>(row) * row_height_ + row_height_ / 2);
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}
