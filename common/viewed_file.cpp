#include "common/viewed_file.h"

#include <utility>

namespace {

constexpr std::int64_t kWindow = 64 << 10;

}  // namespace

ViewedFile::ViewedFile(std::string path)
    : path_(std::move(path)), file_(path_, os_file::Share::kReadWrite, kWindow) {}

InputFile* ViewedFile::Input() const {
  if (!file_.IsOpen()) file_ = InputFile(path_, os_file::Share::kReadWrite, kWindow);
  return file_.IsOpen() ? &file_ : nullptr;
}

std::int64_t ViewedFile::Read(std::int64_t offset, void* out, std::int64_t count) const {
  InputFile* file = Input();
  return file ? file->ReadAt(offset, out, count) : 0;
}
