#pragma once

#include <QAbstractScrollArea>
#include <QStringList>
#include <cstdint>
#include <vector>

// The rows a RowTable shows, read by index: a source asks the file again
// for the rows in sight, so the rows can be far more than fit in memory.
class TableSource {
 public:
  virtual ~TableSource() = default;
  virtual std::int64_t Rows() const = 0;
  virtual QStringList Columns() const = 0;
  // The fields of rows `first` to `first + count - 1`, fewer past the last.
  virtual std::vector<QStringList> Fetch(std::int64_t first, std::int64_t count) const = 0;
};

// A read-only table of any number of rows with one current row: it draws
// only the rows in sight, fetched from its source, under a header of the
// column names. A click or the arrow keys move the current row.
class RowTable : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit RowTable(const TableSource& source, QWidget* parent = nullptr);

  // Takes in new rows of the source.
  void Refresh();
  // The current row, -1 for none.
  std::int64_t Current() const { return current_; }
  // Makes `row` current and brings it into sight; tells no one.
  void SetCurrent(std::int64_t row);
  std::int64_t TopRow() const { return top_; }
  // The rows that fit whole below the header.
  std::int64_t PageRows() const;
  // The texts of the row at the top of the fetch, for a test to read.
  QStringList RowTexts(std::int64_t row) const;

 signals:
  // The user made `row` current.
  void RowChosen(std::int64_t row);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int RowHeight() const;
  void SyncScrollBars();
  void ScrollTo(std::int64_t top);
  void Choose(std::int64_t row);
  const std::vector<QStringList>& Fetched() const;

  const TableSource& source_;
  std::int64_t top_ = 0;
  std::int64_t current_ = -1;
  std::vector<int> widths_;  // of each column, in characters, as wide as seen
  // The rows fetched last, from `fetched_top_` on.
  mutable std::vector<QStringList> fetched_;
  mutable std::int64_t fetched_top_ = -1;
  mutable std::int64_t fetched_count_ = 0;
};
