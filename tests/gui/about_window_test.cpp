/*
 * Checks the About window: its text, its layout and flags, how it closes, and what it keeps when
 * shown again. QTest runs a test once for each row that the function of the same name with _data
 * adds. The tests that call exec() set up a ModalScript first, because exec() blocks until the
 * window closes. The script's steps store what they see in local variables and the checks come
 * after exec(), since a failing QVERIFY leaves only the function it stands in, here the lambda.
 */
#include "app/about_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "modal_script.h"

class AboutWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void DesignedText_data();
  void DesignedText();
  void ContactBlockLayout();
  void Design();
  void ClosesOnlyThroughClose_data();
  void ClosesOnlyThroughClose();
  void KeepsTypedTextPlaceAndFocus();
};

void AboutWindowTest::DesignedText_data() {
  QTest::addColumn<int>("line");  // 1-based
  QTest::addColumn<QString>("text");
  // The trailing spaces in "Binary to ASCII " and "Veltrane and " count, because the lines are
  // compared exactly.
  const char* const lines[] = {
      "Corvel",        "Version: 1.01-05", "Binary to ASCII ", "Converter for",
      "Veltrane and ", "Research",         "Anemometers.",     ""};
  for (int line = 1; line <= 8; ++line) {
    QTest::addRow("line %d", line) << line << QString::fromLatin1(lines[line - 1]);
  }
  QTest::newRow("line 16") << 16 << QString();
}

void AboutWindowTest::DesignedText() {
  QFETCH(int, line);
  QFETCH(QString, text);
  TFrmAbout about;
  const QStringList lines = about.Memo1->toPlainText().split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 20);
  QCOMPARE(lines.at(line - 1), text);
}

void AboutWindowTest::ContactBlockLayout() {
  // Company (9), address (10 to 15), gap (16), telephone (17, 18), fax (19, 20).
  const QStringList lines = TFrmAbout::DesignedText();
  for (int line = 9; line <= 20; ++line) QCOMPARE(lines.at(line - 1).isEmpty(), line == 16);
  QVERIFY(lines.at(16).startsWith(QStringLiteral("Tel")));
  QVERIFY(lines.at(18).startsWith(QStringLiteral("Fax")));
}

void AboutWindowTest::Design() {
  TFrmAbout about;
  QCOMPARE(about.windowTitle(), QStringLiteral("About"));
  QCOMPARE(about.size(), QSize(177, 249));
  // Equal minimum and maximum sizes would fix the size of the window; this one can be resized.
  QVERIFY(about.minimumSize() != about.maximumSize());
  const Qt::WindowFlags flags = about.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QCOMPARE(about.buClose->text(), QStringLiteral("Close"));
  QCOMPARE(about.buClose->geometry(), QRect(48, 224, 75, 25));
  QVERIFY(!about.buClose->isDefault());
  QCOMPARE(about.Memo1->geometry(), QRect(0, 0, 177, 209));
  QVERIFY(!about.Memo1->isReadOnly());
  QCOMPARE(about.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(about.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(about.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QVERIFY(about.isHidden());
}

void AboutWindowTest::ClosesOnlyThroughClose_data() {
  QTest::addColumn<Qt::Key>("key");  // a key pressed on "Close", or none: a click
  QTest::newRow("click") << Qt::Key_unknown;
  QTest::newRow("Enter") << Qt::Key_Return;
  QTest::newRow("Space") << Qt::Key_Space;
}

void AboutWindowTest::ClosesOnlyThroughClose() {
  QFETCH(Qt::Key, key);
  TFrmAbout about;
  bool open_after_escape = false;
  ModalScript script({[&](QWidget* window) {
    // Escape normally rejects a QDialog. It is sent to the window and to the memo, as either may
    // handle the key, and the window has to stay open.
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(about.Memo1, Qt::Key_Escape);
    open_after_escape = window->isVisible();
    if (key == Qt::Key_unknown) {
      QTest::mouseClick(about.buClose, Qt::LeftButton);
    } else {
      QTest::keyClick(about.buClose, key);
    }
    // Ends exec() if the window is still open, so that the test cannot hang there.
    if (window->isVisible()) about.reject();
  }});
  about.exec();
  QVERIFY(script.Done());
  QVERIFY(open_after_escape);
  QVERIFY(about.isHidden());
}

void AboutWindowTest::KeepsTypedTextPlaceAndFocus() {
  TFrmAbout about;
  QPoint first_centre;
  QWidget* first_focus = nullptr;
  ModalScript first({[&](QWidget*) {
    // Taken before the move below, to see where the window is placed when it is first shown.
    first_centre = about.frameGeometry().center();
    first_focus = about.focusWidget();
    about.Memo1->setFocus();
    about.Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(about.Memo1, QStringLiteral("typed "));
    about.move(10, 20);
    // click() does not move the focus, so the memo still has it when the window closes.
    about.buClose->click();
  }});
  about.exec();
  QVERIFY(first.Done());
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  // A distance of up to 2 pixels allows for rounding when odd sizes are halved.
  QVERIFY((first_centre - centre).manhattanLength() <= 2);
  QCOMPARE(first_focus, about.buClose);

  QPoint second_place;
  QString second_text;
  QWidget* second_focus = nullptr;
  ModalScript second({[&](QWidget*) {
    second_place = about.pos();
    second_text = about.Memo1->toPlainText();
    second_focus = about.focusWidget();
    about.buClose->click();
  }});
  about.exec();
  QVERIFY(second.Done());
  QCOMPARE(second_place, QPoint(10, 20));
  // The cursor was moved to the start before typing, so the typed word stands before "Corvel".
  QVERIFY(second_text.startsWith(QStringLiteral("typed Corvel\n")));
  QCOMPARE(second_focus, about.Memo1);

  // A new window shows the designed text again.
  TFrmAbout fresh;
  QCOMPARE(fresh.Memo1->toPlainText(), TFrmAbout::DesignedText().join(QLatin1Char('\n')));
}

QTEST_MAIN(AboutWindowTest)
#include "about_window_test.moc"
