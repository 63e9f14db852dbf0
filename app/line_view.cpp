/*
 * Shows the rows of a TextRows in a scrolling view where text can be selected and copied. The
 * selection lies between two positions, anchor_ and caret_; caret keys and the mouse work out a
 * position and pass it to MoveCaret, which scrolls it into sight and repaints. Rows are counted in
 * 64 bits while a Qt scroll bar holds an int, so top_ is the exact top row and ToBar and FromBar
 * convert between the two. SyncScrollBars has to follow a change in the row count, the widest row,
 * the font or the viewport's size.
 */
#include "app/line_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <climits>
#include <string>

#include "app/product_name.h"

namespace {

constexpr int kMargin = 2;  // pixels left of the first column

// The characters of a stretch of a row as drawn: control characters show as
// blanks, so that every character takes one column.
QString Printable(const char* text, std::size_t size) {
  // Latin-1 turns each byte into one character, so a column of the row is also an index into this
  // text.
  QString shown = QString::fromLatin1(text, static_cast<qsizetype>(size));
  for (QChar& c : shown) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  return shown;
}

enum class Step {
  kNextChar,
  kPreviousChar,
  kNextLine,
  kPreviousLine,
  kNextPage,
  kPreviousPage,
  kStartOfLine,
  kEndOfLine,
  kStartOfDocument,
  kEndOfDocument,
};

// Pairs the key that moves the caret with the key that selects, so that one step serves both.
struct CaretKey {
  QKeySequence::StandardKey move;
  QKeySequence::StandardKey select;
  Step step;
};

constexpr CaretKey kCaretKeys[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::kNextChar},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::kPreviousChar},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::kNextLine},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::kPreviousLine},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::kNextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::kPreviousPage},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::kStartOfLine},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::kEndOfLine},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
     Step::kStartOfDocument},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::kEndOfDocument},
};

// Blanks, commas and tabs separate values; a sign, a point or a letter belongs to the value.
bool IsWordCharacter(char c) { return c != ' ' && c != ',' && c != '\t'; }

}  // namespace

// The rows are kept by reference, so they must outlive the view.
LineView::LineView(const TextRows& rows, QWidget* parent)
    : QAbstractScrollArea(parent), rows_(rows) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  SyncScrollBars();
}

void LineView::Refresh() {
  top_ = 0;
  widest_ = 0;
  anchor_ = caret_ = Position{};
  horizontalScrollBar()->setValue(0);
  NoteWidths();
  // NoteWidths syncs the bars only when it finds a wider row. This call takes in the new row count
  // even when the rows in sight are empty.
  SyncScrollBars();
  viewport()->update();
}

std::int64_t LineView::PageRows() const { return std::max(1, viewport()->height() / RowHeight()); }

void LineView::ScrollToRow(std::int64_t row) {
  top_ = std::clamp<std::int64_t>(row, 0, LastTop());
  // top_ is set before the bar: the bar's change calls scrollContentsBy, which keeps top_ when it
  // already matches the bar's value.
  verticalScrollBar()->setValue(ToBar(top_));
  NoteWidths();
  viewport()->update();
}

// Both ends are clamped because the rows may have become fewer since the selection was made. From
// row 2, column 5 to row 4, column 3, it takes row 2 from column 5 on, the whole of row 3 and
// three characters of row 4, joined by line feeds. Equal ends give an empty text.
QString LineView::SelectedText() const {
  const Position start = Clamped(SelectionStart());
  const Position end = Clamped(SelectionEnd());
  QByteArray text;
  for (std::int64_t row = start.row; start != end && row <= end.row; ++row) {
    const std::int64_t from = row == start.row ? start.column : 0;
    const std::int64_t to = row == end.row ? end.column : rows_.Length(row);
    if (row != start.row) text.append('\n');
    const qsizetype old = text.size();
    text.resize(old + static_cast<qsizetype>(to - from));
    rows_.Read(row, from, text.data() + old, static_cast<std::size_t>(to - from));
  }
  return QString::fromLatin1(text);
}

// Sets the two ends directly instead of through MoveCaret, which would scroll the view to the last
// row.
void LineView::SelectAll() {
  anchor_ = Position{};
  caret_ = Clamped({rows_.Count() - 1, rows_.Length(rows_.Count() - 1)});
  viewport()->update();
}

void LineView::Copy() const {
  // The clipboard holds the text whole, in memory: a selection of millions
  // of rows is refused with a word rather than exhausting the memory.
  constexpr std::int64_t kMostRows = 200000;
  // Counts rows from the positions alone, before any text is read: rows 10 to 12 are 3 lines.
  const std::int64_t rows = Clamped(SelectionEnd()).row - Clamped(SelectionStart()).row + 1;
  if (rows > kMostRows) {
    QMessageBox::information(const_cast<LineView*>(this), kProductName,
                             tr("The selection is too large to copy: %1 lines. Select at most "
                                "%2 lines at a time.")
                                 .arg(rows)
                                 .arg(kMostRows));
    return;
  }
  const QString text = SelectedText();
  // With nothing selected, the clipboard keeps what it held.
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void LineView::paintEvent(QPaintEvent* event) {
  // Comes before the rest of the painting, since the row count may have dropped by now; top_, the
  // anchor and the caret must then be brought back within the rows before they are used below.
  rows_.Check();
  if (rows_.Count() < rows_seen_) TakeInFewerRows();
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().color(QPalette::Base));
  const int row_height = RowHeight();
  const int char_width = CharWidth();
  const int ascent = fontMetrics().ascent();
  const std::int64_t left = horizontalScrollBar()->value();
  // The division drops a partly visible character at the right edge; the extra columns make sure
  // that it is read and drawn.
  const std::size_t columns = static_cast<std::size_t>(viewport()->width() / char_width + 2);
  const std::int64_t first = event->rect().top() / row_height;
  // With no rows this is -1, and the loop does not run.
  const std::int64_t last =
      std::min<std::int64_t>(event->rect().bottom() / row_height, rows_.Count() - 1 - top_);
  const Position start = SelectionStart();
  const Position end = SelectionEnd();
  std::string buffer(columns, '\0');
  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t row = top_ + i;
    const int y = static_cast<int>(i) * row_height;
    const QString text = Printable(buffer.data(), rows_.Read(row, left, buffer.data(), columns));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(kMargin, y + ascent, text);
    // The row has been drawn in the plain colour by now; the selected part is painted over it
    // below.
    if (start == end || row < start.row || row > end.row) continue;
    // A selection that runs on past the end of a row shows its line end as
    // one selected cell.
    const std::int64_t from = std::max(row == start.row ? start.column : 0, left);
    // In a row of 10 characters selected from column 5 and on into the next row, the end is 11:
    // five characters and the line end. Both limits are also cut to the columns in sight, as the
    // text read starts at left.
    const std::int64_t to =
        std::min(row == end.row ? end.column : rows_.Length(row) + 1, left + std::int64_t(columns));
    // The selected part of this row is scrolled out of sight sideways.
    if (to <= from) continue;
    const QRect box(kMargin + static_cast<int>(from - left) * char_width, y,
                    static_cast<int>(to - from) * char_width, row_height);
    painter.fillRect(box, palette().color(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(box.left(), y + ascent, text.mid(from - left, to - from));
  }
  if (hasFocus() && caret_.row >= top_ && caret_.column >= left) {
    const int x = kMargin + static_cast<int>(caret_.column - left) * char_width;
    const int y = static_cast<int>(caret_.row - top_) * row_height;
    if (y < viewport()->height())
      painter.fillRect(x, y, 1, row_height, palette().color(QPalette::Text));
  }
}

void LineView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A taller viewport holds more rows, so the last allowed top row moves up and top_ has to
  // follow.
  top_ = std::min(top_, LastTop());
  NoteWidths();
  SyncScrollBars();
}

void LineView::scrollContentsBy(int, int) {
  // Beyond the scroll bar's int range one bar step spans several rows; the
  // exact top row is kept as long as the bar shows it.
  const int value = verticalScrollBar()->value();
  // Horizontal scrolling comes here too, with the vertical bar unmoved. If a bar step spans two
  // rows, top row 7 shows as 3, and 3 converts back to 6; without the comparison, scrolling
  // sideways would shift the view by a row.
  if (ToBar(top_) != value) top_ = std::clamp<std::int64_t>(FromBar(value), 0, LastTop());
  NoteWidths();
  viewport()->update();
}

void LineView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return Copy();
  if (event->matches(QKeySequence::SelectAll)) return SelectAll();
  for (const CaretKey& key : kCaretKeys) {
    // A selecting key leaves the anchor where it is, and a moving key takes it along.
    const bool extend = event->matches(key.select);
    if (!extend && !event->matches(key.move)) continue;
    Position to = caret_;
    switch (key.step) {
      case Step::kNextChar:
        // At the end of a row the caret goes on to column 0 of the next one; at the end of the
        // last row it stays.
        if (to.column < rows_.Length(to.row)) {
          ++to.column;
        } else if (to.row + 1 < rows_.Count()) {
          to = {to.row + 1, 0};
        }
        break;
      case Step::kPreviousChar:
        if (to.column > 0) {
          --to.column;
        } else if (to.row > 0) {
          to = {to.row - 1, rows_.Length(to.row - 1)};
        }
        break;
      case Step::kNextLine:
        // The vertical steps may leave the row range or a shorter row's length. Clamped corrects
        // both after the switch: from column 40 onto a row of 10 characters, the caret lands at
        // column 10.
        ++to.row;
        break;
      case Step::kPreviousLine:
        --to.row;
        break;
      case Step::kNextPage:
        to.row += PageRows();
        // Scrolls by the same distance as the caret moves, so the caret keeps its height in the
        // view. Left to EnsureCaretVisible, it would end up at the edge.
        ScrollToRow(top_ + PageRows());
        break;
      case Step::kPreviousPage:
        to.row -= PageRows();
        ScrollToRow(top_ - PageRows());
        break;
      case Step::kStartOfLine:
        to.column = 0;
        break;
      case Step::kEndOfLine:
        to.column = rows_.Length(to.row);
        break;
      case Step::kStartOfDocument:
        to = {0, 0};
        break;
      case Step::kEndOfDocument:
        to = {rows_.Count() - 1, rows_.Length(rows_.Count() - 1)};
        break;
    }
    return MoveCaret(Clamped(to), extend);
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void LineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  // With Shift held, the anchor stays and the selection reaches to the point clicked.
  MoveCaret(PositionAt(event->position().toPoint()),
            event->modifiers().testFlag(Qt::ShiftModifier));
}

void LineView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) MoveCaret(PositionAt(event->position().toPoint()), true);
}

void LineView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
  // Selects the value under the pointer: the run of characters between
  // blanks and commas, looked for in a bounded stretch around it.
  constexpr std::int64_t kReach = 1024;
  const Position at = PositionAt(event->position().toPoint());
  const std::int64_t from = std::max<std::int64_t>(0, at.column - kReach);
  std::string text(2 * kReach, '\0');
  text.resize(rows_.Read(at.row, from, text.data(), text.size()));
  // The column becomes an index into the stretch read. In "12.5, 30.1", a double click at column 7
  // walks back to 6 and on to 10, which selects 30.1.
  std::int64_t begin = at.column - from;
  std::int64_t end = begin;
  while (begin > 0 && IsWordCharacter(text[begin - 1])) --begin;
  while (end < std::int64_t(text.size()) && IsWordCharacter(text[end])) ++end;
  // Set before MoveCaret, which keeps the anchor when told to extend.
  anchor_ = {at.row, from + begin};
  MoveCaret({at.row, from + end}, true);
}

void LineView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("&Copy"), this, &LineView::Copy);
  copy->setEnabled(SelectionStart() != SelectionEnd());
  menu.addAction(tr("Select &All"), this, &LineView::SelectAll);
  menu.exec(event->globalPos());
}

void LineView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The font decides the row height and character width, and with them the page size and the
    // ranges of both bars.
    SyncScrollBars();
    viewport()->update();
  }
}

void LineView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The caret is drawn only with the focus, so gaining or losing it needs a repaint.
  viewport()->update();
}

void LineView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// At least 1, as the row height is a divisor in PageRows, painting and PositionAt.
int LineView::RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// One width stands for every character, so columns line up with the text only in a fixed-pitch
// font.
int LineView::CharWidth() const {
  return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

std::int64_t LineView::LastTop() const {
  return std::max<std::int64_t>(0, rows_.Count() - PageRows());
}

// Up to INT_MAX the bar's value is the row itself. Beyond that it is scaled, so the last top row
// meets the end of the bar; the product is formed in floating point because it could exceed 64
// bits.
int LineView::ToBar(std::int64_t row) const {
  const std::int64_t last = LastTop();
  if (last <= INT_MAX) return static_cast<int>(row);
  return static_cast<int>(static_cast<long double>(row) * INT_MAX / last);
}

std::int64_t LineView::FromBar(int value) const {
  const std::int64_t last = LastTop();
  if (last <= INT_MAX) return value;
  return static_cast<std::int64_t>(static_cast<long double>(value) * last / INT_MAX);
}

void LineView::TakeInFewerRows() {
  top_ = std::min(top_, LastTop());
  anchor_ = Clamped(anchor_);
  caret_ = Clamped(caret_);
  // Also records the new row count in rows_seen_, so the next painting does not repeat this.
  SyncScrollBars();
}

void LineView::SyncScrollBars() {
  rows_seen_ = rows_.Count();
  QScrollBar* vertical = verticalScrollBar();
  // The range is set before the value, since a bar cuts a value down to the range it has at that
  // moment.
  vertical->setRange(0, ToBar(LastTop()));
  vertical->setPageStep(static_cast<int>(std::min<std::int64_t>(PageRows(), INT_MAX)));
  vertical->setValue(ToBar(top_));
  // Counts whole columns only. With 80 in sight and a widest row of 100, the horizontal range is 0
  // to 21.
  const int columns = std::max(1, (viewport()->width() - kMargin) / CharWidth());
  // One column more than the widest row, for the caret behind its end.
  horizontalScrollBar()->setRange(
      0, static_cast<int>(std::clamp<std::int64_t>(widest_ + 1 - columns, 0, INT_MAX)));
  horizontalScrollBar()->setPageStep(columns);
}

void LineView::NoteWidths() {
  // Only the rows in sight are measured: the widest row of millions is
  // learned as they come into sight, never by reading them all.
  std::int64_t widest = widest_;
  const std::int64_t last = std::min(rows_.Count(), top_ + PageRows() + 1);
  for (std::int64_t row = top_; row < last; ++row) widest = std::max(widest, rows_.Length(row));
  // The caret may stand in a row out of sight, and the range must still reach its column.
  widest = std::max(widest, caret_.column);
  if (widest == widest_) return;
  // Stored before the sync, because changing the bars can call scrollContentsBy and so this method
  // again, which must then compare with the new width.
  widest_ = widest;
  SyncScrollBars();
}

// Half a character is added so that the nearer gap between characters wins. At 8 pixels a
// character, x = 5 gives column 0 and x = 7 gives column 1, counted from the left edge of the
// view.
LineView::Position LineView::PositionAt(const QPoint& point) const {
  const int char_width = CharWidth();
  const std::int64_t row = top_ + std::max(0, point.y()) / RowHeight();
  const std::int64_t column = horizontalScrollBar()->value() +
                              std::max(0, point.x() - kMargin + char_width / 2) / char_width;
  return Clamped({row, column});
}

LineView::Position LineView::Clamped(Position position) const {
  const std::int64_t row =
      std::clamp<std::int64_t>(position.row, 0, std::max<std::int64_t>(0, rows_.Count() - 1));
  // The column may equal the length, which is the caret's place behind the last character.
  return {row, std::clamp<std::int64_t>(position.column, 0, rows_.Length(row))};
}

// Without extend, the anchor joins the caret and the selection becomes empty. The position is
// stored as given, so callers keep it within the rows.
void LineView::MoveCaret(Position position, bool extend) {
  caret_ = position;
  if (!extend) anchor_ = position;
  EnsureCaretVisible();
  viewport()->update();
}

// Scrolls no further than needed. With 20 rows a page and the top at 0, a caret in row 25 makes
// the top 6, which puts that row last in sight.
void LineView::EnsureCaretVisible() {
  if (caret_.row < top_) {
    ScrollToRow(caret_.row);
  } else if (caret_.row >= top_ + PageRows()) {
    ScrollToRow(caret_.row - PageRows() + 1);
  }
  // Comes before the horizontal scrolling: the bar's range must first reach the caret's column, or
  // setValue would stop short of it.
  NoteWidths();
  QScrollBar* horizontal = horizontalScrollBar();
  const std::int64_t columns = horizontal->pageStep();
  if (caret_.column < horizontal->value()) {
    horizontal->setValue(static_cast<int>(caret_.column));
  } else if (caret_.column >= horizontal->value() + columns) {
    horizontal->setValue(
        static_cast<int>(std::min<std::int64_t>(caret_.column - columns + 1, INT_MAX)));
  }
}
