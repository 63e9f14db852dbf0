#include "common/file_replacer.h"

#include <cstdint>
#include <random>
#include <utility>

#include "common/app_error.h"

namespace {

std::string PartialName(const std::string& target, unsigned attempt) {
  static thread_local std::mt19937 generator{std::random_device{}()};
  return target + ".partial-" + std::to_string(generator() % 1000000u) + "-" +
         std::to_string(attempt);
}

}  // namespace

FileReplacer::FileReplacer(std::string target, bool unbuffered)
    : target_(std::move(target)), unbuffered_(unbuffered) {
  for (unsigned attempt = 0; attempt < 16 && handle_ == os_file::kInvalidHandle; ++attempt) {
    partial_ = PartialName(target_, attempt);
    handle_ = os_file::CreateNew(partial_, unbuffered_);
  }
  if (handle_ == os_file::kInvalidHandle) throw AppError("Cannot create file " + target_);
}

FileReplacer::~FileReplacer() {
  if (!committed_) Discard();
}

void FileReplacer::Discard() {
  if (handle_ != os_file::kInvalidHandle)
    os_file::Close(std::exchange(handle_, os_file::kInvalidHandle));
  if (!partial_.empty()) os_file::Remove(std::exchange(partial_, std::string()));
}

void FileReplacer::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  constexpr std::size_t kAlign = os_file::kUnbufferedAlignment;
  if (unbuffered_ && (size % kAlign != 0 || reinterpret_cast<std::uintptr_t>(data) % kAlign != 0)) {
    unbuffered_ = false;
    os_file::EndUnbuffered(handle_);
  }
  if (handle_ == os_file::kInvalidHandle || !os_file::WriteAll(handle_, data, size)) {
    Discard();
    throw AppError("Cannot write file " + target_);
  }
}

void FileReplacer::Commit() {
  bool closed = os_file::Close(std::exchange(handle_, os_file::kInvalidHandle));
  if (!closed) {
    Discard();
    throw AppError("Cannot write file " + target_);
  }
  if (!os_file::Replace(partial_, target_)) {
    Discard();
    throw AppError("Cannot create file " + target_);
  }
  committed_ = true;
}
