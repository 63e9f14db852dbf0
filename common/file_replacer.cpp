/*
 * Collects bytes in a draft and puts it in the target's place at the end. Write appends at size_
 * through WriteAt, and Commit checks the writes before it places the draft. Once placed_ is set,
 * the destructor no longer discards the draft. Errors name the target, not the draft.
 */
#include "common/file_replacer.h"

#include <utility>

#include "common/app_error.h"

FileReplacer::FileReplacer(std::string target, Naming naming) : target_(std::move(target)) {
  const bool made = naming == Naming::kNamed ? os_file::CreateNamedDraft(target_, draft_)
                                             : os_file::CreateDraft(target_, draft_);
  if (!made) Fail(FileOperation::kCreate);
}

FileReplacer::~FileReplacer() {
  if (!placed_) os_file::DiscardDraft(draft_);
}

void FileReplacer::Fail(FileOperation operation) {
  // Read first, since the clean-up below may change the system's last error.
  std::string reason = os_file::LastErrorText();
  // What was written stays readable until the object goes; only the name
  // that would have let it stay is taken away.
  if (!placed_) os_file::ForgetDraftName(draft_);
  throw AppError(operation, target_, reason);
}

void FileReplacer::RaiseWriteFailure(const std::string& reason) const {
  throw AppError(FileOperation::kWrite, target_, reason);
}

void FileReplacer::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  if (!draft_.file || !WriteAt(size_, data, size)) Fail(FileOperation::kWrite);
  size_ += static_cast<std::int64_t>(size);
}

// Leaves size_ alone: after Write of 100 bytes and WriteAt at 100, the next Write starts at 100
// again.
bool FileReplacer::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
  return os_file::WriteAt(draft_.file.Get(), offset, data, size);
}

bool FileReplacer::Commit(os_file::Placement placement) {
  if (!draft_.file || !os_file::CheckWrites(draft_.file.Get())) Fail(FileOperation::kWrite);
  switch (os_file::PlaceDraft(draft_, target_, placement)) {
    case os_file::Placed::kPlaced:
      placed_ = true;
      return true;
    case os_file::Placed::kTargetKept:
      Abandon();
      return false;
    case os_file::Placed::kFailed:
      break;
  }
  // Reached only for kFailed; Fail throws, so no value is returned.
  Fail(FileOperation::kCreate);
}

void FileReplacer::Abandon() { os_file::ForgetDraftName(draft_); }
