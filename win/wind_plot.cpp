/*
 * Shows wind records as coloured bands in a child window and turns mouse input into changes of the
 * view. Messages reach Handle through WindowProc; Handle passes them to view_ and invalidates the
 * window, and the next WM_PAINT draws from whatever view_ then holds. A click that settles on a
 * record is reported to the parent window. The record map is held by reference, so it must outlive
 * the plot.
 */
#include "win/wind_plot.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "exploration/record_map.h"
#include "win/design.h"
#include "win/explorer_ids.h"
#include "win/owned_window.h"
#include "win/wide_text.h"

namespace {

// Indexed by channel, like the names from the map and the ranges of a column, so the order here
// decides which quantity gets which colour.
const COLORREF kBands[WindEnvelope::kChannels] = {RGB(30, 90, 200), RGB(0, 140, 70),
                                                  RGB(200, 100, 0), RGB(150, 40, 150),
                                                  RGB(0, 130, 140), RGB(120, 90, 30)};

// A value as a scale shows it: five significant digits.
std::wstring ScaleText(float value) {
  // Five digits with sign, point and exponent, such as "-1.2346e+38", fit well within 32
  // characters.
  wchar_t text[32];
  std::swprintf(text, 32, L"%.5g", static_cast<double>(value));
  return text;
}

void Text(HDC dc, int x, int y, const std::wstring& text) {
  ::TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

WindPlot::WindPlot(HWND parent, int id, const RecordMap& map) : map_(map), view_(map) {
  // The initialiser of a local static runs once, so the first plot made registers the class and
  // later plots reuse it.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, and the double click in Handle would
    // never arrive.
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_CROSS);
    window_class.lpszClassName = kWindPlotClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
  ::CreateWindowExW(WS_EX_CLIENTEDGE, kWindPlotClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                    parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    ::GetModuleHandleW(nullptr), this);
}

WindPlot::~WindPlot() {
  if (window_) ::DestroyWindow(window_);
}

void WindPlot::SetCurrent(std::int64_t record) {
  view_.SetCurrent(record);
  Redraw();
}

// Pens and brushes made here must be selected out of `dc` before they are deleted, which is why
// `rule` is selected again ahead of each DeleteObject and the old pen comes back before `rule`
// itself goes.
void WindPlot::Paint(HDC dc, const RECT& area) {
  ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old_font = ::SelectObject(dc, DesignFont());
  ::SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  // With no records there are no lanes to ask for; this early way out has to restore the font as
  // the normal end does.
  if (map_.Records() == 0) {
    RECT whole = area;
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextW(dc, L"No records", -1, &whole, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old_font);
    return;
  }
  // Sizes the view to the area being painted before its columns and lanes are read, so that both
  // match this drawing.
  view_.Resize(area.right, area.bottom);
  const auto& columns = view_.Columns();
  const std::vector<PlotView::Lane> lanes = view_.Lanes();
  const int label = PlotView::kLabelWidth;
  HPEN rule = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old_pen = ::SelectObject(dc, rule);
  for (const PlotView::Lane& lane : lanes) {
    const int c = lane.channel;
    // The lane's last pixel row: top 40 and height 100 give 139.
    const int bottom = lane.top + lane.height - 1;
    ::SelectObject(dc, rule);
    ::MoveToEx(dc, label, bottom, nullptr);
    ::LineTo(dc, area.right, bottom);
    ::SetTextColor(dc, kBands[c]);
    Text(dc, 2, lane.top + 1, Widen(map_.Channels()[static_cast<std::size_t>(c)]));
    if (lane.scale.Empty()) continue;
    // The scale where the lane has room for it beneath the name.
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    // Room for three lines of text, the name, the high and the low: with a text height of 16 the
    // lane needs at least 50 pixels.
    if (lane.height >= 3 * metrics.tmHeight + 2) {
      Text(dc, 2, lane.top + metrics.tmHeight + 1, ScaleText(lane.scale.high));
      Text(dc, 2, bottom - 1 - metrics.tmHeight, ScaleText(lane.scale.low));
    }
    HBRUSH band = ::CreateSolidBrush(kBands[c]);
    HPEN join = ::CreatePen(PS_SOLID, 1, kBands[c]);
    ::SelectObject(dc, join);
    // Few records in sight: each joined to the next by a line.
    const bool joined = view_.Joined();
    // The pen position is still at the end of the lane's rule, so the first column with values
    // must move it rather than draw to it.
    bool started = false;
    for (std::size_t x = 0; x < columns.size(); ++x) {
      const WindEnvelope::Range& range = columns[x].channel[c];
      // A column without values leaves the pen where it is, so a joined line runs straight across
      // the gap.
      if (range.Empty()) continue;
      const int high = PlotView::YOf(lane, range.high);
      const int low = PlotView::YOf(lane, range.low);
      const int left = label + static_cast<int>(x);
      if (joined) {
        if (started)
          ::LineTo(dc, left, (high + low) / 2);
        else
          ::MoveToEx(dc, left, (high + low) / 2, nullptr);
        started = true;
      }
      // FillRect leaves out the right and bottom edges, hence the added ones: high 20 and low 24
      // fill rows 20 to 24, and equal values still fill one row.
      const RECT cell{left, high, left + 1, high + std::max(1, low - high + 1)};
      ::FillRect(dc, &cell, band);
    }
    ::SelectObject(dc, rule);
    ::DeleteObject(join);
    ::DeleteObject(band);
  }
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  Text(dc, label, area.bottom - metrics.tmHeight - 1, Widen(view_.SpanText()));
  if (const auto x = view_.CurrentX()) {
    // The transparent background mode set above keeps the gaps between the dots from covering the
    // bands.
    HPEN mark = ::CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    ::SelectObject(dc, mark);
    // The mark ends at the foot of the last lane, or at the bottom of the area when there are no
    // lanes.
    const int bottom = lanes.empty() ? area.bottom : lanes.back().top + lanes.back().height;
    ::MoveToEx(dc, *x, 0, nullptr);
    ::LineTo(dc, *x, bottom);
    ::SelectObject(dc, rule);
    ::DeleteObject(mark);
  }
  ::SelectObject(dc, old_pen);
  ::DeleteObject(rule);
  ::SelectObject(dc, old_font);
}

LRESULT CALLBACK WindPlot::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return RouteToOwner(window, message, wparam, lparam, &WindPlot::window_, &WindPlot::Handle);
}

LRESULT WindPlot::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      PaintAside(window_, [this](HDC dc, const RECT& client) { Paint(dc, client); });
      return 0;
    // Claims the erasing as done: Paint fills the whole area itself, and a separate erase would
    // flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      view_.Resize(LOWORD(lparam), HIWORD(lparam));
      Redraw();
      return 0;
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the other mouse messages here, so the
      // point is converted before the view sees it.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ::ScreenToClient(window_, &at);
      view_.Wheel(at.x, GET_WHEEL_DELTA_WPARAM(wparam) > 0);
      Redraw();
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Focused, the plot takes the wheel.
      ::SetFocus(window_);
      ::SetCapture(window_);
      view_.Press(GET_X_LPARAM(lparam));
      return 0;
    case WM_MOUSEMOVE:
      // With the mouse captured, a drag can leave the window and give negative positions;
      // GET_X_LPARAM keeps the sign, where LOWORD would turn -5 into 65531.
      if (view_.Move(GET_X_LPARAM(lparam))) Redraw();
      return 0;
    case WM_LBUTTONUP: {
      ::ReleaseCapture();
      const auto record = view_.Release(GET_X_LPARAM(lparam));
      // No record was chosen by this release, so the parent hears nothing.
      if (!record) return 0;
      // Only invalidates; the parent's handler then runs to its end inside SendMessageW, before
      // this message is finished.
      Redraw();
      ::SendMessageW(::GetParent(window_), kPlotRecordChosen, 0, static_cast<LPARAM>(*record));
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      view_.ShowAll();
      Redraw();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}
