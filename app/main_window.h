#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "app/file_dialogs.h"
#include "app/text_rows.h"
#include "conversion/conversion.h"

class ExplorerWindow;
class LineView;
class QAction;
class QButtonGroup;
class QFileDialog;
class QGroupBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class RecordMap;
class TFrmAbout;

// The main window: the input and output views, the anemometer type, and the
// buttons "&Begin", "&About" and "&Close". It owns the lines of the views
// and the About window. "&Begin" asks for the file, converts it with the
// core's one call and shows what it did. Files dropped on it are converted
// as ConvertFiles says; the output view's context menu saves the
// records of the file converted last as a table, and opens an explorer on
// that file ("Inspect…", also Ctrl+I). A conversion that runs for a while
// shows a progress dialog that can stop it.
class TFrmMain : public QWidget, private ConversionProgress {
  Q_OBJECT

 public:
  // Builds the window, then the About window.
  TFrmMain();
  ~TFrmMain() override;

  // The lines behind the views.
  ConversionViews& Views() { return views_; }
  // Also hands the records of every conversion to `sink`, until unset.
  void SetRecordSink(RecordSink* sink) { sink_ = sink; }
  // What the last conversion did.
  const ConversionResult& LastResult() const { return result_; }
  // The About window, hidden until "&About".
  TFrmAbout& FrmAbout() { return *FrmAbout_; }

  // The type selected in rgType.
  const AnemometerFormat* SelectedType() const;

  // The file dialogs the window runs; the window's own until replaced.
  void SetFileDialogs(FileDialogs& dialogs) { dialogs_ = &dialogs; }

  // One conversion: asks for the file in the open dialog, converts it, and
  // shows its failures in boxes before the report "Decoded N records"; an
  // error that ends it is shown in an error box instead of the report, and
  // the window goes on.
  void BtnConvertClick();
  // One conversion of `path` with the selected type, as if it had been
  // chosen in the open dialog.
  void ConvertFile(const QString& path);
  // Converts each of `paths` in turn with the selected type: one as
  // ConvertFile does; of two or more, each file's failures in boxes as it
  // goes, the views showing the last, and then one box that lists each
  // file's count or failure (a cancel stops the run there). A file that is
  // another's output, or whose ".log" would be written over an earlier
  // output or another of the files, is not converted.
  void ConvertFiles(const QStringList& paths);
  // Converts the program's `arguments` (after the program's name) that are
  // no option, once the event loop runs.
  void ConvertAtStart(const QStringList& arguments);
  // Asks where to save the table of the records of the file converted
  // last, proposing its ".csv" name beside it, and writes it there.
  void SaveAsCsvClick();
  // The same as a netCDF file, proposing its ".nc" name, with the time
  // asked for as for the table; offered where this build writes netCDF
  // files.
  void SaveAsNetcdfClick();
  // Opens an explorer window on the file converted last: its bytes, its
  // records, the stretches outside them and the wind.
  void ExploreClick();
  // The explorer opened last, while it is open.
  ExplorerWindow* Explorer() const;
  // Shows the About window modally.
  void BtnAboutClick();
  // Closes the window, which ends the program.
  void BtnCloseClick();

  // How long a conversion runs before a progress dialog with "Cancel"
  // shows how far it has come: about a second.
  void SetProgressDelay(std::chrono::milliseconds delay) { progress_delay_ = delay; }

 protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The file to convert: a file dropped or named at start, or else the open
  // dialog's choice, with filter entry `filter_index` (1 "Zelnar Binary
  // files", 2 "All files") selected; empty when the user cancelled.
  QString ChooseFile(int filter_index);
  // Converts the file chosen as ChooseFile does, as `type`, into result_
  // and the views; the file, or an empty text when none was chosen.
  std::string ConvertChosen(const AnemometerFormat* type);
  // Shows what a conversion did: its failed attempt, its failures, and with
  // `report` its report and then the hint of the file's kind.
  void ShowResult(const ConversionResult& result, bool report = true, const std::string& path = {},
                  const AnemometerFormat* type = nullptr);
  void ShowBox(const QString& text, const QString& caption);
  void ShowError(const QString& text);
  // Asks the time of the records of the file converted last, for `what`:
  // `axis` none where none is wanted. False, having said why where the
  // file's name gives no start, when nothing is to be saved.
  bool AskTime(TimeFor what, std::optional<TimeAxis>& axis);
  // Converts as `request` says, telling Continue how far it has come, with
  // the progress dialog (`progress_text` of the file) once it runs long.
  ConversionResult RunLong(const QString& progress_text, const ConversionRequest& request,
                           ConversionViews* views, RecordSink* sink);
  bool Continue(std::int64_t done, std::int64_t total) override;
  void Phase(std::string_view name) override;
  // What the progress dialog says: the conversion and its phase.
  QString ProgressLabel() const;
  // Makes the explorer's map of the file converted last, reading its
  // records again while it is unchanged, with the progress of a
  // conversion; none when that is cancelled.
  void MapExplored();
  void EndProgress();
  void RefreshViews();
  void ShowOutputMenu(const QPoint& where);
  void SetBusy(bool busy);

  ConversionViews views_;
  ConversionResult result_;
  RecordSink* sink_ = nullptr;
  LineListRows in_rows_{views_.ReInFile};
  LineListRows out_rows_{views_.ReOutFile};
  LineListRows buffer_rows_{views_.ReBuffer};

  QFileDialog* OpenDialog1;
  QPushButton* BtnConvert;
  LineView* ReInFile;
  LineView* ReOutFile;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* BtnAbout;
  QPushButton* BtnClose;
  LineView* ReBuffer;
  QGroupBox* rgType;
  QButtonGroup* type_buttons_;

  QAction* ActSaveCsv;
  QAction* ActSaveNetcdf;
  QAction* ActExplore;

  TFrmAbout* FrmAbout_;
  bool shown_before_ = false;

  SystemFileDialogs system_dialogs_;
  FileDialogs* dialogs_ = &system_dialogs_;
  // A file to take as the open dialog's answer, from a drop or the arguments.
  QString preset_choice_;
  // The folder of the file chosen last, kept for the next run with the
  // type chosen; the open dialog starts there.
  QString last_folder_;
  // The file converted last that gave records, and the converter that did.
  std::string table_source_;
  const AnemometerFormat* table_converter_ = nullptr;
  // The conversion that the explorer opens on (none converted when its
  // account names no converter), and the map of what it found where, made
  // when the explorer is first asked for.
  std::string explored_path_;
  ConversionAccount explored_account_;
  std::shared_ptr<const RecordMap> exploration_;
  QString exploration_error_;  // what kept the exploration from being made
  QPointer<ExplorerWindow> explorer_;
  bool busy_ = false;
  bool in_run_ = false;  // several files are being converted

  // The conversion under way, and its progress dialog once it shows.
  bool converting_ = false;
  std::chrono::milliseconds progress_delay_{1000};
  QElapsedTimer converting_for_;
  QElapsedTimer since_events_;
  QElapsedTimer since_views_;
  QProgressDialog* progress_ = nullptr;
  QString progress_text_;  // what the dialog says
  QString phase_;          // the phase under way, when named
};
