#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/draft_name.h"
#include "common/os_file.h"
#include "common/wide_path.h"

namespace os_file {

namespace {

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// The reason of the calling thread's last failure.
thread_local std::string failure_text;

std::string SystemText(DWORD code) {
  char* text = nullptr;
  DWORD size = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = size ? std::string(text, size) : "error " + std::to_string(code);
  if (text) ::LocalFree(text);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

bool Fail() {
  failure_text = SystemText(::GetLastError());
  return false;
}

bool FailWith(const char* text) {
  failure_text = text;
  return false;
}

// The folder part of a path, with its separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool SetDeleted(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

}  // namespace

Handle OpenRead(const std::string& path, Share) {
  const DWORD mode = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, mode, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail();
    return kInvalidHandle;
  }
  // Pipes, consoles and devices are refused before anything is read.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    FailWith("not a regular file");
    return kInvalidHandle;
  }
  return reinterpret_cast<Handle>(file);
}

std::int64_t ReadAt(Handle handle, std::int64_t offset, void* buffer, std::int64_t count) {
  if (handle == kInvalidHandle || offset < 0 || count < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    std::uint64_t position = static_cast<std::uint64_t>(offset + done);
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD ask = static_cast<DWORD>(std::min<std::int64_t>(count - done, 1 << 30));
    DWORD got = 0;
    if (!::ReadFile(Native(handle), out + done, ask, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      Fail();
      return done > 0 ? done : -1;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::int64_t Size(Handle handle) {
  LARGE_INTEGER size;
  if (handle == kInvalidHandle || !::GetFileSizeEx(Native(handle), &size)) return -1;
  return size.QuadPart;
}

bool CreateDraft(const std::string& target, Draft& draft) {
  // A hidden name beside the target, marked for deletion at once: the
  // system removes the draft when it is closed, or when its process ends,
  // unless PlaceDraft takes the mark back.
  static thread_local std::mt19937_64 random{std::random_device{}() ^ ::GetCurrentProcessId()};
  draft = {};
  const std::string folder = FolderOf(target);
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = folder + DraftName(std::string_view(target).substr(folder.size()), random());
    HANDLE file = ::CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return Fail();
    }
    draft.file = FileHandle(reinterpret_cast<Handle>(file));
    draft.stand_in = name;
    if (!SetDeleted(file, true)) {
      Fail();
      DiscardDraft(draft);
      return false;
    }
    return true;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return Fail();
}

// Every draft has its name here.
bool CreateNamedDraft(const std::string& target, Draft& draft) {
  return CreateDraft(target, draft);
}

bool SetUnbuffered(Handle, bool unbuffered) { return !unbuffered; }

bool WriteAt(Handle handle, std::int64_t offset, const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    DWORD put = 0;
    if (!::WriteFile(Native(handle), in, ask, &put, &at) || put == 0) return Fail();
    in += put;
    offset += put;
    size -= put;
  }
  return true;
}

bool CheckWrites(Handle) { return true; }

Placed PlaceDraft(Draft& draft, const std::string& target, Placement placement) {
  if (!draft.file) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    Fail();
    return Placed::kFailed;
  }
  HANDLE file = Native(draft.file.Get());
  // A folder or a read-only file of the target's name makes the rename fail.
  std::wstring to = WidePath(target);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = placement == Placement::kReplace ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::copy(to.begin(), to.end(), rename->FileName);
  if (!SetDeleted(file, false)) {
    Fail();
    return Placed::kFailed;
  }
  if (!::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size()))) {
    const DWORD error = ::GetLastError();
    SetDeleted(file, true);
    if (placement == Placement::kKeepExisting &&
        (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
      return Placed::kTargetKept;
    ::SetLastError(error);
    Fail();
    return Placed::kFailed;
  }
  draft.stand_in.clear();
  // An open file cannot be replaced here, not even by its own program's
  // next save: the placed file is left closed, to be read by its name.
  draft.file.Close();
  return Placed::kPlaced;
}

// The draft is marked for deletion already: it goes when it is closed.
void ForgetDraftName(Draft& draft) { draft.stand_in.clear(); }

void DiscardDraft(Draft& draft) {
  // It goes by its handle where it can; only where the system refuses the
  // mark is it removed by the name that it was made under.
  const bool marked = !draft.file || SetDeleted(Native(draft.file.Get()), true);
  draft.file.Close();
  if (!marked && !draft.stand_in.empty()) ::DeleteFileW(WidePath(draft.stand_in).c_str());
  draft = {};
}

Handle CreateScratch() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"anc", 0, name) == 0) {
    Fail();
    return kInvalidHandle;
  }
  HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Fail();
    ::DeleteFileW(name);
    return kInvalidHandle;
  }
  return reinterpret_cast<Handle>(file);
}

bool Close(Handle handle) {
  if (handle == kInvalidHandle) return true;
  return ::CloseHandle(Native(handle)) != 0 || Fail();
}

std::string LastErrorText() { return failure_text; }

}  // namespace os_file
