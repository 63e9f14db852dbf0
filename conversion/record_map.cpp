/*
 * Keeps, while a conversion runs, a sparse index of its records, the stretches of the file outside
 * them and an envelope of their values, and later reads records back from the file by these.
 * BeginVeltrane or BeginZelnar starts an attempt, Record takes its records in file order, and
 * Finish ties the map to the size and stamp of the file, which reading back depends on. Visit
 * walks on from the nearest index entry; Place and RecordAt go through it, except where Zelnar
 * frames adjoin without a gap and plain arithmetic gives the answer.
 */
#include "conversion/record_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>

#include "common/app_error.h"
#include "common/number_text.h"
#include "conversion/table_writer.h"
#include "veltrane/veltrane_message_reader.h"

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

// Empty text gives one empty part, and a comma at the end gives an empty last part, so there is
// always one part more than there are commas.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    parts.emplace_back(text.substr(start, comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

std::string Text(const char* begin, const char* end) { return std::string(begin, end); }

const char* VeltraneKindName(std::uint16_t kind) {
  switch (kind) {
    case kVeltranePolar:
      return "polar";
    case kVeltraneUvw:
      return "uvw";
    case kVeltranePolarAnalogue:
      return "polar_analogue";
    default:
      return "uvw_analogue";
  }
}

// The fields of a Veltrane message as the table writes them.
void VeltraneFields(const VeltraneMessage& message, RecordRow& row) {
  char buffer[32];
  // The visits reuse one row for many records, so all 13 fields are emptied first: those that this
  // kind lacks must not keep the text of the record before.
  row.fields.assign(13, std::string());
  row.fields[0] = VeltraneKindName(message.kind);
  row.fields[1] = std::to_string(message.status);
  auto hundredths = [&](std::int32_t value) {
    return Text(buffer, AppendHundredthsSpilling(buffer, value));
  };
  if (message.Polar()) {
    row.fields[2] = Text(buffer, AppendDecimal(buffer, message.dir));
    row.fields[3] = hundredths(message.mag);
  } else {
    row.fields[4] = hundredths(message.u);
    row.fields[5] = hundredths(message.v);
  }
  row.fields[6] = hundredths(message.w);
  row.fields[7] = hundredths(message.sos);
  if (message.Analogue()) {
    const std::int16_t analogue[] = {message.an1, message.an2, message.an3, message.an4};
    // Widened to 32 bits before doubling, as 32767 * 2 = 65534 does not fit the 16 bits of the raw
    // value. One raw step is two ten-thousandths: 12345 becomes 24690, that is 2.4690.
    for (int i = 0; i < 4; ++i)
      row.fields[8 + i] =
          Text(buffer, AppendTenThousandthsSpilling(buffer, std::int32_t{analogue[i]} * 2));
    row.fields[12] = hundredths(message.prt);
  }
}

// The channels of a Veltrane message, NaN for the quantities that its kind
// has not.
void VeltraneValues(const VeltraneMessage& message, float (&values)[WindEnvelope::kChannels]) {
  const float none = std::nanf("");
  const bool polar = message.Polar();
  values[0] = polar ? static_cast<float>(message.dir) : none;
  values[1] = polar ? message.mag / 100.0f : none;
  values[2] = polar ? none : message.u / 100.0f;
  values[3] = polar ? none : message.v / 100.0f;
  values[4] = message.w / 100.0f;
  values[5] = message.sos / 100.0f;
}

// The first values of a Zelnar record as numbers, NaN where the record has
// none or writes the missing text.
void ZelnarValues(const ZelnarLayout& layout, const std::uint8_t* payload,
                  float (&values)[WindEnvelope::kChannels]) {
  const std::size_t count = std::min(layout.ValueCount(), kZelnarChannels);
  for (std::size_t c = 0; c < WindEnvelope::kChannels; ++c)
    values[c] = c < count ? layout.Number(c, payload) : std::nanf("");
}

// The fields of a Zelnar record as the table writes them: the values
// without the ".log"'s padding, a missing one empty.
void ZelnarFields(const ZelnarLayout& layout, const std::uint8_t* payload, RecordRow& row) {
  // Room for 32 characters for each value and 32 to spare; a value whose text can be longer needs
  // more here.
  std::string values(32 * (layout.ValueCount() + 1), '\0');
  const char* end = layout.WritePlainValues(values.data(), payload);
  row.fields.assign({std::to_string(payload[0]), std::to_string(payload[1])});
  // The first character written stands before the first value and is skipped. Where nothing was
  // written there is none to skip, and the length less one would wrap round to a huge number.
  if (end > values.data())
    for (std::string& value : Split(std::string_view(values.data() + 1, end - values.data() - 1)))
      row.fields.push_back(std::move(value));
  ZelnarValues(layout, payload, row.values);
}

}  // namespace

RecordMap::RecordMap(std::string path) : path_(std::move(path)) {}

const ViewedFile& RecordMap::File() const {
  // Opened only once the records are read again, not while the file is
  // converted.
  if (!file_) file_ = std::make_unique<ViewedFile>(path_, stamp_);
  return *file_;
}

// Resets what is gathered from records, but not the file's size, stamp or open view, which Finish
// replaces. A stride shift of 6 notes every 64th record, so the index first fills after 32768 * 64
// = 2097152 records.
void RecordMap::Start(Converter converter) {
  converter_ = converter;
  failure_.clear();
  records_ = 0;
  end_ = 0;
  columns_.clear();
  channels_ = {};
  layout_.reset();
  frame_length_ = 0;
  contiguous_ = true;
  index_.clear();
  stride_shift_ = 6;
  damage_.Clear();
  envelope_.Clear();
}

// An exception derived from std::exception does not reach the converter that hands over the
// record: its text is kept in `failure_`, later records are then passed over, and Finish raises
// it. std::bad_alloc is caught first because it is itself a std::exception.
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

// Must run before `records_` is raised, since that count is the number of the record being noted.
// Entry i then holds record i << stride_shift_, which Before relies on, and entry 0 stays the
// first record through every thinning. The payload is kept for Zelnar only, where framing resumes
// from it; with null it stays zero.
void RecordMap::Note(std::int64_t offset, const std::uint8_t* payload) {
  if ((records_ & ((std::int64_t{1} << stride_shift_) - 1)) == 0) {
    if (index_.size() == kMostEntries) {
      // Keep every other entry, and note every other record from now on.
      for (std::size_t i = 0; i < kMostEntries / 2; ++i) index_[i] = index_[2 * i];
      index_.resize(kMostEntries / 2);
      // Keeps the rule for entries true after the halving: entry 100 held record 6400 at shift 6,
      // now holds what entry 200 held, record 12800, which is 100 << 7.
      ++stride_shift_;
    }
    if ((records_ & ((std::int64_t{1} << stride_shift_) - 1)) == 0) {
      Entry entry{records_, offset, {}};
      if (payload) std::memcpy(entry.payload, payload, kZelnarPayloadSize);
      index_.push_back(entry);
    }
  }
}

const RecordMap::Entry* RecordMap::Before(std::int64_t record) const {
  if (index_.empty() || record < 0) return nullptr;
  // With a shift of 6, record 200 gives entry 3, which is record 192, so a visit steps over 8
  // records to reach it. The upper bound keeps a record beyond the last entry on that entry.
  const auto entry = std::min(static_cast<std::size_t>(record >> stride_shift_), index_.size() - 1);
  return &index_[entry];
}

void RecordMap::BeginVeltrane() {
  Start(Converter::kVeltrane);
  columns_ = Split(kVeltraneTableHeader);
}

void RecordMap::Record(const VeltraneMessage& message) {
  if (converter_ != Converter::kVeltrane || !failure_.empty()) return;
  RunKeepingFailure([&] { Map(message); });
}

void RecordMap::Map(const VeltraneMessage& message) {
  // A channel is named once a message of a kind that has it comes.
  const int first = message.Polar() ? 0 : 2;
  // The first channel of each pair stands for the whole pair, DIR with MAG and U with V. W and SOS
  // belong to both, so a file with polar and uvw messages ends with all six named.
  if (channels_[first].empty()) {
    for (int c : {first, first + 1, 4, 5}) channels_[c] = kVeltraneChannels[c];
  }
  // The gap runs from the end of the last record to this message, so it has to be taken before
  // `end_` moves on; before the first message it starts at byte 0.
  damage_.Add(end_, message.offset - end_);
  Note(message.offset, nullptr);
  float values[WindEnvelope::kChannels];
  VeltraneValues(message, values);
  envelope_.Add(values);
  end_ = message.offset + message.length;
  ++records_;
}

void RecordMap::BeginZelnar(const ZelnarLayout& layout) {
  Start(Converter::kZelnar);
  columns_ = Split(ZelnarTableHeader(layout.Header()));
  layout_ = layout.Clone();
  // The channels take their names from the fifth column of the table on. With fewer columns the
  // remaining names stay empty, as Start left them.
  for (std::size_t c = 0; c < kZelnarChannels; ++c)
    if (2 + 2 + c < columns_.size()) channels_[c] = columns_[2 + 2 + c];
}

void RecordMap::Record(const ZelnarRecord& record) {
  if (converter_ != Converter::kZelnar || !layout_ || !failure_.empty()) return;
  RunKeepingFailure([&] { Map(record); });
}

void RecordMap::Map(const ZelnarRecord& record) {
  if (records_ == 0) {
    // The length of the first frame stands for all of them when records are read back or placed by
    // arithmetic.
    frame_length_ = record.length;
    damage_.Add(0, record.offset, StretchKind::kConfigurationHeader);
  } else if (record.offset > end_) {
    damage_.Add(end_, record.offset - end_, StretchKind::kDroppedFrames);
    // One gap is enough to rule out arithmetic: the records after it no longer start at the first
    // offset plus a whole number of frames.
    contiguous_ = false;
  }
  Note(record.offset, record.payload);
  float values[WindEnvelope::kChannels];
  ZelnarValues(*layout_, record.payload, values);
  envelope_.Add(values);
  end_ = record.offset + record.length;
  ++records_;
}

void RecordMap::Finish(const ConversionAccount& account) {
  if (!failure_.empty()) throw AppError(failure_);
  // The records of an attempt whose figures the account does not give
  // belong to no exploration.
  if (account.converter != converter_) Start(account.converter);
  file_bytes_ = account.file_bytes;
  stamp_ = account.file_stamp;
  // A view opened for an earlier conversion carries the old stamp; dropping it makes File open the
  // file again with the new one.
  file_.reset();
  StretchKind tail = StretchKind::kStray;
  if (converter_ == Converter::kZelnar) {
    // Without any record `end_` is still 0, so the whole file counts as configuration header.
    // Otherwise the rest after the last record is a cut frame if the account has one, else dropped
    // frames.
    tail = records_ == 0            ? StretchKind::kConfigurationHeader
           : account.cut_frames > 0 ? StretchKind::kCutFrame
                                    : StretchKind::kDroppedFrames;
  }
  if (file_bytes_ > end_) damage_.Add(end_, file_bytes_ - end_, tail);
}

void RecordMap::Visit(std::int64_t first, std::int64_t count,
                      const std::function<bool(const RecordRow&)>& on_row) const {
  first = std::max<std::int64_t>(first, 0);
  // Of 100 records, a visit of 50 from record 90 gets 10. A start beyond the last record makes the
  // count negative, and the next line ends the visit.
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
  // One row serves the whole visit, so a caller must copy what it wants to keep before it returns.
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
      VeltraneFields(message, row);
      VeltraneValues(message, row.values);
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
  if (!entry || !input || !layout_ || frame_length_ <= 0) return;
  std::uint8_t payload[kZelnarPayloadSize];
  // Framing gets a copy of the payload noted with the entry, so the index stays as it is whatever
  // happens to the buffer.
  std::memcpy(payload, entry->payload, kZelnarPayloadSize);
  std::int64_t record = entry->record;
  RecordRow row;
  FrameZelnarRecords(*input, entry->offset, frame_length_, index_.front().offset, payload,
                     [&](const std::uint8_t* bytes, std::size_t, std::int64_t start) {
                       if (record >= first) {
                         row.record = record;
                         row.place = {start, frame_length_};
                         ZelnarFields(*layout_, bytes, row);
                         if (!on_row(row)) return false;
                       }
                       return ++record < first + count;
                     });
}

RecordPlace RecordMap::Place(std::int64_t record) const {
  if (record < 0 || record >= records_ || File().Changed()) return {};
  // Record 0 is always the front entry, and a record in range means there is one. With the first
  // frame at byte 120 and frames of 40 bytes, record 3 starts at 240.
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
    // The reverse of Place: with frames of 40 bytes from byte 120 on, byte 275 gives 155 / 40 = 3,
    // rounded down to the frame it lies in.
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
  // Asked for all records to the end, but the walk stops at the first one that starts after the
  // byte, so it normally reads no more than about one stride of the index.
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
      // The reason is not stored with the stretch but worked out again from the file; where there
      // is no input to read, a fixed reason is given.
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
  // Messages are sought only from starts within the stretch; the further bytes read let one that
  // starts at its last byte be checked in full.
  const std::int64_t looked = std::min(std::min(stretch.length, kMostLooked), got);
  bool cut = false;
  VeltraneMessage message;
  for (std::int64_t at = 0; at < looked; ++at) {
    std::int64_t damaged = 0;
    const std::int64_t available = std::min<std::int64_t>(got - at, kVeltraneLongLength);
    ReadVeltraneMessage(bytes.data() + at, available, message, damaged);
    // Ends the search at once, while a cut message is only remembered, so a failed checksum
    // further on takes precedence over it.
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
  // Counts capacity, not size, because thinning the index shrinks its size but keeps its memory.
  return index_.capacity() * sizeof(Entry) + envelope_.MemoryUsed();
}
