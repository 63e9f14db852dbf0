#include "win/main_window.h"

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/app_error.h"
#include "common/output_path.h"
#include "conversion/formats.h"
#include "conversion/kind_hint.h"
#include "exploration/record_map.h"
#include "win/about_window.h"
#include "win/control_ids.h"
#include "win/design.h"
#include "win/explorer_ids.h"
#include "win/explorer_window.h"
#include "win/last_folder.h"
#include "win/line_view.h"
#include "win/message_loop.h"
#include "win/owned_window.h"
#include "win/progress_window.h"
#include "win/table_time_window.h"
#include "win/wide_text.h"
#include "win/windows_api.h"

namespace {

// Messages the window posts to itself.
constexpr UINT kConvertPreset = WM_APP + 10;  // convert preset_files_
constexpr UINT kWorkerDone = WM_APP + 11;     // the worker thread has ended
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 100;
// How long a conversion runs before the progress window shows.
constexpr std::chrono::milliseconds kProgressDelay{1000};
// Menu entries of the views' context menu.
constexpr UINT kMenuCopy = 1;
constexpr UINT kMenuSelectAll = 2;
constexpr UINT kMenuSaveCsv = 3;
constexpr UINT kMenuInspect = 4;

// A label sizes itself to its text: a wider fallback font widens it.
HWND Label(HWND parent, int id, const wchar_t* text, RECT area) {
  HDC dc = ::GetDC(parent);
  HGDIOBJ old = ::SelectObject(dc, DesignFont());
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text, static_cast<int>(::wcslen(text)), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(parent, dc);
  area.right = std::max(area.right, area.left + size.cx);
  return Control(parent, id, L"STATIC", text, SS_LEFT | SS_NOPREFIX, area);
}

// The text of a file chosen in a file dialog, or empty when none was.
std::wstring ChosenPath(const std::vector<wchar_t>& buffer) { return buffer.data(); }

}  // namespace

TFrmMain::TFrmMain() {
  RegisterWindowClass(kMainWindowClass, WindowProc);
  // A fixed dialog frame: a caption and a close box, no title-bar icon (the
  // class has none; the program's icon is that of its file), no resizing.
  ::CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kMainWindowClass,
                    kProgramName, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                    CW_USEDEFAULT, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  SetClientSize(window_, {Scaled(577), Scaled(385)});
  CreateControls();
  HandleKeysAsDialog(window_);
  ACCEL inspect{FCONTROL | FVIRTKEY, 'I', kIdInspect};
  HandleKeysOf(window_, ::CreateAcceleratorTableW(&inspect, 1));
  last_folder_ = LoadLastFolder();
  // The type chosen with that folder, where one was kept.
  if (const auto type = FindType(LoadLastType())) {
    const int chosen = SelectorItemOf(*type);
    for (std::size_t index = 0; index < type_items_.size(); ++index)
      ::SendMessageW(type_items_[index], BM_SETCHECK,
                     static_cast<int>(index) == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  FrmAbout = std::make_unique<TFrmAbout>(window_);
}

TFrmMain::~TFrmMain() {
  if (worker_.joinable()) {
    cancel_ = true;
    worker_.join();
  }
  inspector_.reset();
  FrmAbout.reset();
  if (window_) ::DestroyWindow(window_);
}

void TFrmMain::CreateControls() {
  // Creation order is tab order: "&Begin", the two views, "&About",
  // "&Close", the hidden buffer, the type.
  Label1 = Label(window_, kIdLabel1, L"File In (BINARY HEX)", ScaledRect(0, 0, 102, 13));
  Label2 = Label(window_, kIdLabel2, L"File Out (ASCII)", ScaledRect(0, 144, 72, 13));
  BtnConvert = Control(window_, kIdBtnConvert, L"BUTTON", L"&Begin",
                       WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, ScaledRect(234, 304, 143, 57));
  ReInFile = std::make_unique<LineView>(window_, kIdReInFile, views_.ReInFile,
                                        ScaledRect(0, 16, 577, 121), true);
  ReOutFile = std::make_unique<LineView>(window_, kIdReOutFile, views_.ReOutFile,
                                         ScaledRect(0, 160, 577, 121), true);
  BtnAbout = Control(window_, kIdBtnAbout, L"BUTTON", L"&About",
                     WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, ScaledRect(472, 304, 49, 33));
  BtnClose = Control(window_, kIdBtnClose, L"BUTTON", L"&Close",
                     WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, ScaledRect(528, 304, 49, 33));
  ReBuffer = std::make_unique<LineView>(window_, kIdReBuffer, views_.ReBuffer,
                                        ScaledRect(536, 360, 25, 25), false);
  rgType = Control(window_, kIdrgType, L"BUTTON", L"Anemometer Type", WS_GROUP | BS_GROUPBOX,
                   ScaledRect(16, 296, 185, 81));
  const std::vector<std::string> items = TypeSelectorItems();
  for (int index = 0; index < static_cast<int>(items.size()); ++index) {
    type_items_.push_back(Control(window_, TypeItemId(index), L"BUTTON",
                                  Widen(items[static_cast<std::size_t>(index)]).c_str(),
                                  BS_AUTORADIOBUTTON | (index == 0 ? WS_TABSTOP | WS_GROUP : 0),
                                  ScaledRect(16 + 8, 296 + 22 + 19 * index, 169, 17)));
  }
  ::SendMessageW(type_items_[0], BM_SETCHECK, BST_CHECKED, 0);
  SetFontOfChildren(window_, DesignFont());
  for (LineView* view : {ReInFile.get(), ReOutFile.get(), ReBuffer.get()})
    ::SendMessageW(view->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(ViewFont()), FALSE);
}

void TFrmMain::Show(int show_command) {
  CentreOnScreen(window_);
  ::ShowWindow(window_, show_command);
  ::UpdateWindow(window_);
  ::SetFocus(BtnConvert);
}

void TFrmMain::ConvertAtStart(const std::vector<std::wstring>& paths) {
  preset_files_ = paths;
  ::PostMessageW(window_, kConvertPreset, 0, 0);
}

const AnemometerFormat* TFrmMain::SelectedType() const {
  for (std::size_t index = 0; index < type_items_.size(); ++index) {
    if (::SendMessageW(type_items_[index], BM_GETCHECK, 0, 0) == BST_CHECKED)
      return TypeOfSelectorItem(static_cast<int>(index));
  }
  return nullptr;
}

void TFrmMain::BtnConvertClick() {
  if (converting_ || run_) return;
  if (!ConvertChosen(SelectedType())) {
    RefreshViews();
    ShowResult(result_, true);
  }
}

bool TFrmMain::ConvertChosen(const AnemometerFormat* type) {
  table_ready_ = false;
  exploration_.reset();
  exploration_error_.clear();
  // Everything a press shows starts from scratch; the configuration buffer
  // is the Zelnar reader's own.
  ReInFile->Detach();
  ReOutFile->Detach();
  views_.ReInFile.Clear();
  views_.ReOutFile.Clear();
  result_ = {};
  // The dialog opens on the type's own filter ("*.bny" for Zelnar files), on
  // "All files" otherwise, whichever entry the user picked the time before.
  const std::wstring chosen = ChooseFile(static_cast<int>(OpenDialogFilterFor(type)) + 1);
  if (chosen.empty()) return false;
  SaveLastType(TypeKey(type));
  ConversionRequest request;
  // The core takes UTF-8 paths on every platform.
  request.path = Narrow(chosen);
  request.type = type;
  Start(L"Converting " + chosen, request, true, Then::kShowConversion);
  return true;
}

void TFrmMain::ConvertFile(const std::wstring& path) {
  if (converting_ || run_) return;
  preset_choice_ = path;
  BtnConvertClick();
}

void TFrmMain::ConvertFiles(const std::vector<std::wstring>& paths) {
  if (converting_ || run_ || paths.empty()) return;
  if (paths.size() == 1) return ConvertFile(paths.front());
  std::vector<std::string> files;
  for (const std::wstring& path : paths) files.push_back(Narrow(path));
  run_type_ = SelectedType();
  run_ = std::make_unique<FileRun>(std::move(files), run_type_);
  run_index_ = 0;
  ConvertNextOfRun();
}

void TFrmMain::ConvertNextOfRun() {
  for (; run_index_ < run_->Count(); ++run_index_) {
    if (!run_->Begin(run_index_)) continue;
    preset_choice_ = Widen(run_->File(run_index_));
    if (ConvertChosen(run_type_)) return;  // Finished() goes on
  }
  const std::wstring summary = Widen(run_->SummaryText());
  run_.reset();
  ShowBox(summary, Widen(kRunSummaryCaption));
}

std::wstring TFrmMain::ChooseFile(int filter_index) {
  std::wstring chosen = preset_choice_;
  preset_choice_.clear();
  if (chosen.empty()) {
    std::vector<wchar_t> buffer(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    // Each filter's name and pattern, each ended by a null, and a null
    // after the last.
    std::wstring filters;
    for (const FileFilter& filter : OpenDialogFilters())
      filters += Widen(filter.name) + L'\0' + Widen(filter.pattern) + L'\0';
    filters += std::wstring(L"All files\0*.*\0", 14);
    dialog.lpstrFilter = filters.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(filter_index);
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = last_folder_.empty() ? nullptr : last_folder_.c_str();
    dialog.lpstrTitle = L"Select Binary File";
    // A typed name of a missing file is taken as it is.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!::GetOpenFileNameW(&dialog)) return {};
    chosen = ChosenPath(buffer);
    if (chosen.empty()) return chosen;
  }
  const std::wstring folder = FolderOf(chosen);
  if (!folder.empty() && folder != last_folder_) {
    last_folder_ = folder;
    SaveLastFolder(folder);
  }
  return chosen;
}

void TFrmMain::SaveAsCsvClick() {
  if (converting_ || !table_ready_) return;
  std::wstring proposed = Widen(OutputPathFor(table_source_, ".csv"));
  std::vector<wchar_t> buffer(32768, L'\0');
  proposed.copy(buffer.data(), std::min(proposed.size(), buffer.size() - 1));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = L"CSV files (*.csv)\0*.csv\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrTitle = L"Save as CSV";
  dialog.lpstrDefExt = L"csv";
  dialog.Flags =
      OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
  if (!::GetSaveFileNameW(&dialog)) return;
  const std::wstring chosen = ChosenPath(buffer);
  if (chosen.empty()) return;
  std::optional<TableTime> time;
  if (!TableTimeWindow(window_).Ask(time)) return;
  std::optional<TimeAxis> axis;
  if (time) {
    std::string reason;
    const std::optional<std::int64_t> start = time->start.StartOf(table_source_, reason);
    if (!start) {
      ShowError(Widen(table_source_ + ": " + reason));
      return;
    }
    axis = TimeAxis(*start, time->rate);
  }
  // The file is decoded again, for its table alone: a large one shows its
  // progress too.
  const ConversionRequest request =
      TableRequest(table_source_, table_converter_, Narrow(chosen), axis);
  Start(L"Saving the records of " + Widen(table_source_) + L" as CSV", request, false,
        Then::kShowTableFailures);
}

void TFrmMain::Start(const std::wstring& progress_text, const ConversionRequest& request,
                     bool with_views, Then then) {
  converting_ = true;
  then_ = then;
  request_ = request;
  progress_text_ = progress_text;
  cancel_ = false;
  done_ = 0;
  total_ = 0;
  {
    std::lock_guard lock(phase_mutex_);
    phase_.clear();
    phase_changed_ = false;
  }
  started_ = std::chrono::steady_clock::now();
  SetBusy(true);
  ::SetTimer(window_, kTickTimer, kTickMilliseconds, nullptr);
  ConversionViews* views = with_views ? &views_ : nullptr;
  // The inspector's record map takes the records of a conversion shown.
  mapping_ = with_views ? std::make_shared<RecordMap>(request.path) : nullptr;
  // The views read none of their lines until the worker thread has ended.
  worker_ = std::thread([this, views, sink = mapping_.get()] {
    try {
      outcome_ = Convert(request_, views, sink, this);
    } catch (const std::bad_alloc&) {
      outcome_ = {};
      outcome_.failures.emplace_back("Out of memory");
      outcome_.report = false;
    }
    ::PostMessageW(window_, kWorkerDone, 0, 0);
  });
}

bool TFrmMain::Continue(std::int64_t done, std::int64_t total) {
  done_ = done;
  total_ = total;
  return !cancel_;
}

void TFrmMain::Phase(std::string_view name) {
  std::lock_guard lock(phase_mutex_);
  phase_ = Widen(name);
  phase_changed_ = true;
}

std::wstring TFrmMain::ProgressLabel() {
  std::lock_guard lock(phase_mutex_);
  phase_changed_ = false;
  return phase_.empty() ? progress_text_ : progress_text_ + L": " + phase_;
}

void TFrmMain::Tick() {
  if (!converting_) return;
  if (!progress_) {
    if (std::chrono::steady_clock::now() - started_ < kProgressDelay) return;
    // A conversion that has run for a while shows how far it has come and
    // can be stopped; the window takes the pointer for its "Cancel".
    SetBusy(false);
    progress_ = std::make_unique<ProgressWindow>(window_, ProgressLabel(), cancel_);
  }
  bool changed;
  {
    std::lock_guard lock(phase_mutex_);
    changed = phase_changed_;
  }
  if (changed) progress_->SetText(ProgressLabel());
  progress_->SetProgress(done_, total_);
}

void TFrmMain::Finished() {
  if (!converting_) return;
  worker_.join();
  converting_ = false;
  ::KillTimer(window_, kTickTimer);
  progress_.reset();
  SetBusy(false);
  ConversionResult result = std::move(outcome_);
  outcome_ = {};
  if (then_ == Then::kShowTableFailures) {
    for (const AppError& failure : result.failures) ShowError(Widen(failure.what()));
    return;
  }
  result_ = std::move(result);
  RefreshViews();
  if (mapping_ && !result_.cancelled && result_.account.converter) {
    try {
      mapping_->Finish(result_.account);
      exploration_ = std::move(mapping_);
    } catch (const AppError& error) {
      // Said when the inspector is asked for: the conversion stands.
      exploration_error_ = Widen(error.what());
    }
  }
  mapping_.reset();
  // The records decoded can be saved as a table even when the ".log" failed.
  table_source_ = request_.path;
  table_converter_ = result_.account.converter;
  table_ready_ = result_.records > 0 && table_converter_;
  if (!run_) {
    ShowResult(result_, true);
    return;
  }
  ShowResult(result_, false);
  run_->End(run_index_, result_);
  // A cancel stops the run: the files after it are not converted.
  run_index_ = result_.cancelled ? run_->Count() : run_index_ + 1;
  ConvertNextOfRun();
}

void TFrmMain::ShowResult(const ConversionResult& result, bool report) {
  if (result.failed_attempt) ShowBox(Widen(*result.failed_attempt), L"");
  for (const AppError& failure : result.failures) ShowError(Widen(failure.what()));
  // Stopped part-way: what the views hold, and that no file was written.
  if (result.cancelled)
    ShowBox(
        L"Cancelled after " + std::to_wstring(result.records) + L" records: no .log was written.",
        L"Cancelled");
  if (!report) return;
  if (result.report) ShowBox(Widen(ReportText(result.records)), L"Finished");
  // The records of the other kind's file are likely nonsense: said after
  // the report.
  const std::string hint = KindHintText(request_.path, request_.type, result);
  if (!hint.empty()) ShowBox(Widen(hint), Widen(kKindHintCaption));
}

void TFrmMain::ShowBox(const std::wstring& text, const std::wstring& caption) {
  ::MessageBoxW(window_, text.c_str(), caption.c_str(), MB_OK);
}

void TFrmMain::ShowError(const std::wstring& text) {
  ::MessageBoxW(window_, text.c_str(), kProgramName, MB_OK | MB_ICONERROR);
}

void TFrmMain::InspectClick() {
  if (converting_) return;
  if (!exploration_error_.empty()) ShowError(exploration_error_);
  if (!exploration_) return;
  inspector_.reset();
  inspector_ = std::make_unique<InspectorWindow>(window_, exploration_);
}

void TFrmMain::BtnAboutClick() {
  if (converting_) return;
  FrmAbout->ShowModal();
}

void TFrmMain::BtnCloseClick() {
  if (converting_) return;
  ::DestroyWindow(window_);
}

void TFrmMain::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void TFrmMain::RefreshViews() {
  ReInFile->Refresh();
  ReOutFile->Refresh();
  ReBuffer->Refresh();
}

LineView* TFrmMain::ViewOf(int id) {
  switch (id) {
    case kIdReInFile:
      return ReInFile.get();
    case kIdReOutFile:
      return ReOutFile.get();
    case kIdReBuffer:
      return ReBuffer.get();
    default:
      return nullptr;
  }
}

void TFrmMain::ShowViewMenu(HWND view_window, LPARAM where) {
  LineView* view = ViewOf(::GetDlgCtrlID(view_window));
  if (!view) return;
  POINT at{GET_X_LPARAM(where), GET_Y_LPARAM(where)};
  if (where == -1) {
    // From the keyboard: at the view's corner.
    at = {0, 0};
    ::ClientToScreen(view_window, &at);
  }
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING | (view->HasSelection() ? 0 : MF_GRAYED), kMenuCopy, L"&Copy");
  ::AppendMenuW(menu, MF_STRING, kMenuSelectAll, L"Select &All");
  if (view == ReOutFile.get()) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING | (table_ready_ && !converting_ ? 0 : MF_GRAYED), kMenuSaveCsv,
                  L"&Save as CSV\u2026");
    const bool inspectable = exploration_ || !exploration_error_.empty();
    ::AppendMenuW(menu, MF_STRING | (inspectable && !converting_ ? 0 : MF_GRAYED), kMenuInspect,
                  L"&Inspect\u2026\tCtrl+I");
  }
  const UINT chosen =
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
  ::DestroyMenu(menu);
  switch (chosen) {
    case kMenuCopy:
      view->Copy();
      break;
    case kMenuSelectAll:
      view->SelectAll();
      break;
    case kMenuSaveCsv:
      SaveAsCsvClick();
      break;
    case kMenuInspect:
      InspectClick();
      break;
    default:
      break;
  }
}

LRESULT CALLBACK TFrmMain::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return RouteToOwner(window, message, wparam, lparam, &TFrmMain::window_, &TFrmMain::Handle);
}

LRESULT TFrmMain::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // "Inspect…" by Ctrl+I, or as a program that drives the window asks.
      if (LOWORD(wparam) == kIdInspect) {
        InspectClick();
        return 0;
      }
      // "Save as CSV…", as a program that drives the window asks.
      if (LOWORD(wparam) == kIdSaveCsv) {
        SaveAsCsvClick();
        return 0;
      }
      if (HIWORD(wparam) != BN_CLICKED) break;
      switch (LOWORD(wparam)) {
        case kIdBtnConvert:
          BtnConvertClick();
          return 0;
        case kIdBtnAbout:
          BtnAboutClick();
          return 0;
        case kIdBtnClose:
          BtnCloseClick();
          return 0;
        default:
          return 0;  // Esc (IDCANCEL) does nothing: the window has no cancel button
      }
    case DM_GETDEFID: {
      // Enter presses the focused button.
      HWND focus = ::GetFocus();
      for (HWND button : {BtnConvert, BtnAbout, BtnClose}) {
        if (focus == button) return MAKELRESULT(::GetDlgCtrlID(button), DC_HASDEFID);
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      LRESULT result = 0;
      if (LineView* view = ViewOf(static_cast<int>(header.idFrom));
          view && view->Notify(header, result))
        return result;
      break;
    }
    case kFitWidestMessage:
      if (LineView* view = ViewOf(static_cast<int>(wparam))) view->FitWidest();
      return 0;
    case WM_CONTEXTMENU:
      if (!converting_) ShowViewMenu(reinterpret_cast<HWND>(wparam), lparam);
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      if (control != Label1 && control != Label2) break;
      ::SetTextColor(dc, RGB(255, 0, 0));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (busy_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(wparam);
      std::vector<std::wstring> paths;
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0), L'\0');
        ::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
        if (!path.empty()) paths.push_back(std::move(path));
      }
      ::DragFinish(drop);
      // The conversion and its boxes come after the drop has ended, so that
      // the program the files came from is not kept waiting.
      if (!paths.empty() && !converting_ && !run_) {
        preset_files_ = std::move(paths);
        ::PostMessageW(window_, kConvertPreset, 0, 0);
      }
      return 0;
    }
    case kConvertPreset: {
      std::vector<std::wstring> paths = std::move(preset_files_);
      preset_files_.clear();
      if (!paths.empty()) ConvertFiles(paths);
      return 0;
    }
    case kWorkerDone:
      Finished();
      return 0;
    case WM_TIMER:
      if (wparam == kTickTimer) Tick();
      return 0;
    case WM_CLOSE:
      BtnCloseClick();
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}
