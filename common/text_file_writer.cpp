#include "common/text_file_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/aligned_block.h"
#include "common/app_error.h"
#include "common/background_writer.h"
#include "common/file_replacer.h"

namespace {

// One large page: see NewAlignedBlock.
constexpr std::size_t kBlockSize = kLargePage;
// Blocks in memory at once while the writer catches up.
constexpr std::size_t kMostBlocks = 8;
constexpr auto kBlock = static_cast<std::int64_t>(kBlockSize);

}  // namespace

TextFileWriter::TextFileWriter(std::string target)
    : target_(std::move(target)), file_(std::make_unique<FileReplacer>(target_)) {
  const os_file::Handle handle = file_->Handle();
  // Whole blocks bypass the system's cache where they can: hundreds of
  // megabytes then fill no cache pages that the machine has to find first.
  // The last piece, not a whole block, goes through the cache.
  bool unbuffered = os_file::SetUnbuffered(handle, true);
  writer_ = std::make_unique<BackgroundWriter>(
      [handle, unbuffered](std::int64_t offset, const char* data, std::size_t size,
                           std::string& reason) mutable {
        constexpr std::size_t kAlign = os_file::kUnbufferedAlignment;
        if (unbuffered && (offset % static_cast<std::int64_t>(kAlign) != 0 || size % kAlign != 0)) {
          os_file::SetUnbuffered(handle, false);
          unbuffered = false;
        }
        if (os_file::WriteAt(handle, offset, data, size)) return true;
        reason = os_file::LastErrorText();
        return false;
      },
      0);
  block_ = NewAlignedBlock(kBlockSize);
  write_ = block_.get();
  room_ = kBlockSize;
}

TextFileWriter::~TextFileWriter() {
  // The writer stops before the blocks and the draft go; the draft is
  // discarded unless committed.
  writer_.reset();
}

void TextFileWriter::AppendSlow(std::string_view line) {
  Store(line.data(), line.size());
  Store("\r\n", 2);
}

void TextFileWriter::Store(const char* data, std::size_t size) {
  while (size > 0) {
    if (room_ == 0) NextBlock();
    const std::size_t take = std::min(size, room_);
    std::memcpy(write_, data, take);
    write_ += take;
    room_ -= take;
    filled_ += take;
    data += take;
    size -= take;
  }
}

void TextFileWriter::NextBlock() {
  RaiseIfFailed();
  writer_->Push(size_, block_.get(), filled_);
  size_ += static_cast<std::int64_t>(filled_);
  written_.push_back(std::move(block_));
  // Blocks the writer is through with are used again; with too many out,
  // the oldest is waited for.
  for (;;) {
    const std::int64_t written_end = writer_->WrittenEnd();
    while (!written_.empty() && written_start_ + kBlock <= written_end) {
      spare_.push_back(std::move(written_.front()));
      written_.pop_front();
      written_start_ += kBlock;
    }
    if (written_.size() < kMostBlocks) break;
    writer_->WaitFor(written_start_ + kBlock);
    RaiseIfFailed();
  }
  if (spare_.empty()) spare_.push_back(NewAlignedBlock(kBlockSize));
  block_ = std::move(spare_.back());
  spare_.pop_back();
  write_ = block_.get();
  room_ = kBlockSize;
  filled_ = 0;
}

void TextFileWriter::RaiseIfFailed() const {
  if (writer_->Failed()) throw AppError(FileOperation::kWrite, target_, writer_->FailureReason());
}

bool TextFileWriter::Commit(os_file::Placement placement) {
  writer_->Push(size_, block_.get(), filled_);
  size_ += static_cast<std::int64_t>(filled_);
  filled_ = 0;
  room_ = 0;
  writer_->Drain();
  RaiseIfFailed();
  return file_->Commit(placement);
}
