#include "common/text_file_writer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

// The stage where lines are made: small enough to stay in the processor's
// cache while it fills.
constexpr std::size_t kStageSize = std::size_t{64} << 10;
// Staged text moves on in whole cache lines, so that each line of a block is
// stored whole, once.
constexpr std::size_t kCacheLine = 64;

// Copies `size` bytes to `to` without bringing `to` into the processor's
// cache: a block is next read by the system's write, so that storing into
// it need not first fetch what it held. Both ends are 16-byte aligned.
void CopyAroundCache(char* to, const char* from, std::size_t size) {
#if defined(__SSE2__) || defined(_M_X64)
  const std::size_t whole = size & ~std::size_t{15};
  for (std::size_t at = 0; at < whole; at += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + at),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(from + at)));
  std::memcpy(to + whole, from + whole, size - whole);
  // The streamed bytes are in memory before the block is handed over.
  _mm_sfence();
#else
  std::memcpy(to, from, size);
#endif
}

// The blocks of finished writers, kept for the next ones: a batch of many
// small files then maps and clears no new memory for each. A few at most.
class KeptBlocks {
 public:
  AlignedBlock Take() {
    {
      std::lock_guard lock(mutex_);
      if (!blocks_.empty()) {
        AlignedBlock block = std::move(blocks_.back());
        blocks_.pop_back();
        return block;
      }
    }
    return NewAlignedBlock(kBlockSize);
  }
  void Give(AlignedBlock block) {
    if (!block) return;
    std::lock_guard lock(mutex_);
    if (blocks_.size() < kMostKept) blocks_.push_back(std::move(block));
  }

 private:
  static constexpr std::size_t kMostKept = 16;
  std::mutex mutex_;
  std::vector<AlignedBlock> blocks_;
};

KeptBlocks& Kept() {
  static KeptBlocks kept;
  return kept;
}

}  // namespace

TextFileWriter::TextFileWriter(std::string target)
    : target_(std::move(target)), file_(std::make_unique<FileReplacer>(target_)) {
  block_ = Kept().Take();
  stage_ = NewAlignedBlock(kStageSize);
  write_ = stage_.get();
  room_ = kStageSize;
}

bool TextFileWriter::WriteOut(std::int64_t offset, const char* data, std::size_t size,
                              std::string& reason) {
  const os_file::Handle handle = file_->Handle();
  constexpr std::size_t kAlign = os_file::kUnbufferedAlignment;
  if (unbuffered_ && (offset % static_cast<std::int64_t>(kAlign) != 0 || size % kAlign != 0)) {
    os_file::SetUnbuffered(handle, false);
    unbuffered_ = false;
  }
  if (os_file::WriteAt(handle, offset, data, size)) return true;
  reason = os_file::LastErrorText();
  return false;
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
    if (room_ == 0) MoveStaged(false);
    const std::size_t take = std::min(size, room_);
    std::memcpy(write_, data, take);
    write_ += take;
    room_ -= take;
    data += take;
    size -= take;
  }
}

void TextFileWriter::MoveStaged(bool all) {
  const char* from = stage_.get();
  auto staged = static_cast<std::size_t>(write_ - from);
  std::size_t moving = all ? staged : staged & ~(kCacheLine - 1);
  while (moving > 0) {
    if (filled_ == kBlockSize) NextBlock();
    // Whole cache lines, but for the last move of all: each move starts on
    // a cache line of the block, and a block fills to its very end.
    const std::size_t take = std::min(moving, kBlockSize - filled_);
    CopyAroundCache(block_.get() + filled_, from, take);
    filled_ += take;
    from += take;
    moving -= take;
    staged -= take;
  }
  // What stays is less than a cache line; it goes to the start of the stage.
  std::memmove(stage_.get(), from, staged);
  write_ = stage_.get() + staged;
  room_ = kStageSize - staged;
}

void TextFileWriter::NextBlock() {
  RaiseIfFailed();
  if (!writer_) {
    // A file of more than one block: whole blocks bypass the system's cache
    // where they can, so that hundreds of megabytes fill no cache pages
    // that the machine has to find first; the last piece, not a whole
    // block, goes through the cache. A thread writes them from now on.
    unbuffered_ = os_file::SetUnbuffered(file_->Handle(), true);
    writer_ = std::make_unique<BackgroundWriter>(
        [this](std::int64_t offset, const char* data, std::size_t size, std::string& reason) {
          return WriteOut(offset, data, size, reason);
        },
        0);
  }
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
  if (spare_.empty()) spare_.push_back(Kept().Take());
  block_ = std::move(spare_.back());
  spare_.pop_back();
  filled_ = 0;
}

void TextFileWriter::RaiseIfFailed() const {
  if (!writer_) {
    if (failed_) throw AppError(FileOperation::kWrite, target_, failure_);
    return;
  }
  if (writer_->Failed()) throw AppError(FileOperation::kWrite, target_, writer_->FailureReason());
}

void TextFileWriter::Finish() {
  if (!finished_) {
    MoveStaged(true);
    if (writer_) {
      writer_->Push(size_, block_.get(), filled_);
      writer_->Drain();
      failed_ = writer_->Failed();
      if (failed_) failure_ = writer_->FailureReason();
    } else if (filled_ > 0) {
      // The whole file, in its first block: written here.
      failed_ = !WriteOut(size_, block_.get(), filled_, failure_);
    }
    size_ += static_cast<std::int64_t>(filled_);
    filled_ = 0;
    room_ = 0;
    finished_ = true;
    // Nothing more is written: the thread stops before the blocks go, to
    // the writers that come next where they are few.
    writer_.reset();
    for (AlignedBlock& block : written_) Kept().Give(std::move(block));
    for (AlignedBlock& block : spare_) Kept().Give(std::move(block));
    Kept().Give(std::move(block_));
    written_.clear();
    spare_.clear();
    stage_.reset();
    write_ = nullptr;
  }
  RaiseIfFailed();
}

bool TextFileWriter::Commit(os_file::Placement placement) {
  Finish();
  return file_->Commit(placement);
}
