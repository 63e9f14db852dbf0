#include "exploration/record_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>

#include "common/app_error.h"
#include "veltrane/veltrane_message_reader.h"
#include "veltrane/veltrane_record_view.h"

namespace {

// At most this many index entries: 1.5 MiB.
constexpr std::size_t kMostEntries = std::size_t{1} << 15;
// How much of a stretch Describe looks at.
constexpr std::int64_t kMostLooked = std::int64_t{1} << 16;
// The channels of a Zelnar record: its first values.
constexpr std::size_t kZelnarChannels = 4;
// The channels of a Veltrane message, each one quantity whatever the
// message's kind.
constexpr const char* kVeltraneChannels[WindEnvelope::kChannels] = {"DIR", "MAG", "U",
                                                                    "V",   "W",   "SOS"};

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

const ViewedFile& RecordMap::File() const {
  // Opened only once the records are read again, not while the file is
  // converted.
  if (!file_) file_ = std::make_unique<ViewedFile>(path_, stamp_);
  return *file_;
}

void RecordMap::Start(Converter converter) {
  converter_ = converter;
  failure_.clear();
  records_ = 0;
  end_ = 0;
  columns_.clear();
  channels_ = {};
  schema_ = {};
  channel_columns_.clear();
  column_channels_.clear();
  unnamed_ = 0;
  frame_length_ = 0;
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
  Start(schema.converter);
  schema_ = schema;
  columns_ = Split(schema.TableHeader());
  if (converter_ == Converter::kZelnar) {
    // A Zelnar record's first values, named by the settings.
    for (std::size_t c = 0; c < kZelnarChannels && 2 + c < schema.columns.size(); ++c) {
      channel_columns_.push_back(2 + c);
      column_channels_.push_back(c);
      channels_[c] = schema.columns[2 + c].name;
    }
  } else {
    // One quantity per channel, named once a record that has it comes.
    for (std::size_t c = 0; c < WindEnvelope::kChannels; ++c)
      if (const auto column = schema.Find(kVeltraneChannels[c])) {
        channel_columns_.push_back(*column);
        column_channels_.push_back(c);
        unnamed_ |= 1u << c;
      }
  }
}

void RecordMap::Record(const RecordView& record) {
  if (converter_ == Converter::kNone || !failure_.empty()) return;
  RunKeepingFailure([&] { Map(record); });
}

void RecordMap::ChannelValues(const RecordView& record,
                              float (&values)[WindEnvelope::kChannels]) const {
  double numbers[WindEnvelope::kChannels];
  record.Numbers(channel_columns_, numbers);
  std::fill(std::begin(values), std::end(values), std::nanf(""));
  for (std::size_t k = 0; k < channel_columns_.size(); ++k)
    values[column_channels_[k]] = static_cast<float>(numbers[k]);
}

void RecordMap::Map(const RecordView& record) {
  const std::int64_t offset = record.Offset();
  if (converter_ == Converter::kZelnar) {
    if (records_ == 0) {
      frame_length_ = record.Length();
      damage_.Add(0, offset, StretchKind::kConfigurationHeader);
    } else if (offset > end_) {
      damage_.Add(end_, offset - end_, StretchKind::kDroppedFrames);
      contiguous_ = false;
    }
  } else {
    damage_.Add(end_, offset - end_);
  }
  Note(offset, record.DecoderBytes());
  float values[WindEnvelope::kChannels];
  ChannelValues(record, values);
  // A Veltrane channel is named once a message of a kind that has it
  // comes: its values are never missing.
  if (unnamed_ != 0)
    for (std::size_t c = 0; c < WindEnvelope::kChannels; ++c)
      if ((unnamed_ >> c & 1) != 0 && !std::isnan(values[c])) {
        channels_[c] = kVeltraneChannels[c];
        unnamed_ &= ~(1u << c);
      }
  envelope_.Add(values);
  end_ = offset + record.Length();
  ++records_;
}

void RecordMap::Finish(const ConversionAccount& account) {
  if (!failure_.empty()) throw AppError(failure_);
  // The records of an attempt whose figures the account does not give
  // belong to no exploration.
  if (account.converter != converter_) Start(account.converter);
  file_bytes_ = account.file_bytes;
  stamp_ = account.file_stamp;
  file_.reset();
  StretchKind tail = StretchKind::kStray;
  if (converter_ == Converter::kZelnar) {
    tail = records_ == 0            ? StretchKind::kConfigurationHeader
           : account.cut_frames > 0 ? StretchKind::kCutFrame
                                    : StretchKind::kDroppedFrames;
  }
  if (file_bytes_ > end_) damage_.Add(end_, file_bytes_ - end_, tail);
}

void RecordMap::Visit(std::int64_t first, std::int64_t count,
                      const std::function<bool(const RecordRow&)>& on_row) const {
  first = std::max<std::int64_t>(first, 0);
  count = std::min(count, records_ - first);
  if (count <= 0) return;
  if (converter_ == Converter::kVeltrane) VisitVeltrane(first, count, on_row);
  if (converter_ == Converter::kZelnar) VisitZelnar(first, count, on_row);
}

void RecordMap::VisitVeltrane(std::int64_t first, std::int64_t count,
                              const std::function<bool(const RecordRow&)>& on_row) const {
  const Entry* entry = Before(first);
  InputFile* input = File().Input();
  if (!entry || !input) return;
  std::int64_t record = entry->record;
  std::int64_t position = entry->offset;
  // The stretches outside the records lie in the order of the file: the
  // next one is stepped over whole when the records reach it.
  std::int64_t stretch = damage_.FirstEndingAfter(position);
  DamagedStretch outside = damage_.At(stretch);
  VeltraneMessage message;
  std::int64_t damaged = 0;
  RecordRow row;
  while (record < first + count) {
    if (outside.length > 0 && outside.offset == position) {
      position += outside.length;
      outside = damage_.At(++stretch);
      continue;
    }
    // Every byte lies in a record or a stretch: a file without its record
    // here is not the file that was converted.
    const VeltraneRead read = ReadVeltraneMessageAt(*input, position, message, damaged);
    if (read != VeltraneRead::kFound) return;
    if (record >= first) {
      row.record = record;
      row.place = {position, message.length};
      const VeltraneRecordView view(message);
      TableFields(view, row);
      ChannelValues(view, row.values);
      if (!on_row(row)) return;
    }
    ++record;
    position += message.length;
  }
}

void RecordMap::VisitZelnar(std::int64_t first, std::int64_t count,
                            const std::function<bool(const RecordRow&)>& on_row) const {
  const Entry* entry = Before(first);
  InputFile* input = File().Input();
  if (!entry || !input || !schema_.decoder || frame_length_ <= 0) return;
  std::uint8_t payload[kZelnarPayloadSize];
  std::memcpy(payload, entry->decoder_bytes, kZelnarPayloadSize);
  std::int64_t record = entry->record;
  RecordRow row;
  FrameZelnarRecords(*input, entry->offset, frame_length_, index_.front().offset, payload,
                     [&](const std::uint8_t* bytes, std::size_t, std::int64_t start) {
                       if (record >= first) {
                         row.record = record;
                         row.place = {start, frame_length_};
                         bool go_on = true;
                         schema_.decoder->Decode(bytes, start, frame_length_,
                                                 [&](const RecordView& view) {
                                                   TableFields(view, row);
                                                   ChannelValues(view, row.values);
                                                   go_on = on_row(row);
                                                 });
                         if (!go_on) return false;
                       }
                       return ++record < first + count;
                     });
}

RecordPlace RecordMap::Place(std::int64_t record) const {
  if (record < 0 || record >= records_ || File().Changed()) return {};
  if (converter_ == Converter::kZelnar && contiguous_)
    return {index_.front().offset + record * frame_length_, frame_length_};
  RecordPlace place;
  Visit(record, 1, [&](const RecordRow& row) {
    place = row.place;
    return false;
  });
  return place;
}

std::int64_t RecordMap::RecordAt(std::int64_t offset) const {
  if (records_ == 0 || offset < 0 || File().Changed() || damage_.Find(offset) >= 0) return -1;
  if (converter_ == Converter::kZelnar && contiguous_) {
    const std::int64_t start = index_.front().offset;
    if (offset < start || frame_length_ <= 0) return -1;
    const std::int64_t record = (offset - start) / frame_length_;
    return record < records_ ? record : -1;
  }
  // The last indexed record at or before the byte, then on from there.
  auto after =
      std::upper_bound(index_.begin(), index_.end(), offset,
                       [](std::int64_t at, const Entry& entry) { return at < entry.offset; });
  if (after == index_.begin()) return -1;
  const std::int64_t from = (after - 1)->record;
  std::int64_t found = -1;
  Visit(from, records_ - from, [&](const RecordRow& row) {
    if (row.place.offset > offset) return false;
    if (offset < row.place.offset + row.place.length) {
      found = row.record;
      return false;
    }
    return true;
  });
  return found;
}

std::string RecordMap::Describe(const DamagedStretch& stretch) const {
  switch (stretch.kind) {
    case StretchKind::kConfigurationHeader:
      return "configuration header";
    case StretchKind::kCutFrame:
      return "cut frame";
    case StretchKind::kDroppedFrames:
      if (InputFile* input = File().Input())
        return ZelnarFrameFaultText(DroppedFrameFault(*input, stretch.offset, frame_length_));
      return ZelnarFrameFaultText(ZelnarFrameFault::kNoSeparatorAfter);
    case StretchKind::kStray:
      break;
  }
  if (converter_ != Converter::kVeltrane) return "stray bytes";
  // A Veltrane stretch: does a message start in it that fails its checksum,
  // or that the end of the file cuts short?
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(std::min(stretch.length, kMostLooked) + kVeltraneLongLength));
  const std::int64_t got =
      File().Read(stretch.offset, bytes.data(), static_cast<std::int64_t>(bytes.size()));
  const std::int64_t looked = std::min(std::min(stretch.length, kMostLooked), got);
  bool cut = false;
  VeltraneMessage message;
  for (std::int64_t at = 0; at < looked; ++at) {
    std::int64_t damaged = 0;
    const std::int64_t available = std::min<std::int64_t>(got - at, kVeltraneLongLength);
    ReadVeltraneMessage(bytes.data() + at, available, message, damaged);
    if (damaged > 0) return "bad checksum";
    const std::uint8_t kind = bytes[static_cast<std::size_t>(at)];
    if (kind >= 0xB1 && kind <= 0xB4 && at + 1 < got &&
        bytes[static_cast<std::size_t>(at + 1)] == kind) {
      const std::int64_t length = kind <= 0xB2 ? kVeltraneShortLength : kVeltraneLongLength;
      if (stretch.offset + at + length > file_bytes_) cut = true;
    }
  }
  return cut ? "cut message" : "stray bytes";
}

std::size_t RecordMap::MemoryUsed() const {
  return index_.capacity() * sizeof(Entry) + envelope_.MemoryUsed();
}
