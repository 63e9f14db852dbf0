#pragma once

#include <cstdint>

#include "inspection/plot_view.h"
#include "win/windows_api.h"

class RecordMap;

// Posted by the plot to its parent when a record is clicked: lparam is its
// number.
inline constexpr UINT kPlotRecordChosen = WM_APP + 22;

// The quick-look plot of the wind, drawn with GDI from what its PlotView
// works out: a lane per quantity, each the band between the least and
// greatest value under each pixel column. The wheel zooms about the
// pointer, a drag pans, a double click shows all, a click chooses the
// record under the pointer.
class WindPlot {
 public:
  WindPlot(HWND parent, int id, const RecordMap& map);
  ~WindPlot();
  WindPlot(const WindPlot&) = delete;
  WindPlot& operator=(const WindPlot&) = delete;

  HWND Handle() const { return window_; }
  // Marks `record` as the current one, brought into sight when outside.
  void SetCurrent(std::int64_t record);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc, const RECT& area);
  void Redraw() { ::InvalidateRect(window_, nullptr, FALSE); }

  HWND window_ = nullptr;
  const RecordMap& map_;
  PlotView view_;
};
