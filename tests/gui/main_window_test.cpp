/*
 * Operates the converter's main window as a user would and checks its controls, line views,
 * message boxes and output files. A modal window runs its own event loop and would hold the test
 * up, so a ModalScript with a queue of actions is set up before the click, drop or call that opens
 * it, and answers the windows in order. File choices are either typed into the real open dialog or
 * given by PresetDialogs, which also notes what it was asked. Inputs lie in temporary folders, and
 * the user's settings are redirected and cleared before each test, because a new window takes up
 * the type and folder chosen last.
 */
#include "app/main_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>

#include "veltrane/veltrane_format.h"
#include "zelnar/zelnar_format.h"

#ifdef ANEMCONV_NETCDF
#include <netcdf.h>
#endif

#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/about_window.h"
#include "app/file_dialogs.h"
#include "app/line_view.h"
#include "app/table_time_dialog.h"
#include "common/output_path.h"
#include "conversion/formats.h"
#include "conversion/netcdf_writer.h"
#include "modal_script.h"
#include "records/record_sink.h"
#include "sample_files.h"
#include "tools/sample_generator.h"

namespace {

// A widget that is neither a button nor a group box, such as a line view, gives an empty string,
// which is what Controls_data() expects of it.
QString Caption(const QWidget* widget) {
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  return {};
}

// The name of a modal window as the tests speak of it.
QString NameOf(const QWidget* window) {
  // Message boxes and radio buttons without an object name come out under their class name, so the
  // expected lists hold "QMessageBox" and "QRadioButton" beside names such as "OpenDialog1".
  return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                        : window->objectName();
}

QRadioButton* TypeItem(TFrmMain& window, int index) {
  // The index is the button's place in what findChildren() gives: 0 Unknown, 1 Zelnar, 2 Veltrane,
  // as TypeSelector() checks. The numbers in the "type" columns of the data tables are these
  // indexes.
  return window.findChild<QGroupBox*>(QStringLiteral("rgType"))
      ->findChildren<QRadioButton*>()
      .at(index);
}

// What a message box showed.
struct Box {
  // A Box left as constructed means that no message box was shown; tests compare `text` or
  // `caption` with an empty string to check that.
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

// The action keeps a reference, so `box` must outlive the script that runs it. A modal window of
// another kind is rejected and leaves `box` empty: the test then fails on a comparison instead of
// hanging.
ModalScript::Action RecordBox(Box& box) {
  return [&box](QWidget* window) {
    auto* message = qobject_cast<QMessageBox*>(window);
    if (!message) return qobject_cast<QDialog*>(window)->reject();
    // Everything is read before the click, because the click closes the box and lets the code that
    // opened it go on. The box must have an OK button.
    box = {message->text(), message->windowTitle(), message->icon(), message->standardButtons()};
    message->button(QMessageBox::Ok)->click();
  };
}

// Types `path` into the open dialog's name field and presses Enter.
void TypeFileName(QFileDialog* dialog, const std::string& path) {
  // "fileNameEdit" is the name field of Qt's own file dialog; a native dialog of the platform has
  // no such child.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  name->setText(QString::fromStdString(path));  // any characters, as pasted
  QTest::keyClick(name, Qt::Key_Return);
  // A name that the dialog does not accept leaves it open, and its event loop would never return.
  // Rejecting it lets the test run on to its comparisons.
  if (dialog->isVisible()) dialog->reject();
}

// Records the name of the modal window and cancels it.
ModalScript::Action RejectLater(QStringList& names) {
  // Besides cancelling expected windows, this serves as a trap at the end of a script: if a window
  // comes that should not, its name appears in `names`, which the test expects to stay empty.
  return [&names](QWidget* window) {
    names << NameOf(window);
    qobject_cast<QDialog*>(window)->reject();
  };
}

// File dialogs that answer as set and note what they were asked.
class PresetDialogs : public FileDialogs {
 public:
  QString ChooseFileToOpen(QFileDialog& dialog) override {
    // The folder is noted at the moment of the question, so `open_folders` holds one entry for
    // each opening of the dialog, cancelled ones included. An empty answer stands for a cancelled
    // dialog.
    open_folders << dialog.directory().absolutePath();
    return open_answer;
  }
  QString ChooseFileToSave(QWidget*, const QString&, const QString& proposed,
                           const QString&) override {
    proposals << proposed;
    return save_answer;
  }
  // Two outcomes have to be told apart: false means that the question was cancelled and nothing
  // may be written, while true with an empty `time` means a table without a time column. `time` is
  // set in both cases, so the result has to be looked at first.
  bool AskTableTime(QWidget*, TimeFor what, std::optional<TableTime>& time) override {
    ++time_questions;
    time_asked_for = what;
    time = time_answer;
    return time_given;
  }

  // With these defaults the open and save questions count as cancelled, and the time question is
  // answered with "no time column". A test changes only the answers it needs.
  QString open_answer;
  QString save_answer;
  std::optional<TableTime> time_answer;
  bool time_given = true;
  int time_questions = 0;
  TimeFor time_asked_for = TimeFor::kTable;
  QStringList open_folders;
  QStringList proposals;
};

// Notes the cursor that the application shows when the first record is found.
class CursorProbe : public RecordSink {
 public:
  void Begin(const RecordSchema&) override {}
  void Record(const RecordView&) override { Note(); }

  bool noted = false;
  Qt::CursorShape shape = Qt::ArrowCursor;

 private:
  void Note() {
    // Only the first record counts, as that is surely in the midst of the conversion. `noted` also
    // tells a probe that was never called from one that saw an arrow, since `shape` starts as an
    // arrow.
    if (noted) return;
    noted = true;
    // overrideCursor() is null when no override is set, and the ordinary arrow is then taken as
    // the cursor shown.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    shape = cursor ? cursor->shape() : Qt::ArrowCursor;
  }
};

// Drags `data` onto the window and drops it; whether the window took it.
bool Drop(TFrmMain& window, QMimeData& data) {
  const QPoint at(288, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  // As in a real drag, a window that refuses the enter event gets no drop. Tests wait for the
  // report with the QTRY_ macros afterwards, so they do not depend on the conversion running
  // within the drop event.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  return drop.isAccepted();
}

// Converts `path` in the window with the type `type`, the open dialog
// answered by `dialogs`, and returns the report box; a box after it (the
// type to choose) is closed.
Box ConvertChosen(TFrmMain& window, PresetDialogs& dialogs, int type, const std::string& path) {
  // `dialogs` must already be set on the window with SetFileDialogs(), or the answer given here is
  // not the one used. An empty `path` plays the cancelled dialog.
  TypeItem(window, type)->click();
  dialogs.open_answer = QString::fromStdString(path);
  Box report, after;
  // The second action is there for a hint that may follow the report; where none comes it stays
  // unused. The click returns once the boxes are answered, so `report` is filled by then.
  ModalScript script({RecordBox(report), RecordBox(after)});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  return report;
}

// The names in `folder`, sorted.
QStringList FileNames(const std::filesystem::path& folder) {
  QStringList names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names << QString::fromStdString(entry.path().filename().string());
  // directory_iterator gives the entries in no set order, so the lists have to be sorted before
  // tests can compare them: "run1.bny" comes before "run1.dat".
  names.sort();
  return names;
}

// The table that the command line saves for `input` read with the type of
// selector item `type`, in `folder`; empty when it failed.
std::string CliTable(const std::string& input, int type, const std::string& folder,
                     const QStringList& options = {}) {
  // Selector indexes become the command line's names for the types, so `type` has to be 0, 1 or 2.
  const QStringList types = {"unknown", "zelnar", "veltrane"};
  QProcess cli;
  cli.start(QStringLiteral(ANEMCONV_CLI),
            QStringList{"--quiet", "--csv", "--type", types.at(type), "--output-dir",
                        QString::fromStdString(folder), QString::fromStdString(input)} +
                options);
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  // waitForFinished() is also false when the program could not be started. Callers check that the
  // table is not empty before comparing, so that a failed run cannot pass as an equal one.
  if (!cli.waitForFinished(60'000) || cli.exitStatus() != QProcess::NormalExit ||
      cli.exitCode() != 0)
    return {};
  return ReadText(OutputPathIn(folder, input, ".csv"));
}

// Sets an environment variable while it lives, then restores it.
class ScopedVariable {
 public:
  // The old state is read in the initialisers, before the body overwrites it. `was_set_` is kept
  // beside `old_` so that a variable that was absent is removed again rather than left set to an
  // empty value. Only the pointer `name` is stored, so it must stay valid, as a literal does.
  ScopedVariable(const char* name, const std::string& value)
      : name_(name), was_set_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name_, QByteArray::fromStdString(value));
  }
  ~ScopedVariable() {
    if (was_set_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  // Two copies would both restore the old value, the first of them while the other is still meant
  // to hold the new one.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool was_set_;
  QByteArray old_;
};

}  // namespace

// Qt Test runs the private slots in the order of declaration: initTestCase() once at the start,
// init() before each test and each of its data rows. A slot ending in _data fills the table for
// the test of the same name and is not run as a test.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void Window();
  void Controls_data();
  void Controls();
  void Labels_data();
  void Labels();
  void TypeSelector();
  void FocusAndTabOrder();
  void Accelerators_data();
  void Accelerators();
  void Converts_data();
  void Converts();
  void ShowsAnErrorAndGoesOn_data();
  void ShowsAnErrorAndGoesOn();
  void NamesAFileThatCannotBeOpened_data();
  void NamesAFileThatCannotBeOpened();
  void ShowsTheErrorOfAFailedZelnarAttempt();
  void ConvertsAFileWithAUnicodeName();
  void ConvertsADroppedFile_data();
  void ConvertsADroppedFile();
  void ConvertsTheFileNamedAtStart();
  void OpenDialogStartsInTheFolderOfTheFileChosenLast();
  void KeepsTheFolderAndTheTypeChosenLastForTheNextRun();
  void ShowsABusyCursorWhileConverting();
  void SavesTheRecordsAsCsv_data();
  void SavesTheRecordsAsCsv();
  void SavesTheRecordsAsCsvWithTheirTime();
  void AsksTheTimeColumnAndRemembersIt();
  void SavesTheRecordsAsNetcdf();
  void KeepsAnInputThatAnOutputWouldReplace_data();
  void KeepsAnInputThatAnOutputWouldReplace();
  void OutputMenuOffersTheTable();
  void ConvertsEachOfSeveralFiles_data();
  void ConvertsEachOfSeveralFiles();
  void KeepsTheDataOfARunWhoseFilesMeet_data();
  void KeepsTheDataOfARunWhoseFilesMeet();
  void ACancelStopsTheRun();
  void HintsAtTheOtherTypeAfterTheReport_data();
  void HintsAtTheOtherTypeAfterTheReport();

 private:
  // A member, so that the folder lasts as long as the tests do; QTemporaryDir removes it when the
  // test object goes.
  QTemporaryDir settings_;
};

// The window keeps what the user chose last in the user's settings: here
// in a folder of the test's own, emptied before each test.
void MainWindowTest::initTestCase() {
  QVERIFY(settings_.isValid());
  // setPath() has no effect on QSettings objects that exist already, so it has to come before the
  // first window is made.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
}

void MainWindowTest::init() {
  // Without this, a test that converts a file as Zelnar would leave Zelnar selected and its folder
  // remembered, and the next window would not start with "Unknown" as TypeSelector() expects.
  QSettings(QStringLiteral("anemconv"), QStringLiteral("anemconv")).clear();
}

void MainWindowTest::Window() {
  TFrmMain window;
  QCOMPARE(window.windowTitle(), QStringLiteral("Tresk Anemometer Binary to ASCII Converter"));
  // Equal minimum and maximum sizes make the window one that cannot be resized.
  QCOMPARE(window.minimumSize(), QSize(577, 385));
  QCOMPARE(window.maximumSize(), QSize(577, 385));
  const Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // The available geometry leaves out task bars and docks. The frame, title bar included, is what
  // must be centred; a distance of 2 pixels, counted as |dx| + |dy|, allows for the rounding when
  // odd sizes are halved.
  const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
  QVERIFY((window.frameGeometry().center() - centre).manhattanLength() <= 2);
  QVERIFY(window.FrmAbout().isHidden());
}

void MainWindowTest::Controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QKeySequence>("accelerator");
  QTest::addColumn<bool>("visible");
  // The letter after "&" in a caption is its accelerator, so "&Begin" goes with Alt+B. Controls
  // without a caption or a shortcut have an empty string and an empty key sequence in their rows.
  QTest::newRow("BtnConvert") << "BtnConvert"
                              << "&Begin" << QRect(234, 304, 143, 57)
                              << QKeySequence(Qt::ALT | Qt::Key_B) << true;
  QTest::newRow("BtnAbout") << "BtnAbout"
                            << "&About" << QRect(472, 304, 49, 33)
                            << QKeySequence(Qt::ALT | Qt::Key_A) << true;
  QTest::newRow("BtnClose") << "BtnClose"
                            << "&Close" << QRect(528, 304, 49, 33)
                            << QKeySequence(Qt::ALT | Qt::Key_C) << true;
  QTest::newRow("ReInFile") << "ReInFile"
                            << "" << QRect(0, 16, 577, 121) << QKeySequence() << true;
  QTest::newRow("ReOutFile") << "ReOutFile"
                             << "" << QRect(0, 160, 577, 121) << QKeySequence() << true;
  QTest::newRow("ReBuffer") << "ReBuffer"
                            << "" << QRect(536, 360, 25, 25) << QKeySequence() << false;
  QTest::newRow("rgType") << "rgType"
                          << "Anemometer Type" << QRect(16, 296, 185, 81) << QKeySequence() << true;
}

void MainWindowTest::Controls() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QRect, geometry);
  QFETCH(QKeySequence, accelerator);
  QFETCH(bool, visible);
  TFrmMain window;
  auto* control = window.findChild<QWidget*>(name);
  QVERIFY(control);
  QCOMPARE(Caption(control), caption);
  QCOMPARE(control->geometry(), geometry);
  // The window is not shown here, so isVisible() would be false for every control. isVisibleTo()
  // tells whether the control would be seen once the window is, which sets "ReBuffer" apart from
  // the others.
  QCOMPARE(control->isVisibleTo(&window), visible);
  // Only buttons have a shortcut to compare; for the group box and the views the column is not
  // looked at.
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    QCOMPARE(button->shortcut(), accelerator);
  if (auto* view = qobject_cast<LineView*>(control)) {
    // "i" and "W" are the narrowest and widest letters of most proportional fonts, so equal
    // advances show that the view uses a font of fixed pitch, in which columns line up.
    const QFontMetrics metrics(view->font());
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')),
             metrics.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(view->SelectedText(), QString());
  }
}

void MainWindowTest::Labels_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRect>("designed");
  QTest::newRow("Label1") << "Label1"
                          << "File In (BINARY HEX)" << QRect(0, 0, 102, 13);
  QTest::newRow("Label2") << "Label2"
                          << "File Out (ASCII)" << QRect(0, 144, 72, 13);
}

void MainWindowTest::Labels() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(QRect, designed);
  TFrmMain window;
  auto* label = window.findChild<QLabel*>(name);
  QVERIFY(label);
  QCOMPARE(label->text(), text);
  QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
  QCOMPARE(label->pos(), designed.topLeft());
  QCOMPARE(label->height(), designed.height());
  // A fallback font may be wider than the designed one: the label grows,
  // never cuts its text.
  QVERIFY(label->width() >= designed.width());
  QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
}

void MainWindowTest::TypeSelector() {
  TFrmMain window;
  const QStringList items = {"Unknown", "Zelnar", "Veltrane"};
  for (int index = 0; index < items.size(); ++index)
    QCOMPARE(TypeItem(window, index)->text(), items[index]);
  QVERIFY(TypeItem(window, 0)->isChecked());
  // "Unknown" is a null pointer, not a format of its own, so code that uses SelectedType() must
  // expect null.
  QCOMPARE(window.SelectedType(), nullptr);
  TypeItem(window, 2)->click();
  // Formats are compared by address, so VeltraneFormat() and ZelnarFormat() have to return the
  // same object on each call.
  QCOMPARE(window.SelectedType(), &VeltraneFormat());
  TypeItem(window, 1)->click();
  QCOMPARE(window.SelectedType(), &ZelnarFormat());
  QVERIFY(!TypeItem(window, 2)->isChecked());
}

void MainWindowTest::FocusAndTabOrder() {
  TFrmMain window;
  window.show();
  // Being exposed is not enough here: focusWidget() is null until the application has an active
  // window.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtnConvert"));
  // The type selector is one stop, on its selected item; then the order wraps.
  QStringList order;
  QWidget* selector_stop = nullptr;
  // Six Tabs go once round from "BtnConvert". The fifth, at step 4, enters the type selector, and
  // the sixth comes back to the start. The radio button has no name in the list, so it is kept as
  // a pointer and compared with item 0.
  for (int step = 0; step < 6; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << NameOf(QApplication::focusWidget());
    if (step == 4) selector_stop = QApplication::focusWidget();
  }
  QCOMPARE(order, QStringList({"ReInFile", "ReOutFile", "BtnAbout", "BtnClose", "QRadioButton",
                               "BtnConvert"}));
  QCOMPARE(selector_stop, TypeItem(window, 0));
}

void MainWindowTest::Accelerators_data() {
  QTest::addColumn<Qt::Key>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<QStringList>("modals");
  QTest::addColumn<bool>("staysOpen");
  // Cancelling the open dialog still ends in a report box, so two modal windows are expected for
  // the same button, by Enter and by Alt+B alike.
  QTest::newRow("Enter on the focused \"&Begin\"")
      << Qt::Key_Return << Qt::KeyboardModifiers() << QStringList({"OpenDialog1", "QMessageBox"})
      << true;
  QTest::newRow("Alt+B") << Qt::Key_B << Qt::KeyboardModifiers(Qt::AltModifier)
                         << QStringList({"OpenDialog1", "QMessageBox"}) << true;
  QTest::newRow("Alt+A") << Qt::Key_A << Qt::KeyboardModifiers(Qt::AltModifier)
                         << QStringList({"FrmAbout"}) << true;
  QTest::newRow("Alt+C") << Qt::Key_C << Qt::KeyboardModifiers(Qt::AltModifier) << QStringList()
                         << false;
}

void MainWindowTest::Accelerators() {
  QFETCH(Qt::Key, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(QStringList, modals);
  QFETCH(bool, staysOpen);
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  QStringList seen;
  std::deque<ModalScript::Action> actions;
  // One action for each window expected, all adding to the same list; Alt+C expects none and
  // starts with an empty queue. A missing window leaves `seen` short, and a wrong one shows by its
  // name.
  for (int i = 0; i < modals.size(); ++i) actions.push_back(RejectLater(seen));
  ModalScript script(std::move(actions));
  // An accelerator presses its button as a short animated click.
  QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  QTRY_COMPARE(seen, modals);
  // For Alt+C the comparison before this holds at once, as both lists are empty, so it is this
  // wait that gives the animated click the time to close the window.
  QTRY_COMPARE(window.isVisible(), staysOpen);
}

void MainWindowTest::Converts_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("file");  // empty: the dialog is cancelled
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("report");
  QTest::addColumn<int>("inLines");
  QTest::addColumn<int>("outLines");
  const QString all = QStringLiteral("All files (*)");
  QTest::newRow("Veltrane file as Veltrane")
      << 2 << "run1.dat" << all << "Decoded 3 records" << 3 << 4;
  QTest::newRow("Veltrane file as Unknown")
      << 0 << "run1.dat" << all << "Decoded 3 records" << 3 << 4;
  QTest::newRow("Zelnar file as Zelnar") << 1 << "run1.bny"
                                         << "Zelnar Binary files (*.bny)"
                                         << "Decoded 3 records" << 3 << 4;
  // The same file gives 3 input lines when read as Zelnar but 7 as Unknown, while the output has 4
  // lines either way: one heading and one line for each of the 3 records.
  QTest::newRow("Zelnar file as Unknown")
      << 0 << "run1.bny" << all << "Decoded 3 records" << 7 << 4;
  // A cancelled choice is reported like a conversion that found nothing, and both views end up
  // empty.
  QTest::newRow("cancelled") << 0 << "" << all << "Decoded 0 records" << 0 << 0;
}

void MainWindowTest::Converts() {
  QFETCH(int, type);
  QFETCH(QString, file);
  QFETCH(QString, filter);
  QFETCH(QString, report);
  QFETCH(int, inLines);
  QFETCH(int, outLines);
  TempDir dir;
  WriteBytes(dir.File("run1.dat"), VeltraneFile());
  WriteBytes(dir.File("run1.bny"), ZelnarFile());
  TFrmMain window;
  // A line left over from an earlier run: the check made while the dialog is open shows that the
  // view is emptied before the file is chosen, not after.
  window.Views().ReInFile.Append("left from before");
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  TypeItem(window, type)->click();
  auto* in_view = window.findChild<LineView*>(QStringLiteral("ReInFile"));
  auto* out_view = window.findChild<LineView*>(QStringLiteral("ReOutFile"));

  // The start value cannot be mistaken for an empty view, so an empty string later proves that the
  // dialog came up and the view was read while it was open.
  QString title, shown_filter, in_while_choosing = QStringLiteral("not asked");
  Box box;
  ModalScript script({[&](QWidget* modal) {
                        auto* dialog = qobject_cast<QFileDialog*>(modal);
                        if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
                        title = dialog->windowTitle();
                        shown_filter = dialog->selectedNameFilter();
                        // Selecting all and reading the selection tests what the view itself
                        // holds, rather than the line list behind it.
                        in_view->SelectAll();
                        in_while_choosing = in_view->SelectedText();
                        if (file.isEmpty()) return dialog->reject();
                        TypeFileName(dialog, dir.File(file.toStdString()));
                      },
                      RecordBox(box)});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);

  // Done() is true once both actions are used, so a missing dialog or report box is found here,
  // before the values they should have filled are compared.
  QVERIFY(script.Done());
  QCOMPARE(title, QStringLiteral("Select Binary File"));
  QCOMPARE(shown_filter, filter);
  QCOMPARE(in_while_choosing, QString());
  QCOMPARE(box.text, report);
  QCOMPARE(box.caption, QStringLiteral("Finished"));
  QCOMPARE(box.icon, QMessageBox::NoIcon);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(window.Views().ReInFile.Count(), inLines);
  QCOMPARE(window.Views().ReOutFile.Count(), outLines);
  // The views show the new lines from the top, scroll bars to match.
  QCOMPARE(in_view->TopRow(), 0);
  QCOMPARE(in_view->verticalScrollBar()->maximum(),
           std::max<int>(0, inLines - in_view->PageRows()));
  out_view->SelectAll();
  // Lines are joined by breaks, so 4 lines have 3 of them. For no lines the subtraction would give
  // -1, hence the lower bound of 0.
  QCOMPARE(out_view->SelectedText().count(QLatin1Char('\n')), std::max(0, outLines - 1));
}

void MainWindowTest::ShowsAnErrorAndGoesOn_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("readOnlyFolder");  // else a folder of the .log's name
  QTest::addColumn<QString>("reason");
  // The Veltrane conversion makes the whole input view before any output.
  QTest::addColumn<bool>("wholeInput");
  // The two ways to make the .log fail give different system messages, and "reason" holds the text
  // that the box must show in brackets after the path.
  QTest::newRow("Veltrane, a folder named as the .log")
      << 2 << "run1.dat" << false << "Is a directory" << true;
  QTest::newRow("Zelnar, a folder named as the .log")
      << 1 << "run1.bny" << false << "Is a directory" << false;
  QTest::newRow("Veltrane file as Unknown, a folder named as the .log")
      << 0 << "run1.dat" << false << "Is a directory" << true;
  QTest::newRow("Veltrane, a read-only folder")
      << 2 << "run1.dat" << true << "Permission denied" << true;
  QTest::newRow("Zelnar, a read-only folder")
      << 1 << "run1.bny" << true << "Permission denied" << false;
}

void MainWindowTest::ShowsAnErrorAndGoesOn() {
  QFETCH(int, type);
  QFETCH(QString, file);
  QFETCH(bool, readOnlyFolder);
  QFETCH(QString, reason);
  QFETCH(bool, wholeInput);
#ifdef _WIN32
  if (readOnlyFolder) QSKIP("folders have no write permission to take away");
#else
  // Root may write whatever the permission bits say, so the error looked for would not arise.
  if (readOnlyFolder && geteuid() == 0) QSKIP("root writes into read-only folders");
#endif
  TempDir dir;
  const std::string input = dir.File(file.toStdString());
  const std::string log = OutputPathFor(input);
  WriteBytes(dir.File("run1.dat"), VeltraneFile());
  WriteBytes(dir.File("run1.bny"), ZelnarFile());
  namespace fs = std::filesystem;
  // Either the write permission is taken from the folder, so that no file can be made in it, or a
  // folder already sits at the path of the .log, so that it cannot be opened as a file.
  if (readOnlyFolder)
    fs::permissions(dir.Path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  else
    fs::create_directory(log);
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  TypeItem(window, type)->click();

  Box error, report;
  QStringList seen;
  auto choose = [&](QWidget* modal) {
    seen << NameOf(modal);
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
    TypeFileName(dialog, input);
  };
  auto record = [&](Box& box) {
    // `box` is itself a reference, so capturing it refers to the caller's Box and stays valid
    // after record() has returned. The name is noted before RecordBox() closes the window.
    return [&seen, &box](QWidget* modal) {
      seen << NameOf(modal);
      RecordBox(box)(modal);
    };
  };
  // One script covers both clicks: the dialog and the error box of the first, then the dialog and
  // the report of the second. If a report box wrongly followed the error, the second `choose`
  // would note its name in `seen` and reject it.
  ModalScript script({choose, record(error), choose, record(report)});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  QCOMPARE(error.text, QString::fromStdString("Cannot create file " + log + " (") + reason + ")");
  QCOMPARE(error.caption, window.windowTitle());  // the product is called as its window
  QCOMPARE(error.icon, QMessageBox::Critical);
  QVERIFY(!window.LastResult().report);
  // Nothing is left beside the inputs, no .log and no part of one.
  QStringList left = {"run1.bny", "run1.dat"};
  if (!readOnlyFolder) left << QString::fromStdString(fs::path(log).filename().string());
  QCOMPARE(FileNames(dir.Path()), left);
  // The views keep what was converted until the error: their lines begin
  // those of a conversion that succeeds, and the output view holds a data
  // line for each record counted.
  const std::vector<std::string> in_lines = Lines(window.Views().ReInFile);
  const std::vector<std::string> out_lines = Lines(window.Views().ReOutFile);
  const std::int64_t records = window.LastResult().records;
  // The heading is counted only together with records: 3 records make 4 lines, none make 0 and not
  // 1.
  QCOMPARE(static_cast<std::int64_t>(out_lines.size()), records == 0 ? 0 : records + 1);
  auto* in_view = window.findChild<LineView*>(QStringLiteral("ReInFile"));
  QCOMPARE(in_view->verticalScrollBar()->maximum(),
           std::max<int>(0, static_cast<int>(in_lines.size()) - in_view->PageRows()));

  // No report box followed; the window goes on and converts.
  QTest::qWait(50);
  // The wait before this gives an unexpected box time to open, so that the list would show it.
  QCOMPARE(seen, QStringList({"OpenDialog1", "QMessageBox"}));
  QVERIFY(window.isVisible());
  // The obstacle is taken away, so that the second click can make the .log with the same window,
  // input and type.
  if (readOnlyFolder)
    fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);
  else
    fs::remove(log);
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  QVERIFY(script.Done());
  QCOMPARE(report.text, QStringLiteral("Decoded 3 records"));
  const std::vector<std::string> whole_in = Lines(window.Views().ReInFile);
  const std::vector<std::string> whole_out = Lines(window.Views().ReOutFile);
  if (wholeInput) QCOMPARE(in_lines, whole_in);
  // The size is checked first because std::equal with three iterators goes through `whole_in` for
  // the length of `in_lines`, and would read past its end if that were the longer one.
  QVERIFY(in_lines.size() <= whole_in.size());
  QVERIFY(std::equal(in_lines.begin(), in_lines.end(), whole_in.begin()));
  QVERIFY(out_lines.size() <= whole_out.size());
  QVERIFY(std::equal(out_lines.begin(), out_lines.end(), whole_out.begin()));
}

// Chooses `path` in the open dialog with the type `type` selected, and
// records the message boxes that follow.
void ConvertWithBoxes(TFrmMain& window, int type, const std::string& path, Box& first,
                      Box& second) {
  // Both boxes have to come, since Done() is checked at the end. A QVERIFY that fails in this
  // helper returns only from the helper: the test is marked as failed, yet the caller goes on to
  // its own comparisons.
  TypeItem(window, type)->click();
  ModalScript script({[&](QWidget* modal) {
                        auto* dialog = qobject_cast<QFileDialog*>(modal);
                        if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
                        TypeFileName(dialog, path);
                      },
                      RecordBox(first), RecordBox(second)});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  QVERIFY(script.Done());
}

void MainWindowTest::NamesAFileThatCannotBeOpened_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("inLines");
  // The Veltrane dump of a file it could not read: one empty line.
  QTest::newRow("Veltrane") << 2 << 1;
  QTest::newRow("Zelnar") << 1 << 0;
  QTest::newRow("Unknown") << 0 << 1;
}

void MainWindowTest::NamesAFileThatCannotBeOpened() {
  QFETCH(int, type);
  QFETCH(int, inLines);
  TempDir dir;
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Box error, report;
  // An input that cannot be opened gives an error box and then the usual report with 0 records.
  // This differs from an output that cannot be made with a type selected, where no report follows.
  ConvertWithBoxes(window, type, dir.File("missing.dat"), error, report);
  QCOMPARE(error.text, QString::fromStdString("Cannot open file " + dir.File("missing.dat") +
                                              " (No such file or directory)"));
  QCOMPARE(error.caption, window.windowTitle());  // the product is called as its window
  QCOMPARE(error.icon, QMessageBox::Critical);
  QCOMPARE(report.text, QStringLiteral("Decoded 0 records"));
  QCOMPARE(report.caption, QStringLiteral("Finished"));
  QCOMPARE(window.Views().ReInFile.Count(), inLines);
  QCOMPARE(window.Views().ReOutFile.Count(), 0);
  QVERIFY(!std::filesystem::exists(dir.File("missing.log")));
}

void MainWindowTest::ShowsTheErrorOfAFailedZelnarAttempt() {
  TempDir dir;
  WriteBytes(dir.File("run1.bny"), ZelnarFile());
  std::filesystem::create_directory(dir.File("run1.log"));
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Box failure, report;
  // With "Unknown" selected, a blocked .log for a Zelnar file leads to a plain box without caption
  // or icon, and the report with 3 records still comes. With "Zelnar" selected the same obstacle
  // gives a critical box under the window's title and no report, as ShowsAnErrorAndGoesOn()
  // checks.
  ConvertWithBoxes(window, 0, dir.File("run1.bny"), failure, report);
  QCOMPARE(failure.text, QString::fromStdString("Cannot create file " + dir.File("run1.log") +
                                                " (Is a directory)"));
  QCOMPARE(failure.caption, QString());
  QCOMPARE(failure.icon, QMessageBox::NoIcon);
  QCOMPARE(report.text, QStringLiteral("Decoded 3 records"));
}

void MainWindowTest::ConvertsAFileWithAUnicodeName() {
  TempDir dir;
  const std::string name = "J\u00FCrgen-\u98A8\u901F";  // UTF-8 in the source
  WriteBytes(dir.File(name + ".dat"), VeltraneFile());
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Box report, none;
  TypeItem(window, 2)->click();
  ModalScript script({[&](QWidget* modal) {
                        auto* dialog = qobject_cast<QFileDialog*>(modal);
                        if (!dialog) return qobject_cast<QDialog*>(modal)->reject();
                        TypeFileName(dialog, dir.File(name + ".dat"));
                      },
                      RecordBox(report)});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  QVERIFY(script.Done());
  QCOMPARE(report.text, QStringLiteral("Decoded 3 records"));
  QCOMPARE(window.LastResult().account.file_bytes,
           static_cast<std::int64_t>(VeltraneFile().size()));
  QCOMPARE(window.LastResult().account.log_path, dir.File(name + ".log"));
  // u8path() reads the name as UTF-8 on every platform. A path made straight from the string would
  // use the narrow encoding of the system on Windows, and could look for another name.
  QVERIFY(std::filesystem::exists(std::filesystem::u8path(dir.File(name + ".log"))));
}

void MainWindowTest::ConvertsADroppedFile_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("report");
  QTest::addColumn<int>("outLines");
  QTest::newRow("Veltrane file, Veltrane selected") << 2 << "run1.dat"
                                                    << "Decoded 3 records" << 4;
  QTest::newRow("Zelnar file, Unknown selected") << 0 << "run1.bny"
                                                 << "Decoded 3 records" << 4;
  // No .bny file is refused for its type: it is read as Veltrane as asked, which finds nothing and
  // leaves the output view empty.
  QTest::newRow("Zelnar file, Veltrane selected") << 2 << "run1.bny"
                                                  << "Decoded 0 records" << 0;
}

void MainWindowTest::ConvertsADroppedFile() {
  QFETCH(int, type);
  QFETCH(QString, file);
  QFETCH(QString, report);
  QFETCH(int, outLines);
  TempDir dir;
  WriteBytes(dir.File("run1.dat"), VeltraneFile());
  WriteBytes(dir.File("run1.bny"), ZelnarFile());
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  TypeItem(window, type)->click();
  // For the row that decodes nothing the output count must be 0, which holds only if the
  // conversion clears this older line.
  window.Views().ReOutFile.Append("left from before");

  QMimeData text;
  text.setText(QStringLiteral("not a file"));
  // Text without a file URL is turned away, so no conversion starts and the script made below is
  // still unused when the file is dropped.
  QVERIFY(!Drop(window, text));

  Box box, hint;
  QStringList opened;
  // A dropped file must not lead to the open dialog. If one came, its name would be kept in
  // `opened`, and RecordBox() would then reject it, as it is no message box.
  ModalScript script({[&](QWidget* modal) {
                        if (qobject_cast<QFileDialog*>(modal)) opened << NameOf(modal);
                        RecordBox(box)(modal);
                      },
                      RecordBox(hint)});
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.File(file.toStdString())))});
  QVERIFY(Drop(window, files));
  QTRY_COMPARE(box.caption, QStringLiteral("Finished"));
  QCOMPARE(opened, QStringList());
  QCOMPARE(box.text, report);
  // A Zelnar file read as Veltrane: the type to choose follows.
  QTest::qWait(50);
  // Only the row that expects no output lines expects a hint as well; in the others the caption
  // has to stay empty after the wait.
  QCOMPARE(hint.caption, outLines == 0 ? QStringLiteral("Anemometer Type") : QString());
  QCOMPARE(window.Views().ReOutFile.Count(), outLines);
  // The dropped file, no other, was read.
  QCOMPARE(window.LastResult().account.file_bytes,
           static_cast<std::int64_t>(std::filesystem::file_size(dir.File(file.toStdString()))));
}

void MainWindowTest::ConvertsTheFileNamedAtStart() {
  TempDir dir;
  WriteBytes(dir.File("run1.bny"), ZelnarFile());
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Box box;
  ModalScript script({RecordBox(box)});
  // Options that Qt left, such as those of other toolkits, are passed over.
  window.ConvertAtStart({QStringLiteral("anemconv"), QStringLiteral("--sync"),
                         QString::fromStdString(dir.File("run1.bny"))});
  QTRY_VERIFY(script.Done());
  QCOMPARE(box.text, QStringLiteral("Decoded 3 records"));
  QVERIFY(std::filesystem::exists(dir.File("run1.log")));
  // Each file named is converted, the missing one too.
  Box error, summary;
  // Two files give two boxes: the error for the missing one as it happens, and a single summary in
  // place of a report for each file.
  ModalScript both({RecordBox(error), RecordBox(summary)});
  window.ConvertAtStart({QStringLiteral("anemconv"), QStringLiteral("--sync"),
                         QString::fromStdString(dir.File("run1.bny")),
                         QString::fromStdString(dir.File("other.dat"))});
  QTRY_VERIFY(both.Done());
  QCOMPARE(error.icon, QMessageBox::Critical);
  // Only the start is compared: the line for "other.dat" goes on with the reason, which the error
  // box has shown already.
  QVERIFY(summary.text.startsWith(QStringLiteral("run1.bny: Decoded 3 records\nother.dat: ")));

  QStringList later;
  // The list holds just the program's name, its first entry as in argv, so there is nothing to
  // convert. An action still unused after the wait shows that no window was opened.
  ModalScript none({RejectLater(later)});
  window.ConvertAtStart({QStringLiteral("anemconv")});
  QTest::qWait(50);
  QVERIFY(!none.Done());
}

void MainWindowTest::OpenDialogStartsInTheFolderOfTheFileChosenLast() {
  TempDir dir;
  std::filesystem::create_directories(dir.File("a"));
  std::filesystem::create_directories(dir.File("b"));
  WriteBytes(dir.File("a/run1.dat"), VeltraneFile());
  WriteBytes(dir.File("b/run2.dat"), VeltraneFile());
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Read before the first conversion, because the folder of this dialog changes with the file
  // chosen.
  const QString start =
      window.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"))->directory().absolutePath();
  ConvertChosen(window, dialogs, 2, dir.File("a/run1.dat"));
  ConvertChosen(window, dialogs, 2, dir.File("b/run2.dat"));
  // A cancelled dialog changes nothing; a dropped file counts as chosen.
  ConvertChosen(window, dialogs, 2, "");
  Box box;
  ModalScript script({RecordBox(box)});
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.File("a/run1.dat")))});
  QVERIFY(Drop(window, files));
  QTRY_VERIFY(script.Done());
  ConvertChosen(window, dialogs, 2, dir.File("b/run2.dat"));
  const QString a = QString::fromStdString(dir.File("a"));
  const QString b = QString::fromStdString(dir.File("b"));
  // Four openings of the dialog, each in the folder of the file taken before it: the first in
  // `start`, the second in `a`, and the cancelled third in `b`. The drop opens no dialog but leads
  // back to `a`, where the fourth one starts; had the cancelled dialog or the drop been handled
  // otherwise, the last entry would differ.
  QCOMPARE(dialogs.open_folders, QStringList({start, a, b, a}));
}

// A new window starts with the type of the file chosen last selected, and
// its open dialog in that file's folder.
void MainWindowTest::KeepsTheFolderAndTheTypeChosenLastForTheNextRun() {
  TempDir dir;
  std::filesystem::create_directories(dir.File("a"));
  WriteBytes(dir.File("a/run1.bny"), ZelnarFile());
  {
    // The inner block destroys the first window before the second is made, as between two runs of
    // the program, so the choice can reach the second only by way of the settings.
    TFrmMain window;
    PresetDialogs dialogs;
    window.SetFileDialogs(dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.SelectedType(), kUnknownType);
    ConvertChosen(window, dialogs, 1, dir.File("a/run1.bny"));
    QCOMPARE(window.LastResult().records, std::int64_t{kZelnarFileRecords});
  }
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.SelectedType(), &ZelnarFormat());
  // Cancelled at once: the dialog is opened only to note the folder in which it starts.
  ConvertChosen(window, dialogs, 1, "");
  QCOMPARE(dialogs.open_folders, QStringList({QString::fromStdString(dir.File("a"))}));
}

void MainWindowTest::ShowsABusyCursorWhileConverting() {
  TempDir dir;
  WriteBytes(dir.File("run1.dat"), VeltraneFile());
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  CursorProbe probe;
  // The probe is called for records as they are found, in the midst of the conversion, when the
  // test itself has no control to look at the cursor.
  window.SetRecordSink(&probe);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  TypeItem(window, 2)->click();
  dialogs.open_answer = QString::fromStdString(dir.File("run1.dat"));
  const QCursor* during_report = nullptr;
  bool reported = false;
  Box report;
  ModalScript script({[&](QWidget* modal) {
    // `during_report` is null both when no override cursor is set and when the box never came;
    // `reported` tells the two apart. The wait cursor has to be gone before the report asks for a
    // click.
    reported = true;
    during_report = QGuiApplication::overrideCursor();
    RecordBox(report)(modal);
  }});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  QVERIFY(probe.noted);
  QCOMPARE(probe.shape, Qt::WaitCursor);
  QVERIFY(reported);
  QVERIFY(!during_report);
  QVERIFY(!QGuiApplication::overrideCursor());
}

void MainWindowTest::SavesTheRecordsAsCsv_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("header");
  QTest::newRow("Veltrane") << 2 << "run1.dat"
                            << "record,offset,kind,STATUS,Dir,Mag,U,V,W,SoS,AN1,AN2,AN3,AN4,PRT";
  QTest::newRow("Zelnar") << 1 << "run1.bny"
                          << "record,offset,Sa,Sb,AX1,AX2,AX3";
  // The table follows the format that the file turned out to have, so "Unknown" gives the same
  // header as "Zelnar".
  QTest::newRow("Zelnar file as Unknown") << 0 << "run1.bny"
                                          << "record,offset,Sa,Sb,AX1,AX2,AX3";
}

void MainWindowTest::SavesTheRecordsAsCsv() {
  QFETCH(int, type);
  QFETCH(QString, file);
  QFETCH(QString, header);
  TempDir dir;
  WriteBytes(dir.File("run1.dat"), VeltraneFile());
  WriteBytes(dir.File("run1.bny"), ZelnarFile());
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* save = window.findChild<QAction*>(QStringLiteral("ActSaveCsv"));
  QVERIFY(save);
  // There is nothing to save before a conversion has found records, so the action starts disabled.
  QVERIFY(!save->isEnabled());

  const std::string input = dir.File(file.toStdString());
  QCOMPARE(ConvertChosen(window, dialogs, type, input).text, QStringLiteral("Decoded 3 records"));
  QVERIFY(save->isEnabled());
  // The .log of the conversion is removed here so that the list of files at the end shows whether
  // saving the table makes one.
  std::filesystem::remove(dir.File("run1.log"));
  const std::vector<std::string> out_lines = Lines(window.Views().ReOutFile);

  // Cancelled: nothing written, and nothing more asked.
  save->trigger();
  // The proposed name is that of the input with .csv in place of its ending, in the same folder.
  // `save_answer` is still empty, so this first attempt counts as cancelled, and the time must not
  // be asked for.
  QCOMPARE(dialogs.proposals, QStringList({QString::fromStdString(dir.File("run1.csv"))}));
  QCOMPARE(dialogs.time_questions, 0);
  QVERIFY(!std::filesystem::exists(dir.File("run1.csv")));

  TempDir cli_folder;
  // The command line's table is the model: the window has to write the same bytes. It goes to a
  // folder of its own, so that it does not appear among the files checked later, and is made
  // before TMPDIR is changed, as a child process would inherit that.
  const std::string cli_table = CliTable(input, type, cli_folder.Path().string());
  QVERIFY(!cli_table.empty());

  // Saved whole, with no box, where the temporary folder is missing.
  {
    // TMPDIR names a folder that does not exist, so a save that needed a file in the temporary
    // folder would fail and show its box.
    const ScopedVariable tmpdir("TMPDIR", dir.File("no-such-folder"));
    Box failure;
    ModalScript boxes({RecordBox(failure)});
    dialogs.save_answer = QString::fromStdString(dir.File("chosen.csv"));
    save->trigger();
    QCOMPARE(failure.text, QString());
  }
  // The time column was asked after the file, and left out.
  QCOMPARE(dialogs.time_questions, 1);
  const std::string table = ReadText(dir.File("chosen.csv"));
  // Lines end in CR LF, so the header is what stands before the first CR. The four line feeds are
  // those of the header and of 3 records.
  QCOMPARE(QString::fromStdString(table.substr(0, table.find('\r'))), header);
  QCOMPARE(std::count(table.begin(), table.end(), '\n'), 4);
  QVERIFY(table == cli_table);
  // Only the table is written: the views are left alone, no .log is made
  // and nothing else is left in the folder.
  QCOMPARE(FileNames(dir.Path()), QStringList({"chosen.csv", "run1.bny", "run1.dat"}));
  QCOMPARE(Lines(window.Views().ReOutFile), out_lines);

  // A conversion that finds nothing leaves nothing to save.
  QCOMPARE(ConvertChosen(window, dialogs, 2, dir.File("run1.bny")).text,
           QStringLiteral("Decoded 0 records"));
  QVERIFY(!save->isEnabled());
}

// The time column asked for after the file: given, read from the file's
// name, or a name that gives none (a box, and nothing written); the
// question cancelled writes nothing.
void MainWindowTest::SavesTheRecordsAsCsvWithTheirTime() {
  TempDir dir;
  const std::string input = dir.File("tower_20260601_120000.dat");
  WriteBytes(input, VeltraneFile());
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(ConvertChosen(window, dialogs, 2, input).text, QStringLiteral("Decoded 3 records"));
  auto* save = window.findChild<QAction*>(QStringLiteral("ActSaveCsv"));
  const std::string chosen = dir.File("chosen.csv");
  dialogs.save_answer = QString::fromStdString(chosen);

  dialogs.time_given = false;
  // The file is chosen but the time question is cancelled, so nothing may be written, not even a
  // table without times.
  save->trigger();
  QCOMPARE(dialogs.time_questions, 1);
  QVERIFY(!std::filesystem::exists(chosen));
  dialogs.time_given = true;

  const struct {
    const char* start;
    const char* cli_start;  // none: no start from the name
  } cases[] = {
      {"2026-06-01T00:00:00Z", "2026-06-01T00:00:00Z"},
      {"name:%Y%m%d_%H%M%S", "name:%Y%m%d_%H%M%S"},
      {"name:%Y-%m-%d", nullptr},
  };
  for (const auto& one : cases) {
    std::string reason;
    // The rate is the fraction 25/2, that is 12.5 records a second, which the command line is
    // given as "12.5". Parse() is dereferenced unchecked, so each `start` in the table has to be a
    // valid rule. The third is valid too: it fails only later, because its dashes do not match
    // "20260601" in the file's name.
    dialogs.time_answer = TableTime{{25, 2}, *StartRule::Parse(one.start, reason)};
    // Removed in each round, so that a table from the round before cannot pass for a new one.
    std::filesystem::remove(chosen);
    Box box;
    ModalScript boxes({RecordBox(box)});
    save->trigger();
    // No start can be taken from the name: the box gives the reason, no file is made, and there is
    // no command line table to compare.
    if (!one.cli_start) {
      QVERIFY(boxes.Done());
      QCOMPARE(box.text, QString::fromStdString(input) +
                             QStringLiteral(": its name gives no start by the pattern %Y-%m-%d"));
      QVERIFY(!std::filesystem::exists(chosen));
      continue;
    }
    QCOMPARE(box.text, QString());
    TempDir cli_folder;
    const std::string cli_table = CliTable(input, 2, cli_folder.Path().string(),
                                           {"--rate", "12.5", "--start", one.cli_start});
    QVERIFY(!cli_table.empty());
    const std::string table = ReadText(chosen);
    QVERIFY(table.starts_with("time,record,offset,kind,"));
    QVERIFY(table == cli_table);
  }
}

// The dialog's answers: none unticked, the time where rate and start can be
// read, a reason in the dialog where they cannot; the answers shown again
// by the next dialog.
void MainWindowTest::AsksTheTimeColumnAndRemembersIt() {
  TempDir dir;
  // Declared after `dir`, so the variable gets its old value back before the folder it points into
  // is removed.
  const ScopedVariable config("XDG_CONFIG_HOME", dir.File("config"));
  auto fill = [](TableTimeDialog& dialog, bool with_time, const QString& rate,
                 const QString& start) {
    dialog.findChild<QCheckBox*>(QStringLiteral("ChkTime"))->setChecked(with_time);
    dialog.findChild<QLineEdit*>(QStringLiteral("EdtRate"))->setText(rate);
    dialog.findChild<QLineEdit*>(QStringLiteral("EdtStart"))->setText(start);
  };
  {
    TableTimeDialog dialog;
    QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("ChkTime"))->isChecked());
    QVERIFY(!dialog.findChild<QLineEdit*>(QStringLiteral("EdtRate"))->isEnabled());
    fill(dialog, true, QStringLiteral("fast"), QStringLiteral("2026-06-01T00:00:00Z"));
    dialog.accept();
    // result() is Rejected until an accept() goes through, so this shows that the dialog refused
    // the rate "fast" and would have stayed open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("LblTimeError"))->text().contains("fast"));
    // The rate is good now, but the start lacks the "Z" of the first attempt, and a time without a
    // zone is refused.
    fill(dialog, true, QStringLiteral("20"), QStringLiteral("2026-06-01T00:00:00"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("LblTimeError"))->text().contains("no zone"));
    fill(dialog, true, QStringLiteral(" 32 "), QStringLiteral("name:%Y%m%d"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.Time());
    // The blanks around "32" are dropped, and the rate is kept as the fraction 32/1. The next
    // dialog shows it as "32", without the blanks.
    QCOMPARE(dialog.Time()->rate, (SampleRate{32, 1}));
    QCOMPARE(dialog.Time()->start.Text(), std::string("name:%Y%m%d"));
  }
  {
    TableTimeDialog dialog;
    QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("ChkTime"))->isChecked());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("EdtRate"))->text(), QStringLiteral("32"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("EdtStart"))->text(),
             QStringLiteral("name:%Y%m%d"));
    fill(dialog, false, QStringLiteral("32"), QStringLiteral("name:%Y%m%d"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Accepting with the box unticked is an answer of its own: the dialog is accepted, yet Time()
    // is empty.
    QVERIFY(!dialog.Time());
  }
  TableTimeDialog unticked;
  QVERIFY(!unticked.findChild<QCheckBox*>(QStringLiteral("ChkTime"))->isChecked());
  // Leaving the time out is remembered, but it does not wipe the rate entered before, which is
  // there again if the box is ticked later.
  QCOMPARE(unticked.findChild<QLineEdit*>(QStringLiteral("EdtRate"))->text(), QStringLiteral("32"));
}

void MainWindowTest::SavesTheRecordsAsNetcdf() {
#ifndef ANEMCONV_NETCDF
  // A build without the library has to say so through NetcdfAvailable() as well, because
  // OutputMenuOffersTheTable() goes by that function to decide which entries to expect.
  QVERIFY(!NetcdfAvailable());
  QSKIP("this build writes no netCDF files");
#else
  TempDir dir;
  const std::string input = dir.File("run1.dat");
  WriteBytes(input, VeltraneFile());
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* save = window.findChild<QAction*>(QStringLiteral("ActSaveNetcdf"));
  QVERIFY(save);
  QVERIFY(!save->isEnabled());
  QCOMPARE(ConvertChosen(window, dialogs, 2, input).text, QStringLiteral("Decoded 3 records"));
  QVERIFY(save->isEnabled());
  // Taken away so that the list of files after the save shows the netCDF file and the input alone.
  std::filesystem::remove(dir.File("run1.log"));

  // Cancelled: nothing written.
  save->trigger();
  QCOMPARE(dialogs.proposals, QStringList({QString::fromStdString(dir.File("run1.nc"))}));
  QVERIFY(!std::filesystem::exists(dir.File("run1.nc")));

  // Saved where chosen, with no box, and only that file.
  Box failure;
  {
    // The block ends this script before the later saves. `failure` is declared outside it, so that
    // it can be compared after the script is gone.
    ModalScript boxes({RecordBox(failure)});
    dialogs.save_answer = QString::fromStdString(dir.File("chosen.nc"));
    save->trigger();
  }
  QCOMPARE(failure.text, QString());
  QCOMPARE(FileNames(dir.Path()), QStringList({"chosen.nc", "run1.dat"}));
  // The records, where they lie in the file, and what made it.
  int file = -1;
  QCOMPARE(nc_open(dir.File("chosen.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
  int offset = -1;
  long long offsets[3] = {};
  std::size_t records = 0, history_length = 0;
  int record = -1;
  QCOMPARE(nc_inq_dimid(file, "record", &record), NC_NOERR);
  QCOMPARE(nc_inq_dimlen(file, record, &records), NC_NOERR);
  QCOMPARE(nc_inq_varid(file, "offset", &offset), NC_NOERR);
  QCOMPARE(nc_get_var_longlong(file, offset, offsets), NC_NOERR);
  // The length is asked for first because the library writes the text without a null at its end,
  // so the string must have its exact size beforehand.
  QCOMPARE(nc_inq_attlen(file, NC_GLOBAL, "history", &history_length), NC_NOERR);
  std::string history(history_length, '\0');
  QCOMPARE(nc_get_att_text(file, NC_GLOBAL, "history", history.data()), NC_NOERR);
  nc_close(file);
  QCOMPARE(records, std::size_t{3});
  QCOMPARE(std::vector<long long>(offsets, offsets + 3), (std::vector<long long>{2, 15, 29}));
  // Only the end is compared, with the name of the action and the input; what comes before the
  // colon is left open.
  QVERIFY2(history.ends_with(": Save as netCDF of " + input), history.c_str());
  // `time_asked_for` starts as kTable, so this value can only come from a question asked for the
  // netCDF file.
  QCOMPARE(dialogs.time_asked_for, TimeFor::kNetcdf);

  // With the time asked for: the instants as the time coordinate; the
  // question cancelled writes nothing.
  std::string reason;
  // 20/1 is 20 records a second, one every 50,000 microseconds. Counted from the start, the 3
  // records lie at 0, 50000 and 100000, the values expected of the "time" variable below.
  dialogs.time_answer = TableTime{{20, 1}, *StartRule::Parse("2026-06-01T00:00:00Z", reason)};
  dialogs.save_answer = QString::fromStdString(dir.File("timed.nc"));
  // The cancelled question is tried first, while "timed.nc" cannot yet exist from a save that
  // worked.
  dialogs.time_given = false;
  save->trigger();
  QVERIFY(!std::filesystem::exists(dir.File("timed.nc")));
  dialogs.time_given = true;
  save->trigger();
  QCOMPARE(nc_open(dir.File("timed.nc").c_str(), NC_NOWRITE, &file), NC_NOERR);
  int time = -1;
  long long instants[3] = {};
  std::size_t units_length = 0;
  QCOMPARE(nc_inq_varid(file, "time", &time), NC_NOERR);
  QCOMPARE(nc_get_var_longlong(file, time, instants), NC_NOERR);
  QCOMPARE(nc_inq_attlen(file, time, "units", &units_length), NC_NOERR);
  std::string units(units_length, '\0');
  QCOMPARE(nc_get_att_text(file, time, "units", units.data()), NC_NOERR);
  nc_close(file);
  QCOMPARE(units, std::string("microseconds since 2026-06-01T00:00:00.000000Z"));
  QCOMPARE(std::vector<long long>(instants, instants + 3),
           (std::vector<long long>{0, 50000, 100000}));
#endif
}

void MainWindowTest::KeepsAnInputThatAnOutputWouldReplace_data() {
  QTest::addColumn<bool>("table");
  QTest::newRow("the .log, which the input links to") << false;
  QTest::newRow("the table, saved as the input") << true;
}

// An output that would be the input file itself is not written: the box
// names it, and the input stays as it was.
void MainWindowTest::KeepsAnInputThatAnOutputWouldReplace() {
  QFETCH(bool, table);
  TempDir dir;
  const std::vector<std::uint8_t> bytes = VeltraneFile();
  const std::string input = dir.File("run1.dat");
  // `output` is the path that must not be written, and it is here that the bytes are stored. In
  // the first case the input is only a link to it, so the two differ in name but are one file; in
  // the second they are the same path.
  const std::string output = table ? input : dir.File("run1.log");
  WriteBytes(output, bytes);
  if (!table) {
    std::error_code error;
    // The relative target is looked up in the folder of the link, so "run1.dat" leads to the
    // "run1.log" beside it. Where links are not supported or not allowed, the case is skipped.
    std::filesystem::create_symlink("run1.log", input, error);
    if (error) QSKIP("no symbolic links here");
  }
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // For the link this box is already the error, as the conversion itself would write the .log. For
  // the table it is an ordinary report, and the error comes only when the table is saved.
  Box box = ConvertChosen(window, dialogs, 0, input);
  if (table) {
    QCOMPARE(box.text, QStringLiteral("Decoded 3 records"));
    std::filesystem::remove(dir.File("run1.log"));
    // Emptied, so that the report just recorded cannot be taken for the box of the failed save.
    box = {};
    ModalScript boxes({RecordBox(box)});
    dialogs.save_answer = QString::fromStdString(input);
    window.findChild<QAction*>(QStringLiteral("ActSaveCsv"))->trigger();
  }
  QCOMPARE(box.text,
           QString::fromStdString("Cannot create file " + output + " (it is the input file)"));
  QCOMPARE(box.caption, window.windowTitle());
  QCOMPARE(box.icon, QMessageBox::Critical);
  // The contents are compared as well as the message, since a file opened for writing could have
  // been cut to nothing before the error was shown.
  QVERIFY(ReadText(output) == std::string(bytes.begin(), bytes.end()));
  QCOMPARE(FileNames(dir.Path()),
           table ? QStringList({"run1.dat"}) : QStringList({"run1.dat", "run1.log"}));
}

void MainWindowTest::OutputMenuOffersTheTable() {
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  auto* view = window.findChild<LineView*>(QStringLiteral("ReOutFile"));
  QStringList entries;
  // Sending the event further down does not return while the menu is open, so the timer that reads
  // the menu has to be started first; it fires within the menu's own event loop. If there is no
  // menu, `entries` stays empty and the comparison fails.
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) entries << action->text() + (action->isEnabled() ? "" : " (off)");
    // Closing the menu lets the event call below return.
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                          view->viewport()->mapToGlobal(QPoint(20, 20)));
  QApplication::sendEvent(view->viewport(), &event);
  // Nothing has been converted, so only "Select All" is enabled. The netCDF entry is expected only
  // in builds that can write such files.
  QStringList expected = {"&Copy (off)", "Select &All", "&Save as CSV\u2026 (off)"};
  if (NetcdfAvailable()) expected << "Save as &netCDF\u2026 (off)";
  expected << "&Inspect\u2026 (off)";
  QCOMPARE(entries, expected);
}

// The bytes of a file of the kind "veltrane" or "zelnar"; none for
// "empty" or "missing".
std::vector<std::uint8_t> BytesOf(const QString& kind) {
  if (kind == QStringLiteral("veltrane")) return VeltraneFile();
  if (kind == QStringLiteral("zelnar")) return ZelnarFile();
  return {};
}

// Writes the files named in `files` into `dir`, each "name:kind", but
// those of the kind "missing".
void WriteFiles(const TempDir& dir, const QStringList& files) {
  for (const QString& file : files) {
    // For "run1.dat:veltrane" section 1 is "veltrane" and section 0 is "run1.dat". A file of the
    // kind "empty" is made with no bytes, while one of the kind "missing" is not made at all.
    const QString kind = file.section(QLatin1Char(':'), 1);
    if (kind != QStringLiteral("missing"))
      WriteBytes(dir.File(file.section(QLatin1Char(':'), 0, 0).toStdString()), BytesOf(kind));
  }
}

// The paths of the files of `files` in `dir`, in their order.
QStringList PathsOf(const TempDir& dir, const QStringList& files) {
  QStringList paths;
  for (const QString& file : files)
    paths << QString::fromStdString(dir.File(file.section(QLatin1Char(':'), 0, 0).toStdString()));
  return paths;
}

void MainWindowTest::ConvertsEachOfSeveralFiles_data() {
  QTest::addColumn<bool>("dropped");
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("summary");
  // "%1" stands for the temporary folder, whose name is known only when the test runs. With
  // "Zelnar" selected in the next row, the Veltrane file gives 0 records, and the hint is part of
  // the summary instead of a box of its own.
  QTest::newRow("dropped, Unknown") << true << 0
                                    << "run1.dat: Decoded 3 records\n"
                                       "missing.dat: Cannot open file %1/missing.dat (No such "
                                       "file or directory); Decoded 0 records\n"
                                       "run2.bny: Decoded 3 records";
  QTest::newRow("named at start, Zelnar")
      << false << 1
      << "run1.dat: Decoded 0 records\n"
         "missing.dat: Cannot open file %1/missing.dat (No such file or directory); Decoded 0 "
         "records\n"
         "run2.bny: Decoded 3 records\n\n"
         "No Zelnar frame found: run1.dat looks like Veltrane messages. Choose \"Veltrane\" and "
         "convert it again.";
}

// Each file is converted in turn; a file's error box does not stop the
// others, and one box at the end says what each gave.
void MainWindowTest::ConvertsEachOfSeveralFiles() {
  QFETCH(bool, dropped);
  QFETCH(int, type);
  QFETCH(QString, summary);
  TempDir dir;
  const QStringList files = {"run1.dat:veltrane", "missing.dat:missing", "run2.bny:zelnar"};
  WriteFiles(dir, files);
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  TypeItem(window, type)->click();
  Box error, last;
  QStringList later;
  // Just two boxes are due, the error of the missing file and the summary. The third action
  // catches a further one, such as a report for each file, and `later` would then hold its name.
  ModalScript script({RecordBox(error), RecordBox(last), RejectLater(later)});
  if (dropped) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : PathsOf(dir, files)) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QVERIFY(Drop(window, data));
  } else {
    window.ConvertAtStart(QStringList{QStringLiteral("anemconv")} + PathsOf(dir, files));
  }
  QTRY_COMPARE(last.caption, QStringLiteral("Finished"));
  QTest::qWait(50);
  QCOMPARE(later, QStringList());
  QCOMPARE(error.text, QString::fromStdString("Cannot open file " + dir.File("missing.dat") +
                                              " (No such file or directory)"));
  QCOMPARE(error.icon, QMessageBox::Critical);
  QCOMPARE(last.text, summary.arg(QString::fromStdString(dir.Path().string())));
  QCOMPARE(last.icon, QMessageBox::NoIcon);
  // The views show the last file; each .log of records is saved.
  QCOMPARE(window.LastResult().account.file_bytes, static_cast<std::int64_t>(ZelnarFile().size()));
  QCOMPARE(ReadText(dir.File("run2.log")), CrLfText(Lines(window.Views().ReOutFile)));
  // Read as "Zelnar", run1.dat gives no records and so no .log; only with "Unknown" is it decoded
  // and saved.
  QCOMPARE(std::filesystem::exists(dir.File("run1.log")), type == 0);
}

void MainWindowTest::KeepsTheDataOfARunWhoseFilesMeet_data() {
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QString>("summary");
  // The .log that holds the lines of the file converted last.
  QTest::addColumn<QString>("log");
  // Both inputs lead to run1.log, as only their endings differ. The file that comes first gets it,
  // whatever its type, and the other is left unconverted, as the next row shows with the order
  // turned round.
  QTest::newRow("two files of one .log")
      << QStringList{"run1.bny:zelnar", "run1.dat:veltrane"}
      << "run1.bny: Decoded 3 records\n"
         "run1.dat: not converted (its output %1/run1.log is that of an earlier file)"
      << "run1.log";
  QTest::newRow("the other way round")
      << QStringList{"run1.dat:veltrane", "run1.bny:zelnar"}
      << "run1.dat: Decoded 3 records\n"
         "run1.bny: not converted (its output %1/run1.log is that of an earlier file)"
      << "run1.log";
  // Here run1.log is empty and also the output of run1.dat: it is skipped as an input and then
  // replaced.
  QTest::newRow("an earlier .log among the files")
      << QStringList{"run1.log:empty", "run1.dat:veltrane"}
      << "run1.log: skipped (it is the .log of %1/run1.dat)\n"
         "run1.dat: Decoded 3 records"
      << "run1.log";
  // In this row run1.log holds Veltrane data of its own, so it must not be replaced. It is "run1"
  // that goes unconverted, while run1.log is converted into run1.log.log.
  QTest::newRow("a capture named as the .log of another")
      << QStringList{"run1:veltrane", "run1.log:veltrane"}
      << "run1: not converted (its output %1/run1.log is one of the files)\n"
         "run1.log: Decoded 3 records"
      << "run1.log.log";
}

// No output is written over another output of the run, nor over a file of
// it: the inputs stay as they were.
void MainWindowTest::KeepsTheDataOfARunWhoseFilesMeet() {
  QFETCH(QStringList, files);
  QFETCH(QString, summary);
  QFETCH(QString, log);
  TempDir dir;
  WriteFiles(dir, files);
  TFrmMain window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Box last;
  ModalScript script({RecordBox(last)});
  window.ConvertAtStart(QStringList{QStringLiteral("anemconv")} + PathsOf(dir, files));
  QTRY_VERIFY(script.Done());
  QCOMPARE(last.text, summary.arg(QString::fromStdString(dir.Path().string())));
  // The views keep the last file that was converted, even if one after it was refused, so their
  // lines must be those of the named .log.
  QCOMPARE(ReadText(dir.File(log.toStdString())), CrLfText(Lines(window.Views().ReOutFile)));
  // Every input is as it was; only an earlier .log was replaced.
  for (const QString& file : files) {
    const std::string name = file.section(QLatin1Char(':'), 0, 0).toStdString();
    const std::vector<std::uint8_t> bytes = BytesOf(file.section(QLatin1Char(':'), 1));
    // An input without bytes is the older .log that the run may replace, or there would be nothing
    // to compare it with.
    if (!bytes.empty())
      QVERIFY(ReadText(dir.File(name)) == std::string(bytes.begin(), bytes.end()));
  }
}

// A cancel in the progress dialog stops the run: the files after it are
// not converted.
void MainWindowTest::ACancelStopsTheRun() {
  TempDir dir;
  // 60 MB, far more than is converted before the cancel.
  VeltraneSampleOptions options;
  options.size = 1'000'000;
  WriteRepeated(dir.File("long.dat"), VeltraneSample(options, nullptr), 60);
  WriteBytes(dir.File("run2.dat"), VeltraneFile());
  TFrmMain window;
  // With no delay the progress dialog comes up at once, so the test does not depend on how long
  // the conversion takes on a fast machine.
  window.SetProgressDelay(std::chrono::milliseconds(0));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  Box cancelled, last;
  // The first window must be the progress dialog, and it is cancelled as soon as it shows. Any
  // other dialog is rejected, and the captions compared below then fail.
  ModalScript script({[](QWidget* modal) {
                        auto* progress = qobject_cast<QProgressDialog*>(modal);
                        if (!progress) return qobject_cast<QDialog*>(modal)->reject();
                        progress->cancel();
                      },
                      RecordBox(cancelled), RecordBox(last)});
  window.ConvertAtStart({QStringLiteral("anemconv"), QString::fromStdString(dir.File("long.dat")),
                         QString::fromStdString(dir.File("run2.dat"))});
  // Allows a minute instead of the 5 seconds of plain QTRY_VERIFY, as the input is large and the
  // machine may be slow.
  QTRY_VERIFY_WITH_TIMEOUT(script.Done(), 60'000);
  QCOMPARE(cancelled.caption, QStringLiteral("Cancelled"));
  // How many records were found before the cancel varies from run to run, so the number is taken
  // from the result. It still belongs to the cancelled file, as nothing was converted after it.
  const QString said = QStringLiteral("Cancelled after %1 records: no .log was written.")
                           .arg(window.LastResult().records);
  QCOMPARE(cancelled.text, said);
  QCOMPARE(last.text,
           QStringLiteral("long.dat: ") + said + QStringLiteral("\nrun2.dat: not converted"));
  // A cancelled conversion leaves no .log and no part of one, and the second file has none either.
  QCOMPARE(FileNames(dir.Path()), QStringList({"long.dat", "run2.dat"}));
}

void MainWindowTest::HintsAtTheOtherTypeAfterTheReport_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("report");
  QTest::addColumn<QString>("hint");  // empty: no box after the report
  // Read as Zelnar, this longer sample does yield some records, so the hint is worded differently
  // from the one for a file without any. "%1" is their number, filled in by the test.
  QTest::newRow("records of a Veltrane file as Zelnar")
      << 1 << "noisy.dat"
      << "Decoded %1 records"
      << "noisy.dat looks like Veltrane messages, not Zelnar records: choose \"Veltrane\" and "
         "convert it again.";
  QTest::newRow("no record of a Veltrane file as Zelnar")
      << 1 << "run1.dat"
      << "Decoded 0 records"
      << "No Zelnar frame found: run1.dat looks like Veltrane messages. Choose \"Veltrane\" and "
         "convert it again.";
  QTest::newRow("a Zelnar file as Veltrane")
      << 2 << "run1.bny"
      << "Decoded 0 records"
      << "No Veltrane message found: run1.bny begins with a Zelnar configuration header. Choose "
         "\"Zelnar\" and convert it again.";
  QTest::newRow("a Zelnar file as Zelnar") << 1 << "run1.bny"
                                           << "Decoded 3 records"
                                           << "";
  QTest::newRow("a Veltrane file as Unknown") << 0 << "run1.dat"
                                              << "Decoded 3 records"
                                              << "";
}

// The conversion is made as asked; a box after the report names the type
// that the file's first bytes show.
void MainWindowTest::HintsAtTheOtherTypeAfterTheReport() {
  QFETCH(int, type);
  QFETCH(QString, file);
  QFETCH(QString, report);
  QFETCH(QString, hint);
  TempDir dir;
  WriteBytes(dir.File("run1.dat"), VeltraneFile());
  WriteBytes(dir.File("run1.bny"), ZelnarFile());
  VeltraneSampleOptions options;
  options.size = 20'000;
  WriteBytes(dir.File("noisy.dat"), VeltraneSample(options, nullptr));
  TFrmMain window;
  PresetDialogs dialogs;
  window.SetFileDialogs(dialogs);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  TypeItem(window, type)->click();
  dialogs.open_answer = QString::fromStdString(dir.File(file.toStdString()));
  Box first, second;
  QStringList later;
  // Without a hint the second action is a trap that must stay unused. Done() is therefore expected
  // to be true just in the rows that have a hint, as the last line checks.
  ModalScript script({RecordBox(first), hint.isEmpty() ? RejectLater(later) : RecordBox(second)});
  QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
  QTest::qWait(50);
  // "%1": the records that the sample gives, some.
  const std::int64_t records = window.LastResult().records;
  // Makes sure that the row with "%1" really decodes something; with 0 records it would be the
  // same case as the row after it.
  QVERIFY(!report.contains(QStringLiteral("%1")) || records > 0);
  // replace() also suits the reports that have no "%1", where arg() would print a warning about a
  // missing argument.
  QCOMPARE(first.text, QString(report).replace(QStringLiteral("%1"), QString::number(records)));
  QCOMPARE(first.caption, QStringLiteral("Finished"));
  QCOMPARE(later, QStringList());
  QCOMPARE(second.text, hint);
  QCOMPARE(second.caption, hint.isEmpty() ? QString() : QStringLiteral("Anemometer Type"));
  QCOMPARE(second.icon, QMessageBox::NoIcon);
  QCOMPARE(script.Done(), !hint.isEmpty());
}

// Makes a main() that creates the QApplication and runs the slots. The .moc include has to follow
// because the Q_OBJECT class is declared in a .cpp, and its meta-object code is compiled with it.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
