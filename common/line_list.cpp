#include "common/line_list.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "common/app_error.h"
#include "common/file_replacer.h"
#include "common/os_file.h"
#include "common/os_memory.h"

namespace {

// Storage comes in blocks of one huge page. Index entries fill blocks of
// the same size, except the first index block of a list, which is small.
constexpr int kBlockBits = 21;
constexpr std::uint64_t kBlockSize = std::uint64_t{1} << kBlockBits;
constexpr std::size_t kFirstIndexSize = std::size_t{64} << 10;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kRefused[] = "RichEdit line insertion error";

std::uint64_t DefaultCapacity() {
  static const std::uint64_t capacity = [] {
    std::uint64_t memory = os_memory::PhysicalMemory();
    return memory == 0 ? std::numeric_limits<std::uint64_t>::max() : memory / 4;
  }();
  return capacity;
}

}  // namespace

// One block of storage, freed with the list. Full-size blocks come
// prepared from the memory layer; the first index block of a list is small
// and takes its pages only as entries reach them, so that a short list
// costs little.
class LineList::Block {
 public:
  enum Use { kFull, kFirstIndex };

  explicit Block(Use use)
      : data_(static_cast<char*>(use == kFull ? os_memory::AllocateLarge(kBlockSize)
                                              : os_memory::AllocateOnDemand(kFirstIndexSize))),
        use_(use) {
    if (!data_) throw AppError(kRefused);
  }
  ~Block() {
    if (use_ == kFull)
      os_memory::FreeLarge(data_, kBlockSize);
    else
      os_memory::FreeOnDemand(data_, kFirstIndexSize);
  }
  Block(Block&& other) noexcept : data_(std::exchange(other.data_, nullptr)), use_(other.use_) {}
  Block& operator=(Block&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(use_, other.use_);
    return *this;
  }
  char* Data() const { return data_; }
  std::size_t Size() const { return use_ == kFull ? kBlockSize : kFirstIndexSize; }

 private:
  char* data_;
  Use use_;
};

// Writes filled blocks of a list of text lines to the new file on a thread
// of its own while the list grows; the list hands each block over once it
// is full, and never changes it afterwards.
class LineList::BackgroundSave {
 public:
  explicit BackgroundSave(std::string path) : path_(std::move(path)) {}
  ~BackgroundSave() { Stop(); }

  const std::string& Path() const { return path_; }
  bool Streaming() const { return !abandoned_; }
  void Abandon() { abandoned_ = true; }
  std::uint64_t streamed = 0;  // bytes handed over so far

  void Push(const char* data, std::size_t size) {
    if (!thread_.joinable() && !Start()) return;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({data, size});
    }
    wake_.notify_one();
    streamed += size;
  }

  // Waits for every block handed over; then puts the file in place. False
  // when anything failed, and the file is gone again.
  bool Complete() {
    Stop();
    if (failed_ || abandoned_ || !file_) return false;
    try {
      file_->Commit();
    } catch (const AppError&) {
      return false;
    }
    return true;
  }

 private:
  struct Piece {
    const char* data;
    std::size_t size;
  };

  // The new file and the thread are made only once a block is full, so a
  // short list is simply saved at the end.
  bool Start() {
    try {
      file_ = std::make_unique<FileReplacer>(path_, true);
    } catch (const AppError&) {
      abandoned_ = true;  // the plain save at the end raises the error, if it still applies
      return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Run() {
    for (;;) {
      Piece piece;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        piece = queue_.front();
        queue_.pop_front();
      }
      if (failed_) continue;
      try {
        file_->Write(piece.data, piece.size);
      } catch (const AppError&) {
        failed_ = true;
      }
    }
  }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  std::string path_;
  std::unique_ptr<FileReplacer> file_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Piece> queue_;
  bool stop_ = false;
  bool failed_ = false;  // written by the thread, read after it has ended
  bool abandoned_ = false;
};

LineList::LineList() { SetCapacity(DefaultCapacity()); }

LineList::~LineList() { CancelSave(); }

LineList::LineList(LineList&& other) noexcept : capacity_(other.capacity_) {
  *this = std::move(other);
}

LineList& LineList::operator=(LineList&& other) noexcept {
  if (this == &other) return *this;
  CancelSave();
  blocks_ = std::move(other.blocks_);
  index_blocks_ = std::move(other.index_blocks_);
  segments_ = std::move(other.segments_);
  size_ = std::exchange(other.size_, 0);
  count_ = std::exchange(other.count_, 0);
  entries_ = std::exchange(other.entries_, 0);
  capacity_ = other.capacity_;
  all_text_ = std::exchange(other.all_text_, true);
  indexed_tail_ = std::exchange(other.indexed_tail_, false);
  write_ = std::exchange(other.write_, nullptr);
  room_ = std::exchange(other.room_, 0);
  index_write_ = std::exchange(other.index_write_, nullptr);
  index_room_ = std::exchange(other.index_room_, 0);
  save_ = std::move(other.save_);
  last_segment_ = 0;
  other.blocks_.clear();
  other.index_blocks_.clear();
  other.segments_.clear();
  return *this;
}

void LineList::Clear() {
  CancelSave();
  blocks_.clear();
  index_blocks_.clear();
  segments_.clear();
  size_ = 0;
  count_ = 0;
  entries_ = 0;
  all_text_ = true;
  indexed_tail_ = false;
  write_ = nullptr;
  room_ = 0;
  index_write_ = nullptr;
  index_room_ = 0;
  last_segment_ = 0;
}

std::uint64_t LineList::MemoryUsed() const {
  std::uint64_t used = blocks_.size() * kBlockSize;
  for (const Block& block : index_blocks_) used += block.Size();
  return used;
}

std::pair<std::size_t, std::size_t> LineList::IndexPlace(std::int64_t entry) {
  constexpr std::int64_t kFirstEntries = kFirstIndexSize / kEntrySize;
  constexpr std::int64_t kBlockEntries = kBlockSize / kEntrySize;
  if (entry < kFirstEntries) return {0, static_cast<std::size_t>(entry)};
  entry -= kFirstEntries;
  return {static_cast<std::size_t>(1 + entry / kBlockEntries),
          static_cast<std::size_t>(entry % kBlockEntries)};
}

// Makes room for `bytes` more of storage and `entries` more index entries
// (-1 when the append takes one back).
void LineList::Reserve(std::uint64_t bytes, std::int64_t entries) {
  std::uint64_t index_bytes = static_cast<std::uint64_t>(entries_ + entries) * kEntrySize;
  if (bytes > capacity_ || index_bytes > capacity_ - bytes ||
      size_ > capacity_ - bytes - index_bytes)
    throw AppError(kRefused);
  // Take every block the append needs before changing anything, so that a
  // refusal leaves the list as it was.
  std::uint64_t blocks = (size_ + bytes + kBlockSize - 1) >> kBlockBits;
  while (blocks_.size() < blocks) blocks_.emplace_back(Block::kFull);
  std::int64_t last_entry = entries_ + entries - 1;
  std::size_t index_blocks = last_entry < 0 ? 0 : IndexPlace(last_entry).first + 1;
  while (index_blocks_.size() < index_blocks)
    index_blocks_.emplace_back(index_blocks_.empty() ? Block::kFirstIndex : Block::kFull);
}

void LineList::Store(const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    if (room_ == 0) {
      std::size_t next = static_cast<std::size_t>(size_ >> kBlockBits);
      if (next > 0) BlockFilled(next - 1);
      write_ = blocks_[next].Data();
      room_ = kBlockSize;
    }
    std::size_t take = std::min(size, room_);
    std::memcpy(write_, in, take);
    write_ += take;
    room_ -= take;
    size_ += take;
    in += take;
    size -= take;
  }
}

void LineList::BlockFilled(std::size_t block) {
  if (save_ && save_->Streaming() && (std::uint64_t{block} << kBlockBits) == save_->streamed)
    save_->Push(blocks_[block].Data(), kBlockSize);
}

void LineList::PushEntry(Kind kind) {
  if (index_room_ == 0) {
    auto [block, slot] = IndexPlace(entries_);
    index_write_ = index_blocks_[block].Data() + slot * kEntrySize;
    index_room_ = index_blocks_[block].Size() / kEntrySize - slot;
  }
  PutEntry(index_write_, size_ | (static_cast<std::uint64_t>(kind) << kKindShift));
  index_write_ += kEntrySize;
  --index_room_;
  ++entries_;
}

LineList::Segment& LineList::IndexedSegment() {
  if (!indexed_tail_) {
    segments_.push_back({count_, 0, size_, entries_, 0, kText});
    indexed_tail_ = true;
  }
  return segments_.back();
}

void LineList::AppendSlow(std::string_view line) {
  Reserve(line.size() + 2, 1);
  Segment& segment = IndexedSegment();
  Store(line.data(), line.size());
  Store("\r\n", 2);
  PushEntry(kText);
  ++segment.count;
  ++count_;
}

LineList::RunJoin LineList::JoinFor(std::uint64_t width, Kind kind) const {
  if (segments_.empty()) return RunJoin::kNone;
  const Segment& last = segments_.back();
  if (!indexed_tail_)
    return last.width == width && last.kind == kind ? RunJoin::kExtend : RunJoin::kNone;
  if (last.count == 0) return RunJoin::kNone;
  std::uint64_t end = Entry(entries_ - 1);
  std::uint64_t start = last.count == 1 ? last.byte_start : Entry(entries_ - 2) & kMaxStorage;
  bool same = static_cast<Kind>(end >> kKindShift) == kind && (end & kMaxStorage) - start == width;
  return same ? RunJoin::kFromLastLine : RunJoin::kNone;
}

LineList::Segment& LineList::FixedRun(std::uint64_t width, Kind kind, RunJoin join) {
  if (save_) save_->Abandon();
  all_text_ = false;
  if (join == RunJoin::kExtend) return segments_.back();
  std::int64_t first_line = count_;
  if (join == RunJoin::kFromLastLine) {
    index_write_ -= kEntrySize;
    ++index_room_;
    --entries_;
    if (--segments_.back().count == 0) segments_.pop_back();
    --first_line;
  }
  indexed_tail_ = false;
  std::int64_t taken = count_ - first_line;
  segments_.push_back(
      {first_line, taken, size_ - static_cast<std::uint64_t>(taken) * width, -1, width, kind});
  return segments_.back();
}

void LineList::AppendHex(std::span<const std::uint8_t> bytes, char separator) {
  Kind kind = separator == ',' ? kHexComma : kHexSpace;
  std::uint64_t width = bytes.size();
  // An empty line stays indexed: a run needs a width.
  RunJoin join = width == 0 ? RunJoin::kNone : JoinFor(width, kind);
  if (join != RunJoin::kNone) {
    Reserve(width, join == RunJoin::kFromLastLine ? -1 : 0);
    Segment& segment = FixedRun(width, kind, join);
    Store(bytes.data(), bytes.size());
    ++segment.count;
    ++count_;
    return;
  }
  Reserve(width, 1);
  if (save_) save_->Abandon();
  all_text_ = false;
  Segment& segment = IndexedSegment();
  Store(bytes.data(), bytes.size());
  PushEntry(kind);
  ++segment.count;
  ++count_;
}

void LineList::AppendHexLines(std::span<const std::uint8_t> bytes, std::size_t width,
                              char separator) {
  if (width == 0) return;
  std::int64_t lines = static_cast<std::int64_t>(bytes.size() / width);
  if (lines == 0) return;
  std::size_t size = static_cast<std::size_t>(lines) * width;
  Kind kind = separator == ',' ? kHexComma : kHexSpace;
  RunJoin join = JoinFor(width, kind);
  Reserve(size, join == RunJoin::kFromLastLine ? -1 : 0);
  Segment& segment = FixedRun(width, kind, join);
  Store(bytes.data(), size);
  segment.count += lines;
  count_ += lines;
}

std::uint64_t LineList::Entry(std::int64_t entry) const {
  auto [block, slot] = IndexPlace(entry);
  const char* at = index_blocks_[block].Data() + slot * kEntrySize;
  std::uint32_t low;
  std::memcpy(&low, at, 4);
  return low | std::uint64_t{static_cast<std::uint8_t>(at[4])} << 32;
}

const LineList::Segment& LineList::SegmentOf(std::int64_t index) const {
  const Segment* cached = last_segment_ < segments_.size() ? &segments_[last_segment_] : nullptr;
  if (cached && index >= cached->first_line && index < cached->first_line + cached->count)
    return *cached;
  auto after = std::upper_bound(segments_.begin(), segments_.end(), index,
                                [](std::int64_t i, const Segment& s) { return i < s.first_line; });
  last_segment_ = static_cast<std::size_t>(after - segments_.begin() - 1);
  return segments_[last_segment_];
}

LineList::Span LineList::SpanOf(std::int64_t index) const {
  const Segment& segment = SegmentOf(index);
  std::int64_t within = index - segment.first_line;
  if (segment.width != 0) {
    std::uint64_t start = segment.byte_start + static_cast<std::uint64_t>(within) * segment.width;
    return {start, start + segment.width, segment.kind};
  }
  std::int64_t entry = segment.first_entry + within;
  std::uint64_t value = Entry(entry);
  std::uint64_t start = within == 0 ? segment.byte_start : Entry(entry - 1) & kMaxStorage;
  return {start, value & kMaxStorage, static_cast<Kind>(value >> kKindShift)};
}

void LineList::CopyOut(std::uint64_t offset, char* out, std::size_t size) const {
  while (size > 0) {
    std::uint64_t within = offset & (kBlockSize - 1);
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize - within));
    std::memcpy(out, blocks_[offset >> kBlockBits].Data() + within, take);
    out += take;
    offset += take;
    size -= take;
  }
}

std::int64_t LineList::Length(std::int64_t index) const {
  if (index < 0 || index >= count_) return 0;
  Span span = SpanOf(index);
  std::uint64_t stored = span.end - span.start;
  return static_cast<std::int64_t>(span.kind == kText ? stored - 2 : stored * 3);
}

std::size_t LineList::Render(const Span& span, std::int64_t from, char* out,
                             std::size_t capacity) const {
  std::uint64_t stored = span.end - span.start;
  std::uint64_t length = span.kind == kText ? stored - 2 : stored * 3;
  if (from < 0 || static_cast<std::uint64_t>(from) >= length) return 0;
  std::size_t size = static_cast<std::size_t>(
      std::min<std::uint64_t>(capacity, length - static_cast<std::uint64_t>(from)));
  if (span.kind == kText) {
    CopyOut(span.start + static_cast<std::uint64_t>(from), out, size);
    return size;
  }
  char separator = span.kind == kHexComma ? ',' : ' ';
  for (std::size_t i = 0; i < size; ++i) {
    std::uint64_t position = static_cast<std::uint64_t>(from) + i;
    std::uint64_t offset = span.start + position / 3;
    auto byte =
        static_cast<unsigned char>(blocks_[offset >> kBlockBits].Data()[offset & (kBlockSize - 1)]);
    switch (position % 3) {
      case 0:
        out[i] = kHexDigits[byte >> 4];
        break;
      case 1:
        out[i] = kHexDigits[byte & 15];
        break;
      default:
        out[i] = separator;
        break;
    }
  }
  return size;
}

std::string LineList::Get(std::int64_t index) const {
  if (index < 0 || index >= count_) return {};
  std::string text(static_cast<std::size_t>(std::min<std::int64_t>(Length(index), kMaxGet)), '\0');
  Render(SpanOf(index), 0, text.data(), text.size());
  return text;
}

std::size_t LineList::Read(std::int64_t index, std::int64_t from, char* out,
                           std::size_t capacity) const {
  if (index < 0 || index >= count_) return 0;
  return Render(SpanOf(index), from, out, capacity);
}

void LineList::LoadFromFile(const std::string& path) {
  os_file::Handle handle = os_file::OpenRead(path);
  if (handle == os_file::kInvalidHandle) throw AppError("Cannot open file " + path);
  struct Closer {
    os_file::Handle handle;
    ~Closer() { os_file::Close(handle); }
  } closer{handle};
  LineList loaded;
  loaded.capacity_ = capacity_;
  std::string carry;  // a line that runs over the end of a chunk
  bool pending_cr = false;
  // A small file needs a buffer no larger than itself.
  std::int64_t file_size = os_file::Size(handle);
  std::size_t chunk_size = static_cast<std::size_t>(
      file_size < 0 ? 1 << 20 : std::clamp<std::int64_t>(file_size, 4096, 1 << 20));
  auto buffer = std::make_unique_for_overwrite<char[]>(chunk_size);
  std::int64_t offset = 0;
  for (;;) {
    std::int64_t got =
        os_file::ReadAt(handle, offset, buffer.get(), static_cast<std::int64_t>(chunk_size));
    if (got < 0) throw AppError("Cannot read file " + path);
    if (got == 0) break;
    offset += got;
    const char* p = buffer.get();
    const char* end = p + got;
    if (pending_cr && *p == '\n') ++p;  // the LF of a CR LF split between chunks
    pending_cr = false;
    auto find = [end](const char* from, char c) {
      const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
      return at ? static_cast<const char*>(at) : end;
    };
    const char* next_cr = find(p, '\r');
    const char* next_lf = find(p, '\n');
    while (p < end) {
      if (next_cr < p) next_cr = find(p, '\r');
      if (next_lf < p) next_lf = find(p, '\n');
      const char* stop = std::min(next_cr, next_lf);
      if (stop == end) {
        carry.append(p, end);
        break;
      }
      if (carry.empty()) {
        loaded.Append(std::string_view(p, static_cast<std::size_t>(stop - p)));
      } else {
        carry.append(p, stop);
        loaded.Append(carry);
        carry.clear();
      }
      p = stop + 1;
      if (*stop == '\r') {
        if (p == end)
          pending_cr = true;
        else if (*p == '\n')
          ++p;
      }
    }
  }
  if (!carry.empty()) loaded.Append(carry);
  *this = std::move(loaded);
}

void LineList::WriteTo(FileReplacer& file) const {
  // Text lines are stored as they are written; runs of them go straight
  // from the blocks to the file, and hex lines are rendered into a buffer.
  std::uint64_t raw_start = 0;
  std::uint64_t raw_end = 0;
  auto flush_raw = [&] {
    while (raw_start < raw_end) {
      std::uint64_t within = raw_start & (kBlockSize - 1);
      std::uint64_t take = std::min(raw_end - raw_start, kBlockSize - within);
      file.Write(blocks_[raw_start >> kBlockBits].Data() + within, static_cast<std::size_t>(take));
      raw_start += take;
    }
  };
  if (all_text_) {
    raw_end = size_;
    flush_raw();
    return;
  }
  std::vector<char> buffer;
  buffer.reserve(kBlockSize);
  auto flush_buffer = [&] {
    file.Write(buffer.data(), buffer.size());
    buffer.clear();
  };
  for (std::int64_t i = 0; i < count_; ++i) {
    Span span = SpanOf(i);
    if (span.kind == kText) {
      if (!buffer.empty()) flush_buffer();
      if (raw_end != span.start) raw_start = span.start;
      raw_end = span.end;
      continue;
    }
    flush_raw();
    raw_start = raw_end = span.end;
    std::size_t length = static_cast<std::size_t>((span.end - span.start) * 3);
    std::size_t old = buffer.size();
    buffer.resize(old + length + 2);
    Render(span, 0, buffer.data() + old, length);
    buffer[old + length] = '\r';
    buffer[old + length + 1] = '\n';
    if (buffer.size() >= kBlockSize / 2) flush_buffer();
  }
  flush_raw();
  flush_buffer();
}

void LineList::SaveToFile(const std::string& path) const {
  FileReplacer file(path);
  WriteTo(file);
  file.Commit();
}

void LineList::BeginSave(const std::string& path) {
  CancelSave();
  save_ = std::make_unique<BackgroundSave>(path);
  if (!all_text_) save_->Abandon();
  if (!save_->Streaming()) return;
  for (std::uint64_t block = 0; block < (size_ >> kBlockBits); ++block) BlockFilled(block);
}

void LineList::FinishSave() {
  if (!save_) return;
  std::unique_ptr<BackgroundSave> save = std::move(save_);
  if (save->Streaming() && save->streamed > 0) {
    std::uint64_t from = save->streamed;
    if (size_ > from)
      save->Push(blocks_[from >> kBlockBits].Data(), static_cast<std::size_t>(size_ - from));
    if (save->Complete()) return;
  }
  SaveToFile(save->Path());
}

void LineList::CancelSave() { save_.reset(); }
