/*
 * Draws the channels of a record map as lanes over a span of records, and leaves the span, the
 * lanes and the mouse gestures to a PlotView. The mouse handlers and painting reach it through
 * View(), which first gives it the widget's present size, so that its pixels match those on
 * screen. A press, its moves and the release go to it in that order, and RecordChosen is emitted
 * when the release yields a record.
 */
#include "app/wind_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "exploration/record_map.h"

namespace {

// Indexed by channel number; a channel added to kChannels without a colour here would get a
// default-made, invalid QColor.
const QColor kBands[WindEnvelope::kChannels] = {QColor(30, 90, 200), QColor(0, 140, 70),
                                                QColor(200, 100, 0), QColor(150, 40, 150),
                                                QColor(0, 130, 140), QColor(120, 90, 30)};

}  // namespace

WindPlot::WindPlot(const RecordMap& map, QWidget* parent) : QWidget(parent), map_(map), view_(map) {
  setMinimumHeight(160);
  // Moves then arrive only while a button is held, so mouseMoveEvent sees drags alone.
  setMouseTracking(false);
}

PlotView& WindPlot::View() const {
  view_.Resize(width(), height());
  return view_;
}

void WindPlot::ShowSpan(double first, double count) {
  view_.ShowSpan(first, count);
  update();
}

void WindPlot::SetCurrent(std::int64_t record) {
  view_.SetCurrent(record);
  update();
}

std::int64_t WindPlot::RecordAtX(int x) const { return View().RecordAtX(x); }

void WindPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  if (map_.Records() == 0) {
    painter.drawText(rect(), Qt::AlignCenter, tr("No records"));
    return;
  }
  PlotView& view = View();
  const auto& columns = view.Columns();
  const std::vector<PlotView::Lane> lanes = view.Lanes();
  const int label = PlotView::kLabelWidth;
  for (const PlotView::Lane& lane : lanes) {
    const int c = lane.channel;
    const int top = lane.top;
    painter.setPen(palette().mid().color());
    painter.drawLine(label, top + lane.height - 1, width(), top + lane.height - 1);
    painter.setPen(kBands[c]);
    painter.drawText(2, top + fontMetrics().ascent() + 1,
                     QString::fromStdString(map_.Channels()[static_cast<std::size_t>(c)]));
    // An empty scale has no bounds to label or to place values by; the lane keeps its name and
    // line.
    if (lane.scale.Empty()) continue;
    painter.setPen(palette().text().color());
    painter.drawText(2, top + 2 * fontMetrics().height(), QString::number(lane.scale.high, 'g', 5));
    painter.drawText(2, top + lane.height - 3, QString::number(lane.scale.low, 'g', 5));
    // Few records in sight: each joined to the next by a line.
    const bool join = view.Joined();
    // An x of -1 marks that no point came before. Empty columns leave it alone, so records at
    // columns 10 and 60 are joined across the gap.
    QPoint previous(-1, 0);
    for (std::size_t x = 0; x < columns.size(); ++x) {
      const WindEnvelope::Range& range = columns[x].channel[c];
      if (range.Empty()) continue;
      const int high = PlotView::YOf(lane, range.high);
      const int low = PlotView::YOf(lane, range.low);
      const QPoint middle(label + static_cast<int>(x), (high + low) / 2);
      if (join && previous.x() >= 0) {
        painter.setPen(kBands[c]);
        painter.drawLine(previous, middle);
      }
      previous = middle;
      // y grows downward, so high is the upper edge: high 40 and low 52 fill 13 pixels. A flat
      // range, 40 and 40, still fills 1.
      painter.fillRect(label + static_cast<int>(x), high, 1, std::max(1, low - high + 1),
                       kBands[c]);
    }
  }
  painter.setPen(palette().text().color());
  painter.drawText(label, height() - 3, QString::fromStdString(view.SpanText()));
  if (const auto x = view.CurrentX()) {
    const int bottom = lanes.empty() ? 0 : lanes.back().top + lanes.back().height;
    painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
    painter.drawLine(*x, 0, *x, bottom);
  }
}

void WindPlot::wheelEvent(QWheelEvent* event) {
  View().Wheel(event->position().toPoint().x(), event->angleDelta().y() > 0);
  update();
  // Keeps the event from going on to the parent, which might scroll as well.
  event->accept();
}

void WindPlot::mousePressEvent(QMouseEvent* event) {
  View().Press(event->position().toPoint().x());
}

void WindPlot::mouseMoveEvent(QMouseEvent* event) {
  if (View().Move(event->position().toPoint().x())) update();
}

void WindPlot::mouseReleaseEvent(QMouseEvent* event) {
  const auto record = View().Release(event->position().toPoint().x());
  if (!record) return;
  update();
  emit RecordChosen(*record);
}

// Qt sends the first click's press and release before this event and one more release after it,
// which reaches Release with no new Press.
void WindPlot::mouseDoubleClickEvent(QMouseEvent*) {
  View().ShowAll();
  update();
}
