/*
 * Puts one file on screen as hex, two tables and a plot, and keeps the four in step. Clicks on the
 * buttons, tables, hex and plot arrive in Handle, which passes the choice to inspection_ and gives
 * the answer to Show. Show carries that answer back to the panes, so no pane updates another
 * directly. The constructor makes the controls without sizes; Layout places them then, and at each
 * WM_SIZE once the last control exists.
 */
#include "win/explorer_window.h"

#include <algorithm>

#include "common/viewed_file.h"
#include "exploration/record_map.h"
#include "explorer_view/explorer_tables.h"
#include "win/design.h"
#include "win/explorer_ids.h"
#include "win/hex_pane.h"
#include "win/message_loop.h"
#include "win/owned_window.h"
#include "win/question.h"
#include "win/table_view.h"
#include "win/wide_text.h"
#include "win/wind_plot.h"

namespace {

// Designed lengths, at 96 dots per inch.
constexpr int kGap = 6;
constexpr int kButtonHeight = 23;
constexpr int kStatusHeight = 16;

}  // namespace

// inspection_ has to be declared before file_: `map` is moved from by the time file_ is built, so
// the path and stamp come from inspection_.Map(). It is also declared before the panes and so
// destroyed after them, which keeps the RecordMap they refer to alive.
InspectorWindow::InspectorWindow(HWND owner, std::shared_ptr<const RecordMap> map)
    : inspection_(std::move(map)),
      file_(std::make_shared<ViewedFile>(inspection_.Map().Path(), inspection_.Map().Stamp())) {
  // A function-local static, so the class is registered at the first construction and later
  // windows reuse it.
  static const bool registered = [] {
    RegisterWindowClass(kInspectorWindowClass, WindowProc);
    return true;
  }();
  (void)registered;
  const RecordMap& records = inspection_.Map();
  // The handle returned by CreateWindowExW is not taken. `this` goes along as the creation
  // parameter, and window_, which WindowProc names to RouteToOwner, has to be set when the call
  // returns, since the controls below take it as their parent.
  const std::wstring title = Widen(inspection_.Title(Narrow(kProgramName)));
  ::CreateWindowExW(WS_EX_CONTROLPARENT, kInspectorWindowClass, title.c_str(),
                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                    owner, nullptr, ::GetModuleHandleW(nullptr), this);
  const wchar_t* names[] = {L"Go to &offset\u2026", L"Go to &record\u2026", L"&Previous damage",
                            L"&Next damage"};
  // In the same order as `names`: entry i of both makes button i, and Layout places the buttons
  // from left to right in this order.
  const int ids[] = {kIdBtnGoToOffset, kIdBtnGoToRecord, kIdBtnPreviousStretch, kIdBtnNextStretch};
  for (int i = 0; i < 4; ++i)
    buttons_[i] = Control(window_, ids[i], L"BUTTON", names[i],
                          WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, {0, 0, 0, 0});
  summary_ = Control(window_, kIdInspectorSummary, L"STATIC", Widen(inspection_.Summary()).c_str(),
                     SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, {0, 0, 0, 0});
  hex_ = std::make_unique<HexPane>(window_, kIdInspectorHex, file_, records.FileBytes(),
                                   records.Damage());
  records_ = std::make_unique<TableView>(window_, kIdInspectorRecords, RecordColumns(records),
                                         records.Records(),
                                         [&records](std::int64_t first, std::int64_t count) {
                                           return RecordRows(records, first, count);
                                         });
  stretches_ = std::make_unique<TableView>(window_, kIdInspectorStretches, StretchColumns(),
                                           records.Damage().Count(),
                                           [&records](std::int64_t first, std::int64_t count) {
                                             return StretchRows(records, first, count);
                                           });
  plot_ = std::make_unique<WindPlot>(window_, kIdInspectorPlot, records);
  // This must stay the last control made. WM_SIZE takes a non-null status_ as the sign that the
  // hex, both tables and the plot exist, and Layout dereferences them.
  status_ = Control(window_, kIdInspectorStatus, L"STATIC", L"",
                    SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, {0, 0, 0, 0});
  for (HWND control : buttons_)
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DesignFont()), FALSE);
  for (HWND control : {summary_, status_})
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DesignFont()), FALSE);
  HandleKeysAsDialog(window_);

  // As wide as the hex and a records table beside it, over the owner.
  SetClientSize(window_, {std::max(hex_->FullWidth() + Scaled(560), Scaled(1000)), Scaled(700)});
  CentreOnScreen(window_);
  // The controls were made with empty rectangles, so they are placed here even if SetClientSize
  // brought no WM_SIZE.
  Layout();
  Show(inspection_.Open());
  ::ShowWindow(window_, SW_SHOW);
  ::SetFocus(records_->Handle());
}

InspectorWindow::~InspectorWindow() {
  // This runs before the members are destroyed, so messages sent while the window goes down still
  // find the panes.
  if (window_) ::DestroyWindow(window_);
}

// Works inward from the edges: buttons above, status line below, the rest halved between two rows
// of panes. At 96 dots per inch a client area of 1000 by 700 gives top 35 and status_top 678, so
// panes is 637, upper 318, lower_top 359 and lower 313: the gap between the rows comes out of the
// lower one. Across, width is 988, of which the hex gets at most 658 and the stretches 329.
void InspectorWindow::Layout() {
  RECT client;
  ::GetClientRect(window_, &client);
  const int gap = Scaled(kGap);
  const int width = client.right - 2 * gap;
  int x = gap;
  for (HWND button : buttons_) {
    wchar_t text[64];
    const int length = ::GetWindowTextW(button, text, 64);
    HDC dc = ::GetDC(button);
    // A fresh DC has the system font selected, so without this the text would be measured in
    // another font than the button draws with.
    HGDIOBJ old = ::SelectObject(dc, DesignFont());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text, length, &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(button, dc);
    const int button_width = size.cx + Scaled(20);
    ::MoveWindow(button, x, gap, button_width, Scaled(kButtonHeight), TRUE);
    x += button_width + gap;
  }
  ::MoveWindow(summary_, x + gap, gap + Scaled(5), std::max<int>(0, client.right - x - 2 * gap),
               Scaled(kStatusHeight), TRUE);
  const int top = gap + Scaled(kButtonHeight) + gap;
  const int status_top = client.bottom - gap - Scaled(kStatusHeight);
  // The clamps to zero, here and below, keep a small window from giving MoveWindow negative sizes.
  const int panes = std::max(0, status_top - gap - top);
  // The hex and the records above, the stretches and the plot below.
  const int upper = panes / 2;
  const int lower_top = top + upper + gap;
  const int lower = std::max(0, status_top - gap - lower_top);
  const int hex_width = std::min(hex_->FullWidth(), width * 2 / 3);
  ::MoveWindow(hex_->Handle(), gap, top, hex_width, upper, TRUE);
  ::MoveWindow(records_->Handle(), gap + hex_width + gap, top, std::max(0, width - hex_width - gap),
               upper, TRUE);
  const int stretches_width = std::min(Scaled(380), width / 3);
  ::MoveWindow(stretches_->Handle(), gap, lower_top, stretches_width, lower, TRUE);
  ::MoveWindow(plot_->Handle(), gap + stretches_width + gap, lower_top,
               std::max(0, width - stretches_width - gap), lower, TRUE);
  ::MoveWindow(status_, gap, status_top, width, Scaled(kStatusHeight), TRUE);
}

// kNothing leaves even the status line as it was. Other values update that line first; then
// kChanged hides the rest, and only kChoice moves the panes.
void InspectorWindow::Show(Inspection::Shown shown) {
  if (shown == Inspection::Shown::kNothing) return;
  ::SetWindowTextW(status_, Widen(inspection_.Status()).c_str());
  if (shown == Inspection::Shown::kChanged) {
    for (HWND control : buttons_) ::ShowWindow(control, SW_HIDE);
    for (HWND control :
         {summary_, hex_->Handle(), records_->Handle(), stretches_->Handle(), plot_->Handle()})
      ::ShowWindow(control, SW_HIDE);
    return;
  }
  if (shown != Inspection::Shown::kChoice) return;
  records_->SetCurrent(inspection_.Record());
  stretches_->SetCurrent(inspection_.Stretch());
  hex_->Highlight(inspection_.HighlightOffset(), inspection_.HighlightLength());
  // This has to follow Highlight, which may scroll to the first byte of the span: the later call
  // decides which row ends up in sight.
  if (inspection_.ShownByte() >= 0) hex_->ShowByte(inspection_.ShownByte());
  // With no record chosen Record() is negative, and the plot keeps the record it had.
  if (inspection_.Record() >= 0) plot_->SetCurrent(inspection_.Record());
}

void InspectorWindow::GoToOffsetClick() {
  const auto answer = AskText(window_, L"Go to offset", Widen(inspection_.OffsetQuestion()),
                              Widen(inspection_.ProposedOffset()));
  // Without an answer nothing changes. The text is passed on as typed, for the inspection to
  // interpret.
  if (answer) Show(inspection_.GoToOffset(Narrow(*answer)));
}

void InspectorWindow::GoToRecordClick() {
  const auto answer = AskText(window_, L"Go to record", Widen(inspection_.RecordQuestion()),
                              Widen(inspection_.ProposedRecord()));
  if (answer) Show(inspection_.GoToRecord(Narrow(*answer)));
}

LRESULT CALLBACK InspectorWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  return RouteToOwner(window, message, wparam, lparam, &InspectorWindow::window_,
                      &InspectorWindow::Handle);
}

LRESULT InspectorWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // BN_CLICKED is 0, which is also the high word of the IDCANCEL command that dialog key
      // handling sends for Esc, so Esc passes this test.
      if (HIWORD(wparam) != BN_CLICKED) break;
      switch (LOWORD(wparam)) {
        case kIdBtnGoToOffset:
          GoToOffsetClick();
          return 0;
        case kIdBtnGoToRecord:
          GoToRecordClick();
          return 0;
        case kIdBtnPreviousStretch:
          Show(inspection_.PreviousStretch());
          return 0;
        case kIdBtnNextStretch:
          Show(inspection_.NextStretch());
          return 0;
        case IDCANCEL:  // Esc closes the window
          ::DestroyWindow(window_);
          return 0;
        default:
          return 0;
      }
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lparam);
      LRESULT result = 0;
      // A table pointer is still null while that table is being constructed, and its list may
      // already send notifications then. A notification that neither table handles goes on to
      // DefWindowProcW.
      for (TableView* table : {records_.get(), stretches_.get()})
        if (table && header.hwndFrom == table->Handle() && table->Notify(header, result))
          return result;
      break;
    }
    case kTableRowChosen:
      // wparam is the id of the table that sent the message, lparam the row chosen in it.
      if (static_cast<int>(wparam) == kIdInspectorRecords)
        Show(inspection_.SelectRecord(static_cast<std::int64_t>(lparam)));
      else
        Show(inspection_.SelectStretch(static_cast<std::int64_t>(lparam)));
      return 0;
    case kHexByteClicked:
      Show(inspection_.SelectByte(static_cast<std::int64_t>(lparam)));
      return 0;
    case kPlotRecordChosen:
      Show(inspection_.SelectRecord(static_cast<std::int64_t>(lparam)));
      return 0;
    case WM_SIZE:
      if (status_) Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      auto& limits = *reinterpret_cast<MINMAXINFO*>(lparam);
      // The limit is for the whole window, frame and caption included, so the client area can get
      // smaller than this.
      limits.ptMinTrackSize = {Scaled(640), Scaled(400)};
      return 0;
    }
    case WM_CLOSE:
      ::DestroyWindow(window_);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}
