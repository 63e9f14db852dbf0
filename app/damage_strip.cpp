/*
 * Draws the damage of a file along a strip and turns a click on it back into a byte offset.
 * Painting maps spans of bytes to pixels by height over size, and a click uses the reverse ratio;
 * a size of at least 1 keeps both divisions defined.
 */
#include "app/damage_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "exploration/damage_list.h"

DamageStrip::DamageStrip(const DamageList& damage, std::int64_t size, QWidget* parent)
    : QWidget(parent), damage_(damage), size_(std::max<std::int64_t>(size, 1)) {
  setFixedWidth(12);
  setToolTip(tr("Where the stray and damaged bytes lie in the file"));
}

void DamageStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(235, 235, 235));
  const int height = std::max(1, this->height());
  const auto& spans = damage_.Spans();
  const std::int64_t span_bytes = damage_.SpanBytes();
  for (std::size_t s = 0; s < spans.size(); ++s) {
    if (spans[s] == 0) continue;
    const std::int64_t from = static_cast<std::int64_t>(s) * span_bytes;
    // In a file of 1000 bytes on a strip 100 high, a span of 50 bytes at 200 fills pixels 20 to
    // 24. A span thinner than a pixel still gets one, so small damage in a large file shows.
    const auto top = static_cast<int>(std::min<std::int64_t>(from * height / size_, height - 1));
    const auto bottom = static_cast<int>(
        std::clamp<std::int64_t>((from + span_bytes) * height / size_, top + 1, height));
    // Any damage shows; more of it shows deeper.
    const double share = std::min(
        1.0, static_cast<double>(spans[s]) / static_cast<double>(std::min(span_bytes, size_)));
    const int depth = 120 + static_cast<int>(135 * share);
    painter.fillRect(0, top, width(), bottom - top, QColor(depth, 255 - depth, 255 - depth));
  }
}

void DamageStrip::mousePressEvent(QMouseEvent* event) {
  const double y = event->position().y();
  emit PlaceChosen(
      static_cast<std::int64_t>(y / std::max(1, height()) * static_cast<double>(size_)));
}
