/*
 * Draws the rows in sight and turns the scroll bar, mouse and keys into a top row and a current
 * row. The rest hangs on top_: ScrollTo sets it and moves the bar, scrollContentsBy reads it back
 * from the bar, and painting fetches from it. Clicks and keys go through Choose, which emits
 * RowChosen, while SetCurrent is silent, so a slot on that signal can call it without a loop. The
 * source is held by reference and must outlive the table.
 */
#include "app/row_table.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "inspection/scroll_scale.h"

namespace {

constexpr int kGap = 2;  // characters between columns

}  // namespace

RowTable::RowTable(const TableSource& source, QWidget* parent)
    : QAbstractScrollArea(parent), source_(source) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Refresh();
}

void RowTable::Refresh() {
  // -1 differs from a clamped top_, so the next paint fetches again even if the top and the page
  // are as before.
  fetched_top_ = -1;
  widths_.clear();
  for (const QString& column : source_.Columns())
    widths_.push_back(static_cast<int>(column.size()));
  // With no rows, Rows() - 1 is -1; the inner max keeps the upper bound at 0, as std::clamp needs
  // it not below the lower.
  top_ = std::clamp<std::int64_t>(top_, 0, std::max<std::int64_t>(source_.Rows() - 1, 0));
  SyncScrollBars();
  viewport()->update();
}

int RowTable::RowHeight() const { return fontMetrics().height(); }

// One row height goes to the header: 200 pixels at 16 a row give 12 - 1 = 11. The result is at
// least 1, so a tiny viewport still has a page to move by.
std::int64_t RowTable::PageRows() const {
  return std::max(1, viewport()->height() / RowHeight() - 1);
}

void RowTable::SyncScrollBars() {
  const std::int64_t last = std::max<std::int64_t>(source_.Rows() - PageRows(), 0);
  QScrollBar* bar = verticalScrollBar();
  // Without the blocker, setting the bar would call scrollContentsBy, which overwrites top_ with
  // the bar's value mapped back.
  const QSignalBlocker blocker(bar);
  bar->setRange(0, scroll_scale::ToBar(last, last));
  bar->setPageStep(static_cast<int>(std::min<std::int64_t>(PageRows(), 1 << 20)));
  bar->setValue(scroll_scale::ToBar(top_, last));
  int width = 0;
  for (int w : widths_) width += (w + kGap) * fontMetrics().horizontalAdvance(QLatin1Char('0'));
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void RowTable::ScrollTo(std::int64_t top) {
  const std::int64_t last = std::max<std::int64_t>(source_.Rows() - PageRows(), 0);
  top_ = std::clamp<std::int64_t>(top, 0, last);
  SyncScrollBars();
  viewport()->update();
}

void RowTable::SetCurrent(std::int64_t row) {
  if (row < 0 || row >= source_.Rows()) {
    current_ = -1;
    viewport()->update();
    return;
  }
  current_ = row;
  // A row out of sight lands mid-page: with 10 rows a page, row 50 gives top 45. ScrollTo clamps
  // this near either end.
  if (row < top_ || row >= top_ + PageRows()) ScrollTo(row - PageRows() / 2);
  viewport()->update();
}

void RowTable::Choose(std::int64_t row) {
  // Drops what the callers compute for an empty table or a click below the last row.
  if (row < 0 || row >= source_.Rows()) return;
  SetCurrent(row);
  emit RowChosen(row);
}

const std::vector<QStringList>& RowTable::Fetched() const {
  // One more than fits whole, for the row cut off at the foot.
  const std::int64_t count = PageRows() + 1;
  if (fetched_top_ != top_ || fetched_count_ != count) {
    fetched_ = source_.Fetch(top_, count);
    fetched_top_ = top_;
    fetched_count_ = count;
  }
  return fetched_;
}

QStringList RowTable::RowTexts(std::int64_t row) const {
  const std::vector<QStringList> rows = source_.Fetch(row, 1);
  return rows.empty() ? QStringList() : rows.front();
}

void RowTable::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  const std::vector<QStringList>& rows = Fetched();
  // Columns widen to the widest text seen, never narrow while shown.
  bool wider = false;
  for (const QStringList& row : rows)
    for (qsizetype c = 0; c < row.size() && c < static_cast<qsizetype>(widths_.size()); ++c)
      if (row[c].size() > widths_[static_cast<std::size_t>(c)]) {
        widths_[static_cast<std::size_t>(c)] = static_cast<int>(row[c].size());
        wider = true;
      }
  // The horizontal range is derived from the widths, so it must follow them.
  if (wider) SyncScrollBars();
  const int height = RowHeight();
  const int advance = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  const int ascent = fontMetrics().ascent();
  const int shift = horizontalScrollBar()->value();
  auto draw_row = [&](int y, const QStringList& texts) {
    int x = 2 - shift;
    for (qsizetype c = 0; c < texts.size() && c < static_cast<qsizetype>(widths_.size()); ++c) {
      painter.drawText(x, y + ascent, texts[c]);
      x += (widths_[static_cast<std::size_t>(c)] + kGap) * advance;
    }
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int y = height * static_cast<int>(i + 1);
    const std::int64_t row = top_ + static_cast<std::int64_t>(i);
    if (row == current_) {
      painter.fillRect(0, y, viewport()->width(), height, palette().highlight());
      painter.setPen(palette().highlightedText().color());
    } else {
      painter.setPen(palette().text().color());
    }
    draw_row(y, rows[i]);
  }
  painter.fillRect(0, 0, viewport()->width(), height, palette().button());
  painter.setPen(palette().buttonText().color());
  draw_row(0, source_.Columns());
}

void RowTable::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A taller viewport lowers the last top: with 100 rows, going from 10 to 30 a page takes it from
  // 90 to 70, so a top_ of 85 becomes 70.
  ScrollTo(top_);
}

void RowTable::scrollContentsBy(int, int) {
  const std::int64_t last = std::max<std::int64_t>(source_.Rows() - PageRows(), 0);
  top_ = scroll_scale::FromBar(verticalScrollBar()->value(), last);
  viewport()->update();
}

void RowTable::mousePressEvent(QMouseEvent* event) {
  // The header gives -1, which is dropped; at 16 pixels a row, y = 40 gives 1, the second row in
  // sight.
  const int row = event->position().toPoint().y() / RowHeight() - 1;
  if (row >= 0) Choose(top_ + row);
}

void RowTable::keyPressEvent(QKeyEvent* event) {
  const std::int64_t from = current_ < 0 ? top_ : current_;
  switch (event->key()) {
    case Qt::Key_Down:
      Choose(std::min(from + 1, source_.Rows() - 1));
      return;
    case Qt::Key_Up:
      Choose(std::max<std::int64_t>(from - 1, 0));
      return;
    case Qt::Key_PageDown:
      Choose(std::min(from + PageRows(), source_.Rows() - 1));
      return;
    case Qt::Key_PageUp:
      Choose(std::max<std::int64_t>(from - PageRows(), 0));
      return;
    case Qt::Key_Home:
      Choose(0);
      return;
    case Qt::Key_End:
      Choose(source_.Rows() - 1);
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}
