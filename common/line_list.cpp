#include "common/line_list.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/app_error.h"
#include "common/file_replacer.h"
#include "common/os_file.h"

namespace {

constexpr int kBlockBits = 20;
constexpr std::uint64_t kBlockSize = std::uint64_t{1} << kBlockBits;
constexpr int kIndexBits = 14;
constexpr std::int64_t kIndexBlockSize = std::int64_t{1} << kIndexBits;
constexpr int kKindShift = 62;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kKindShift) - 1;
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

LineList::LineList() : capacity_(std::numeric_limits<std::uint64_t>::max()) {}
LineList::~LineList() = default;
LineList::LineList(LineList&&) noexcept = default;
LineList& LineList::operator=(LineList&&) noexcept = default;

void LineList::Clear() {
  blocks_.clear();
  index_blocks_.clear();
  size_ = 0;
  count_ = 0;
}

std::uint64_t LineList::MemoryUsed() const {
  return blocks_.size() * kBlockSize + index_blocks_.size() * kIndexBlockSize * 8;
}

void LineList::CheckRoom(std::uint64_t bytes) const {
  std::uint64_t index_bytes = static_cast<std::uint64_t>(count_ + 1) * 8;
  if (bytes > capacity_ || size_ + index_bytes > capacity_ - bytes)
    throw AppError("RichEdit line insertion error");
}

void LineList::Store(const void* data, std::size_t size) {
  const auto* in = static_cast<const char*>(data);
  while (size > 0) {
    std::uint64_t block = size_ >> kBlockBits;
    std::uint64_t offset = size_ & (kBlockSize - 1);
    if (block == blocks_.size()) blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize - offset));
    std::memcpy(blocks_[block].get() + offset, in, take);
    in += take;
    size -= take;
    size_ += take;
  }
}

void LineList::PushIndex(Kind kind) {
  std::int64_t block = count_ >> kIndexBits;
  if (block == static_cast<std::int64_t>(index_blocks_.size()))
    index_blocks_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(kIndexBlockSize));
  index_blocks_[block][count_ & (kIndexBlockSize - 1)] =
      size_ | (static_cast<std::uint64_t>(kind) << kKindShift);
  ++count_;
}

void LineList::Append(std::string_view line) {
  CheckRoom(line.size() + 2);
  Store(line.data(), line.size());
  Store("\r\n", 2);
  PushIndex(kText);
}

void LineList::AppendHex(std::span<const std::uint8_t> bytes, char separator) {
  CheckRoom(bytes.size());
  Store(bytes.data(), bytes.size());
  PushIndex(separator == ',' ? kHexComma : kHexSpace);
}

LineList::Span LineList::SpanOf(std::int64_t index) const {
  auto entry = [this](std::int64_t i) {
    return index_blocks_[i >> kIndexBits][i & (kIndexBlockSize - 1)];
  };
  std::uint64_t value = entry(index);
  std::uint64_t start = index == 0 ? 0 : entry(index - 1) & kOffsetMask;
  return {start, value & kOffsetMask, static_cast<Kind>(value >> kKindShift)};
}

void LineList::CopyOut(std::uint64_t offset, char* out, std::size_t size) const {
  while (size > 0) {
    std::uint64_t within = offset & (kBlockSize - 1);
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlockSize - within));
    std::memcpy(out, blocks_[offset >> kBlockBits].get() + within, take);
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
  std::size_t size =
      static_cast<std::size_t>(std::min<std::uint64_t>(capacity, length - static_cast<std::uint64_t>(from)));
  if (span.kind == kText) {
    CopyOut(span.start + static_cast<std::uint64_t>(from), out, size);
    return size;
  }
  char separator = span.kind == kHexComma ? ',' : ' ';
  for (std::size_t i = 0; i < size; ++i) {
    std::uint64_t position = static_cast<std::uint64_t>(from) + i;
    std::uint64_t offset = span.start + position / 3;
    auto byte = static_cast<unsigned char>(blocks_[offset >> kBlockBits][offset & (kBlockSize - 1)]);
    switch (position % 3) {
      case 0: out[i] = kHexDigits[byte >> 4]; break;
      case 1: out[i] = kHexDigits[byte & 15]; break;
      default: out[i] = separator; break;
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
  LineList loaded;
  loaded.capacity_ = capacity_;
  std::string carry;  // a line that runs over the end of a chunk
  bool pending_cr = false;
  bool failed = false;
  std::vector<char> chunk(1 << 20);
  std::int64_t offset = 0;
  try {
    for (;;) {
      std::int64_t got = os_file::ReadAt(handle, offset, chunk.data(), static_cast<std::int64_t>(chunk.size()));
      if (got < 0) {
        failed = true;
        break;
      }
      if (got == 0) break;
      offset += got;
      const char* p = chunk.data();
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
          if (p == end) pending_cr = true;
          else if (*p == '\n') ++p;
        }
      }
    }
    if (!failed && !carry.empty()) loaded.Append(carry);
  } catch (...) {
    os_file::Close(handle);
    throw;
  }
  os_file::Close(handle);
  if (failed) throw AppError("Cannot read file " + path);
  *this = std::move(loaded);
}

void LineList::SaveToFile(const std::string& path) const {
  FileReplacer file(path);
  // Text lines are stored with their CR LF, so runs of them are written
  // straight from the blocks; hex lines are rendered into a buffer.
  std::vector<char> buffer;
  buffer.reserve(kBlockSize + 3 * kBlockSize / 8);
  auto flush_buffer = [&] {
    file.Write(buffer.data(), buffer.size());
    buffer.clear();
  };
  std::uint64_t raw_start = 0;
  std::uint64_t raw_end = 0;
  auto flush_raw = [&] {
    while (raw_start < raw_end) {
      std::uint64_t within = raw_start & (kBlockSize - 1);
      std::uint64_t take = std::min(raw_end - raw_start, kBlockSize - within);
      file.Write(blocks_[raw_start >> kBlockBits].get() + within, static_cast<std::size_t>(take));
      raw_start += take;
    }
  };
  for (std::int64_t i = 0; i < count_; ++i) {
    Span span = SpanOf(i);
    if (span.kind == kText) {
      if (!buffer.empty()) flush_buffer();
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
    if (buffer.size() >= kBlockSize) flush_buffer();
  }
  flush_raw();
  flush_buffer();
  file.Commit();
}
