#include "app/hex_pane.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/scroll_scale.h"
#include "common/viewed_file.h"
#include "exploration/damage_list.h"

namespace {

// Columns of a row, in characters: the offset, the hex, the characters.
constexpr int kOffsetColumns = 12;
constexpr int kHexColumn = kOffsetColumns;
constexpr int kTextColumn = kHexColumn + HexPane::kRowBytes * 3 + 1;
constexpr int kRowColumns = kTextColumn + HexPane::kRowBytes;

const QColor kDamageShade(255, 200, 200);
const QColor kHighlight(170, 210, 255);

}  // namespace

HexPane::HexPane(std::shared_ptr<const ViewedFile> file, std::int64_t size,
                 const DamageList& damage, QWidget* parent)
    : QAbstractScrollArea(parent), file_(std::move(file)), size_(size), damage_(damage) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setMinimumWidth(static_cast<int>(std::ceil(kRowColumns * Advance())) + 8 +
                  verticalScrollBar()->sizeHint().width() + 2 * frameWidth());
  SyncScrollBars();
}

int HexPane::RowHeight() const { return fontMetrics().height(); }
// The fractional advance: a row is drawn as one text, whose characters
// lie at the sums of their unrounded advances.
qreal HexPane::Advance() const { return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')); }
qreal HexPane::ColumnX(int column) const {
  return 2 - horizontalScrollBar()->value() + column * Advance();
}
std::int64_t HexPane::Rows() const { return (size_ + kRowBytes - 1) / kRowBytes; }
std::int64_t HexPane::PageRows() const { return std::max(1, viewport()->height() / RowHeight()); }
std::int64_t HexPane::LastTop() const { return std::max<std::int64_t>(Rows() - PageRows(), 0); }

void HexPane::SyncScrollBars() {
  QScrollBar* bar = verticalScrollBar();
  const QSignalBlocker blocker(bar);
  bar->setRange(0, scroll_scale::ToBar(LastTop(), LastTop()));
  bar->setPageStep(static_cast<int>(std::min<std::int64_t>(PageRows(), 1 << 20)));
  bar->setValue(scroll_scale::ToBar(top_, LastTop()));
  horizontalScrollBar()->setRange(
      0,
      std::max(0, static_cast<int>(std::ceil(kRowColumns * Advance())) + 4 - viewport()->width()));
}

void HexPane::ShowByte(std::int64_t offset) {
  const std::int64_t row = offset / kRowBytes;
  if (row < top_ || row >= top_ + PageRows())
    top_ = std::clamp<std::int64_t>(row - PageRows() / 3, 0, LastTop());
  SyncScrollBars();
  viewport()->update();
}

void HexPane::Highlight(std::int64_t offset, std::int64_t length) {
  highlight_offset_ = offset;
  highlight_length_ = length;
  if (offset >= 0) ShowByte(offset);
  viewport()->update();
}

std::int64_t HexPane::ByteAt(const QPoint& point) const {
  const std::int64_t row = top_ + point.y() / RowHeight();
  const auto column = static_cast<int>(std::floor((point.x() - ColumnX(0)) / Advance()));
  int index = -1;
  if (column >= kHexColumn && column < kTextColumn - 1) index = (column - kHexColumn) / 3;
  if (column >= kTextColumn && column < kRowColumns) index = column - kTextColumn;
  if (index < 0) return -1;
  const std::int64_t offset = row * kRowBytes + index;
  return offset < size_ ? offset : -1;
}

QPoint HexPane::PointOf(std::int64_t offset) const { return HexCell(offset).center().toPoint(); }

QRectF HexPane::HexCell(std::int64_t offset) const {
  const auto row = static_cast<int>(offset / kRowBytes - top_);
  const int index = static_cast<int>(offset % kRowBytes);
  return {ColumnX(kHexColumn + index * 3), static_cast<qreal>(row * RowHeight()), 2 * Advance(),
          static_cast<qreal>(RowHeight())};
}

QRectF HexPane::TextCell(std::int64_t offset) const {
  const auto row = static_cast<int>(offset / kRowBytes - top_);
  const int index = static_cast<int>(offset % kRowBytes);
  return {ColumnX(kTextColumn + index), static_cast<qreal>(row * RowHeight()), Advance(),
          static_cast<qreal>(RowHeight())};
}

void HexPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  const std::int64_t first = top_ * kRowBytes;
  const std::int64_t end = std::min(size_, (top_ + PageRows() + 1) * kRowBytes);
  if (first >= end) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - first));
  const std::int64_t got =
      file_->Read(first, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  const int height = RowHeight();
  auto shade = [&](std::int64_t from, std::int64_t to, const QColor& color) {
    from = std::max(from, first);
    to = std::min(to, end);
    for (std::int64_t b = from; b < to; ++b) {
      QRectF hex = HexCell(b);
      // The space after a byte is shaded when the span goes on in the row.
      if ((b + 1) % kRowBytes != 0 && b + 1 < to) hex.setWidth(3 * Advance());
      painter.fillRect(hex, color);
      painter.fillRect(TextCell(b), color);
    }
  };
  // The stretches outside the records in sight.
  for (std::int64_t i = damage_.FirstEndingAfter(first); i < damage_.Count(); ++i) {
    const DamagedStretch stretch = damage_.At(i);
    if (stretch.offset >= end) break;
    shade(stretch.offset, stretch.offset + stretch.length, kDamageShade);
  }
  if (highlight_offset_ >= 0)
    shade(highlight_offset_, highlight_offset_ + highlight_length_, kHighlight);
  painter.setPen(palette().text().color());
  const int ascent = fontMetrics().ascent();
  static const char kDigits[] = "0123456789ABCDEF";
  for (std::int64_t row_start = first; row_start < end; row_start += kRowBytes) {
    const int y = static_cast<int>((row_start - first) / kRowBytes) * height + ascent;
    QString text = QStringLiteral("%1").arg(row_start, 10, 16, QLatin1Char('0')).toUpper();
    text.resize(kRowColumns, QLatin1Char(' '));
    for (int i = 0; i < kRowBytes && row_start + i < end; ++i) {
      const std::int64_t at = row_start - first + i;
      if (at >= got) break;
      const std::uint8_t byte = bytes[static_cast<std::size_t>(at)];
      text[kHexColumn + i * 3] = QLatin1Char(kDigits[byte >> 4]);
      text[kHexColumn + i * 3 + 1] = QLatin1Char(kDigits[byte & 15]);
      text[kTextColumn + i] =
          byte >= 0x20 && byte < 0x7F ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
    }
    painter.drawText(QPointF(ColumnX(0), y), text);
  }
}

void HexPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  top_ = std::min(top_, LastTop());
  SyncScrollBars();
}

void HexPane::scrollContentsBy(int, int) {
  top_ = scroll_scale::FromBar(verticalScrollBar()->value(), LastTop());
  viewport()->update();
}

void HexPane::mousePressEvent(QMouseEvent* event) {
  const std::int64_t offset = ByteAt(event->position().toPoint());
  if (offset >= 0) emit ByteClicked(offset);
}
