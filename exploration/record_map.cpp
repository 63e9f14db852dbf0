#include "exploration/record_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>
#include <system_error>

#include "common/app_error.h"

namespace {

// At most this many index entries: 1.5 MiB.
constexpr std::size_t kMostEntries = std::size_t{1} << 15;

// The batches of a group, and at most this many groups filled or waiting
// for the map's thread: 32 batches of about 16 KiB.
constexpr std::size_t kGroupBatches = 8;
constexpr std::size_t kGroups = 4;

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

// The fields of `record` as the table writes them, after its number and
// offset.
void TableFields(const RecordView& record, RecordRow& row) {
  char text[512];
  const char* end = record.WriteTableValuesSpilling(text);
  row.fields = Split(std::string_view(text + 1, static_cast<std::size_t>(end - text - 1)));
}

}  // namespace

RecordMap::RecordMap(std::string path) : path_(std::move(path)) {}

RecordMap::~RecordMap() { Stop(); }

void RecordMap::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !waiting_.empty() || stopping_; });
    if (waiting_.empty()) return;
    std::unique_ptr<Group> group = std::move(waiting_.front());
    waiting_.pop_front();
    mapping_ = true;
    lock.unlock();
    MapGroup(*group);
    lock.lock();
    mapping_ = false;
    free_.push_back(std::move(group));
    changed_.notify_all();
  }
}

void RecordMap::MapGroup(Group& group) {
  if (failure_.empty())
    RunKeepingFailure([&] {
      for (const std::unique_ptr<RecordBatch>& batch : group.batches) MapBatch(*batch);
    });
  group.batches.clear();
}

void RecordMap::HandOn() {
  if (!filling_ || filling_->batches.empty()) return;
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread(&RecordMap::Work, this);
    } catch (const std::system_error&) {
      // No thread to be had: the records are mapped here and now.
      MapGroup(*filling_);
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(filling_));
  }
  changed_.notify_all();
}

void RecordMap::Drain() {
  HandOn();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !mapping_; });
}

void RecordMap::Stop() {
  HandOn();
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
  stopping_ = false;
}

const ViewedFile& RecordMap::File() const {
  // Opened only once the records are read again, not while the file is
  // converted.
  if (!file_) file_ = std::make_unique<ViewedFile>(path_, stamp_);
  return *file_;
}

void RecordMap::Start(const AnemometerFormat* converter) {
  converter_ = converter;
  failure_.clear();
  records_ = 0;
  end_ = 0;
  columns_.clear();
  channels_ = {};
  schema_ = {};
  cursor_.reset();
  channel_columns_.clear();
  column_channels_.clear();
  unnamed_.clear();
  first_ = {};
  contiguous_ = true;
  index_.clear();
  stride_shift_ = 6;
  damage_.Clear();
  envelope_.Clear();
}

template <class Step>
void RecordMap::RunKeepingFailure(Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    failure_ = "Out of memory";
  } catch (const std::exception& error) {
    failure_ = error.what();
  }
}

void RecordMap::Note(std::int64_t offset, std::span<const std::uint8_t> decoder_bytes) {
  if ((records_ & ((std::int64_t{1} << stride_shift_) - 1)) == 0) {
    if (index_.size() == kMostEntries) {
      // Keep every other entry, and note every other record from now on.
      for (std::size_t i = 0; i < kMostEntries / 2; ++i) index_[i] = index_[2 * i];
      index_.resize(kMostEntries / 2);
      ++stride_shift_;
    }
    if ((records_ & ((std::int64_t{1} << stride_shift_) - 1)) == 0) {
      Entry entry{records_, offset, {}};
      std::copy_n(decoder_bytes.begin(), std::min(decoder_bytes.size(), sizeof entry.decoder_bytes),
                  entry.decoder_bytes);
      index_.push_back(entry);
    }
  }
}

const RecordMap::Entry* RecordMap::Before(std::int64_t record) const {
  if (index_.empty() || record < 0) return nullptr;
  const auto entry = std::min(static_cast<std::size_t>(record >> stride_shift_), index_.size() - 1);
  return &index_[entry];
}

void RecordMap::Begin(const RecordSchema& schema) {
  Drain();
  Start(schema.format);
  schema_ = schema;
  if (schema.format) cursor_ = schema.format->Cursor(schema);
  columns_ = Split(schema.TableHeader());
  // The columns that the lanes of the plot show, each named at once or
  // once a record that has it comes. The envelope keeps their raw
  // integers, and works out their numbers when it is drawn.
  WindEnvelope::Values values;
  for (std::size_t column = 0; column < schema.columns.size(); ++column) {
    const int channel = schema.columns[column].channel;
    // A lane shows one column.
    if (channel < 0 || channel >= WindEnvelope::kChannels ||
        std::find(values.channels.begin(), values.channels.end(), channel) != values.channels.end())
      continue;
    const ValueColumn& value = schema.columns[column];
    channel_columns_.push_back(column);
    values.channels.push_back(channel);
    values.missing.push_back(value.has_missing ? value.missing : kNoRaw);
    if (schema.lanes_named_by_records)
      unnamed_.push_back(channel_columns_.size() - 1);
    else
      channels_[static_cast<std::size_t>(channel)] = value.name;
  }
  column_channels_.assign(values.channels.begin(), values.channels.end());
  values.number = [numbers = std::make_shared<const RecordSchema>(schema),
                   columns = channel_columns_](std::size_t value, std::int64_t raw) {
    return numbers->NumberOf(columns[value], raw);
  };
  envelope_.Clear(std::move(values));
}

void RecordMap::ChannelValues(const RecordView& record,
                              float (&values)[WindEnvelope::kChannels]) const {
  double numbers[WindEnvelope::kChannels];
  record.Numbers(channel_columns_, numbers);
  std::fill(std::begin(values), std::end(values), std::nanf(""));
  for (std::size_t k = 0; k < channel_columns_.size(); ++k)
    values[column_channels_[k]] = static_cast<float>(numbers[k]);
}

void RecordMap::NameLanes(const std::int64_t* raws) {
  std::erase_if(unnamed_, [&](std::size_t k) {
    const ValueColumn& column = schema_.columns[channel_columns_[k]];
    const std::int64_t raw = raws[k];
    if (raw == kNoRaw || (column.has_missing && raw == column.missing)) return false;
    channels_[column_channels_[k]] = column.name;
    return true;
  });
}

void RecordMap::Follow(std::int64_t offset, std::int64_t length) {
  if (records_ == 0) {
    first_ = {offset, length};
    damage_.Add(0, offset, cursor_ ? cursor_->Lead() : StretchKind::kStray);
  } else if (offset > end_) {
    damage_.Add(end_, offset - end_, cursor_ ? cursor_->Between() : StretchKind::kStray);
    contiguous_ = false;
  }
  if (length != first_.length) contiguous_ = false;
}

template <class DecoderBytes>
void RecordMap::Map(std::int64_t offset, std::int64_t length, const std::int64_t* raws,
                    const DecoderBytes& decoder_bytes) {
  // Most records follow the one before at its length; once one has not,
  // another length changes nothing.
  if (offset != end_ || records_ == 0 || (length != first_.length && contiguous_))
    Follow(offset, length);
  if ((records_ & ((std::int64_t{1} << stride_shift_) - 1)) == 0) Note(offset, decoder_bytes());
  // A lane named by the records is named once one that has a value for it
  // comes.
  if (!unnamed_.empty()) NameLanes(raws);
  envelope_.Add(raws);
  end_ = offset + length;
  ++records_;
}

void RecordMap::Record(const RecordView& record) {
  if (!converter_) return;
  // After the batches handed on before it.
  Drain();
  if (!failure_.empty()) return;
  RunKeepingFailure([&] {
    std::int64_t raws[WindEnvelope::kChannels];
    record.Raws(channel_columns_, raws);
    Map(record.Offset(), record.Length(), raws, [&] { return record.DecoderBytes(); });
  });
}

void RecordMap::MapBatch(const RecordBatch& batch) {
  // The raw integers of every record first, in one call.
  std::int64_t raws[RecordBatch::kMost * WindEnvelope::kChannels];
  batch.Raws(channel_columns_, raws);
  const std::size_t lanes = channel_columns_.size();
  for (std::size_t i = 0; i < batch.Count(); ++i)
    Map(batch.Offset(i), batch.Length(i), raws + i * lanes, [&] { return batch.DecoderBytes(i); });
}

void RecordMap::Records(const RecordBatch& batch) {
  if (!converter_ || batch.Count() == 0) return;
  try {
    std::unique_ptr<RecordBatch> copy = batch.Copy();
    if (!copy) {
      // A batch that cannot be copied is mapped here and now, after those
      // handed on before it.
      Drain();
      if (failure_.empty()) RunKeepingFailure([&] { MapBatch(batch); });
      return;
    }
    if (!filling_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !free_.empty() || made_ < kGroups; });
      if (!free_.empty()) {
        filling_ = std::move(free_.back());
        free_.pop_back();
      } else {
        filling_ = std::make_unique<Group>();
        ++made_;
      }
    }
    filling_->batches.push_back(std::move(copy));
    if (filling_->batches.size() == kGroupBatches) HandOn();
  } catch (const std::bad_alloc&) {
    // No memory for a copy: the map is made no further.
    filling_.reset();
    Drain();
    failure_ = "Out of memory";
  }
}

void RecordMap::Finish(const ConversionAccount& account) {
  Stop();
  // The groups go with the thread.
  filling_.reset();
  free_.clear();
  made_ = 0;
  if (!failure_.empty()) throw AppError(failure_);
  // The records of an attempt whose figures the account does not give
  // belong to no exploration.
  if (account.converter != converter_) Start(account.converter);
  file_bytes_ = account.file_bytes;
  stamp_ = account.file_stamp;
  file_.reset();
  // A converter whose records came to no sink still says what its
  // stretches are.
  if (!cursor_ && converter_) cursor_ = converter_->Cursor({});
  StretchKind tail = StretchKind::kStray;
  if (cursor_) tail = records_ == 0 ? cursor_->Lead() : cursor_->Tail(account);
  if (file_bytes_ > end_) damage_.Add(end_, file_bytes_ - end_, tail);
}

void RecordMap::Read(std::int64_t first, std::int64_t count,
                     const std::function<bool(std::int64_t, const RecordView&)>& use) const {
  first = std::max<std::int64_t>(first, 0);
  count = std::min(count, records_ - first);
  if (count <= 0 || !cursor_) return;
  const Entry* entry = Before(first);
  InputFile* input = File().Input();
  if (!entry || !input) return;
  // The stretches outside the records lie in the order of the file: the
  // next one is stepped over whole when the records reach it.
  std::int64_t stretch = damage_.FirstEndingAfter(entry->offset);
  DamagedStretch outside = damage_.At(stretch);
  auto stretch_at = [&](std::int64_t position) -> std::int64_t {
    while (outside.length > 0 && outside.offset + outside.length <= position)
      outside = damage_.At(++stretch);
    return outside.length > 0 && outside.offset == position ? outside.length : 0;
  };
  std::int64_t record = entry->record;
  cursor_->Read(*input, first_, entry->offset, entry->decoder_bytes, stretch_at,
                [&](const RecordView& view) {
                  if (record >= first && !use(record, view)) return false;
                  return ++record < first + count;
                });
}

void RecordMap::Visit(std::int64_t first, std::int64_t count,
                      const std::function<bool(const RecordRow&)>& on_row) const {
  RecordRow row;
  Read(first, count, [&](std::int64_t record, const RecordView& view) {
    row.record = record;
    row.place = {view.Offset(), view.Length()};
    TableFields(view, row);
    ChannelValues(view, row.values);
    return on_row(row);
  });
}

RecordPlace RecordMap::Place(std::int64_t record) const {
  if (record < 0 || record >= records_ || File().Changed()) return {};
  if (contiguous_) return {first_.offset + record * first_.length, first_.length};
  RecordPlace place;
  Read(record, 1, [&](std::int64_t, const RecordView& view) {
    place = {view.Offset(), view.Length()};
    return false;
  });
  return place;
}

std::int64_t RecordMap::RecordAt(std::int64_t offset) const {
  if (records_ == 0 || offset < 0 || File().Changed() || damage_.Find(offset) >= 0) return -1;
  if (contiguous_) {
    if (offset < first_.offset || first_.length <= 0) return -1;
    const std::int64_t record = (offset - first_.offset) / first_.length;
    return record < records_ ? record : -1;
  }
  // The last indexed record at or before the byte, then on from there.
  auto after =
      std::upper_bound(index_.begin(), index_.end(), offset,
                       [](std::int64_t at, const Entry& entry) { return at < entry.offset; });
  if (after == index_.begin()) return -1;
  const std::int64_t from = (after - 1)->record;
  std::int64_t found = -1;
  // Places alone: the records' texts are not needed to find it.
  Read(from, records_ - from, [&](std::int64_t record, const RecordView& view) {
    if (view.Offset() > offset) return false;
    if (offset < view.Offset() + view.Length()) {
      found = record;
      return false;
    }
    return true;
  });
  return found;
}

std::string RecordMap::Describe(const DamagedStretch& stretch) const {
  if (!cursor_) return StretchText(stretch.kind);
  return cursor_->Describe(File(), first_, stretch.offset, stretch.length, stretch.kind,
                           file_bytes_);
}

std::size_t RecordMap::MemoryUsed() const {
  return index_.capacity() * sizeof(Entry) + envelope_.MemoryUsed();
}
