// The window during a long conversion: a progress dialog that can stop it.

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QtTest>
#include <chrono>

#include "app/line_view.h"
#include "app/main_window.h"
#include "modal_script.h"
#include "test_support.h"
#include "tools/sample_generator.h"

namespace {

// Enters a path in Qt's own file dialog, whose name field is found by its object name; a dialog of
// the platform has no such child widget. If Return does not close the dialog, it is rejected, so
// that its modal loop ends and the test can go on to fail in its checks.
void TypeFileName(QFileDialog* dialog, const std::string& path) {
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  name->setText(QString::fromStdString(path));
  QTest::keyClick(name, Qt::Key_Return);
  if (dialog->isVisible()) dialog->reject();
}

}  // namespace

class ConversionProgressTest : public QObject {
  Q_OBJECT

 private slots:
  void CancelKeepsTheLinesAndTheEarlierLog();
};

void ConversionProgressTest::CancelKeepsTheLinesAndTheEarlierLog() {
  TempDir dir;
  // 60 MB, far more than is converted before the cancel.
  VeltraneSampleOptions options;
  options.size = 1'000'000;
  SampleSummary summary;
  const int repeats = 60;
  WriteRepeated(dir.File("run1.dat"), VeltraneSample(options, &summary), repeats);
  const std::string old_log = "an earlier conversion's lines\r\n";
  // An earlier log lies in place, so a cancelled conversion that replaced or removed it would show
  // up at the end.
  WriteBytes(dir.File("run1.log"), std::vector<std::uint8_t>(old_log.begin(), old_log.end()));

  TFrmMain window;
  // With no delay the progress dialog appears at once, however fast the machine is.
  window.SetProgressDelay(std::chrono::milliseconds(0));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QString report, caption, progress_title, progress_label;
  // Three modal windows are expected in this order: the file dialog, the progress dialog and the
  // closing message. A step that meets another kind of dialog rejects it, which leaves the strings
  // below empty and fails the comparisons instead of blocking.
  ModalScript script({[&](QWidget* modal) {
                        auto* dialog = qobject_cast<QFileDialog*>(modal);
                        if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
                        TypeFileName(dialog, dir.File("run1.dat"));
                      },
                      [&](QWidget* modal) {
                        auto* progress = qobject_cast<QProgressDialog*>(modal);
                        if (!progress) return qobject_cast<QDialog*>(modal)->reject();
                        progress_title = progress->objectName();
                        progress_label = progress->labelText();
                        progress->cancel();
                      },
                      [&](QWidget* modal) {
                        auto* box = qobject_cast<QMessageBox*>(modal);
                        if (box) {
                          report = box->text();
                          caption = box->windowTitle();
                        }
                        qobject_cast<QDialog*>(modal)->reject();
                      }});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  QVERIFY(script.Done());
  QCOMPARE(progress_title, QStringLiteral("ConversionProgress"));
  // "Unknown" mode names its first phase.
  QCOMPARE(progress_label, QStringLiteral("Converting %1: looking for Veltrane messages")
                               .arg(QString::fromStdString(dir.File("run1.dat"))));
  // Stopped part-way: the count reached, the lines so far, no new .log.
  const ConversionResult& result = window.LastResult();
  const ConversionViews& views = window.Views();
  QVERIFY(result.cancelled);
  // The summary counts one sample of 1,000,000 bytes, and the file holds 60 of them. The cast
  // comes first, so the product is computed in 64 bits.
  QVERIFY(result.records < static_cast<std::int64_t>(summary.records) * repeats);
  // Not the report of a conversion that ran to its end.
  QCOMPARE(report,
           QStringLiteral("Cancelled after %1 records: no .log was written.").arg(result.records));
  QCOMPARE(caption, QStringLiteral("Cancelled"));
  // The lines shown are one more than the records, but there are none at all if the cancel came
  // before the first record.
  QCOMPARE(views.ReOutFile.Count(), result.records == 0 ? 0 : result.records + 1);
  QVERIFY(views.ReInFile.Count() > 0);
  QCOMPARE(ReadText(dir.File("run1.log")), old_log);
  // Only run1.dat and run1.log are in the directory, so no partial output is left behind.
  QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

QTEST_MAIN(ConversionProgressTest)
#include "conversion_progress_test.moc"
