/*
 * Strings the lines of a list together as segments, runs that come from the text store, from the
 * bytes of a file or from a line source. The append methods lengthen the last segment where the
 * new lines continue it and add a segment otherwise. Length and Read find the segment of an index
 * and turn the index into a store line, a source line or a byte offset. Both first ask whether a
 * watched file has changed, in which case one message line stands in for the whole list.
 */
#include "common/line_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/app_error.h"
#include "common/input_file.h"
#include "common/number_text.h"
#include "common/viewed_file.h"

std::size_t RenderedLineSource::Read(std::int64_t line, std::int64_t from, char* out,
                                     std::size_t capacity) const {
  const std::string& text = Rendered(line);
  // The sign is tested first, since a negative `from` would become a huge number in the cast.
  if (from < 0 || static_cast<std::size_t>(from) >= text.size()) return 0;
  const std::size_t take = std::min(capacity, text.size() - static_cast<std::size_t>(from));
  std::memcpy(out, text.data() + from, take);
  return take;
}

LineList::LineList() : store_(std::make_unique<TextStore>()) {}

LineList::~LineList() = default;

// The new list needs a store of its own before the assignment, which swaps stores, so that `other`
// is left with one to clear.
LineList::LineList(LineList&& other) noexcept : store_(std::make_unique<TextStore>()) {
  *this = std::move(other);
}

LineList& LineList::operator=(LineList&& other) noexcept {
  if (this == &other) return *this;
  std::swap(store_, other.store_);
  segments_ = std::move(other.segments_);
  count_ = std::exchange(other.count_, 0);
  text_tail_ = std::exchange(other.text_tail_, false);
  last_segment_ = 0;
  watched_ = std::move(other.watched_);
  other.segments_.clear();
  // Empties the store that `other` got in the swap, which holds the old text of this list.
  other.Clear();
  return *this;
}

void LineList::Clear() {
  store_->Clear();
  segments_.clear();
  count_ = 0;
  text_tail_ = false;
  last_segment_ = 0;
  watched_.clear();
}

// Takes null, which a source without a file gives, and lists a file once however many segments use
// it. The pointers own nothing: the segments hold the file or the source.
void LineList::Watch(const ViewedFile* file) {
  if (file && std::find(watched_.begin(), watched_.end(), file) == watched_.end())
    watched_.push_back(file);
}

const ViewedFile* LineList::Changed() const {
  for (const ViewedFile* file : watched_)
    if (file->Changed()) return file;
  return nullptr;
}

bool LineList::Check() const {
  bool unchanged = true;
  // The call stands before `&& unchanged` so that every file is checked, even after one has been
  // found changed.
  for (const ViewedFile* file : watched_) unchanged = !file->Check() && unchanged;
  return unchanged;
}

std::int64_t LineList::Count() const { return Changed() ? 1 : count_; }

void LineList::NewTextSegment(std::int64_t lines) {
  // The store has taken the lines already, so they are its last ones. With 5 text lines, 100 hex
  // lines and then one more text line, the new segment has first_line 105 and first 6 - 1 = 5.
  Segment segment{
      .kind = Kind::kText, .first_line = count_, .count = lines, .first = store_->Count() - lines};
  AddSegment(std::move(segment));
  text_tail_ = true;
}

void LineList::AddSegment(Segment segment) {
  // Text after another kind of segment has to start a new one, as AddText lengthens the last
  // segment without looking at its kind.
  if (segment.kind != Kind::kText) text_tail_ = false;
  count_ += segment.count;
  segments_.push_back(std::move(segment));
}

void LineList::AppendHex(std::span<const std::uint8_t> bytes, char separator) {
  std::string line(bytes.size() * 3, '\0');
  AppendHexBytes(line.data(), bytes, separator);
  Append(line);
}

void LineList::AppendFileHex(std::shared_ptr<const ViewedFile> file, std::int64_t offset,
                             std::int64_t size, int width, char separator) {
  if (size <= 0 || width <= 0) return;
  // Rounds up: 100 bytes at 16 a line make 7 lines, the last with 4 bytes.
  const std::int64_t lines = (size + width - 1) / width;
  if (!segments_.empty()) {
    Segment& last = segments_.back();
    // Lines that go on from a run of full lines of the same file extend it.
    if (last.kind == Kind::kFileHex && last.file == file && last.width == width &&
        last.separator == separator && last.bytes % width == 0 &&
        last.first + last.bytes == offset) {
      // The file is watched already and the tail is no text, so only the totals grow. A run whose
      // last line is short is not extended, since new bytes would fill up that line instead of
      // starting another.
      last.bytes += size;
      last.count += lines;
      count_ += lines;
      return;
    }
  }
  Segment segment{.kind = Kind::kFileHex,
                  .first_line = count_,
                  .count = lines,
                  .first = offset,
                  .bytes = size,
                  .width = width,
                  .separator = separator,
                  .file = std::move(file)};
  // Reads the pointer from the segment because `file` has been moved from, and does so before the
  // segment is moved in turn.
  Watch(segment.file.get());
  AddSegment(std::move(segment));
}

void LineList::NewSourceSegment(const std::shared_ptr<const LineSource>& source, std::int64_t first,
                                std::int64_t count) {
  if (count <= 0) return;
  Segment segment{.kind = Kind::kSource,
                  .first_line = count_,
                  .count = count,
                  .first = first,
                  .source = source};
  Watch(source->Viewed());
  AddSegment(std::move(segment));
}

// Expects an index from 0 to count_ - 1. The segment found last is tried first, which serves reads
// in sequence without a search. Since const reads store that position, threads that share a list
// have to take turns.
const LineList::Segment& LineList::SegmentOf(std::int64_t index) const {
  const Segment* cached = last_segment_ < segments_.size() ? &segments_[last_segment_] : nullptr;
  if (cached && index >= cached->first_line && index < cached->first_line + cached->count)
    return *cached;
  // Finds the first segment that starts after the index; the one before it holds the line. With
  // segments starting at 0, 5 and 105, index 7 stops at the third and gives the second.
  auto after = std::upper_bound(segments_.begin(), segments_.end(), index,
                                [](std::int64_t i, const Segment& s) { return i < s.first_line; });
  last_segment_ = static_cast<std::size_t>(after - segments_.begin() - 1);
  return segments_[last_segment_];
}

std::int64_t LineList::Length(std::int64_t index) const {
  if (const ViewedFile* changed = Changed())
    return index == 0 ? static_cast<std::int64_t>(ChangedFileText(changed->Path()).size()) : 0;
  if (index < 0 || index >= count_) return 0;
  const Segment& segment = SegmentOf(index);
  const std::int64_t within = index - segment.first_line;
  switch (segment.kind) {
    case Kind::kText:
      return store_->Length(segment.first + within);
    case Kind::kFileHex:
      return 3 * std::min<std::int64_t>(segment.width, segment.bytes - within * segment.width);
    case Kind::kSource:
      return segment.source->Length(segment.first + within);
  }
  return 0;
}

std::size_t LineList::Read(std::int64_t index, std::int64_t from, char* out,
                           std::size_t capacity) const {
  if (from < 0) return 0;
  if (const ViewedFile* changed = Changed()) {
    const std::string text = index == 0 ? ChangedFileText(changed->Path()) : std::string();
    if (static_cast<std::size_t>(from) >= text.size()) return 0;
    return text.copy(out, capacity, static_cast<std::size_t>(from));
  }
  if (index < 0 || index >= count_) return 0;
  const Segment& segment = SegmentOf(index);
  const std::int64_t within = index - segment.first_line;
  switch (segment.kind) {
    case Kind::kText:
      return store_->Read(segment.first + within, from, out, capacity);
    case Kind::kSource:
      return segment.source->Read(segment.first + within, from, out, capacity);
    case Kind::kFileHex:
      break;
  }
  // The bytes of the line, rendered; what the file no longer holds is left
  // out.
  const std::int64_t width =
      std::min<std::int64_t>(segment.width, segment.bytes - within * segment.width);
  std::uint8_t bytes[256];
  char text[3 * sizeof bytes];
  // The buffers hold a line of up to 256 bytes, or 768 characters; a wider one copies nothing.
  if (width > static_cast<std::int64_t>(sizeof bytes)) return 0;
  const std::int64_t got = segment.file->Read(segment.first + within * segment.width, bytes, width);
  // A failed read counts as no bytes, so the line comes out empty.
  const std::int64_t length = 3 * std::max<std::int64_t>(got, 0);
  if (from >= length) return 0;
  AppendHexBytes(text, {bytes, static_cast<std::size_t>(std::max<std::int64_t>(got, 0))},
                 segment.separator);
  const std::size_t take = std::min<std::size_t>(capacity, static_cast<std::size_t>(length - from));
  std::memcpy(out, text + from, take);
  return take;
}

std::string LineList::Get(std::int64_t index) const {
  // Asks Count rather than count_, so that index 0 still gives the message when a file has
  // changed.
  if (index < 0 || index >= Count()) return {};
  std::string text(static_cast<std::size_t>(std::min<std::int64_t>(Length(index), kMaxGet)), '\0');
  // Read may deliver less than Length promised, so the text shrinks to what was copied.
  text.resize(Read(index, 0, text.data(), text.size()));
  return text;
}

void LineList::LoadFromFile(const std::string& path, std::int64_t most_lines) {
  InputFile file(path);
  if (!file.IsOpen()) throw AppError(FileOperation::kOpen, path, os_file::LastErrorText());
  // Lines gather in a separate list, so an exception on the way leaves this one untouched.
  LineList loaded;
  std::string line;  // a line that runs over the end of a window
  const bool cut = most_lines >= 0;
  auto keep = [&](const char* from, const char* to) {
    std::size_t size = static_cast<std::size_t>(to - from);
    // With 4000 characters held, a piece of 300 adds only 96. The inner min keeps the subtraction
    // from wrapping below zero.
    if (cut) size = std::min(size, kMaxGet - std::min(kMaxGet, line.size()));
    line.append(from, size);
  };
  auto end_line = [&] {
    loaded.Append(line);
    line.clear();
  };
  bool pending_cr = false;
  for (std::int64_t offset = 0; !cut || loaded.Count() < most_lines;) {
    std::span<const std::uint8_t> ahead = file.Ahead(offset);
    if (ahead.empty()) {
      if (file.ReadFailed())
        throw AppError(FileOperation::kRead, path, file.FailureReason(), file.FailedAt());
      break;
    }
    const char* p = reinterpret_cast<const char*>(ahead.data());
    const char* end = p + ahead.size();
    // Moves past the whole window at once, as the loop below uses all of it unless the line limit
    // ends the load.
    offset += static_cast<std::int64_t>(ahead.size());
    if (pending_cr && *p == '\n') ++p;  // the LF of a CR LF split between windows
    pending_cr = false;
    auto find = [end](const char* from, char c) {
      const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
      return at ? static_cast<const char*>(at) : end;
    };
    const char* next_cr = find(p, '\r');
    const char* next_lf = find(p, '\n');
    while (p < end && (!cut || loaded.Count() < most_lines)) {
      // Each search is repeated only once its result lies behind `p`. In a file without CR, a
      // window is thus scanned for CR once, not again for each line.
      if (next_cr < p) next_cr = find(p, '\r');
      if (next_lf < p) next_lf = find(p, '\n');
      const char* stop = std::min(next_cr, next_lf);
      keep(p, stop);
      // No line end is left in this window; the piece stays in `line` and the next window
      // continues it.
      if (stop == end) break;
      end_line();
      p = stop + 1;
      if (*stop == '\r') {
        if (p == end)
          pending_cr = true;
        else if (*p == '\n')
          ++p;
      }
    }
  }
  // A last line without a line end still counts, while a line end at the end of the file adds no
  // empty line: "a\nb" and "a\nb\n" both give two.
  if (!line.empty() && (!cut || loaded.Count() < most_lines)) end_line();
  *this = std::move(loaded);
}
