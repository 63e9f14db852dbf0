/*
 * Keeps a list of damaged stretches without holding it all in memory. Add joins a stretch to the
 * one before where they touch, gathers new ones in pending_ and has Flush move them to a scratch
 * file when that is full. At reads from either place, through one cached page of the file, and the
 * searches rest on it. They are binary, so stretches must be added in order of offset and without
 * overlap. Tally keeps the damaged bytes per span of the input alongside.
 */
#include "exploration/damage_list.h"

#include <algorithm>

#include "common/app_error.h"
#include "common/os_file.h"

namespace {

constexpr const char* kScratchName = "the list of damaged stretches";

[[noreturn]] void Fail(FileOperation operation) {
  throw AppError(operation, kScratchName, os_file::LastErrorText());
}

constexpr auto kStretchBytes = static_cast<std::int64_t>(sizeof(DamagedStretch));

}  // namespace

// At least 1, since At divides by it to find a page.
DamageList::DamageList(std::size_t kept_in_memory)
    : kept_in_memory_(std::max<std::size_t>(kept_in_memory, 1)) {}

DamageList::~DamageList() = default;

void DamageList::Clear() {
  scratch_ = FileHandle();
  flushed_ = 0;
  pending_.clear();
  bytes_ = 0;
  // Otherwise At could answer from a page of the list just cleared.
  page_first_ = -1;
  page_.clear();
  spans_.clear();
  span_shift_ = 12;
}

void DamageList::Add(std::int64_t offset, std::int64_t length, StretchKind kind) {
  if (length <= 0) return;
  Tally(offset, length);
  bytes_ += length;
  if (!pending_.empty()) {
    DamagedStretch& last = pending_.back();
    if (last.kind == kind && last.offset + last.length == offset) {
      last.length += length;
      return;
    }
  }
  // Flushing waits for the next stretch, so the last one stays in pending_, where Add can still
  // lengthen it; those in the file no longer change, which keeps a cached page valid.
  if (pending_.size() == kept_in_memory_) Flush();
  pending_.push_back({offset, length, kind});
}

void DamageList::Flush() {
  if (!scratch_) {
    scratch_ = FileHandle(os_file::CreateScratch());
    if (!scratch_) Fail(FileOperation::kCreate);
  }
  if (!os_file::WriteAt(scratch_.Get(), flushed_ * kStretchBytes, pending_.data(),
                        pending_.size() * sizeof(DamagedStretch)))
    Fail(FileOperation::kWrite);
  flushed_ += static_cast<std::int64_t>(pending_.size());
  pending_.clear();
}

DamagedStretch DamageList::At(std::int64_t index) const {
  if (index < 0 || index >= Count()) return {};
  if (index >= flushed_) return pending_[static_cast<std::size_t>(index - flushed_)];
  const auto page = static_cast<std::int64_t>(kept_in_memory_);
  const std::int64_t first = index / page * page;
  if (first != page_first_) {
    page_.resize(static_cast<std::size_t>(std::min(page, flushed_ - first)));
    // The page is marked as unusable until the read succeeds, so that a failure does not leave
    // half-read stretches behind as a cached page.
    page_first_ = -1;
    const auto bytes = static_cast<std::int64_t>(page_.size()) * kStretchBytes;
    if (os_file::ReadAt(scratch_.Get(), first * kStretchBytes, page_.data(), bytes) != bytes)
      Fail(FileOperation::kRead);
    page_first_ = first;
  }
  return page_[static_cast<std::size_t>(index - first)];
}

std::int64_t DamageList::FirstEndingAfter(std::int64_t offset) const {
  std::int64_t low = 0;
  std::int64_t high = Count();
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    const DamagedStretch stretch = At(middle);
    // The end is exclusive: a stretch at 100 of length 20 covers 100 to 119, so for offset 120 the
    // search moves past it.
    if (stretch.offset + stretch.length <= offset)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

std::int64_t DamageList::Find(std::int64_t offset) const {
  const std::int64_t index = FirstEndingAfter(offset);
  // The stretch found may begin after `offset`, which then lies in a gap.
  if (index < Count() && At(index).offset <= offset) return index;
  return -1;
}

void DamageList::Tally(std::int64_t offset, std::int64_t length) {
  const std::int64_t end = offset + length;
  // Wider spans until the stretch's end falls in one.
  while (((end - 1) >> span_shift_) >= static_cast<std::int64_t>(kSpans)) {
    // Halves the number of spans in place by adding neighbours: {3, 5, 2} becomes {8, 2}. Each
    // even index overwrites its target and each odd one adds to it.
    for (std::size_t i = 0; i < spans_.size(); ++i)
      spans_[i / 2] = (i % 2 == 0 ? 0 : spans_[i / 2]) + spans_[i];
    spans_.resize((spans_.size() + 1) / 2);
    ++span_shift_;
  }
  const auto last = static_cast<std::size_t>((end - 1) >> span_shift_);
  if (spans_.size() <= last) spans_.resize(last + 1, 0);
  for (auto span = static_cast<std::size_t>(offset >> span_shift_); span <= last; ++span) {
    const std::int64_t span_start = static_cast<std::int64_t>(span) << span_shift_;
    // Only the part within the span is counted: with spans of 4096 bytes, 200 bytes at 4000 add 96
    // to the first and 104 to the second.
    const std::int64_t from = std::max(offset, span_start);
    const std::int64_t to = std::min(end, span_start + SpanBytes());
    spans_[span] += to - from;
  }
}
