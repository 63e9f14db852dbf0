#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/file_run.h"
#include "win/windows_api.h"

class InspectorWindow;
class LineView;
class ProgressWindow;
class RecordMap;
class TFrmAbout;

// The main window: the input and output views, the anemometer type, and the
// buttons "&Begin", "&About" and "&Close". It owns the lines of the views
// and the About window. "&Begin" asks for the file, converts it with the
// core's one call on a thread of its own and shows what it did. Files
// dropped on it, or named when the program starts, are converted as
// ConvertFiles says; the output view's context menu saves the records
// of the file converted last as a table, and "Inspect…" (also Ctrl+I) opens
// the inspector on that file. A conversion that runs for about a second
// shows a progress window that can stop it.
class TFrmMain : private ConversionProgress {
 public:
  // Builds the window, hidden, then the About window.
  TFrmMain();
  ~TFrmMain() override;
  TFrmMain(const TFrmMain&) = delete;
  TFrmMain& operator=(const TFrmMain&) = delete;

  HWND Handle() const { return window_; }

  // Shows the window, centred on the screen, "&Begin" focused.
  void Show(int show_command);

  // Converts `paths` once the message loop runs, as ConvertFiles does.
  void ConvertAtStart(const std::vector<std::wstring>& paths);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  void CreateControls();

  // The type selected in rgType.
  const AnemometerFormat* SelectedType() const;

  // One conversion: asks for the file in the open dialog, converts it, and
  // shows its failures in boxes before the report "Decoded N records".
  void BtnConvertClick();
  // Clears the views and starts the conversion of the file chosen as
  // ChooseFile does, as `type`; false when none was chosen.
  bool ConvertChosen(const AnemometerFormat* type);
  void ConvertFile(const std::wstring& path);
  // Converts each of `paths` in turn with the selected type: one as
  // ConvertFile does; of two or more, each file's failures in boxes as it
  // goes, the views showing the last, and then one box that lists each
  // file's count or failure (a cancel stops the run there). A file that is
  // another's output, or whose ".log" would be written over an earlier
  // output or another of the files, is not converted.
  void ConvertFiles(const std::vector<std::wstring>& paths);
  // Starts the next file of the run to convert, or shows the run's summary
  // when none is left.
  void ConvertNextOfRun();
  // Asks where to save the table of the records of the file converted
  // last, proposing its ".csv" name beside it, and writes it there.
  void SaveAsCsvClick();
  // Opens the inspector on the file converted last, or says why there is
  // nothing to inspect.
  void InspectClick();
  void BtnAboutClick();
  void BtnCloseClick();

  // The file to convert: a file dropped or named at start, or else the open
  // dialog's choice, with filter entry `filter_index` (1 "Zelnar Binary
  // files", 2 "All files") selected; empty when the user cancelled.
  std::wstring ChooseFile(int filter_index);

  // What is done when a conversion on the worker thread has ended.
  enum class Then { kShowConversion, kShowTableFailures };
  // Converts as `request` says on the worker thread; the progress window
  // shows `progress_text` once it runs long.
  void Start(const std::wstring& progress_text, const ConversionRequest& request, bool with_views,
             Then then);
  // The worker thread's end: shows what it did.
  void Finished();
  // The worker thread's side: how far it has come, and whether to go on.
  bool Continue(std::int64_t done, std::int64_t total) override;
  void Phase(std::string_view name) override;
  // What the progress window says: the conversion and its phase.
  std::wstring ProgressLabel();
  void Tick();

  // Shows what a conversion did: its failed attempt, its failures, and with
  // `report` its report and then the hint of the file's kind.
  void ShowResult(const ConversionResult& result, bool report);
  void ShowBox(const std::wstring& text, const std::wstring& caption);
  void ShowError(const std::wstring& text);
  void ShowViewMenu(HWND view, LPARAM where);
  void SetBusy(bool busy);
  void RefreshViews();
  LineView* ViewOf(int id);

  HWND window_ = nullptr;
  ConversionViews views_;
  ConversionResult result_;

  HWND BtnConvert = nullptr;
  std::unique_ptr<LineView> ReInFile;
  std::unique_ptr<LineView> ReOutFile;
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;
  HWND BtnAbout = nullptr;
  HWND BtnClose = nullptr;
  std::unique_ptr<LineView> ReBuffer;
  HWND rgType = nullptr;
  std::vector<HWND> type_items_;

  std::unique_ptr<TFrmAbout> FrmAbout;

  // A file to take as the open dialog's answer, from a drop or the arguments.
  std::wstring preset_choice_;
  // The files dropped or named at start, to convert once the message loop
  // runs.
  std::vector<std::wstring> preset_files_;
  // The run over several files under way, the type it converts them as,
  // and the file of it converted now.
  std::unique_ptr<FileRun> run_;
  const AnemometerFormat* run_type_ = nullptr;
  std::size_t run_index_ = 0;
  // The folder of the file chosen last; the open dialog starts there.
  std::wstring last_folder_;
  // The file converted last that gave records, and the converter that did.
  std::string table_source_;
  const AnemometerFormat* table_converter_ = nullptr;
  bool table_ready_ = false;
  bool busy_ = false;
  // The record map of the conversion under way, and of the file converted
  // last with its inspector; or why none could be made.
  std::shared_ptr<RecordMap> mapping_;
  std::shared_ptr<const RecordMap> exploration_;
  std::wstring exploration_error_;
  std::unique_ptr<InspectorWindow> inspector_;

  // The conversion under way on the worker thread, and its progress
  // window once it shows.
  std::thread worker_;
  bool converting_ = false;
  Then then_ = Then::kShowConversion;
  ConversionRequest request_;
  ConversionResult outcome_;  // written by the worker thread until it ends
  std::wstring progress_text_;
  std::chrono::steady_clock::time_point started_;
  std::unique_ptr<ProgressWindow> progress_;
  std::atomic<bool> cancel_{false};
  std::atomic<std::int64_t> done_{0};
  std::atomic<std::int64_t> total_{0};
  std::mutex phase_mutex_;  // guards the two below, set by the worker thread
  std::wstring phase_;
  bool phase_changed_ = false;
};
