// The Win32 window program, started as the user starts it and driven
// through its window messages: each example named as its argument gives
// the .log of the command line byte for byte and shows it in the views;
// the open dialog, the About window, a missing file, "Cancel" of a long
// conversion and its progress, the type kept for the next run, the
// inspector, and the table saved with its time.
//
//   window_tests ANEMCONV_EXE ANEMCONV_CLI_EXE EXAMPLES_FOLDER [ANEMCONV_GEN_EXE]
//                [gtest options]

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "win/control_ids.h"
#include "win/explorer_ids.h"
#include "win/shown_rows.h"
#include "win/windows_api.h"

namespace {

namespace fs = std::filesystem;

std::wstring window_program;
std::wstring command_line_program;
std::wstring generator_program;  // the sample generator, when given
fs::path examples;

constexpr wchar_t kMainCaption[] = L"Tresk Anemometer Binary to ASCII Converter";
// The caption of the program's error boxes and of its progress window: the
// product's name, as the main window's.
constexpr const wchar_t* kProgramCaption = kMainCaption;
// Long enough for a program to start under an emulator; a window that
// does not come by then is a failure, not a slow run.
constexpr auto kPatience = std::chrono::seconds(60);

std::wstring FullPath(const wchar_t* path) {
  wchar_t full[MAX_PATH * 4];
  const DWORD size = ::GetFullPathNameW(path, static_cast<DWORD>(std::size(full)), full, nullptr);
  return size > 0 && size < std::size(full) ? std::wstring(full, size) : std::wstring(path);
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of a .log, without their CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::wstring Latin1(const std::string& text) { return {text.begin(), text.end()}; }

// A folder of its own under the temporary folder, removed at the end.
class WorkFolder {
 public:
  WorkFolder() {
    path_ = fs::temp_directory_path() /
            (L"anemconv-window-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
             std::to_wstring(counter_++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~WorkFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// A program started with arguments, ended at the latest when the test
// ends.
class Program {
 public:
  Program(const std::wstring& program, const std::vector<std::wstring>& arguments,
          const fs::path& folder) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) line += L" \"" + argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                folder.c_str(), &startup, &process_);
  }
  ~Program() {
    if (!started_) return;
    if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
      ::TerminateProcess(process_.hProcess, 99);
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return process_.dwProcessId; }
  HANDLE Handle() const { return process_.hProcess; }

  // The exit code, or -1 when it has not ended in time.
  long Wait() const {
    if (::WaitForSingleObject(process_.hProcess,
                              static_cast<DWORD>(std::chrono::milliseconds(kPatience).count())) !=
        WAIT_OBJECT_0)
      return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

std::wstring TextOf(HWND window) {
  wchar_t text[4096];
  const int size = ::GetWindowTextW(window, text, static_cast<int>(std::size(text)));
  return std::wstring(text, static_cast<std::size_t>(std::max(size, 0)));
}

// The text of a control of another process, which only the control itself
// knows: GetWindowText would give the text it was created with.
std::wstring ControlText(HWND control) {
  wchar_t text[4096];
  const auto size =
      ::SendMessageW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  return std::wstring(text, static_cast<std::size_t>(std::max<LRESULT>(size, 0)));
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  const int size = ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return std::wstring(name, static_cast<std::size_t>(std::max(size, 0)));
}

struct Wanted {
  DWORD process;
  const wchar_t* caption;
  const wchar_t* class_name;
  HWND found = nullptr;
};

BOOL CALLBACK Look(HWND window, LPARAM wanted_address) {
  auto& wanted = *reinterpret_cast<Wanted*>(wanted_address);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != wanted.process || !::IsWindowVisible(window)) return TRUE;
  if (wanted.caption && TextOf(window) != wanted.caption) return TRUE;
  if (wanted.class_name && ClassOf(window) != wanted.class_name) return TRUE;
  wanted.found = window;
  return FALSE;
}

// The visible top-level window of `program` with that caption (and class,
// when given), once it shows; nullptr when none does in time.
HWND WaitForWindow(const Program& program, const wchar_t* caption,
                   const wchar_t* class_name = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    Wanted wanted{program.Id(), caption, class_name};
    ::EnumWindows(Look, reinterpret_cast<LPARAM>(&wanted));
    if (wanted.found) return wanted.found;
    if (::WaitForSingleObject(program.Handle(), 20) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

// The visible top-level window of `program` with that caption now, or
// nullptr.
HWND FindWindowNow(const Program& program, const wchar_t* caption) {
  Wanted wanted{program.Id(), caption, nullptr};
  ::EnumWindows(Look, reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

// Waits until `window` is hidden or gone; false when it stays.
bool WaitUntilHidden(HWND window) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!::IsWindow(window) || !::IsWindowVisible(window)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

BOOL CALLBACK CollectText(HWND child, LPARAM text_address) {
  auto& text = *reinterpret_cast<std::wstring*>(text_address);
  if (ClassOf(child) == L"Static" && !TextOf(child).empty()) text = TextOf(child);
  return TRUE;
}

// The message a message box shows.
std::wstring BoxText(HWND box) {
  std::wstring text;
  ::EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
  return text;
}

void Press(HWND window, int id) {
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
}

// Row `index` of a list view of another process (its column `column`),
// read through a buffer of that process.
std::wstring RowText(HANDLE process, HWND view, int index, int column = 0) {
  constexpr std::size_t kChars = 4096;
  const std::size_t bytes = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
  void* remote = ::VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return L"(no buffer)";
  auto* remote_text = reinterpret_cast<wchar_t*>(static_cast<char*>(remote) + sizeof(LVITEMW));
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = remote_text;
  item.cchTextMax = static_cast<int>(kChars);
  ::WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
  const auto size = ::SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(index),
                                   reinterpret_cast<LPARAM>(remote));
  std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(size, 0)), L'\0');
  ::ReadProcessMemory(process, remote_text, text.data(), text.size() * sizeof(wchar_t), nullptr);
  ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return text;
}

int RowCount(HWND view) { return static_cast<int>(::SendMessageW(view, LVM_GETITEMCOUNT, 0, 0)); }

// Closes the main window as its "&Close" does; the program's exit code.
long Close(const Program& program, HWND main) {
  Press(main, kIdBtnClose);
  return program.Wait();
}

// A view of more lines than a list view can count says so in its last row.
TEST(ShownRows, AViewPastItsMostRowsSaysHowManyMoreThereAre) {
  EXPECT_EQ(ShownRows(5), 5);
  EXPECT_EQ(RowsNotShownText(5, 4), L"");
  EXPECT_EQ(ShownRows(kMostShownRows), kMostShownRows);
  EXPECT_EQ(RowsNotShownText(kMostShownRows, kMostShownRows - 1), L"");
  const std::int64_t lines = std::int64_t{5} << 31;
  EXPECT_EQ(ShownRows(lines), kMostShownRows);
  EXPECT_EQ(RowsNotShownText(lines, kMostShownRows - 2), L"");
  EXPECT_EQ(RowsNotShownText(lines, kMostShownRows - 1),
            L"\u2026 and " + std::to_wstring(lines - kMostShownRows + 1) +
                L" more lines, past what this view can show");
}

TEST(WindowTest, ConvertsEachExampleAsTheCommandLineDoes) {
  std::vector<fs::path> inputs;
  for (const auto& entry : fs::directory_iterator(examples)) {
    if (entry.path().extension() != L".log") inputs.push_back(entry.path());
  }
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.filename().string());
    WorkFolder cli, window;
    fs::copy_file(input, cli.Path() / input.filename());
    // A name outside every ANSI code page, as a user may give a file.
    const fs::path renamed =
        window.Path() / (L"J\u00fcrgen-\u98a8\u901f-" + input.filename().wstring());
    fs::copy_file(input, renamed);

    Program converter(command_line_program, {input.filename().wstring()}, cli.Path());
    ASSERT_TRUE(converter.Started());
    ASSERT_EQ(converter.Wait(), 0);
    const fs::path expected_log = cli.Path() / input.filename().replace_extension(L".log");
    const std::string expected = ReadBytes(expected_log);
    const std::vector<std::string> lines = Lines(expected);
    ASSERT_GE(lines.size(), 2u);

    Program program(window_program, {renamed.wstring()}, window.Path());
    ASSERT_TRUE(program.Started());
    HWND report = WaitForWindow(program, L"Finished");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(BoxText(report), L"Decoded " + std::to_wstring(lines.size() - 1) + L" records");
    HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
    ASSERT_NE(main, nullptr);
    // The output view shows the .log's lines; the input view its hex.
    HWND out = ::GetDlgItem(main, kIdReOutFile);
    ASSERT_EQ(RowCount(out), static_cast<int>(lines.size()));
    for (const std::size_t row : {std::size_t{0}, std::size_t{1}, lines.size() - 1})
      EXPECT_EQ(RowText(program.Handle(), out, static_cast<int>(row)), Latin1(lines[row]));
    HWND in = ::GetDlgItem(main, kIdReInFile);
    EXPECT_GT(RowCount(in), 0);
    EXPECT_EQ(RowText(program.Handle(), in, 0).substr(0, 3).size(), 3u);
    Press(report, IDOK);
    ASSERT_TRUE(WaitUntilHidden(report));
    EXPECT_EQ(Close(program, main), 0);

    const fs::path log = fs::path(renamed).replace_extension(L".log");
    ASSERT_TRUE(fs::exists(log));
    EXPECT_TRUE(ReadBytes(log) == expected) << "the window's .log differs from the command line's";
  }
}

// The window holds the file that it shows open; another program converts
// it all the same, into the .log that the window wrote.
TEST(WindowTest, AFileTheWindowShowsIsConvertedByAnotherProgramToo) {
  WorkFolder folder;
  const fs::path input = folder.Path() / L"vv.dat";
  fs::copy_file(examples / L"veltrane-mixed.dat", input);
  Program program(window_program, {input.wstring()}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND report = WaitForWindow(program, L"Finished");
  ASSERT_NE(report, nullptr);
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  const fs::path log = folder.Path() / L"vv.log";
  const std::string shown_log = ReadBytes(log);
  ASSERT_FALSE(shown_log.empty());

  Program converter(command_line_program, {input.filename().wstring()}, folder.Path());
  ASSERT_TRUE(converter.Started());
  EXPECT_EQ(converter.Wait(), 0);
  EXPECT_TRUE(ReadBytes(log) == shown_log) << "the command line's .log differs from the window's";
  Press(report, IDOK);
  ASSERT_TRUE(WaitUntilHidden(report));
  EXPECT_EQ(Close(program, main), 0);
}

TEST(WindowTest, OpenDialogTakesTheFilterOfTheTypeAndACancelReportsNone) {
  WorkFolder folder;
  Program program(window_program, {}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(main, kIdTypeUnknown), BM_GETCHECK, 0, 0), BST_CHECKED);
  struct Case {
    int type;
    int filter;  // zero-based entry of the dialog's list of filters
  };
  for (const Case& test :
       {Case{TypeItemId(1), 0}, Case{TypeItemId(2), 1}, Case{kIdTypeUnknown, 1}}) {
    SCOPED_TRACE(test.type);
    ::SendMessageW(::GetDlgItem(main, test.type), BM_CLICK, 0, 0);
    Press(main, kIdBtnConvert);
    HWND dialog = WaitForWindow(program, L"Select Binary File");
    ASSERT_NE(dialog, nullptr);
    // The file type list of the dialog (cmb1).
    EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog, 0x470), CB_GETCURSEL, 0, 0), test.filter);
    Press(dialog, IDCANCEL);
    HWND report = WaitForWindow(program, L"Finished");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(BoxText(report), L"Decoded 0 records");
    Press(report, IDOK);
    ASSERT_TRUE(WaitUntilHidden(report));
  }
  EXPECT_EQ(Close(program, main), 0);
}

TEST(WindowTest, AboutOpensModallyAndClosesTwice) {
  WorkFolder folder;
  Program program(window_program, {}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  HWND first = nullptr;
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    Press(main, kIdBtnAbout);
    HWND about = WaitForWindow(program, L"About", kAboutWindowClass);
    ASSERT_NE(about, nullptr);
    if (showing == 0) first = about;
    EXPECT_EQ(about, first) << "the same About window serves every showing";
    EXPECT_FALSE(::IsWindowEnabled(main)) << "the main window does not react while it is open";
    const std::wstring memo = ControlText(::GetDlgItem(about, kIdMemo1));
    EXPECT_EQ(memo.substr(0, memo.find(L"\r\n")), L"Corvel");
    EXPECT_NE(memo.find(L"\r\nVersion: 1.01-05\r\n"), std::wstring::npos);
    // Esc leaves it open; "Close" closes it.
    ::SendMessageW(about, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(::IsWindowVisible(about));
    Press(about, kIdbuClose);
    ASSERT_TRUE(WaitUntilHidden(about));
    EXPECT_TRUE(::IsWindowEnabled(main));
  }
  EXPECT_EQ(Close(program, main), 0);
}

TEST(WindowTest, MissingFileShowsTheErrorBoxThenTheReport) {
  WorkFolder folder;
  const fs::path missing = folder.Path() / L"missing.dat";
  Program program(window_program, {missing.wstring()}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND error = WaitForWindow(program, kProgramCaption, L"#32770");
  ASSERT_NE(error, nullptr);
  // The whole message, the system's reason in brackets to the end.
  const std::wstring text = BoxText(error);
  EXPECT_EQ(text.rfind(L"Cannot open file " + missing.wstring() + L" (", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with(L")")) << text;
  EXPECT_EQ(FindWindowNow(program, L"Finished"), nullptr) << "the report comes after the error";
  Press(error, IDOK);
  HWND report = WaitForWindow(program, L"Finished");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(BoxText(report), L"Decoded 0 records");
  Press(report, IDOK);
  ASSERT_TRUE(WaitUntilHidden(report));
  EXPECT_EQ(Close(program, WaitForWindow(program, kMainCaption, kMainWindowClass)), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 0);
}

TEST(WindowTest, CancelOfALongConversionKeepsTheEarlierLog) {
  WorkFolder folder;
  // A long file that takes no room: a conversion of it runs far longer
  // than the second after which the progress window shows.
  const fs::path input = folder.Path() / L"long.dat";
  HANDLE file = ::CreateFileW(input.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER size;
  size.QuadPart = std::int64_t{64} << 30;
  ASSERT_TRUE(::SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(file));
  ::CloseHandle(file);
  const std::string earlier = "an earlier conversion's lines\r\n";
  WriteBytes(folder.Path() / L"long.log", earlier);

  Program program(window_program, {input.wstring()}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND progress = WaitForWindow(program, kProgramCaption, kProgressWindowClass);
  ASSERT_NE(progress, nullptr);
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(::IsWindowEnabled(main)) << "the main window waits while the progress shows";
  // It names the phase under way.
  wchar_t said[512] = {};
  ::GetDlgItemTextW(progress, kIdProgressText, said, 512);
  EXPECT_TRUE(std::wstring(said).ends_with(L"long.dat: looking for Veltrane messages")) << said;
  // Beside the bar, the whole percent that it shows (of 1000 steps), read
  // while the bar stands still.
  HWND bar = ::GetDlgItem(progress, kIdProgressBar);
  LRESULT position = -1;
  std::wstring percent;
  for (int tries = 0; tries < 100 && position != ::SendMessageW(bar, PBM_GETPOS, 0, 0); ++tries) {
    position = ::SendMessageW(bar, PBM_GETPOS, 0, 0);
    percent = ControlText(::GetDlgItem(progress, kIdProgressPercent));
  }
  EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 1000);
  EXPECT_EQ(percent, std::to_wstring(position / 10) + L"%");
  Press(progress, kIdProgressCancel);
  // Not the report of a conversion that ran to its end.
  HWND report = WaitForWindow(program, L"Cancelled");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(BoxText(report), L"Cancelled after 0 records: no .log was written.");
  // Stopped part-way: the input view holds the file's hex all the same.
  EXPECT_GT(RowCount(::GetDlgItem(main, kIdReInFile)), 0);
  EXPECT_EQ(RowCount(::GetDlgItem(main, kIdReOutFile)), 0);
  Press(report, IDOK);
  ASSERT_TRUE(WaitUntilHidden(report));
  EXPECT_EQ(Close(program, main), 0);
  EXPECT_EQ(ReadBytes(folder.Path() / L"long.log"), earlier);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2);
}

// The lines of a box's text.
std::vector<std::wstring> BoxLines(HWND box) {
  std::vector<std::wstring> lines;
  const std::wstring text = BoxText(box);
  std::size_t start = 0;
  for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  for (std::wstring& line : lines)
    if (!line.empty() && line.back() == L'\r') line.pop_back();
  return lines;
}

// The records that the command line decodes of `input` (a copy in a
// folder of its own).
int CliRecords(const fs::path& input) {
  WorkFolder folder;
  fs::copy_file(input, folder.Path() / input.filename());
  Program converter(command_line_program, {input.filename().wstring()}, folder.Path());
  if (!converter.Started() || converter.Wait() != 0) return -1;
  return static_cast<int>(
             Lines(ReadBytes(folder.Path() / input.filename().replace_extension(L".log"))).size()) -
         1;
}

// Explorer names each file dropped on the program: each is converted in
// turn, the error box of one does not stop the others, and one box at the
// end says what each gave, with no report box of its own before.
TEST(WindowTest, ConvertsEachFileNamedAndListsWhatEachGave) {
  WorkFolder folder;
  fs::copy_file(examples / L"veltrane-mixed.dat", folder.Path() / L"run1.dat");
  fs::copy_file(examples / L"zelnar-uvw.bny", folder.Path() / L"run2.bny");
  const int first = CliRecords(folder.Path() / L"run1.dat");
  const int last = CliRecords(folder.Path() / L"run2.bny");
  ASSERT_GT(first, 0);
  ASSERT_GT(last, 0);
  const fs::path missing = folder.Path() / L"missing.dat";
  Program program(window_program,
                  {(folder.Path() / L"run1.dat").wstring(), missing.wstring(),
                   (folder.Path() / L"run2.bny").wstring()},
                  folder.Path());
  ASSERT_TRUE(program.Started());
  HWND error = WaitForWindow(program, kProgramCaption, L"#32770");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(BoxText(error).rfind(L"Cannot open file " + missing.wstring(), 0), 0u);
  EXPECT_EQ(FindWindowNow(program, L"Finished"), nullptr);
  Press(error, IDOK);
  HWND summary = WaitForWindow(program, L"Finished");
  ASSERT_NE(summary, nullptr);
  const std::vector<std::wstring> lines = BoxLines(summary);
  ASSERT_EQ(lines.size(), 3u) << BoxText(summary);
  EXPECT_EQ(lines[0], L"run1.dat: Decoded " + std::to_wstring(first) + L" records");
  EXPECT_EQ(lines[1].rfind(L"missing.dat: Cannot open file " + missing.wstring(), 0), 0u);
  EXPECT_TRUE(lines[1].ends_with(L"; Decoded 0 records")) << lines[1];
  EXPECT_EQ(lines[2], L"run2.bny: Decoded " + std::to_wstring(last) + L" records");
  // The views show the last file.
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(RowCount(::GetDlgItem(main, kIdReOutFile)), last + 1);
  Press(summary, IDOK);
  ASSERT_TRUE(WaitUntilHidden(summary));
  EXPECT_EQ(Close(program, main), 0);
  EXPECT_EQ(Lines(ReadBytes(folder.Path() / L"run1.log")).size(), first + 1u);
  EXPECT_EQ(Lines(ReadBytes(folder.Path() / L"run2.log")).size(), last + 1u);
}

// Files of a run whose outputs meet: none is written over another output
// of the run or over a file of it.
TEST(WindowTest, FilesWhoseOutputsMeetKeepTheirData) {
  struct Case {
    const wchar_t* name;
    std::vector<std::pair<std::wstring, std::wstring>> files;  // name, example (empty: empty)
    std::vector<std::wstring> summary;                         // "%" stands for the folder
    std::wstring log;   // holds the .log of the file converted last
    std::wstring last;  // that file's example
  };
  const std::vector<Case> cases = {
      {L"two files of one .log",
       {{L"run1.bny", L"zelnar-uvw.bny"}, {L"run1.dat", L"veltrane-mixed.dat"}},
       {L"run1.bny: Decoded %d records",
        L"run1.dat: not converted (its output %\\run1.log is that of an earlier file)"},
       L"run1.log",
       L"zelnar-uvw.bny"},
      {L"an earlier .log among the files",
       {{L"run1.log", L""}, {L"run1.dat", L"veltrane-mixed.dat"}},
       {L"run1.log: skipped (it is the .log of %\\run1.dat)", L"run1.dat: Decoded %d records"},
       L"run1.log",
       L"veltrane-mixed.dat"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.name, test.name + std::wcslen(test.name)));
    WorkFolder folder;
    std::vector<std::wstring> arguments;
    for (const auto& [name, example] : test.files) {
      if (example.empty())
        WriteBytes(folder.Path() / name, "");
      else
        fs::copy_file(examples / example, folder.Path() / name);
      arguments.push_back((folder.Path() / name).wstring());
    }
    const int records = CliRecords(examples / test.last);
    ASSERT_GT(records, 0);
    Program program(window_program, arguments, folder.Path());
    ASSERT_TRUE(program.Started());
    HWND summary = WaitForWindow(program, L"Finished");
    ASSERT_NE(summary, nullptr);
    std::vector<std::wstring> expected;
    for (std::wstring line : test.summary) {
      if (const auto at = line.find(L"%d"); at != std::wstring::npos)
        line.replace(at, 2, std::to_wstring(records));
      if (const auto at = line.find(L'%'); at != std::wstring::npos)
        line.replace(at, 1, folder.Path().wstring());
      expected.push_back(line);
    }
    EXPECT_EQ(BoxLines(summary), expected);
    Press(summary, IDOK);
    ASSERT_TRUE(WaitUntilHidden(summary));
    EXPECT_EQ(Close(program, WaitForWindow(program, kMainCaption, kMainWindowClass)), 0);
    EXPECT_EQ(Lines(ReadBytes(folder.Path() / test.log)).size(), records + 1u);
    for (const auto& [name, example] : test.files) {
      if (!example.empty()) {
        EXPECT_TRUE(ReadBytes(folder.Path() / name) == ReadBytes(examples / example));
      }
    }
  }
}

// Chooses `path` in the open dialog after "&Begin" with the type `type`.
bool ConvertChosen(const Program& program, HWND main, int type, const fs::path& path) {
  ::SendMessageW(::GetDlgItem(main, type), BM_CLICK, 0, 0);
  Press(main, kIdBtnConvert);
  HWND dialog = WaitForWindow(program, L"Select Binary File");
  if (!dialog) return false;
  // The file name field: a combo box (cmb13) or an edit (edt1).
  HWND name = ::GetDlgItem(dialog, 0x47c);
  if (!name) name = ::GetDlgItem(dialog, 0x480);
  if (!name) return false;
  ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.wstring().c_str()));
  Press(dialog, IDOK);
  return true;
}

// A file read as the type chosen whose first bytes show the other kind:
// converted as asked, and after the report a box names the type to choose.
TEST(WindowTest, HintsAtTheOtherTypeAfterTheReport) {
  struct Case {
    int type;
    const wchar_t* example;
    const wchar_t* hint;  // empty: none
  };
  const Case cases[] = {
      {TypeItemId(2), L"zelnar-uvw.bny",
       L"No Veltrane message found: zelnar-uvw.bny begins with a Zelnar configuration header. "
       L"Choose \"Zelnar\" and convert it again."},
      {TypeItemId(1), L"veltrane-analogue.dat",
       L"veltrane-analogue.dat looks like Veltrane messages, not Zelnar records: choose "
       L"\"Veltrane\" and convert it again."},
      {TypeItemId(1), L"zelnar-uvw.bny", L""},
  };
  WorkFolder folder;
  Program program(window_program, {}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  for (const Case& test : cases) {
    SCOPED_TRACE(fs::path(test.example).string());
    const fs::path input = folder.Path() / test.example;
    if (!fs::exists(input)) fs::copy_file(examples / test.example, input);
    ASSERT_TRUE(ConvertChosen(program, main, test.type, input));
    HWND report = WaitForWindow(program, L"Finished");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(BoxText(report).rfind(L"Decoded ", 0), 0u);
    EXPECT_EQ(FindWindowNow(program, L"Anemometer Type"), nullptr) << "the hint follows the report";
    Press(report, IDOK);
    ASSERT_TRUE(WaitUntilHidden(report));
    if (*test.hint) {
      HWND hint = WaitForWindow(program, L"Anemometer Type", L"#32770");
      ASSERT_NE(hint, nullptr);
      EXPECT_EQ(BoxText(hint), test.hint);
      Press(hint, IDOK);
      ASSERT_TRUE(WaitUntilHidden(hint));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_EQ(FindWindowNow(program, L"Anemometer Type"), nullptr);
    }
  }
  EXPECT_EQ(Close(program, main), 0);
}

// The inspector of the file converted last, opened as Ctrl+I opens it.
HWND Inspect(const Program& program, HWND main, const std::wstring& name) {
  ::PostMessageW(main, WM_COMMAND, MAKEWPARAM(kIdInspect, 1), 0);
  return WaitForWindow(program, (L"Inspect " + name + L" - " + kMainCaption).c_str(),
                       kInspectorWindowClass);
}

// The row selected in a list view, or -1.
int SelectedRow(HWND view) {
  return static_cast<int>(
      ::SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Selects row `row` of a list view of another process, as a click does.
void SelectRow(HANDLE process, HWND view, int row) {
  void* remote = ::VirtualAllocEx(process, nullptr, sizeof(LVITEMW), MEM_COMMIT, PAGE_READWRITE);
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  ::WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
  ::SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(remote));
  ::VirtualFreeEx(process, remote, 0, MEM_RELEASE);
}

// The bytes the hex pane highlights: the first and their count.
std::pair<long long, long long> Highlight(HWND hex) {
  return {static_cast<long long>(::SendMessageW(hex, kHexGetHighlight, 0, 0)),
          static_cast<long long>(::SendMessageW(hex, kHexGetHighlight, 1, 0))};
}

// Waits until `done` holds; false when it does not in time.
template <class Done>
bool WaitUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void Click(HWND window, int x, int y) {
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  ::PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// Answers the "Go to" question of `title` with `answer`.
bool Answer(const Program& program, const wchar_t* title, const wchar_t* answer) {
  HWND question = WaitForWindow(program, title, kQuestionWindowClass);
  if (!question) return false;
  ::SendMessageW(::GetDlgItem(question, kIdQuestionAnswer), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(answer));
  Press(question, IDOK);
  return WaitUntilHidden(question);
}

// Records tied to their bytes both ways, "Go to offset…", and a click on
// the plot; once the file has changed, the status line says so alone.
TEST(InspectorTest, TiesTheRecordsToTheirBytesOfTheFileConvertedLast) {
  WorkFolder folder;
  const fs::path input = folder.Path() / L"inspect.dat";
  fs::copy_file(examples / L"veltrane-mixed.dat", input);
  Program program(window_program, {input.wstring()}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND report = WaitForWindow(program, L"Finished");
  ASSERT_NE(report, nullptr);
  // "Decoded N records": a row each.
  const int records = std::stoi(BoxText(report).substr(8));
  ASSERT_GT(records, 5);
  Press(report, IDOK);
  ASSERT_TRUE(WaitUntilHidden(report));
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  HWND inspector = Inspect(program, main, L"inspect.dat");
  ASSERT_NE(inspector, nullptr);
  HWND table = ::GetDlgItem(inspector, kIdInspectorRecords);
  HWND hex = ::GetDlgItem(inspector, kIdInspectorHex);
  HWND status = ::GetDlgItem(inspector, kIdInspectorStatus);
  const HANDLE process = program.Handle();
  ASSERT_EQ(RowCount(table), records);
  // Opened on record 0, at the file's start.
  EXPECT_EQ(RowText(process, table, 0, 1), L"0");
  EXPECT_EQ(SelectedRow(table), 0);
  EXPECT_EQ(Highlight(hex).first, 0);

  // A record selected: its bytes, from its offset to the next record's.
  const long long offset = std::stoll(RowText(process, table, 2, 1));
  const long long next = std::stoll(RowText(process, table, 3, 1));
  SelectRow(process, table, 2);
  ASSERT_TRUE(WaitUntil([&] { return Highlight(hex).first == offset; }));
  EXPECT_EQ(Highlight(hex).second, next - offset);
  EXPECT_EQ(ControlText(status).rfind(L"Record 2: " + std::to_wstring(next - offset) +
                                          L" bytes at offset " + std::to_wstring(offset),
                                      0),
            0u)
      << ControlText(status);

  // A byte clicked: its record.
  const LRESULT point = ::SendMessageW(hex, kHexPointOfByte, static_cast<WPARAM>(next + 1), 0);
  ASSERT_NE(point, -1);
  Click(hex, LOWORD(point), HIWORD(point));
  ASSERT_TRUE(WaitUntil([&] { return SelectedRow(table) == 3; }));
  EXPECT_EQ(Highlight(hex).first, next);
  EXPECT_EQ(
      ControlText(status), L"Byte " + std::to_wstring(next + 1) + L" (0x" + [&] {
        wchar_t digits[32];
        std::swprintf(digits, 32, L"%llX", next + 1);
        return std::wstring(digits);
      }() + L") is in record 3.");

  // "Go to offset…" in hex: the record that holds the byte.
  const long long last = std::stoll(RowText(process, table, records - 1, 1));
  Press(inspector, kIdBtnGoToOffset);
  wchar_t answer[32];
  std::swprintf(answer, 32, L"0x%llx", last);
  ASSERT_TRUE(Answer(program, L"Go to offset", answer));
  ASSERT_TRUE(WaitUntil([&] { return SelectedRow(table) == records - 1; }));
  EXPECT_EQ(Highlight(hex).first, last);

  // A click on the plot: the record under it, its bytes highlighted.
  HWND plot = ::GetDlgItem(inspector, kIdInspectorPlot);
  RECT area;
  ::GetClientRect(plot, &area);
  Click(plot, area.right / 2, area.bottom / 3);
  ASSERT_TRUE(WaitUntil([&] { return SelectedRow(table) != records - 1; }));
  const int chosen = SelectedRow(table);
  ASSERT_GT(chosen, 0);
  EXPECT_EQ(std::to_wstring(Highlight(hex).first), RowText(process, table, chosen, 1));

  // The file changed since: nothing of it shows any more.
  std::ofstream(input, std::ios::binary | std::ios::app) << "more";
  Click(hex, LOWORD(point), HIWORD(point));
  ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(hex); }));
  EXPECT_EQ(ControlText(status),
            L"inspect.dat has changed since it was converted: convert it again");
  EXPECT_FALSE(::IsWindowVisible(table));
  EXPECT_EQ(Close(program, main), 0);
}

// A file of damaged records: its stretches outside the records listed,
// and stepped through from the record chosen.
TEST(InspectorTest, ListsAndStepsThroughTheDamagedStretches) {
  ASSERT_FALSE(generator_program.empty()) << "the sample generator is not given";
  WorkFolder folder;
  const fs::path input = folder.Path() / L"damaged.bny";
  Program generator(
      generator_program,
      {L"zelnar", L"--size", L"3000", L"--seed", L"7", L"--ba-rate", L"0", L"--tail", L"record",
       L"--damage", L"burst@10", L"--damage", L"cut@30", input.filename().wstring()},
      folder.Path());
  ASSERT_TRUE(generator.Started());
  ASSERT_EQ(generator.Wait(), 0);
  Program program(window_program, {input.wstring()}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND report = WaitForWindow(program, L"Finished");
  ASSERT_NE(report, nullptr);
  Press(report, IDOK);
  ASSERT_TRUE(WaitUntilHidden(report));
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  HWND inspector = Inspect(program, main, L"damaged.bny");
  ASSERT_NE(inspector, nullptr);
  const HANDLE process = program.Handle();
  HWND stretches = ::GetDlgItem(inspector, kIdInspectorStretches);
  HWND hex = ::GetDlgItem(inspector, kIdInspectorHex);
  // The header, then what the damage left outside the records.
  ASSERT_GE(RowCount(stretches), 3);
  EXPECT_EQ(RowText(process, stretches, 0, 1), L"0");
  EXPECT_EQ(RowText(process, stretches, 0, 3), L"configuration header");
  for (int row = 1; row < RowCount(stretches); ++row)
    EXPECT_NE(RowText(process, stretches, row, 3), L"") << row;
  // From record 0: the stretch after it, the next, and back.
  auto stretch = [&](int row) {
    return std::pair<long long, long long>{std::stoll(RowText(process, stretches, row, 1)),
                                           std::stoll(RowText(process, stretches, row, 2))};
  };
  for (const auto& [button, row] :
       {std::pair{kIdBtnNextStretch, 1}, std::pair{kIdBtnNextStretch, 2},
        std::pair{kIdBtnPreviousStretch, 1}}) {
    SCOPED_TRACE(row);
    Press(inspector, button);
    ASSERT_TRUE(WaitUntil([&] { return SelectedRow(stretches) == row; }));
    EXPECT_EQ(Highlight(hex), stretch(row));
  }
  EXPECT_EQ(SelectedRow(::GetDlgItem(inspector, kIdInspectorRecords)), -1);
  EXPECT_EQ(Close(program, main), 0);
}

// "Save as CSV…" asks for the time column after the file: a rate that
// cannot be read is told in the window, which stays; the table with the
// time read from the file's name is the command line's.
TEST(WindowTest, SavesTheTableWithTheTimeOfItsRecords) {
  WorkFolder cli, folder;
  const fs::path input = folder.Path() / L"tower_20260601_120000.dat";
  fs::copy_file(examples / L"veltrane-mixed.dat", input);
  fs::copy_file(input, cli.Path() / input.filename());
  Program converter(
      command_line_program,
      {L"--csv", L"--rate", L"12.5", L"--start", L"name:%Y%m%d_%H%M%S", input.filename().wstring()},
      cli.Path());
  ASSERT_TRUE(converter.Started());
  ASSERT_EQ(converter.Wait(), 0);
  const std::string expected = ReadBytes(cli.Path() / L"tower_20260601_120000.csv");
  ASSERT_EQ(expected.rfind("time,record,offset,", 0), 0u);

  Program program(window_program, {input.wstring()}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND report = WaitForWindow(program, L"Finished");
  ASSERT_NE(report, nullptr);
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  Press(report, IDOK);
  ASSERT_TRUE(WaitUntilHidden(report));

  ::PostMessageW(main, WM_COMMAND, MAKEWPARAM(kIdSaveCsv, 0), 0);
  HWND save = WaitForWindow(program, L"Save as CSV");
  ASSERT_NE(save, nullptr);
  const fs::path chosen = folder.Path() / L"chosen.csv";
  // The file name box: a combo box (cmb13) in the explorer-style dialog.
  HWND name = ::GetDlgItem(save, 0x47c);
  if (!name) name = ::GetDlgItem(save, 0x480);
  ASSERT_NE(name, nullptr);
  ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
  Press(save, IDOK);

  HWND time = WaitForWindow(program, L"Time column", kTableTimeWindowClass);
  ASSERT_NE(time, nullptr);
  EXPECT_FALSE(::IsWindowEnabled(main));
  ::SendMessageW(::GetDlgItem(time, kIdChkTime), BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageW(::GetDlgItem(time, kIdEdtRate), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"fast"));
  ::SendMessageW(::GetDlgItem(time, kIdEdtStart), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"name:%Y%m%d_%H%M%S"));
  ::SendMessageW(time, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_TRUE(::IsWindowVisible(time));
  EXPECT_NE(ControlText(::GetDlgItem(time, kIdLblTimeError)).find(L"\"fast\""), std::wstring::npos);
  ::SendMessageW(::GetDlgItem(time, kIdEdtRate), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"12.5"));
  Press(time, IDOK);
  ASSERT_TRUE(WaitUntilHidden(time));

  // The table takes its place whole once written.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!fs::exists(chosen) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(ReadBytes(chosen) == expected)
      << "the window's table differs from the command line's";
  EXPECT_FALSE(fs::exists(folder.Path() / L"tower_20260601_120000.csv"));
  EXPECT_EQ(Close(program, main), 0);
}

// The type selected in the main window's type selector.
int CheckedType(HWND main) {
  for (int index = 0; index < 3; ++index) {
    if (::SendMessageW(::GetDlgItem(main, TypeItemId(index)), BM_GETCHECK, 0, 0) == BST_CHECKED)
      return TypeItemId(index);
  }
  return 0;
}

// The type of the file chosen last is kept with its folder: the window
// starts with it selected the next time.
TEST(WindowTest, StartsWithTheTypeOfTheFileChosenLast) {
  WorkFolder folder;
  const fs::path input = folder.Path() / L"run1.bny";
  fs::copy_file(examples / L"zelnar-uvw.bny", input);
  {
    Program program(window_program, {}, folder.Path());
    ASSERT_TRUE(program.Started());
    HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CheckedType(main), kIdTypeUnknown);
    ASSERT_TRUE(ConvertChosen(program, main, TypeItemId(1), input));
    HWND report = WaitForWindow(program, L"Finished");
    ASSERT_NE(report, nullptr);
    Press(report, IDOK);
    ASSERT_TRUE(WaitUntilHidden(report));
    EXPECT_EQ(Close(program, main), 0);
  }
  Program program(window_program, {}, folder.Path());
  ASSERT_TRUE(program.Started());
  HWND main = WaitForWindow(program, kMainCaption, kMainWindowClass);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CheckedType(main), TypeItemId(1));
  EXPECT_EQ(Close(program, main), 0);
}

// Each test starts as a user who has chosen nothing yet: the window keeps
// the folder and the type chosen last for the next run.
class ForgetsTheLastChoice : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\anemconv");
  }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetsTheLastChoice);
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: window_tests ANEMCONV_EXE ANEMCONV_CLI_EXE EXAMPLES_FOLDER "
                 "[ANEMCONV_GEN_EXE]\n");
    return 2;
  }
  window_program = FullPath(argv[1]);
  command_line_program = FullPath(argv[2]);
  examples = FullPath(argv[3]);
  if (argc == 5) generator_program = FullPath(argv[4]);
  return RUN_ALL_TESTS();
}
