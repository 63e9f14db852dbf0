/*
 * Drives a LineView widget over rows made up in memory or taken from a converted file, and checks
 * which rows it reads, where it scrolls and what text it selects. Each test shows the view, waits
 * until it is exposed and calls Refresh() before it measures, so that PageRows() and the scroll
 * bars fit the shown size. The row source is declared before the view that refers to it, and so
 * outlives it.
 */
#include "app/line_view.h"

#include <QClipboard>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include <climits>
#include <string>

#include "conversion/conversion.h"
#include "sample_files.h"
#include "tools/sample_generator.h"
#include "veltrane/veltrane_format.h"

namespace {

// Rows made up on demand ("row 17"), counting how often they are read. Row
// `long_row` is 5000 characters long.
class CountingRows : public TextRows {
 public:
  // The default of -1 makes no row long, since Text() turns negative indexes away before it
  // compares with `long_row_`.
  explicit CountingRows(std::int64_t count, std::int64_t long_row = -1)
      : count_(count), long_row_(long_row) {}

  std::int64_t Count() const override { return count_; }
  std::int64_t Length(std::int64_t index) const override {
    ++lengths;
    return static_cast<std::int64_t>(Text(index).size());
  }
  std::size_t Read(std::int64_t index, std::int64_t from, char* out,
                   std::size_t capacity) const override {
    ++reads;
    // The text is built anew, then at most `capacity` bytes are copied from `from` on, with no
    // null at the end: row 17 read from 4 gives "17" and returns 2. A `from` at or past the end
    // returns 0 first, because std::string::copy throws beyond the size.
    const std::string text = Text(index);
    if (from >= static_cast<std::int64_t>(text.size())) return 0;
    return text.copy(out, capacity, static_cast<std::size_t>(from));
  }

  // Mutable because the counting methods are const; a test zeroes a counter just before the step
  // it measures.
  mutable int reads = 0;
  mutable int lengths = 0;

 private:
  std::string Text(std::int64_t index) const {
    if (index < 0 || index >= count_) return {};
    return index == long_row_ ? std::string(5000, 'x') : "row " + std::to_string(index);
  }

  std::int64_t count_;
  std::int64_t long_row_;
};

LineList ThreeLines() {
  LineList lines;
  // The lengths 3, 5 and 2 differ, and the selections expected of the keyboard test are worked out
  // from them.
  for (const char* line : {"abc", "defgh", "ij"}) lines.Append(line);
  return lines;
}

QTestEventList Keys(std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
  QTestEventList events;
  for (const auto& [key, modifiers] : keys) events.addKeyClick(key, modifiers);
  return events;
}

}  // namespace

class LineViewTest : public QObject {
  Q_OBJECT

 private slots:
  void PaintReadsOnlyTheRowsInSight_data();
  void PaintReadsOnlyTheRowsInSight();
  void Scrolls_data();
  void Scrolls();
  void SelectsAndCopiesWithTheKeyboard_data();
  void SelectsAndCopiesWithTheKeyboard();
  void SelectsWithTheMouse();
  void LearnsTheWidestRowAsRowsComeIntoSight();
  void AFileChangedSinceItsConversionIsOneRowThatSaysSo();
};

void LineViewTest::PaintReadsOnlyTheRowsInSight_data() {
  QTest::addColumn<qint64>("count");
  QTest::addColumn<int>("height");
  QTest::newRow("empty") << qint64(0) << 121;
  QTest::newRow("fewer rows than fit") << qint64(4) << 121;
  QTest::newRow("6 million rows, small view") << qint64(6'000'000) << 121;
  QTest::newRow("6 million rows, tall view") << qint64(6'000'000) << 600;
  // 3,000,000,000 is above 2,147,483,647, the most an int scroll bar value can hold, so bar values
  // and rows cannot match one to one here.
  QTest::newRow("more rows than a scroll bar counts") << qint64(3'000'000'000) << 121;
}

void LineViewTest::PaintReadsOnlyTheRowsInSight() {
  QFETCH(qint64, count);
  QFETCH(int, height);
  CountingRows rows(count);
  LineView view(rows);
  view.resize(577, height);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));

  rows.lengths = 0;
  view.Refresh();
  // One row more than a page may be cut off at the bottom edge. With a page of 8 rows the limit is
  // 9 for 6 million rows, 4 for a list of 4 and 0 for an empty one.
  const std::int64_t in_sight = std::min<std::int64_t>(count, view.PageRows() + 1);
  QVERIFY(rows.lengths <= in_sight);

  // The first pass paints the top page and then moves the bar to its end, so the second paints the
  // last page. Zeroing `reads` after that move keeps reads made by the scrolling itself out of the
  // count.
  for (int bottom = 0; bottom < 2; ++bottom) {
    rows.reads = 0;
    view.viewport()->repaint();
    QVERIFY2(rows.reads <= in_sight, qPrintable(QString::number(rows.reads)));
    QVERIFY(rows.reads >= std::min<std::int64_t>(count, view.PageRows()));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  }
  QCOMPARE(view.TopRow(), std::max<std::int64_t>(0, count - view.PageRows()));
}

void LineViewTest::Scrolls_data() {
  QTest::addColumn<QTestEventList>("keys");
  QTest::addColumn<int>("wheelNotches");
  QTest::addColumn<int>("pages");  // expected top row: pages * PageRows() + rows,
  QTest::addColumn<int>("rows");   // or the last page's top for pages -1
  QTest::newRow("PageDown") << Keys({{Qt::Key_PageDown, Qt::NoModifier}}) << 0 << 1 << 0;
  QTest::newRow("PageDown, PageUp")
      << Keys({{Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageUp, Qt::NoModifier}}) << 0 << 0
      << 0;
  QTest::newRow("Ctrl+End") << Keys({{Qt::Key_End, Qt::ControlModifier}}) << 0 << -1 << 0;
  QTest::newRow("Ctrl+End, Ctrl+Home")
      << Keys({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier}}) << 0 << 0
      << 0;
  // Two notches at three lines each, Qt's default, give row 6.
  QTest::newRow("wheel two notches down") << QTestEventList() << -2 << 0 << 6;
  QTest::newRow("wheel up at the top") << QTestEventList() << 1 << 0 << 0;
}

void LineViewTest::Scrolls() {
  QFETCH(QTestEventList, keys);
  QFETCH(int, wheelNotches);
  QFETCH(int, pages);
  QFETCH(int, rows);
  CountingRows source(1000);
  LineView view(source);
  view.resize(300, 121);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.Refresh();

  keys.simulate(&view);
  if (wheelNotches != 0) {
    const QPointF at(10, 10);
    // One notch is 120 units of angle, and negative means down: -2 notches give -240. The event
    // goes to the viewport, where a scroll area receives its wheel events.
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * wheelNotches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
  }
  // If a page holds 8 rows, pages -1 expects row 992, the top of the last full page, and pages 1
  // expects row 8.
  const std::int64_t expected = pages < 0 ? 1000 - view.PageRows() : pages * view.PageRows() + rows;
  QCOMPARE(view.TopRow(), expected);
  QCOMPARE(view.verticalScrollBar()->value(), int(expected));
}

void LineViewTest::SelectsAndCopiesWithTheKeyboard_data() {
  QTest::addColumn<QTestEventList>("keys");
  QTest::addColumn<QString>("selected");
  QTest::newRow("Ctrl+A") << Keys({{Qt::Key_A, Qt::ControlModifier}}) << "abc\ndefgh\nij";
  QTest::newRow("Shift+Right twice")
      << Keys({{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}) << "ab";
  QTest::newRow("Shift+Down takes the line end")
      << Keys({{Qt::Key_Down, Qt::ShiftModifier}}) << "abc\n";
  // End puts the caret after "abc", Shift+Right takes the line break, and Shift+End goes on to the
  // end of "defgh".
  QTest::newRow("End, Shift+Right, Shift+End") << Keys({{Qt::Key_End, Qt::NoModifier},
                                                        {Qt::Key_Right, Qt::ShiftModifier},
                                                        {Qt::Key_End, Qt::ShiftModifier}})
                                               << "\ndefgh";
  // From column 2, the end of "ij", Shift+Up goes to column 2 of "defgh", so "fgh" and the break
  // are taken too.
  QTest::newRow("Ctrl+End, Shift+Up")
      << Keys({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up, Qt::ShiftModifier}}) << "fgh\nij";
  QTest::newRow("a move without Shift drops the selection")
      << Keys({{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::NoModifier}}) << "";
}

void LineViewTest::SelectsAndCopiesWithTheKeyboard() {
  QFETCH(QTestEventList, keys);
  QFETCH(QString, selected);
  const LineList lines = ThreeLines();
  LineListRows rows(lines);
  LineView view(rows);
  view.resize(300, 121);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.Refresh();
  // The marker shows whether Ctrl+C without a selection leaves the clipboard alone; an empty
  // clipboard could not tell that from copying empty text.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  keys.simulate(&view);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(view.SelectedText(), selected);
  QCOMPARE(QGuiApplication::clipboard()->text(),
           selected.isEmpty() ? QStringLiteral("before") : selected);
}

void LineViewTest::SelectsWithTheMouse() {
  LineList lines;
  lines.Append("STATUS,DIR,MAG");
  lines.Append("1A2B,275,12.34");
  LineListRows rows(lines);
  LineView view(rows);
  view.resize(300, 121);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.Refresh();
  const QFontMetrics metrics = view.fontMetrics();
  // The point just left of character `column` of row `row`.
  auto at = [&](int row, int column) {
    // Takes each character to be as wide as "0", so the font must be of fixed pitch. The middle of
    // the line height keeps the point clear of the border between rows.
    return QPoint(2 + column * metrics.horizontalAdvance(QLatin1Char('0')),
                  row * metrics.lineSpacing() + metrics.lineSpacing() / 2);
  };

  QWidget* surface = view.viewport();
  QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, at(0, 7));
  // Built by hand so that the move carries the left button as held down, which makes it a drag.
  QMouseEvent drag(QEvent::MouseMove, at(1, 4), surface->mapToGlobal(at(1, 4)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(surface, &drag);
  QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, at(1, 4));
  QCOMPARE(view.SelectedText(), QStringLiteral("DIR,MAG\n1A2B"));

  // Shift keeps the start of the drag at column 7 of row 0 and moves the end to column 8, just
  // after "275".
  QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, at(1, 8));
  QCOMPARE(view.SelectedText(), QStringLiteral("DIR,MAG\n1A2B,275"));

  // Column 11 is the point in "12.34", which spans columns 9 to 13: the commas bound the selected
  // word, the point does not.
  QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, at(1, 11));
  QCOMPARE(view.SelectedText(), QStringLiteral("12.34"));
}

void LineViewTest::LearnsTheWidestRowAsRowsComeIntoSight() {
  CountingRows rows(1000, 900);
  LineView view(rows);
  view.resize(300, 121);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.Refresh();
  QCOMPARE(view.horizontalScrollBar()->maximum(), 0);

  view.ScrollToRow(899);
  const int maximum = view.horizontalScrollBar()->maximum();
  // The bar counts characters. With 40 in sight, the maximum must be above 4958 for the end of the
  // 5000 to be reachable.
  QVERIFY(maximum > 5000 - view.horizontalScrollBar()->pageStep() - 2);
  QVERIFY(maximum <= 5001);

  view.ScrollToRow(0);
  // The width once learnt outlasts scrolling away from the long row; Refresh() forgets it and
  // measures the rows in sight again.
  QCOMPARE(view.horizontalScrollBar()->maximum(), maximum);
  view.Refresh();
  QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
}

// A view scrolled into the lines of a file that then changes comes back to
// the one row that says so.
void LineViewTest::AFileChangedSinceItsConversionIsOneRowThatSaysSo() {
  TempDir dir;
  const std::string path = dir.File("run1.dat");
  VeltraneSampleOptions options;
  options.size = 20000;
  WriteBytes(path, VeltraneSample(options));
  ConversionViews views;
  ConversionRequest request;
  request.path = path;
  request.type = &VeltraneFormat();
  request.save_log = false;
  Convert(request, &views);
  LineListRows rows(views.ReOutFile);
  LineView view(rows);
  view.resize(300, 121);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  view.Refresh();
  view.ScrollToRow(200);
  view.viewport()->repaint();
  QCOMPARE(view.TopRow(), 200);

  options.seed = 2;
  // The new sample has the same 20000 bytes, so size alone would not show the change. Only a
  // repaint follows, no Refresh(), so painting itself has to find it.
  ChangeFile(path, FileChange::kSameSizeNewTime, VeltraneSample(options));
  view.viewport()->repaint();
  QCOMPARE(view.TopRow(), 0);
  QCOMPARE(view.verticalScrollBar()->maximum(), 0);
  view.SelectAll();
  QCOMPARE(view.SelectedText(),
           QStringLiteral("run1.dat has changed since it was converted: convert it again"));
}

QTEST_MAIN(LineViewTest)
#include "line_view_test.moc"
