#include "app/wind_plot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "exploration/record_map.h"

namespace {

constexpr int kLabelWidth = 60;  // left of the plot: the names and scales

const QColor kBands[WindEnvelope::kChannels] = {QColor(30, 90, 200), QColor(0, 140, 70),
                                                QColor(200, 100, 0), QColor(150, 40, 150),
                                                QColor(0, 130, 140), QColor(120, 90, 30)};

}  // namespace

WindPlot::WindPlot(const RecordMap& map, QWidget* parent) : QWidget(parent), map_(map) {
  setMinimumHeight(160);
  setMouseTracking(false);
  ShowSpan(0, static_cast<double>(map_.Records()));
}

int WindPlot::PlotWidth() const { return std::max(1, width() - kLabelWidth - 4); }

void WindPlot::ShowSpan(double first, double count) {
  const auto records = static_cast<double>(std::max<std::int64_t>(map_.Records(), 1));
  count_ = std::clamp(count, std::min(records, 10.0), records);
  first_ = std::clamp(first, 0.0, records - count_);
  update();
}

void WindPlot::SetCurrent(std::int64_t record) {
  current_ = record;
  // Brought into sight when outside.
  if (record >= 0 && (record < first_ || record >= first_ + count_))
    ShowSpan(static_cast<double>(record) - count_ / 2, count_);
  update();
}

std::int64_t WindPlot::RecordAtX(int x) const {
  const double at = first_ + (x - kLabelWidth) * count_ / PlotWidth();
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(at), 0,
                                  std::max<std::int64_t>(map_.Records() - 1, 0));
}

void WindPlot::WorkOutColumns() {
  const int width = PlotWidth();
  if (columns_first_ == first_ && columns_count_ == count_ && columns_width_ == width) return;
  columns_.assign(static_cast<std::size_t>(width), WindEnvelope::Ranges());
  const auto first = static_cast<std::int64_t>(first_);
  const auto last =
      std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(first_ + count_)), map_.Records());
  auto column_of = [&](std::int64_t record) {
    return std::clamp(static_cast<int>((static_cast<double>(record) - first_) * width / count_), 0,
                      width - 1);
  };
  if (last - first <= kMostReadRecords) {
    // A narrow span: every record, read again.
    map_.Visit(first, last - first, [&](const RecordRow& row) {
      WindEnvelope::Ranges& ranges = columns_[static_cast<std::size_t>(column_of(row.record))];
      for (int c = 0; c < WindEnvelope::kChannels; ++c)
        if (!std::isnan(row.values[c])) ranges.channel[c].Take(row.values[c]);
      return true;
    });
  } else {
    // A wide one: the blocks under each column.
    for (int x = 0; x < width; ++x) {
      const auto from = static_cast<std::int64_t>(first_ + x * count_ / width);
      const auto to = static_cast<std::int64_t>(first_ + (x + 1) * count_ / width);
      columns_[static_cast<std::size_t>(x)] = map_.Envelope().Over(from, std::max(to, from + 1));
    }
  }
  columns_first_ = first_;
  columns_count_ = count_;
  columns_width_ = width;
}

void WindPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  if (map_.Records() == 0) {
    painter.drawText(rect(), Qt::AlignCenter, tr("No records"));
    return;
  }
  WorkOutColumns();
  // A lane for each quantity that the records have.
  const auto& names = map_.Channels();
  std::vector<int> channels;
  for (int c = 0; c < WindEnvelope::kChannels; ++c)
    if (!names[c].empty()) channels.push_back(c);
  const int lanes = std::max(1, static_cast<int>(channels.size()));
  const int lane_height = std::max(1, (height() - 16) / lanes);
  for (int lane = 0; lane < static_cast<int>(channels.size()); ++lane) {
    const int c = channels[static_cast<std::size_t>(lane)];
    const int top = lane * lane_height;
    WindEnvelope::Range scale;
    for (const auto& column : columns_) scale.Take(column.channel[c]);
    painter.setPen(palette().mid().color());
    painter.drawLine(kLabelWidth, top + lane_height - 1, width(), top + lane_height - 1);
    painter.setPen(kBands[c]);
    painter.drawText(2, top + fontMetrics().ascent() + 1, QString::fromStdString(names[c]));
    if (scale.Empty()) continue;
    painter.setPen(palette().text().color());
    painter.drawText(2, top + 2 * fontMetrics().height(), QString::number(scale.high, 'g', 5));
    painter.drawText(2, top + lane_height - 3, QString::number(scale.low, 'g', 5));
    const double spread = std::max(1e-6, static_cast<double>(scale.high - scale.low));
    auto y_of = [&](float value) {
      return top + 2 + static_cast<int>((scale.high - value) / spread * (lane_height - 5));
    };
    // Few records in sight: each joined to the next by a line.
    const bool join = count_ < columns_.size();
    QPoint previous(-1, 0);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
      const WindEnvelope::Range& range = columns_[x].channel[c];
      if (range.Empty()) continue;
      const int high = y_of(range.high);
      const int low = y_of(range.low);
      const QPoint middle(kLabelWidth + static_cast<int>(x), (high + low) / 2);
      if (join && previous.x() >= 0) {
        painter.setPen(kBands[c]);
        painter.drawLine(previous, middle);
      }
      previous = middle;
      painter.fillRect(kLabelWidth + static_cast<int>(x), high, 1, std::max(1, low - high + 1),
                       kBands[c]);
    }
  }
  painter.setPen(palette().text().color());
  const int bottom = height() - 3;
  painter.drawText(kLabelWidth, bottom,
                   tr("records %1 to %2 of %3")
                       .arg(static_cast<qint64>(first_))
                       .arg(static_cast<qint64>(first_ + count_) - 1)
                       .arg(map_.Records()));
  if (current_ >= first_ && current_ < first_ + count_) {
    const int x = kLabelWidth + static_cast<int>((current_ - first_) * PlotWidth() / count_);
    painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
    painter.drawLine(x, 0, x, lanes * lane_height);
  }
}

void WindPlot::wheelEvent(QWheelEvent* event) {
  const double x = event->position().x() - kLabelWidth;
  const double at = first_ + x * count_ / PlotWidth();
  const double factor = event->angleDelta().y() > 0 ? 0.5 : 2.0;
  const double count = count_ * factor;
  ShowSpan(at - (at - first_) * factor, count);
  event->accept();
}

void WindPlot::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  dragged_ = false;
  press_x_ = event->position().toPoint().x();
  press_first_ = first_;
}

void WindPlot::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const int moved = event->position().toPoint().x() - press_x_;
  if (std::abs(moved) > 3) dragged_ = true;
  if (dragged_) ShowSpan(press_first_ - moved * count_ / PlotWidth(), count_);
}

void WindPlot::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && !dragged_;
  pressed_ = false;
  if (!click || map_.Records() == 0) return;
  const int x = event->position().toPoint().x();
  if (x < kLabelWidth) return;
  const std::int64_t record = RecordAtX(x);
  SetCurrent(record);
  emit RecordChosen(record);
}

void WindPlot::mouseDoubleClickEvent(QMouseEvent*) {
  ShowSpan(0, static_cast<double>(map_.Records()));
}
