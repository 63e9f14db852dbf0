#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "exploration/wind_envelope.h"
#include "inspection/plot_view.h"

class RecordMap;

// The wind against the record number: one lane per channel of the record
// map's envelope that the records have, each drawn as the band between the
// least and greatest value of the records under each pixel column. A wide
// span draws from the envelope's blocks; a narrow one reads its records
// again from the file.
// The wheel zooms about the pointer, a drag pans, a double click shows all,
// and a click chooses the record under the pointer: all as the PlotView
// works them out, which this widget draws.
class WindPlot : public QWidget {
  Q_OBJECT

 public:
  // Spans of at most this many records are read again from the file.
  static constexpr std::int64_t kMostReadRecords = PlotView::kMostReadRecords;

  explicit WindPlot(const RecordMap& map, QWidget* parent = nullptr);

  // The records in sight: from `first`, `count` of them.
  void ShowSpan(double first, double count);
  double SpanFirst() const { return view_.First(); }
  double SpanCount() const { return view_.Count(); }
  // Marks `record` as the current one.
  void SetCurrent(std::int64_t record);
  // The record under x-coordinate `x`.
  std::int64_t RecordAtX(int x) const;
  // The ranges drawn in each pixel column, as last worked out.
  const std::vector<WindEnvelope::Ranges>& Columns() const { return View().Columns(); }

  QSize sizeHint() const override { return {600, 240}; }

 signals:
  void RecordChosen(std::int64_t record);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The view at the widget's size now.
  PlotView& View() const;

  const RecordMap& map_;
  mutable PlotView view_;
};
