#include "common/text_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/app_error.h"
#include "common/background_writer.h"
#include "common/file_replacer.h"

namespace {

constexpr char kRefused[] = "RichEdit line insertion error";
// Blocks kept in memory before the stream goes to a file, and at most in
// memory at once while the writer catches up.
constexpr std::size_t kMemoryBlocks = 4;
constexpr std::size_t kMostBlocks = 16;
constexpr std::int64_t kReadWindow = 64 << 10;

}  // namespace

TextStore::TextStore() = default;

TextStore::~TextStore() { Clear(); }

void TextStore::Clear() {
  StopWriter();
  blocks_.clear();
  spare_.clear();
  parts_.clear();
  draft_.reset();
  for (os_file::Handle handle : scratch_) os_file::Close(handle);
  scratch_.clear();
  blocks_start_ = size_ = count_ = final_end_ = 0;
  broken_ = false;
  write_ = nullptr;
  room_ = 0;
  index_.Clear();
  saving_ = save_whole_ = false;
  save_path_.clear();
  save_error_.clear();
  found_line_ = -1;
}

std::size_t TextStore::MemoryUsed() const {
  return (blocks_.size() + spare_.size()) * kBlockSize + index_.MemoryUsed();
}

void TextStore::Refuse() {
  // The first failure of a save in progress says best what went wrong.
  if (!save_error_.empty()) throw AppError(save_error_);
  throw AppError(kRefused);
}

std::int64_t TextStore::Append(std::string_view line) {
  if (broken_ || static_cast<std::uint64_t>(size_) + line.size() + 2 > capacity_) Refuse();
  std::int64_t added = 0;
  for (;;) {
    // A CR LF inside the text ends a line there.
    std::size_t end = line.find("\r\n");
    std::string_view piece = line.substr(0, end);
    if (piece.size() + 2 <= room_) {
      std::memcpy(write_, piece.data(), piece.size());
      EndLineInPlace(piece.size());
    } else {
      const std::int64_t start = size_;
      try {
        Store(piece.data(), piece.size());
        Store("\r\n", 2);
      } catch (...) {
        // Out of memory: the line is given up. Lines of this text that were
        // stored already leave the store longer than its list knows; it
        // takes no more.
        Rollback(start);
        if (added > 0) broken_ = true;
        throw;
      }
      index_.Note(count_, start);
      ++count_;
    }
    ++added;
    if (end == std::string_view::npos) return added;
    line.remove_prefix(end + 2);
  }
}

void TextStore::Store(const char* data, std::size_t size) {
  while (size > 0) {
    if (room_ == 0) NextBlock();
    std::size_t take = std::min(size, room_);
    std::memcpy(write_, data, take);
    write_ += take;
    room_ -= take;
    size_ += static_cast<std::int64_t>(take);
    data += take;
    size -= take;
  }
}

// Goes back to stream offset `start`: the blocks taken since are given back,
// and the block that holds `start` is filled from there again.
void TextStore::Rollback(std::int64_t start) {
  // Blocks handed over are not changed while they are written.
  if (writer_) writer_->Drain();
  while (blocks_.size() > 1 &&
         blocks_start_ + static_cast<std::int64_t>((blocks_.size() - 1) * kBlockSize) > start) {
    spare_.push_back(std::move(blocks_.back()));
    blocks_.pop_back();
  }
  const std::int64_t last_start =
      blocks_start_ + static_cast<std::int64_t>((blocks_.size() - 1) * kBlockSize);
  if (blocks_.empty() || start < last_start) {
    broken_ = true;  // its block is gone: the store takes no more
    return;
  }
  const auto within = static_cast<std::size_t>(start - last_start);
  size_ = start;
  write_ = blocks_.back().get() + within;
  room_ = kBlockSize - within;
}

// The current block is full (or there is none yet): hands it to the writer
// when the stream is in a file, then takes the next.
void TextStore::NextBlock() {
  if (!blocks_.empty()) {
    // Past a few blocks the stream goes to a scratch file, which takes the
    // blocks before this one at once.
    if (!writer_ && blocks_.size() >= kMemoryBlocks)
      MoveToScratch(0);
    else if (writer_)
      HandOver(size_ - static_cast<std::int64_t>(kBlockSize), blocks_.back().get(), kBlockSize);
  }
  if (writer_) {
    Recycle();
    while (blocks_.size() >= kMostBlocks) {
      writer_->WaitFor(blocks_start_ + static_cast<std::int64_t>(kBlockSize));
      CheckWriter();
      Recycle();
    }
  }
  if (spare_.empty()) {
    // Only a machine out of memory refuses a block: the line being stored
    // is then given up, the list as it was before it.
    spare_.push_back(NewAlignedBlock(kBlockSize));
  }
  blocks_.push_back(std::move(spare_.back()));
  spare_.pop_back();
  write_ = blocks_.back().get();
  room_ = kBlockSize;
}

// Hands a piece of the stream to the writer; bytes of a placed file are
// never written again.
void TextStore::HandOver(std::int64_t offset, const char* data, std::size_t size) {
  if (offset < final_end_) {
    std::int64_t skip =
        std::min<std::int64_t>(final_end_ - offset, static_cast<std::int64_t>(size));
    offset += skip;
    data += skip;
    size -= static_cast<std::size_t>(skip);
  }
  if (size == 0) return;
  if (parts_.empty() || parts_.back().start < final_end_) MoveToScratch(final_end_);
  writer_->Push(offset, data, size);
  CheckWriter();
}

// Frees the blocks that the writer has written, keeping them for reuse.
void TextStore::Recycle() {
  const std::int64_t written = writer_->WrittenEnd();
  while (blocks_.size() > 1 && blocks_start_ + static_cast<std::int64_t>(kBlockSize) <= written) {
    spare_.push_back(std::move(blocks_.front()));
    blocks_.pop_front();
    blocks_start_ += static_cast<std::int64_t>(kBlockSize);
  }
}

void TextStore::StartWriter(os_file::Handle handle, std::int64_t base, std::int64_t start,
                            bool unbuffered) {
  // Whole blocks bypass the system's cache where they can: a stream of
  // hundreds of megabytes then fills no cache pages that the machine has
  // to find first. The first piece that is not a whole block, the last,
  // goes through the cache.
  unbuffered = unbuffered && os_file::SetUnbuffered(handle, true);
  writer_ = std::make_unique<BackgroundWriter>(
      [handle, base, unbuffered](std::int64_t offset, const char* data, std::size_t size,
                                 std::string& reason) mutable {
        constexpr std::size_t kAlign = os_file::kUnbufferedAlignment;
        if (unbuffered &&
            ((offset - base) % static_cast<std::int64_t>(kAlign) != 0 || size % kAlign != 0 ||
             reinterpret_cast<std::uintptr_t>(data) % kAlign != 0)) {
          os_file::SetUnbuffered(handle, false);
          unbuffered = false;
        }
        if (os_file::WriteAt(handle, offset - base, data, size)) return true;
        reason = os_file::LastErrorText();
        return false;
      },
      start);
}

void TextStore::StopWriter() {
  if (writer_) writer_->Drain();
  writer_.reset();
}

// From stream offset `from` on, the stream goes to a new scratch file: the
// blocks in memory from there are handed over again.
void TextStore::MoveToScratch(std::int64_t from) {
  StopWriter();
  os_file::Handle scratch = os_file::CreateScratch();
  if (scratch == os_file::kInvalidHandle) {
    // The lines in memory stay; the next line is refused.
    broken_ = true;
    return;
  }
  scratch_.push_back(scratch);
  while (!parts_.empty() && parts_.back().start >= from) parts_.pop_back();
  parts_.push_back({from, scratch, from, {}, nullptr});
  StartWriter(scratch, from, from, false);
  // The full blocks in memory from `from` on; the block being filled is
  // handed over once it is full.
  for (std::size_t i = 0; i < blocks_.size() && (i + 1 < blocks_.size() || room_ == 0); ++i) {
    std::int64_t start = blocks_start_ + static_cast<std::int64_t>(i * kBlockSize);
    std::int64_t skip = std::max<std::int64_t>(0, from - start);
    if (skip >= static_cast<std::int64_t>(kBlockSize)) continue;
    writer_->Push(start + skip, blocks_[i].get() + skip,
                  kBlockSize - static_cast<std::size_t>(skip));
  }
}

// A failed write of the save's draft: the save keeps its error for the end,
// and the stream goes on in a scratch file from where the failure began. A
// failed scratch file cannot store the lines.
void TextStore::CheckWriter() {
  if (!writer_ || !writer_->Failed()) return;
  const bool draft_failed = DraftTakesTheStream();
  std::string reason = writer_->FailureReason();
  std::int64_t from = writer_->FailedAt();
  writer_.reset();
  if (!draft_failed) {
    // The lines in memory stay; the next line is refused.
    broken_ = true;
    return;
  }
  if (save_error_.empty())
    save_error_ = "Cannot write file " + draft_->Target() + " (" + reason + ")";
  MoveToScratch(from);
}

bool TextStore::DraftTakesTheStream() const {
  return draft_ && !parts_.empty() && parts_.back().handle == draft_->Handle();
}

void TextStore::BeginSave(const std::string& path) {
  CancelSave();
  // An empty stream starts afresh, in the new draft.
  if (size_ == 0) Clear();
  saving_ = true;
  save_path_ = path;
  save_error_.clear();
  // A stream already in a file is copied whole at the end.
  if (!parts_.empty()) {
    save_whole_ = true;
    return;
  }
  try {
    draft_ = std::make_unique<FileReplacer>(path);
  } catch (const AppError& error) {
    save_error_ = error.what();
    return;
  }
  final_end_ = 0;
  parts_.push_back({0, draft_->Handle(), 0, {}, nullptr});
  StartWriter(draft_->Handle(), 0, 0, true);
  for (std::size_t i = 0; i + 1 < blocks_.size(); ++i)
    writer_->Push(static_cast<std::int64_t>(i * kBlockSize), blocks_[i].get(), kBlockSize);
}

void TextStore::FinishSave() {
  if (!saving_) return;
  saving_ = false;
  if (broken_ && !save_error_.empty()) throw AppError(save_error_);
  if (save_whole_) {
    save_whole_ = false;
    FileReplacer file(save_path_);
    WriteTo(file);
    file.Commit();
    return;
  }
  if (DraftTakesTheStream() && !blocks_.empty()) {
    // The block being filled goes too; it is written again whole if it fills.
    std::size_t filled = kBlockSize - room_;
    writer_->Push(size_ - static_cast<std::int64_t>(filled), blocks_.back().get(), filled);
  }
  if (writer_) writer_->Drain();
  CheckWriter();
  if (!save_error_.empty()) {
    std::string error = std::move(save_error_);
    save_error_.clear();
    throw AppError(error);
  }
  const os_file::Handle drafted = draft_->Handle();
  StopWriter();
  draft_->Commit();
  // The placed file is final: lines appended later go elsewhere. Where it
  // is read by its name now, its parts say so.
  final_end_ = size_;
  for (Part& part : parts_) {
    if (part.handle != drafted) continue;
    part.handle = draft_->Handle();
    if (part.handle == os_file::kInvalidHandle) part.path = draft_->Target();
    part.reader.reset();
  }
}

void TextStore::CancelSave() {
  if (!saving_) return;
  saving_ = false;
  save_whole_ = false;
  save_error_.clear();
  // The draft stays as the stream's file, with no name.
  if (draft_) draft_->Abandon();
}

std::span<const char> TextStore::SpanAt(std::int64_t offset) const {
  if (offset < 0 || offset >= size_) return {};
  if (offset >= blocks_start_) {
    auto within = static_cast<std::size_t>(offset - blocks_start_);
    std::size_t block = within / kBlockSize;
    std::size_t at = within % kBlockSize;
    std::size_t end =
        std::min<std::size_t>(kBlockSize, static_cast<std::size_t>(size_ - offset) + at);
    return {blocks_[block].get() + at, end - at};
  }
  // Bytes before the blocks are written in the files.
  auto part = std::upper_bound(parts_.begin(), parts_.end(), offset,
                               [](std::int64_t value, const Part& p) { return value < p.start; });
  if (part == parts_.begin()) return {};
  --part;
  const Part& reading = *part;
  if (!reading.reader)
    reading.reader = std::make_unique<InputFile>(
        reading.handle != os_file::kInvalidHandle ? InputFile::Over(reading.handle, kReadWindow)
                                                  : InputFile::ByName(reading.path, kReadWindow));
  std::int64_t end = part + 1 == parts_.end() ? blocks_start_ : (part + 1)->start;
  end = std::min(end, blocks_start_);
  reading.reader->LimitTo(end - reading.base);
  std::span<const std::uint8_t> ahead = reading.reader->Ahead(offset - reading.base);
  return {reinterpret_cast<const char*>(ahead.data()), ahead.size()};
}

// The offset of the CR LF that ends the line starting at `start`.
std::int64_t TextStore::LineEnd(std::int64_t start) const {
  std::int64_t at = start;
  for (;;) {
    std::span<const char> span = SpanAt(at);
    if (span.empty()) return size_;  // a file that could not be read
    const void* found = std::memchr(span.data(), '\r', span.size());
    if (!found) {
      at += static_cast<std::int64_t>(span.size());
      continue;
    }
    std::int64_t cr = at + (static_cast<const char*>(found) - span.data());
    std::span<const char> next = SpanAt(cr + 1);
    if (!next.empty() && next[0] == '\n') return cr;
    at = cr + 1;
  }
}

std::pair<std::int64_t, std::int64_t> TextStore::Locate(std::int64_t line) const {
  if (line == found_line_) return {found_start_, found_end_};
  auto [item, start] = index_.Before(line);
  // Going on from the line found last is shorter when it lies between.
  if (found_line_ >= 0 && found_line_ < line && found_line_ >= item) {
    item = found_line_ + 1;
    start = found_end_ + 2;
  }
  std::int64_t end = LineEnd(start);
  for (; item < line; ++item) {
    start = std::min(end + 2, size_);
    end = LineEnd(start);
  }
  end = std::max(start, end);
  found_line_ = line;
  found_start_ = start;
  found_end_ = end;
  return {start, end};
}

std::int64_t TextStore::Length(std::int64_t line) const {
  if (line < 0 || line >= count_) return 0;
  auto [start, end] = Locate(line);
  return end - start;
}

std::size_t TextStore::Read(std::int64_t line, std::int64_t from, char* out,
                            std::size_t capacity) const {
  if (line < 0 || line >= count_ || from < 0) return 0;
  auto [start, end] = Locate(line);
  std::size_t done = 0;
  for (std::int64_t at = start + from; at < end && done < capacity;) {
    std::span<const char> span = SpanAt(at);
    if (span.empty()) break;
    std::size_t take = std::min({span.size(), capacity - done, static_cast<std::size_t>(end - at)});
    std::memcpy(out + done, span.data(), take);
    done += take;
    at += static_cast<std::int64_t>(take);
  }
  return done;
}

void TextStore::WriteTo(FileReplacer& file) const {
  for (std::int64_t at = 0; at < size_;) {
    std::span<const char> span = SpanAt(at);
    if (span.empty()) {
      file.RaiseWriteFailure("the lines to save could not be read back");
    }
    file.Write(span.data(), span.size());
    at += static_cast<std::int64_t>(span.size());
  }
}
