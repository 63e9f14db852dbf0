/*
 * Gates reads of a file on a comparison of its stamp. Read asks Input for the file, Input asks
 * Changed, and Changed runs Check when one is due. A mismatch is final: it closes the handle, and
 * reads then give 0 bytes.
 */
#include "common/viewed_file.h"

#include <utility>

namespace {

constexpr std::int64_t kWindow = 64 << 10;
// How old a check may be before a read checks again.
constexpr auto kCheckEvery = std::chrono::milliseconds(500);
constexpr std::uint32_t kCallsBetweenClocks = 256;

#ifdef _WIN32
constexpr const char* kSeparators = "\\/:";
#else
constexpr const char* kSeparators = "/";
#endif

}  // namespace

ViewedFile::ViewedFile(std::string path, FileStamp converted)
    : path_(std::move(path)),
      converted_(converted),
      file_(path_, os_file::Share::kReadWrite, kWindow) {}

// After a check, calls whose count is not a multiple of 256 return false even when 500 ms have
// passed.
bool ViewedFile::Changed() const {
  if (changed_ || !converted_.known) return changed_;
  // The clock is read only every so many calls: reads cost nothing more.
  if (checked_ && (++calls_ % kCallsBetweenClocks != 0 ||
                   std::chrono::steady_clock::now() - checked_at_ < kCheckEvery))
    return false;
  return Check();
}

bool ViewedFile::Check() const {
  if (changed_ || !converted_.known) return changed_;
  checked_ = true;
  checked_at_ = std::chrono::steady_clock::now();
  if (FileStamp::Of(path_) == converted_) return false;
  changed_ = true;
  file_.Close();
  return true;
}

InputFile* ViewedFile::Input() const {
  if (Changed()) return nullptr;
  // Each call tries again while the file is not open, so an earlier failure to open is not final.
  if (!file_.IsOpen()) file_ = InputFile(path_, os_file::Share::kReadWrite, kWindow);
  return file_.IsOpen() ? &file_ : nullptr;
}

std::int64_t ViewedFile::Read(std::int64_t offset, void* out, std::int64_t count) const {
  InputFile* file = Input();
  return file ? file->ReadAt(offset, out, count) : 0;
}

std::string ChangedFileText(const std::string& path) {
  // On Windows "C:run.dat" gives "run.dat", as the colon separates too.
  const std::size_t cut = path.find_last_of(kSeparators);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  return name + " has changed since it was converted: convert it again";
}
