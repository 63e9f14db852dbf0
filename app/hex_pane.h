#pragma once

#include <QAbstractScrollArea>
#include <cstdint>
#include <memory>

#include "inspection/hex_rows.h"

class DamageList;
class ViewedFile;

// A file's bytes as hex, 16 a row under their offset, with their characters
// beside: read again from the file for the rows in sight only. The bytes of
// the stretches outside the records are shaded, one span of bytes (a record
// or a stretch) is highlighted, and a click on a byte tells which it was.
class HexPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kRowBytes = hex_rows::kRowBytes;

  HexPane(std::shared_ptr<const ViewedFile> file, std::int64_t size, const DamageList& damage,
          QWidget* parent = nullptr);

  // Highlights bytes `offset` to `offset + length - 1` and brings them into
  // sight.
  void Highlight(std::int64_t offset, std::int64_t length);
  std::int64_t HighlightOffset() const { return highlight_offset_; }
  std::int64_t HighlightLength() const { return highlight_length_; }
  // The first row in sight, and the byte that begins it.
  std::int64_t TopRow() const { return top_; }
  // Brings the row of byte `offset` into sight.
  void ShowByte(std::int64_t offset);
  // The byte drawn at `point` of the viewport, or -1.
  std::int64_t ByteAt(const QPoint& point) const;
  // Where byte `offset` is drawn in the viewport, when in sight.
  QPoint PointOf(std::int64_t offset) const;
  // The cells of byte `offset` in the viewport, where its two hex digits
  // and its character are drawn.
  QRectF HexCell(std::int64_t offset) const;
  QRectF TextCell(std::int64_t offset) const;

 signals:
  void ByteClicked(std::int64_t offset);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int RowHeight() const;
  // The advance of a character as drawing places them, and the left edge
  // of column `column` of a row.
  qreal Advance() const;
  qreal ColumnX(int column) const;
  std::int64_t Rows() const;
  std::int64_t PageRows() const;
  std::int64_t LastTop() const;
  void SyncScrollBars();

  std::shared_ptr<const ViewedFile> file_;
  std::int64_t size_;
  const DamageList& damage_;
  std::int64_t top_ = 0;
  std::int64_t highlight_offset_ = -1;
  std::int64_t highlight_length_ = 0;
};
