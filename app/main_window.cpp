#include "app/main_window.h"

#include <QAction>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/about_window.h"
#include "app/design_fonts.h"
#include "app/explorer_window.h"
#include "app/line_view.h"
#include "app/product_name.h"
#include "common/output_path.h"
#include "common/viewed_file.h"
#include "conversion/file_run.h"
#include "conversion/formats.h"
#include "conversion/kind_hint.h"
#include "conversion/netcdf_writer.h"
#include "exploration/record_map.h"
#include "version.h"

namespace {

// The local files among dropped things.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

QLabel* RedLabel(const QString& name, const QString& text, QRect designed, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  label->setPalette(palette);
  // Labels size themselves to their text: a wider fallback font widens them.
  designed.setWidth(std::max(designed.width(), label->sizeHint().width()));
  label->setGeometry(designed);
  return label;
}

QPushButton* Button(const QString& name, const QString& text, QRect designed, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(designed);
  button->setAutoDefault(true);  // Enter presses the focused button
  return button;
}

// Where the window keeps the folder and the type chosen last for the next
// run: the user's settings of the program (on Linux
// ~/.config/anemconv/anemconv.conf).
QSettings LastChoice() { return QSettings(QStringLiteral("anemconv"), QStringLiteral("anemconv")); }
constexpr char kFolderKey[] = "LastFolder";
constexpr char kTypeKey[] = "LastType";

LineView* View(const QString& name, const TextRows& rows, QRect designed, QWidget* parent) {
  auto* view = new LineView(rows, parent);
  view->setObjectName(name);
  view->setFont(ViewFont());
  view->setGeometry(designed);
  return view;
}

}  // namespace

TFrmMain::TFrmMain() {
  setObjectName(QStringLiteral("FrmMain"));
  setWindowTitle(QStringLiteral("Tresk Anemometer Binary to ASCII Converter"));
  // A fixed dialog frame: a caption and a close box, no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(DesignFont());
  setFixedSize(577, 385);

  OpenDialog1 = new QFileDialog(this, QStringLiteral("Select Binary File"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  // The Qt dialog, so that a typed name of a missing file is taken as it is.
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  QStringList filters;
  for (const FileFilter& filter : OpenDialogFilters())
    filters << QString::fromStdString(filter.name + " (" + filter.pattern + ")");
  filters << QStringLiteral("All files (*)");
  OpenDialog1->setNameFilters(filters);
  OpenDialog1->selectNameFilter(filters.back());
  OpenDialog1->setSizeGripEnabled(true);

  BtnConvert =
      Button(QStringLiteral("BtnConvert"), QStringLiteral("&Begin"), {234, 304, 143, 57}, this);
  ReInFile = View(QStringLiteral("ReInFile"), in_rows_, {0, 16, 577, 121}, this);
  ReOutFile = View(QStringLiteral("ReOutFile"), out_rows_, {0, 160, 577, 121}, this);
  Label1 = RedLabel(QStringLiteral("Label1"), QStringLiteral("File In (BINARY HEX)"),
                    {0, 0, 102, 13}, this);
  Label2 = RedLabel(QStringLiteral("Label2"), QStringLiteral("File Out (ASCII)"), {0, 144, 72, 13},
                    this);
  BtnAbout = Button(QStringLiteral("BtnAbout"), QStringLiteral("&About"), {472, 304, 49, 33}, this);
  BtnClose = Button(QStringLiteral("BtnClose"), QStringLiteral("&Close"), {528, 304, 49, 33}, this);
  ReBuffer = View(QStringLiteral("ReBuffer"), buffer_rows_, {536, 360, 25, 25}, this);
  ReBuffer->hide();

  rgType = new QGroupBox(QStringLiteral("Anemometer Type"), this);
  rgType->setObjectName(QStringLiteral("rgType"));
  rgType->setGeometry(16, 296, 185, 81);
  type_buttons_ = new QButtonGroup(rgType);
  const std::vector<std::string> items = TypeSelectorItems();
  setTabOrder(BtnConvert, ReInFile);
  setTabOrder(ReInFile, ReOutFile);
  setTabOrder(ReOutFile, BtnAbout);
  setTabOrder(BtnAbout, BtnClose);
  setTabOrder(BtnClose, ReBuffer);
  QWidget* previous = ReBuffer;
  for (int index = 0; index < static_cast<int>(items.size()); ++index) {
    auto* item = new QRadioButton(QString::fromStdString(items[index]), rgType);
    item->setGeometry(8, 22 + 19 * index, 169, 17);
    type_buttons_->addButton(item, index);
    setTabOrder(previous, item);
    previous = item;
  }
  type_buttons_->button(0)->setChecked(true);
  // The folder and the type chosen last, where they were kept.
  const QSettings kept = LastChoice();
  last_folder_ = kept.value(kFolderKey).toString();
  if (const auto type = FindType(kept.value(kTypeKey).toString().toStdString()))
    type_buttons_->button(SelectorItemOf(*type))->setChecked(true);

  connect(BtnConvert, &QPushButton::clicked, this, &TFrmMain::BtnConvertClick);
  connect(BtnAbout, &QPushButton::clicked, this, &TFrmMain::BtnAboutClick);
  connect(BtnClose, &QPushButton::clicked, this, &TFrmMain::BtnCloseClick);
  BtnConvert->setFocus();

  // The output view's context menu: its own entries and the table.
  ActSaveCsv = new QAction(QStringLiteral("&Save as CSV\u2026"), this);
  ActSaveCsv->setObjectName(QStringLiteral("ActSaveCsv"));
  ActSaveCsv->setEnabled(false);
  connect(ActSaveCsv, &QAction::triggered, this, &TFrmMain::SaveAsCsvClick);
  ActSaveNetcdf = new QAction(QStringLiteral("Save as &netCDF\u2026"), this);
  ActSaveNetcdf->setObjectName(QStringLiteral("ActSaveNetcdf"));
  ActSaveNetcdf->setEnabled(false);
  connect(ActSaveNetcdf, &QAction::triggered, this, &TFrmMain::SaveAsNetcdfClick);
  ActExplore = new QAction(QStringLiteral("&Inspect\u2026"), this);
  ActExplore->setObjectName(QStringLiteral("ActExplore"));
  ActExplore->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  ActExplore->setShortcutContext(Qt::WindowShortcut);
  ActExplore->setEnabled(false);
  connect(ActExplore, &QAction::triggered, this, &TFrmMain::ExploreClick);
  addAction(ActExplore);
  ReOutFile->installEventFilter(this);
  ReOutFile->viewport()->installEventFilter(this);
  setAcceptDrops(true);

  FrmAbout_ = new TFrmAbout(this);
}

TFrmMain::~TFrmMain() = default;

const AnemometerFormat* TFrmMain::SelectedType() const {
  return TypeOfSelectorItem(type_buttons_->checkedId());
}

ConversionResult TFrmMain::RunLong(const QString& progress_text, const ConversionRequest& request,
                                   ConversionViews* views, RecordSink* sink) {
  converting_ = true;
  converting_for_.start();
  progress_text_ = progress_text.arg(QString::fromStdString(request.path));
  phase_.clear();
  ConversionResult result;
  try {
    result = Convert(request, views, sink, this);
  } catch (const std::bad_alloc&) {
    result.failures.emplace_back("Out of memory");
    result.report = false;
  }
  converting_ = false;
  EndProgress();
  SetBusy(false);
  return result;
}

void TFrmMain::BtnConvertClick() {
  // While the progress dialog lets the window repaint, no second
  // conversion starts.
  if (converting_ || in_run_) return;
  const AnemometerFormat* type = SelectedType();
  const std::string path = ConvertChosen(type);
  ShowResult(result_, true, path, type);
}

std::string TFrmMain::ConvertChosen(const AnemometerFormat* type) {
  ActSaveCsv->setEnabled(false);
  ActSaveNetcdf->setEnabled(false);
  ActExplore->setEnabled(false);
  explored_path_.clear();
  explored_account_ = {};
  exploration_.reset();
  exploration_error_.clear();
  // Everything a press shows starts from scratch; the configuration buffer
  // is the Zelnar reader's own.
  views_.ReInFile.Clear();
  views_.ReOutFile.Clear();
  result_ = {};
  // The dialog opens on the type's own filter ("*.bny" for Zelnar files), on
  // "All files" otherwise, whichever entry the user picked the time before.
  const QString chosen = ChooseFile(static_cast<int>(OpenDialogFilterFor(type)) + 1);
  if (chosen.isEmpty()) return {};
  LastChoice().setValue(kTypeKey, QString::fromStdString(TypeKey(type)));
  ConversionRequest request;
  // The core takes UTF-8 paths on every platform.
  request.path = chosen.toStdString();
  request.type = type;
  SetBusy(true);
  result_ = RunLong(QStringLiteral("Converting %1"), request, &views_, sink_);
  // The explorer's map of the records is made when the explorer is first
  // asked for, from the file read again: the conversion does not wait for
  // it.
  if (!result_.cancelled && result_.account.converter) {
    explored_path_ = request.path;
    explored_account_ = result_.account;
  }
  ActExplore->setEnabled(explored_account_.converter != nullptr);
  // The records decoded can be saved as a table even when the ".log" failed.
  table_source_ = request.path;
  table_converter_ = result_.account.converter;
  ActSaveCsv->setEnabled(result_.records > 0 && table_converter_);
  ActSaveNetcdf->setEnabled(ActSaveCsv->isEnabled());
  return request.path;
}

void TFrmMain::ShowResult(const ConversionResult& result, bool report, const std::string& path,
                          const AnemometerFormat* type) {
  if (result.failed_attempt) ShowBox(QString::fromStdString(*result.failed_attempt), QString());
  for (const AppError& failure : result.failures) ShowError(QString::fromStdString(failure.what()));
  // Stopped part-way: what the views hold, and that no file was written.
  if (result.cancelled)
    ShowBox(QStringLiteral("Cancelled after %1 records: no .log was written.").arg(result.records),
            QStringLiteral("Cancelled"));
  if (!report) return;
  if (result.report)
    ShowBox(QString::fromStdString(ReportText(result.records)), QStringLiteral("Finished"));
  // The records of the other kind's file are likely nonsense: said after the report.
  const std::string hint = KindHintText(path, type, result);
  if (!hint.empty()) ShowBox(QString::fromStdString(hint), QString::fromUtf8(kKindHintCaption));
}

ExplorerWindow* TFrmMain::Explorer() const { return explorer_; }

void TFrmMain::MapExplored() {
  auto map = std::make_shared<RecordMap>(explored_path_);
  // The records are read again while the path names the file converted,
  // unchanged; of a file changed since, the explorer shows that alone.
  if (!ViewedFile(explored_path_, explored_account_.file_stamp).Check()) {
    ConversionRequest request;
    request.path = explored_path_;
    request.type = explored_account_.converter;
    request.save_log = false;
    SetBusy(true);
    const ConversionResult read =
        RunLong(QStringLiteral("Reading the records of %1"), request, nullptr, map.get());
    // Stopped: the explorer may be asked for again.
    if (read.cancelled) return;
    // Changed while it was read: none of its records. A read that fails
    // where the conversion's failed gives the records that the conversion
    // gave.
    if (read.account.file_stamp != explored_account_.file_stamp)
      map = std::make_shared<RecordMap>(explored_path_);
  }
  try {
    map->Finish(explored_account_);
    exploration_ = std::move(map);
  } catch (const AppError& error) {
    exploration_error_ = QString::fromStdString(error.what());
  }
}

void TFrmMain::ExploreClick() {
  if (converting_) return;
  if (!exploration_ && exploration_error_.isEmpty() && explored_account_.converter) MapExplored();
  if (!exploration_error_.isEmpty()) ShowError(exploration_error_);
  if (!exploration_) return;
  explorer_ = new ExplorerWindow(exploration_, this);
  explorer_->show();
  explorer_->raise();
  explorer_->activateWindow();
}

void TFrmMain::ConvertFile(const QString& path) {
  if (converting_ || in_run_) return;
  preset_choice_ = path;
  BtnConvertClick();
}

void TFrmMain::ConvertFiles(const QStringList& paths) {
  if (converting_ || in_run_ || paths.isEmpty()) return;
  if (paths.size() == 1) return ConvertFile(paths.front());
  const AnemometerFormat* type = SelectedType();
  std::vector<std::string> files;
  for (const QString& path : paths) files.push_back(path.toStdString());
  FileRun run(files, type);
  // The boxes of a file keep the window's events going: no other run
  // starts meanwhile.
  in_run_ = true;
  for (std::size_t i = 0; i < run.Count(); ++i) {
    if (!run.Begin(i)) continue;
    preset_choice_ = paths[static_cast<qsizetype>(i)];
    ConvertChosen(type);
    ShowResult(result_, false);
    run.End(i, result_);
    if (result_.cancelled) break;
  }
  in_run_ = false;
  ShowBox(QString::fromStdString(run.SummaryText()), QString::fromUtf8(kRunSummaryCaption));
}

void TFrmMain::ConvertAtStart(const QStringList& arguments) {
  QStringList paths;
  for (qsizetype i = 1; i < arguments.size(); ++i)
    if (!arguments[i].startsWith(QLatin1Char('-'))) paths << arguments[i];
  if (paths.isEmpty()) return;
  QTimer::singleShot(0, this, [this, paths] { ConvertFiles(paths); });
}

void TFrmMain::SaveAsCsvClick() {
  if (converting_) return;
  const QString proposed = QString::fromStdString(OutputPathFor(table_source_, ".csv"));
  const QString chosen = dialogs_->ChooseFileToSave(this, QStringLiteral("Save as CSV"), proposed,
                                                    QStringLiteral("CSV files (*.csv)"));
  if (chosen.isEmpty()) return;
  std::optional<TimeAxis> axis;
  if (!AskTime(TimeFor::kTable, axis)) return;
  // The file is decoded again, for its table alone: a large one shows its
  // progress too.
  const ConversionRequest request =
      TableRequest(table_source_, table_converter_, chosen.toStdString(), axis);
  SetBusy(true);
  const ConversionResult result =
      RunLong(QStringLiteral("Saving the records of %1 as CSV"), request, nullptr, nullptr);
  for (const AppError& failure : result.failures) ShowError(QString::fromStdString(failure.what()));
}

bool TFrmMain::AskTime(TimeFor what, std::optional<TimeAxis>& axis) {
  std::optional<TableTime> time;
  if (!dialogs_->AskTableTime(this, what, time)) return false;
  if (!time) return true;
  std::string reason;
  const std::optional<std::int64_t> start = time->start.StartOf(table_source_, reason);
  if (!start) {
    ShowError(QString::fromStdString(table_source_ + ": " + reason));
    return false;
  }
  axis = TimeAxis(*start, time->rate);
  return true;
}

void TFrmMain::SaveAsNetcdfClick() {
  if (converting_) return;
  const QString proposed = QString::fromStdString(OutputPathFor(table_source_, ".nc"));
  const QString chosen = dialogs_->ChooseFileToSave(
      this, QStringLiteral("Save as netCDF"), proposed, QStringLiteral("netCDF files (*.nc)"));
  if (chosen.isEmpty()) return;
  std::optional<TimeAxis> axis;
  if (!AskTime(TimeFor::kNetcdf, axis)) return;
  // Decoded again, as for the table; the history tells what made the file.
  const ConversionRequest request = NetcdfRequest(
      table_source_, table_converter_, chosen.toStdString(),
      std::string("anemconv ") + kAnemconvVersion + ": Save as netCDF of " + table_source_, axis);
  SetBusy(true);
  const ConversionResult result =
      RunLong(QStringLiteral("Saving the records of %1 as netCDF"), request, nullptr, nullptr);
  for (const AppError& failure : result.failures) ShowError(QString::fromStdString(failure.what()));
}

QString TFrmMain::ProgressLabel() const {
  return phase_.isEmpty() ? progress_text_ : progress_text_ + QStringLiteral(": ") + phase_;
}

void TFrmMain::Phase(std::string_view name) {
  phase_ = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (progress_) progress_->setLabelText(ProgressLabel());
}

bool TFrmMain::Continue(std::int64_t done, std::int64_t total) {
  constexpr int kSteps = 1000;
  if (!progress_) {
    // The end of a conversion that ran short needs no dialog.
    if (done >= total || converting_for_.elapsed() < progress_delay_.count()) return true;
    // A conversion that has run for a while shows how far it has come and
    // can be stopped; the window repaints meanwhile.
    progress_ = new QProgressDialog(ProgressLabel(), QStringLiteral("Cancel"), 0, kSteps, this);
    progress_->setObjectName(QStringLiteral("ConversionProgress"));
    progress_->setWindowTitle(kProductName);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    // The dialog takes the pointer: its "Cancel" is for clicking.
    SetBusy(false);
    progress_->show();
    since_events_.start();
    since_views_.start();
    RefreshViews();
  }
  if (since_views_.elapsed() >= 500) {
    RefreshViews();
    since_views_.restart();
  }
  if (since_events_.elapsed() >= 50) {
    // The bar moves as often as the window repaints: a modal dialog's
    // setValue repaints it there and then.
    const int value =
        total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * kSteps / total, 0, kSteps))
                  : 0;
    if (value != progress_->value()) progress_->setValue(value);
    QCoreApplication::processEvents();
    since_events_.restart();
  }
  return !progress_->wasCanceled();
}

void TFrmMain::EndProgress() {
  if (!progress_) return;
  progress_->hide();
  progress_->deleteLater();
  progress_ = nullptr;
}

void TFrmMain::BtnAboutClick() { FrmAbout_->exec(); }

void TFrmMain::BtnCloseClick() { close(); }

void TFrmMain::showEvent(QShowEvent* event) {
  if (!shown_before_) {
    shown_before_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QWidget::showEvent(event);
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  // The conversion and its boxes come after the drop has ended, so that the
  // program the files came from is not kept waiting.
  QTimer::singleShot(0, this, [this, paths] { ConvertFiles(paths); });
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu &&
      (watched == ReOutFile || watched == ReOutFile->viewport())) {
    ShowOutputMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmMain::ShowOutputMenu(const QPoint& where) {
  QMenu menu(ReOutFile);
  menu.setObjectName(QStringLiteral("OutputMenu"));
  QAction* copy = menu.addAction(tr("&Copy"), ReOutFile, &LineView::Copy);
  copy->setEnabled(ReOutFile->SelectionStart() != ReOutFile->SelectionEnd());
  menu.addAction(tr("Select &All"), ReOutFile, &LineView::SelectAll);
  menu.addSeparator();
  menu.addAction(ActSaveCsv);
  // Where this build writes netCDF files.
  if (NetcdfAvailable()) menu.addAction(ActSaveNetcdf);
  menu.addAction(ActExplore);
  menu.exec(where);
}

QString TFrmMain::ChooseFile(int filter_index) {
  RefreshViews();
  QString chosen = preset_choice_;
  preset_choice_.clear();
  if (chosen.isEmpty()) {
    const QStringList filters = OpenDialog1->nameFilters();
    if (filter_index >= 1 && filter_index <= filters.size()) {
      OpenDialog1->selectNameFilter(filters.at(filter_index - 1));
    }
    if (!last_folder_.isEmpty()) OpenDialog1->setDirectory(last_folder_);
    chosen = dialogs_->ChooseFileToOpen(*OpenDialog1);
    if (chosen.isEmpty()) return chosen;
  }
  last_folder_ = QFileInfo(chosen).absolutePath();
  LastChoice().setValue(kFolderKey, last_folder_);
  return chosen;
}

void TFrmMain::ShowBox(const QString& text, const QString& caption) {
  SetBusy(false);
  EndProgress();
  RefreshViews();
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
  box.exec();
}

void TFrmMain::ShowError(const QString& text) {
  SetBusy(false);
  EndProgress();
  RefreshViews();
  QMessageBox::critical(this, kProductName, text);
}

void TFrmMain::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

void TFrmMain::RefreshViews() {
  ReInFile->Refresh();
  ReOutFile->Refresh();
  ReBuffer->Refresh();
}
