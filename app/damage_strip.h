#pragma once

#include <QWidget>
#include <cstdint>

class DamageList;

// A narrow strip beside a view of a file's bytes: from the file's start at
// its top to its end at the bottom, red where the stretches outside the
// records lie, the deeper the more of their bytes. A click asks for the
// place clicked.
class DamageStrip : public QWidget {
  Q_OBJECT

 public:
  DamageStrip(const DamageList& damage, std::int64_t size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {12, 100}; }

 signals:
  // The byte at the height clicked.
  void PlaceChosen(std::int64_t offset);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const DamageList& damage_;
  std::int64_t size_;
};
