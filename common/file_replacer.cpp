#include "common/file_replacer.h"

#include <cstdint>
#include <utility>

#include "common/app_error.h"

FileReplacer::FileReplacer(std::string target, bool unbuffered)
    : target_(std::move(target)), unbuffered_(unbuffered) {
  if (!os_file::CreateDraft(target_, unbuffered_, draft_)) Fail("Cannot create file ");
}

FileReplacer::~FileReplacer() {
  if (committed_)
    os_file::Close(draft_.handle);
  else
    os_file::DiscardDraft(draft_);
}

void FileReplacer::Fail(const char* what) {
  std::string reason = os_file::LastErrorText();
  if (!committed_) os_file::DiscardDraft(draft_);
  throw AppError(what + target_ + " (" + reason + ")");
}

void FileReplacer::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  constexpr std::size_t kAlign = os_file::kUnbufferedAlignment;
  if (unbuffered_ && (size % kAlign != 0 || reinterpret_cast<std::uintptr_t>(data) % kAlign != 0)) {
    unbuffered_ = false;
    os_file::EndUnbuffered(draft_.handle);
  }
  if (draft_.handle == os_file::kInvalidHandle || !os_file::WriteAll(draft_.handle, data, size))
    Fail("Cannot write file ");
}

std::int64_t FileReplacer::ReadAt(std::int64_t offset, void* out, std::int64_t count) const {
  return os_file::ReadAt(draft_.handle, offset, out, count);
}

void FileReplacer::Commit() {
  if (draft_.handle == os_file::kInvalidHandle || !os_file::CheckWrites(draft_.handle))
    Fail("Cannot write file ");
  if (!os_file::PlaceDraft(draft_, target_)) Fail("Cannot create file ");
  committed_ = true;
}
