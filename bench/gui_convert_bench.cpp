// gui_convert_bench: converts one file in the main window and prints the
// seconds from the confirmed open dialog to the report box, as the user
// waits for it, and the report. Then, in each view, it times what a user
// does with the result: scrolling to the end, selecting the last thousand
// rows and copying them; and last the process's peak memory. Run it
// offscreen (QT_QPA_PLATFORM=offscreen).
//
//   gui_convert_bench FILE [unknown|zelnar|veltrane]

#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/line_view.h"
#include "app/main_window.h"

namespace {

// Notes the moment the first message box appears.
class BoxWatch : public QObject {
 public:
  explicit BoxWatch(const QElapsedTimer& clock) : clock_(clock) {}
  qint64 nanoseconds = -1;
  QString text;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show && nanoseconds < 0) {
      if (auto* box = qobject_cast<QMessageBox*>(object)) {
        nanoseconds = clock_.nsecsElapsed();
        text = box->text();
      }
    }
    return false;
  }

 private:
  const QElapsedTimer& clock_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fputs("Usage: gui_convert_bench FILE [unknown|zelnar|veltrane]\n", stderr);
    return 2;
  }
  const QString path = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  int type = 2;
  if (argc > 2 && std::strcmp(argv[2], "unknown") == 0) type = 0;
  if (argc > 2 && std::strcmp(argv[2], "zelnar") == 0) type = 1;

  TFrmMain window;
  window.show();
  window.findChild<QGroupBox*>(QStringLiteral("rgType"))
      ->findChildren<QRadioButton*>()
      .at(type)
      ->click();

  QElapsedTimer clock;
  BoxWatch watch(clock);
  application.installEventFilter(&watch);
  // Answers the open dialog with the file and closes the report box.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      // The name typed into the dialog's name field, as a user would.
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
      clock.start();
      QMetaObject::invokeMethod(dialog, "accept");
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->done(QMessageBox::Ok);
    }
  });
  driver.start(5);
  window.BtnConvertClick();

  if (watch.nanoseconds < 0) {
    std::fputs("gui_convert_bench: no report box appeared\n", stderr);
    return 1;
  }
  std::printf("%.3f %s\n", watch.nanoseconds / 1e9, watch.text.toLocal8Bit().constData());
  driver.stop();

  for (const char* name : {"ReInFile", "ReOutFile"}) {
    auto* view = window.findChild<LineView*>(QString::fromLatin1(name));
    QWidget* viewport = view->viewport();
    QElapsedTimer step;
    step.start();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &end);
    viewport->repaint();
    const double to_end = step.nsecsElapsed() / 1e9;
    step.restart();
    view->ScrollToRow(view->TopRow() - 1000);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), viewport->mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QKeyEvent select(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(view, &select);
    viewport->repaint();
    const double selecting = step.nsecsElapsed() / 1e9;
    step.restart();
    view->Copy();
    const double copying = step.nsecsElapsed() / 1e9;
    const qsizetype copied = QGuiApplication::clipboard()->text().size();
    std::printf(
        "%s: to the end %.3f s, selecting %lld rows %.3f s, copying %lld characters %.3f s\n", name,
        to_end, static_cast<long long>(view->SelectionEnd().row - view->SelectionStart().row + 1),
        selecting, static_cast<long long>(copied), copying);
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory %.0f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
