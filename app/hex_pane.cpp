/*
 * Draws a window of rows from a file as hex and characters, and maps points of the viewport back
 * to byte offsets. top_, the first row in sight, ties it together: scrolling, resizing and
 * ShowByte set it, while painting and the cell methods count rows from it. ColumnX and Advance
 * give painting and hit testing the same columns. After top_ or the viewport's size changes in
 * code, SyncScrollBars must bring the bars into line.
 */
#include "app/hex_pane.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/viewed_file.h"
#include "exploration/damage_list.h"
#include "inspection/hex_rows.h"
#include "inspection/scroll_scale.h"

namespace {

using hex_rows::kRowColumns;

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
// Rounds up, so that a last row that is not full counts too: 33 bytes take 3 rows of 16.
std::int64_t HexPane::Rows() const { return (size_ + kRowBytes - 1) / kRowBytes; }
// Counts whole rows, and at least one even when the viewport is lower than a row, so that paging
// and LastTop have a usable page.
std::int64_t HexPane::PageRows() const { return std::max(1, viewport()->height() / RowHeight()); }
std::int64_t HexPane::LastTop() const { return std::max<std::int64_t>(Rows() - PageRows(), 0); }

void HexPane::SyncScrollBars() {
  QScrollBar* bar = verticalScrollBar();
  // Without the blocker, setting the bar would call scrollContentsBy, which would replace the
  // exact top_ with the row worked out from the bar's value.
  const QSignalBlocker blocker(bar);
  bar->setRange(0, scroll_scale::ToBar(LastTop(), LastTop()));
  bar->setPageStep(static_cast<int>(std::min<std::int64_t>(PageRows(), 1 << 20)));
  bar->setValue(scroll_scale::ToBar(top_, LastTop()));
  horizontalScrollBar()->setRange(
      0,
      std::max(0, static_cast<int>(std::ceil(kRowColumns * Advance())) + 4 - viewport()->width()));
}

// A row already in sight does not move the view. Otherwise the row lands about a third of the way
// down, with some rows before it: with 30 rows a page, byte 1600 is in row 100 and the top becomes
// 90.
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
  // A negative offset means no highlight: the old one goes and the view stays where it is.
  if (offset >= 0) ShowByte(offset);
  viewport()->update();
}

std::int64_t HexPane::ByteAt(const QPoint& point) const {
  const std::int64_t row = top_ + point.y() / RowHeight();
  // Rounding down matters left of the first column, where -0.5 must become column -1; a plain cast
  // would make it column 0.
  const auto column = static_cast<int>(std::floor((point.x() - ColumnX(0)) / Advance()));
  const int index = hex_rows::ByteOfColumn(column);
  if (index < 0) return -1;
  const std::int64_t offset = row * kRowBytes + index;
  // The last row may be partly filled. In a file of 20 bytes, the sixth cell of the second row
  // would be byte 21, which does not exist, and gives -1.
  return offset < size_ ? offset : -1;
}

QPoint HexPane::PointOf(std::int64_t offset) const { return HexCell(offset).center().toPoint(); }

QRectF HexPane::HexCell(std::int64_t offset) const {
  const auto row = static_cast<int>(offset / kRowBytes - top_);
  const int index = static_cast<int>(offset % kRowBytes);
  return {ColumnX(hex_rows::HexColumn(index)), static_cast<qreal>(row * RowHeight()), 2 * Advance(),
          static_cast<qreal>(RowHeight())};
}

QRectF HexPane::TextCell(std::int64_t offset) const {
  const auto row = static_cast<int>(offset / kRowBytes - top_);
  const int index = static_cast<int>(offset % kRowBytes);
  return {ColumnX(hex_rows::TextColumn(index)), static_cast<qreal>(row * RowHeight()), Advance(),
          static_cast<qreal>(RowHeight())};
}

void HexPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  const std::int64_t first = top_ * kRowBytes;
  // One row more than a page holds, for the row cut off at the bottom edge.
  const std::int64_t end = std::min(size_, (top_ + PageRows() + 1) * kRowBytes);
  if (first >= end) return;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - first));
  const std::int64_t got =
      file_->Read(first, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  const int height = RowHeight();
  auto fill = [&](std::int64_t row_start, hex_rows::ColumnSpan columns, const QColor& color) {
    if (columns.Empty()) return;
    const qreal top = static_cast<qreal>((row_start / kRowBytes - top_) * height);
    painter.fillRect(
        QRectF(ColumnX(columns.first), top, (columns.end - columns.first) * Advance(), height),
        color);
  };
  // Clips the span to the bytes in sight, then shades it row by row. Bytes 20 to 39 start at row
  // 16, since 20 is rounded down to its row, and go on in row 32; hex_rows::Shade picks the
  // columns within each.
  auto shade = [&](std::int64_t from, std::int64_t to, const QColor& color) {
    from = std::max(from, first);
    to = std::min(to, end);
    for (std::int64_t row_start = from - from % kRowBytes; row_start < to; row_start += kRowBytes) {
      const hex_rows::ShadedColumns columns = hex_rows::Shade(row_start, from, to);
      fill(row_start, columns.hex, color);
      fill(row_start, columns.text, color);
    }
  };
  // The stretches outside the records in sight.
  for (std::int64_t i = damage_.FirstEndingAfter(first); i < damage_.Count(); ++i) {
    const DamagedStretch stretch = damage_.At(i);
    // Stopping here relies on the stretches being in ascending order of offset.
    if (stretch.offset >= end) break;
    shade(stretch.offset, stretch.offset + stretch.length, kDamageShade);
  }
  // Painted after the damage, so the highlight covers it where both fall on the same bytes, and
  // before the text, which must stay on top.
  if (highlight_offset_ >= 0)
    shade(highlight_offset_, highlight_offset_ + highlight_length_, kHighlight);
  painter.setPen(palette().text().color());
  const int ascent = fontMetrics().ascent();
  char text[kRowColumns];
  for (std::int64_t row_start = first; row_start < end; row_start += kRowBytes) {
    const int y = static_cast<int>((row_start - first) / kRowBytes) * height + ascent;
    const std::int64_t at = row_start - first;
    // The read may return fewer bytes than asked. With 20 bytes got, the row at 16 has 4 and the
    // row at 32 has 0, so bytes that were not read are not passed off as data.
    const auto count = static_cast<int>(std::clamp<std::int64_t>(got - at, 0, kRowBytes));
    hex_rows::RowText(row_start, bytes.data() + at, count, text);
    painter.drawText(QPointF(ColumnX(0), y), QString::fromLatin1(text, kRowColumns));
  }
}

void HexPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A taller viewport lowers LastTop, and a top row beyond it would leave blank space below the
  // last row.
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
