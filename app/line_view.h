#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <algorithm>
#include <compare>
#include <cstdint>

#include "app/text_rows.h"

// A read-only plain-text view over rows read by index: no word wrap, both
// scroll bars, a fixed-pitch font. It draws only the rows in sight, straight
// from the rows, and keeps no copy of the text, so millions of rows cost it
// nothing. Text is selected with the mouse or the keyboard and copied with
// Ctrl+C; Ctrl+A selects everything.
class LineView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // A place in the text: a row and a character position in it.
  struct Position {
    std::int64_t row = 0;
    std::int64_t column = 0;
    auto operator<=>(const Position&) const = default;
  };

  explicit LineView(const TextRows& rows, QWidget* parent = nullptr);

  // Takes in new content of the rows: back to the top, nothing selected.
  void Refresh();

  // The first row in sight and the number of rows that fit whole.
  std::int64_t TopRow() const { return top_; }
  std::int64_t PageRows() const;

  // Brings `row` to the top, as far as the rows reach.
  void ScrollToRow(std::int64_t row);

  // The text from `SelectionStart` to `SelectionEnd`, rows joined by "\n".
  QString SelectedText() const;
  Position SelectionStart() const { return std::min(anchor_, caret_); }
  Position SelectionEnd() const { return std::max(anchor_, caret_); }

  // Selects every row, from the start of the first to the end of the last.
  void SelectAll();
  // Puts the selected text on the clipboard; nothing when none is selected.
  // A selection of more than 200,000 rows is refused with a message.
  void Copy() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int RowHeight() const;
  int CharWidth() const;
  std::int64_t LastTop() const;
  int ToBar(std::int64_t row) const;
  std::int64_t FromBar(int value) const;
  void SyncScrollBars();
  void TakeInFewerRows();
  void NoteWidths();
  Position PositionAt(const QPoint& point) const;
  Position Clamped(Position position) const;
  void MoveCaret(Position position, bool extend);
  void EnsureCaretVisible();

  const TextRows& rows_;
  std::int64_t top_ = 0;
  std::int64_t widest_ = 0;     // widest row seen since the last Refresh
  std::int64_t rows_seen_ = 0;  // the rows when the scroll bars were set
  Position anchor_;
  Position caret_;
};
