#include "common/file_identity.h"

#include <algorithm>
#include <filesystem>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif
#endif

#include "common/wide_path.h"

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
constexpr const char* kSeparators = "\\/:";
#else
constexpr bool kWindows = false;
constexpr const char* kSeparators = "/";
#endif

std::string FoldAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The path made absolute where the working folder can be told, and plain.
std::string PlainPath(const std::string& path) {
  const std::filesystem::path given(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(given, error);
  if (error) absolute = given;
  const std::u8string text = absolute.lexically_normal().generic_u8string();
  std::string plain(text.begin(), text.end());
  return kWindows ? FoldAscii(plain) : plain;
}

struct Found {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool folder = false;
};

#ifdef _WIN32

// The device and number of the file at `path`, every link followed; false
// when there is none or it cannot be reached.
bool Find(const std::string& path, Found& found) {
  // No access asked for: the file is only looked at, whoever holds it.
  // Backup semantics let a folder be opened too.
  HANDLE file = ::CreateFileW(WidePath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = ::GetFileInformationByHandle(file, &information) != 0;
  ::CloseHandle(file);
  if (!known) return false;
  found.device = information.dwVolumeSerialNumber;
  found.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  found.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

bool IgnoresCase(const std::string&) { return true; }

// Windows drops the dots and blanks that end a name: "run1.log." is run1.log.
std::string_view NameAsStored(std::string_view name) {
  std::size_t end = name.find_last_not_of(". ");
  return end == std::string_view::npos ? name : name.substr(0, end + 1);
}

#else

// The device and number of the file at `path`, every link followed; false
// when there is none or it cannot be reached.
bool Find(const std::string& path, Found& found) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return false;
  found.device = static_cast<std::uint64_t>(status.st_dev);
  found.index = static_cast<std::uint64_t>(status.st_ino);
  found.folder = S_ISDIR(status.st_mode);
  return true;
}

bool IgnoresCase([[maybe_unused]] const std::string& folder) {
#ifdef __linux__
  struct statfs file_system;
  if (::statfs(folder.c_str(), &file_system) == 0 &&
      (file_system.f_type == MSDOS_SUPER_MAGIC || file_system.f_type == EXFAT_SUPER_MAGIC))
    return true;
  // A folder of ext4 or f2fs may be made to ignore case by itself.
  int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  int flags = 0;
  const bool folds = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
  ::close(descriptor);
  return folds;
#else
  return false;
#endif
}

std::string_view NameAsStored(std::string_view name) { return name; }

#endif

// The folder part of `path` and the name in it. "." after the separator
// makes the folder itself be looked at, even where the folder part is a
// drive or the root alone.
std::pair<std::string, std::string_view> FolderAndName(const std::string& path) {
  const std::size_t cut = path.find_last_of(kSeparators);
  if (cut == std::string::npos) return {".", NameAsStored(path)};
  return {path.substr(0, cut + 1) + ".", NameAsStored(std::string_view(path).substr(cut + 1))};
}

}  // namespace

FileIdentity FileIdentity::Of(const std::string& path) {
  Found found;
  if (Find(path, found)) return {Kind::kFile, found.device, found.index, {}};
  const auto [folder, name] = FolderAndName(path);
  if (!name.empty() && name != "." && name != ".." && Find(folder, found) && found.folder)
    return InFolder({Kind::kFile, found.device, found.index, {}}, name, IgnoresCase(folder));
  return {Kind::kPath, 0, 0, PlainPath(path)};
}

FileIdentity FileIdentity::InFolder(const FileIdentity& folder, std::string_view name,
                                    bool ignores_case) {
  std::string key = folder.kind_ == Kind::kFile ? std::string() : folder.name_ + '/';
  key += ignores_case ? FoldAscii(name) : std::string(name);
  return {Kind::kInFolder, folder.device_, folder.index_, std::move(key)};
}

bool MayBecomeOneFile(const std::string& path, const std::string& other) {
  const auto [folder, name] = FolderAndName(path);
  const auto [other_folder, other_name] = FolderAndName(other);
  if (FileIdentity::Of(folder) != FileIdentity::Of(other_folder)) return false;
  // A short name ("RUN1~1.LOG") may be given to any long one.
  if (name.find('~') != std::string_view::npos || other_name.find('~') != std::string_view::npos)
    return true;
  // Folding and normalising make no ASCII digit and change none: the
  // digits of the names stay as they are, in their order.
  auto digits = [](std::string_view text) {
    std::string digits;
    for (char c : text)
      if (c >= '0' && c <= '9') digits += c;
    return digits;
  };
  if (digits(name) != digits(other_name)) return false;
  auto ascii = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  return !ascii(name) || !ascii(other_name) || FoldAscii(name) == FoldAscii(other_name);
}

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp stamp;
#ifdef _WIN32
  HANDLE file = ::CreateFileW(WidePath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return stamp;
  BY_HANDLE_FILE_INFORMATION information;
  stamp.known = ::GetFileInformationByHandle(file, &information) != 0;
  ::CloseHandle(file);
  if (!stamp.known) return stamp;
  stamp.device = information.dwVolumeSerialNumber;
  stamp.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>((std::uint64_t{information.nFileSizeHigh} << 32) |
                                         information.nFileSizeLow);
  stamp.modified =
      static_cast<std::int64_t>((std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
                                information.ftLastWriteTime.dwLowDateTime);
#else
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return stamp;
  stamp.known = true;
  stamp.device = static_cast<std::uint64_t>(status.st_dev);
  stamp.index = static_cast<std::uint64_t>(status.st_ino);
  stamp.size = static_cast<std::int64_t>(status.st_size);
#ifdef __APPLE__
  const struct timespec modified = status.st_mtimespec;
#else
  const struct timespec modified = status.st_mtim;
#endif
  stamp.modified = static_cast<std::int64_t>(modified.tv_sec) * 1000000000 + modified.tv_nsec;
#endif
  return stamp;
}
